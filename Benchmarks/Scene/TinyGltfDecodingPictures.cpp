#include "TinyGltfDecodingPictures.h"

#include <fstream>

// A namespace of its own: the engine links tinygltf built without image codecs under the usual one.
#define tinygltf TinyGltfDecodingPictures
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_FS
#define TINYGLTF_NO_EXTERNAL_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#include <tiny_gltf.h>
#undef tinygltf

bool ParseWithTinyGltfDecodingPictures(const std::vector<uint8_t>& Bytes, std::string& Error) {
  TinyGltfDecodingPictures::TinyGLTF Loader;
  TinyGltfDecodingPictures::Model Model;
  std::string Warning;
  return Loader.LoadBinaryFromMemory(&Model, &Error, &Warning, Bytes.data(), static_cast<unsigned>(Bytes.size()), "");
}
