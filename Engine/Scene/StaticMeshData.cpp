/*
 * Stores triangle indices in the narrowest width that fits, and measures and checks mesh geometry.
 * Assign picks the width from the largest index and remembers that index; IsConsistent later
 * compares it with the vertex count, so a caller passing Largest itself must pass the true one.
 */
#include "Scene/StaticMeshData.h"

#include <algorithm>

namespace {
uint32_t LargestOf(const std::vector<uint32_t>& Indices) { return Indices.empty() ? 0 : *std::max_element(Indices.begin(), Indices.end()); }
}  // namespace

// std::move only casts here and the callee takes a reference, so LargestOf reads the full array
// whichever argument is evaluated first.
void FMeshIndexBuffer::Assign(std::vector<uint32_t>&& Indices) { Assign(std::move(Indices), LargestOf(Indices)); }

void FMeshIndexBuffer::Assign(std::vector<uint32_t>&& Indices, uint32_t Largest) {
  if (Largest <= 0xFFFFu) return AssignNarrow(Indices, Largest);
  b32Bit = true;
  LargestIndex = Largest;
  Indices16.clear();
  Indices32 = std::move(Indices);
}

void FMeshIndexBuffer::Assign(const std::vector<uint32_t>& Indices) {
  const uint32_t Largest = LargestOf(Indices);
  if (Largest <= 0xFFFFu) return AssignNarrow(Indices, Largest);
  b32Bit = true;
  LargestIndex = Largest;
  Indices16.clear();
  Indices32 = Indices;
}

void FMeshIndexBuffer::AssignNarrow(const std::vector<uint32_t>& Indices, uint32_t Largest) {
  b32Bit = false;
  LargestIndex = Largest;
  Indices32.clear();
  Indices16.clear();
  Indices16.resize(Indices.size());
  std::transform(Indices.begin(), Indices.end(), Indices16.begin(), [](uint32_t I) { return static_cast<uint16_t>(I); });
}

void FStaticMeshData::UpdateBounds() {
  LocalBounds = FBox();
  for (const FVector3f& P : Positions) LocalBounds += P.ToVector();
}

bool FStaticMeshData::IsConsistent(std::size_t NumMaterials) const {
  const std::size_t N = Positions.size();
  if (!Normals.empty() && Normals.size() != N) return false;
  if (!Tangents.empty() && Tangents.size() != N) return false;
  for (const auto& Channel : UVChannels)
    if (Channel.size() != N) return false;
  if (Indices.Num() % 3 != 0) return false;
  // Largest is 0 without indices, which must not count as naming vertex 0 of an empty mesh.
  if (Indices.Num() > 0 && Indices.Largest() >= N) return false;
  for (const FStaticMeshSection& S : Sections) {
    if (S.MaterialIndex < 0 || static_cast<std::size_t>(S.MaterialIndex) >= NumMaterials) return false;
    // Summed in 64 bits: FirstIndex 3 with 1431655765 triangles gives 4294967298, which would wrap
    // to 2 in 32 bits and pass.
    if (static_cast<uint64_t>(S.FirstIndex) + uint64_t{3} * S.NumTriangles > Indices.Num()) return false;
  }
  return true;
}
