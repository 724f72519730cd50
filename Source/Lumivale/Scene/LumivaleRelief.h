#pragma once
// Relief of terrain: a terrain part whose material asks for it gets its flat top face rebuilt as
// a fine grid whose heights come from the height image, sampled through the face's own texture
// mapping. This is the builder: pure functions that run on a worker and touch no engine object.
#include <cstdint>
#include <optional>
#include <vector>

#include "Core/Math.h"
#include "Scene/ProceduralMeshComponent.h"

// The kept top-face triangles of a terrain part, in world space.
struct FReliefTriangles {
  std::vector<FVector> Positions;
  std::vector<FVector2D> UVs;
  std::vector<uint32_t> Indices;
};

struct FReliefHeightMap {
  int32_t Width = 0, Height = 0;
  std::vector<uint8_t> Pixels;  // one byte a pixel, rows from the image's first
};

// One output piece, about a metre square, as the procedural mesh takes it (without collision).
using FReliefSection = FProcMeshSection;

// The plane value = A x + B y + C fitted to the points; nothing for a singular fit.
struct FReliefPlane {
  double A = 0, B = 0, C = 0;
  double At(double X, double Y) const { return A * X + B * Y + C; }
};
std::optional<FReliefPlane> FitPlane(const std::vector<FVector2D>& Points, const std::vector<double>& Values);

// The cell size (cm) for a face of this plan area (cm²): sqrt(area / 1.5e6), at least 1.5;
// nothing above 5 (the face is too large for relief).
std::optional<float> ReliefCellSize(double PlanArea);

// The bilinear height-map value (0..1) at texture coordinates (U, V), wrapping at the edges.
double SampleHeightMap(const FReliefHeightMap& Map, double U, double V);

// The largest grid the builder takes: a bigger one (a thin diagonal strip spans a large plan
// box for its area) gets no relief.
inline constexpr int64_t MaxReliefGridCells = 4000000;

// The relief sections of the face, or none when the input does not qualify (not flat within 0.1,
// texture mapping not planar within 0.001, a grid beyond MaxReliefGridCells).
std::vector<FReliefSection> BuildReliefMesh(const FReliefTriangles& Triangles, const FReliefHeightMap& Map, float ReliefHeight, float CellSize);
