#pragma once
// A mesh's sparse signed distance field, as the renderer reads it: bricks of 8 x 8 x 8 one-byte
// distances over the mesh's volume, found through an indirection table. A brick's voxels are
// spaced a seventh of the brick, so its last voxel plane repeats the next brick's first and a
// sampler can filter inside one brick. Built once (on any thread), then shared read-only.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Core/Math.h"
#include "Scene/StaticMeshData.h"

struct FSparseDistanceFieldMip {
  // Bricks per axis; the table has X * Y * Z cells, cell (x, y, z) at (z * Y + y) * X + x.
  int32_t IndirectionDimensions[3] = {0, 0, 0};
  int32_t NumDistanceFieldBricks = 0;
  // Volume space (the mesh bounds' centre at 0, the largest half size at 1) to the table's
  // [0, 1] coordinates, per axis: uv = volume * Scale + Add.
  FVector3f VolumeToVirtualUVScale;
  FVector3f VolumeToVirtualUVAdd;
  // A stored byte b / 255 maps to a distance in volume space: b / 255 * Scale + Bias.
  FVector2f DistanceFieldToVolumeScaleBias;
  // Streamed data (none is streamed here).
  uint32_t BulkOffset = 0;
  uint32_t BulkSize = 0;
};

struct FDistanceFieldVolumeData {
  static constexpr int32_t BrickSize = 8;
  static constexpr int32_t UniqueVoxelsPerBrick = 7;
  static constexpr int32_t BrickBytes = BrickSize * BrickSize * BrickSize;
  static constexpr uint32_t InvalidBrick = 0xFFFFFFFFu;
  static constexpr int32_t NumMips = 3;

  FVector3f LocalSpaceMeshBoundsMin;
  FVector3f LocalSpaceMeshBoundsMax;
  bool bLocalSpaceMeshBoundsValid = false;
  bool bMostlyTwoSided = false;
  std::array<FSparseDistanceFieldMip, NumMips> Mips;
  // The indirection table (little-endian uint32 per cell) followed by the bricks, 512 bytes each,
  // in brick-index order; voxel (x, y, z) of a brick at x + 8 y + 64 z.
  std::vector<uint8_t> AlwaysLoadedMip;
  std::string AssetName;

  // The table's entry of a cell, or InvalidBrick when out of range or missing.
  uint32_t BrickOf(const FSparseDistanceFieldMip& Mip, int32_t X, int32_t Y, int32_t Z) const;
  // The bytes of brick Index (null when out of range).
  const uint8_t* BrickData(const FSparseDistanceFieldMip& Mip, uint32_t Index) const;
};
