#pragma once
// The platform client, when the build holds it: LUMIVALE_HAS_PLATFORM_CLIENT says whether
// ULumivalePlatform and the credential store's WaitForKeychain can be used.
#if __has_include("Platform/LumivalePlatform.h")
#include "Platform/LumivaleKeychain.h"
#include "Platform/LumivalePlatform.h"
#define LUMIVALE_HAS_PLATFORM_CLIENT 1
#else
#define LUMIVALE_HAS_PLATFORM_CLIENT 0
#endif
