#pragma once
// tinygltf as it comes, decoding every picture with its own default loader (stb_image), the
// baseline a loader that decodes pictures itself races. Built apart from the engine's tinygltf,
// which decodes no pictures, so the two builds never meet.
#include <cstdint>
#include <string>
#include <vector>

// Parses the binary glTF and decodes its pictures; false with tinygltf's error when it fails.
bool ParseWithTinyGltfDecodingPictures(const std::vector<uint8_t>& Bytes, std::string& Error);
