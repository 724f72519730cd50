// tinygltf's code, built once here (see TinyGltfInclude.h). Its writer wants <fstream> even
// without a file system; the writer is never called.
#include <fstream>
#define TINYGLTF_IMPLEMENTATION
#include "Gltf/TinyGltfInclude.h"
