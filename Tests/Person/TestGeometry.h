#pragma once
// Placed geometry for the person's tests: boxes as static-mesh actors, and a generated
// two-storey house with a stair, an inner wall with a door opening and a step too high to
// climb, on a wide ground.
#include <vector>

#include "Core/Math.h"
#include "World/World.h"

class AActor;
class UStaticMeshComponent;

// One static-mesh actor holding the boxes as closed triangle shells (12 triangles each).
AActor* SpawnBoxes(UWorld& World, const std::vector<FBox>& Boxes);

// A flat grid of triangles over a square, for large models: Cells × Cells quads at height Z.
AActor* SpawnGrid(UWorld& World, double Size, int Cells, double Z);

namespace TestHouse {
// Ground floor top at z 0 over x 0..800, y 0..600; upper floor top at z 300 (slab 280..300).
inline constexpr double UpperFloorZ = 300;
// The ground body around the house, top at z -30 (a drop the person takes as a step).
inline constexpr double GroundZ = -30;
// The stair runs up along +x from x 250 (first riser) to x 698, y 450..590, 16 steps of
// 18.75 cm and 28 cm treads; the upper floor has an opening above it.
inline constexpr double StairStartX = 250, StairEndX = 698, StairMinY = 450, StairMaxY = 590;
inline constexpr double StepRise = 18.75, StepRun = 28;
// The inner wall: y 200..220 across the house, 280 high, with a door opening x 350..450,
// 210 high.
inline constexpr double WallMinY = 200, WallMaxY = 220, DoorMinX = 350, DoorMaxX = 450, DoorHeight = 210;
// A block 50 cm high (above the 35 cm step height) at x 600..700, y 50..150.
inline constexpr double HighStepZ = 50;
inline const FBox HighStep{{600, 50, 0}, {700, 150, HighStepZ}};

struct FActors {
  AActor* House = nullptr;
  AActor* Ground = nullptr;
};
FActors Spawn(UWorld& World);
// The boxes of the house, for tests that build their own variants.
std::vector<FBox> Boxes();
}  // namespace TestHouse
