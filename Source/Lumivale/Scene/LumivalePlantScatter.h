#pragma once
// The plants around a model, grown again each time from the surroundings settings alone: every
// random choice is a hash of the seed, the layer, the choice and the grid cell, so the same
// model gets the same plants on every machine. Also the pad's mesh and the plan-rectangle
// helpers the surroundings actor places it with. Centimetres, x and y in plan. Pure functions,
// any thread.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Core/Math.h"
#include "Scene/LumivalePlanRect.h"
#include "Scene/LumivaleSurroundingsCatalogue.h"

struct FPlantObstacle {
  FPlanRect Rect;
  bool bWidensClearArea = false;  // the clear area grows to hold it (a shown room)
};

// A plant a building file marks: its kind, a shape number (any value, taken modulo the kind's
// shape count when placed) and its world transform.
struct FPlantMarker {
  std::string Kind;
  int32_t Shape = 0;
  FTransform Transform;
};

struct FPlanSegment {
  FVector2D Start, End;
};

struct FPlacedPlant {
  int32_t Layer = 0;
  std::string Kind;
  int32_t Shape = 0;
  double X = 0, Y = 0;
  float Yaw = 0;    // degrees
  float Scale = 1;
};

struct FMeshSectionData {
  std::vector<FVector> Vertices;
  std::vector<uint32_t> Triangles;
  std::vector<FVector> Normals;
  std::vector<FVector2D> UVs;
};

struct FGroundLevels {
  float PadTop = 0;
  float GroundLevel = 0;
  bool bPadAllowed = false;
};

// One word into the hash. The scatter mixes a layer's seed and salt once and a grid column once
// for the many cells that share them.
constexpr uint32_t PlantHashStart = 0x811C9DC5u;
inline uint32_t PlantHashMix(uint32_t H, uint32_t Word) {
  H ^= Word;
  H *= 0x01000193u;
  H ^= H >> 15;
  H *= 0x2C1B3C6Du;
  H ^= H >> 12;
  return H;
}
inline uint32_t PlantHash(uint32_t Seed, uint32_t Salt, uint32_t CellX, uint32_t CellY) {
  return PlantHashMix(PlantHashMix(PlantHashMix(PlantHashMix(PlantHashStart, Seed), Salt), CellX), CellY);
}
// The hash's fraction in [0, 1), single precision.
inline float PlantHashFraction(uint32_t Hash) { return static_cast<float>(Hash & 0xFFFFFFu) * (1.0f / 16777216.0f); }

std::vector<FPlacedPlant> ScatterPlants(const FSurroundingsSettings& Settings, const FSurroundingsCatalogue& Catalogue,
                                        const FPlanRect& Footprint, const FPlanRect& ClearArea, const std::vector<FPlanSegment>& ViewLines,
                                        const FVector2D& SunDirection, const std::function<float(const std::string&)>& SizeOf,
                                        const std::vector<FPlantObstacle>& Obstacles);

// The union; an invalid rectangle gives way to a valid one.
FPlanRect UnionRect(const FPlanRect& A, const FPlanRect& B);
float RectSize(const FPlanRect& Rect);
FPlanRect GrowRect(const FPlanRect& Rect, float Factor);
FGroundLevels GroundLevels(const FPlanRect& Plot, const FPlanRect& Slab, bool bPadWanted);
// The point lies between the segment's ends and within 28 degrees of it, seen from its start.
bool InViewCone(const FVector2D& Point, const FPlanSegment& Segment);

// The pad: a 1 cm slab whose top lies at z 0; Top is its top face, Edge its bevel and sides.
void BuildGroundMesh(const FPlanRect& Rect, float TopTile, float EdgeTile, FMeshSectionData& Top, FMeshSectionData& Edge);
// One quad of two triangles, wound so their face matches Normal.
void AddQuad(FMeshSectionData& Section, const FVector (&Corners)[4], const FVector2D (&UVs)[4], const FVector& Normal);
