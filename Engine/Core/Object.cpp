#include "Core/Object.h"
