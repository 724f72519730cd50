#pragma once
// Builds binary glTF files in code: a document and its binary chunk, grown by helpers. The tests
// build their shapes of trouble with it, the test platform the models it exports.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class FTestGltf {
 public:
  FTestGltf();
  nlohmann::json Doc;
  std::vector<uint8_t> Bin;

  // A buffer view over bytes appended to the binary chunk (4-byte aligned); Target, when given,
  // says whether it holds vertices (34962) or indices (34963).
  int AddBufferView(const void* Bytes, std::size_t Size, int Target = 0);
  int AddAccessor(int BufferView, int ComponentType, int Count, const char* Type);
  // A mesh of one triangle primitive; positions in glTF metres (x, y, z triples).
  int AddMesh(const std::vector<float>& Positions, const std::vector<uint32_t>& Indices, int Material = -1);
  // The unit box from (0, 0, 0) to (1, 1, 1) metres as twelve triangles.
  int AddBoxMesh(int Material = -1);
  // A node; a root of scene 0 unless Parent names its parent.
  int AddNode(nlohmann::json Node, int Parent = -1);
  int AddMaterial(nlohmann::json Material);
  // A texture over a picture stored in the binary chunk.
  int AddTexture(const std::vector<uint8_t>& Picture, const char* MimeType, int Sampler = -1);

  std::vector<uint8_t> Glb() const;
  // A binary file from any document and chunk, with the lengths written as given.
  static std::vector<uint8_t> MakeGlb(const std::string& Json, const std::vector<uint8_t>& Bin);
};

// The bytes of a file in the build machine's copy of Debian's sample models.
std::vector<uint8_t> ReadSampleModel(const std::string& RelativePath);
