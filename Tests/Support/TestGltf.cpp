/*
 * Grows a glTF document and its binary chunk side by side, then packs both into one GLB. The Add
 * methods append to arrays in Doc and return the new entry's index, which callers feed into the
 * next step: bytes become a buffer view, a view an accessor, accessors a mesh, and a node can
 * refer to the mesh. Glb describes the buffer last, when its length is known, and MakeGlb frames
 * the chunks.
 */
#include "TestGltf.h"

#include <cstring>
#include <fstream>
#include <iterator>

FTestGltf::FTestGltf() {
  Doc = {{"asset", {{"version", "2.0"}}}, {"scene", 0}, {"scenes", {{{"nodes", nlohmann::json::array()}}}}, {"nodes", nlohmann::json::array()}};
}

int FTestGltf::AddBufferView(const void* Bytes, std::size_t Size, int Target) {
  const std::size_t Offset = Bin.size();
  Bin.insert(Bin.end(), static_cast<const uint8_t*>(Bytes), static_cast<const uint8_t*>(Bytes) + Size);
  while (Bin.size() % 4) Bin.push_back(0);
  // The length is the unpadded Size: 6 bytes at offset 0 are recorded as 6, while the next view
  // starts at 8. On first use the missing key is null, and push_back turns it into an array.
  Doc["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", Offset}, {"byteLength", Size}});
  if (Target) Doc["bufferViews"].back()["target"] = Target;
  return static_cast<int>(Doc["bufferViews"].size()) - 1;
}

int FTestGltf::AddAccessor(int BufferView, int ComponentType, int Count, const char* Type) {
  Doc["accessors"].push_back({{"bufferView", BufferView}, {"componentType", ComponentType}, {"count", Count}, {"type", Type}});
  return static_cast<int>(Doc["accessors"].size()) - 1;
}

int FTestGltf::AddMesh(const std::vector<float>& Positions, const std::vector<uint32_t>& Indices, int Material) {
  const int P = AddAccessor(AddBufferView(Positions.data(), Positions.size() * 4), 5126, static_cast<int>(Positions.size() / 3), "VEC3");
  nlohmann::json Primitive = {{"attributes", {{"POSITION", P}}}};
  // Without indices the key is left out, and glTF then takes each three consecutive vertices as a
  // triangle.
  if (!Indices.empty()) Primitive["indices"] = AddAccessor(AddBufferView(Indices.data(), Indices.size() * 4), 5125, static_cast<int>(Indices.size()), "SCALAR");
  if (Material >= 0) Primitive["material"] = Material;
  Doc["meshes"].push_back({{"primitives", {Primitive}}});
  return static_cast<int>(Doc["meshes"].size()) - 1;
}

int FTestGltf::AddBoxMesh(int Material) {
  std::vector<float> P;
  for (int I = 0; I < 8; ++I) P.insert(P.end(), {float(I & 1), float((I >> 1) & 1), float((I >> 2) & 1)});
  const std::vector<uint32_t> Faces = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4, 2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
  return AddMesh(P, Faces, Material);
}

int FTestGltf::AddNode(nlohmann::json Node, int Parent) {
  Doc["nodes"].push_back(std::move(Node));
  const int Index = static_cast<int>(Doc["nodes"].size()) - 1;
  // A parent has to be added before its children, because its index picks an existing entry of the
  // nodes array.
  if (Parent < 0) Doc["scenes"][0]["nodes"].push_back(Index);
  else Doc["nodes"][Parent]["children"].push_back(Index);
  return Index;
}

int FTestGltf::AddMaterial(nlohmann::json Material) {
  Doc["materials"].push_back(std::move(Material));
  return static_cast<int>(Doc["materials"].size()) - 1;
}

int FTestGltf::AddTexture(const std::vector<uint8_t>& Picture, const char* MimeType, int Sampler) {
  Doc["images"].push_back({{"bufferView", AddBufferView(Picture.data(), Picture.size())}, {"mimeType", MimeType}});
  nlohmann::json Texture = {{"source", Doc["images"].size() - 1}};
  if (Sampler >= 0) Texture["sampler"] = Sampler;
  Doc["textures"].push_back(Texture);
  return static_cast<int>(Doc["textures"].size()) - 1;
}

namespace {
void Put32(std::vector<uint8_t>& Out, uint32_t V) {
  // Lowest byte first, as GLB requires, whatever the machine's own order: 12 becomes 0C 00 00 00.
  for (int I = 0; I < 4; ++I) Out.push_back(static_cast<uint8_t>(V >> (8 * I)));
}
}  // namespace

std::vector<uint8_t> FTestGltf::MakeGlb(const std::string& Json, const std::vector<uint8_t>& Bin) {
  std::string Text = Json;
  while (Text.size() % 4) Text.push_back(' ');
  std::vector<uint8_t> Out;
  // 12 bytes of file header and 8 of header for each chunk. Text padded to 24 bytes with a 36-byte
  // Bin gives 12 + 8 + 24 + 8 + 36 = 88. Only the text is padded here; Bin goes in as it is, and
  // AddBufferView keeps it a multiple of four.
  const std::size_t Total = 12 + 8 + Text.size() + (Bin.empty() ? 0 : 8 + Bin.size());
  Out.insert(Out.end(), {'g', 'l', 'T', 'F'});
  Put32(Out, 2);
  Put32(Out, static_cast<uint32_t>(Total));
  Put32(Out, static_cast<uint32_t>(Text.size()));
  Put32(Out, 0x4E4F534A);
  Out.insert(Out.end(), Text.begin(), Text.end());
  if (!Bin.empty()) {
    Put32(Out, static_cast<uint32_t>(Bin.size()));
    Put32(Out, 0x004E4942);
    Out.insert(Out.end(), Bin.begin(), Bin.end());
  }
  return Out;
}

std::vector<uint8_t> FTestGltf::Glb() const {
  // Working on a copy keeps Doc free of the buffer entry, so more can be added and Glb called
  // again.
  nlohmann::json D = Doc;
  if (!Bin.empty()) D["buffers"] = {{{"byteLength", Bin.size()}}};
  return MakeGlb(D.dump(), Bin);
}

std::vector<uint8_t> ReadSampleModel(const std::string& RelativePath) {
  std::ifstream File("/usr/share/assimp/models/" + RelativePath, std::ios::binary);
  // A file that cannot be opened yields an empty vector, not an error.
  return {std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>()};
}
