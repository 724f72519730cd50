#pragma once
// The one way tinygltf is included, so that every file sees the same build of it: no file
// system (every outside reference is refused), no built-in image codecs (we decode pictures
// ourselves, with limits). Its implementation is compiled into this facility from Debian's
// header, so the sanitizers and the fuzzer see inside it too.
#define TINYGLTF_NO_FS
#define TINYGLTF_NO_EXTERNAL_IMAGE
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#include <tiny_gltf.h>
