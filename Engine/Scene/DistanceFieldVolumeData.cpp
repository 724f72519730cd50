/*
 * Finds the bricks of a mesh's distance field inside one byte array. BrickOf turns a cell into a
 * brick index, and BrickData turns that index into a pointer to the brick's bytes. Both compare
 * with the array's real size, so a truncated array gives InvalidBrick or null, and BrickData
 * accepts InvalidBrick directly.
 */
#include "Scene/DistanceFieldVolumeData.h"

#include <cstring>

#include "Console/ConsoleVariables.h"

namespace {
// The size of the fields built at run time: bricks per axis at most M / 14, voxels per
// centimetre at unit scale.
const FAutoConsoleVariable CVarMaxPerMeshResolution("r.DistanceFields.MaxPerMeshResolution", "512",
                                                    "Largest distance-field resolution of one mesh, in voxels per axis");
const FAutoConsoleVariable CVarDefaultVoxelDensity("r.DistanceFields.DefaultVoxelDensity", "0.2",
                                                   "Distance-field voxels per centimetre at unit scale");
}  // namespace

uint32_t FDistanceFieldVolumeData::BrickOf(const FSparseDistanceFieldMip& Mip, int32_t X, int32_t Y, int32_t Z) const {
  const int32_t* N = Mip.IndirectionDimensions;
  if (X < 0 || Y < 0 || Z < 0 || X >= N[0] || Y >= N[1] || Z >= N[2]) return InvalidBrick;
  // With dimensions 4 x 3 x 2, cell (1, 2, 1) is (1 * 3 + 2) * 4 + 1 = 21, whose entry occupies
  // bytes 84 to 87.
  const std::size_t Cell = (static_cast<std::size_t>(Z) * N[1] + Y) * N[0] + X;
  if ((Cell + 1) * 4 > AlwaysLoadedMip.size()) return InvalidBrick;
  const uint8_t* P = AlwaysLoadedMip.data() + Cell * 4;
  // Joining single bytes, lowest first, gives the same index whatever the host's byte order or the
  // pointer's alignment.
  return uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24;
}

const uint8_t* FDistanceFieldVolumeData::BrickData(const FSparseDistanceFieldMip& Mip, uint32_t Index) const {
  const int32_t* N = Mip.IndirectionDimensions;
  const std::size_t TableBytes = static_cast<std::size_t>(N[0]) * N[1] * N[2] * 4;
  if (Index == InvalidBrick || static_cast<int64_t>(Index) >= Mip.NumDistanceFieldBricks) return nullptr;
  // For a 4 x 3 x 2 table of 96 bytes, brick 2 starts at 96 + 2 * 512 = 1120.
  const std::size_t Offset = TableBytes + static_cast<std::size_t>(Index) * BrickBytes;
  if (Offset + BrickBytes > AlwaysLoadedMip.size()) return nullptr;
  return AlwaysLoadedMip.data() + Offset;
}
