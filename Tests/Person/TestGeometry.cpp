/*
 * Builds the meshes the person's tests stand on. SpawnBoxes and SpawnGrid fill positions and
 * indices in memory and pass them to SpawnMesh, which wraps them in a static mesh on a new actor.
 * TestHouse lists its boxes from the shared dimensions, then spawns house and ground as two
 * separate actors.
 */
#include "TestGeometry.h"

#include <memory>

#include "Scene/StaticMesh.h"
#include "Scene/StaticMeshComponent.h"

namespace {

// Returns null if the mesh refuses the data or the actor cannot be spawned. Bounds and the single
// section covering all triangles are filled in first, so that SetRenderData receives complete
// data.
AActor* SpawnMesh(UWorld& World, std::shared_ptr<FStaticMeshData> Data) {
  Data->UpdateBounds();
  FStaticMeshSection Section;
  Section.NumTriangles = uint32_t(Data->NumTriangles());
  Data->Sections.push_back(Section);
  auto Mesh = NewObject<UStaticMesh>(nullptr);
  if (!Mesh->SetRenderData(Data)) return nullptr;
  AActor* Actor = World.SpawnActor<AActor>();
  if (!Actor) return nullptr;
  auto* Component = Actor->CreateComponent<UStaticMeshComponent>("Mesh");
  Component->AttachToComponent(Actor->GetRootComponent());
  Component->SetStaticMesh(Mesh);
  return Actor;
}

}  // namespace

AActor* SpawnBoxes(UWorld& World, const std::vector<FBox>& Boxes) {
  auto Data = std::make_shared<FStaticMeshData>();
  std::vector<uint32_t> Indices;
  // Faces as corner quadruples (bit 0 x, bit 1 y, bit 2 z of the corner), wound outwards.
  static const int Faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (const FBox& B : Boxes) {
    // Indices count through the whole mesh, so each box is offset by the corners before it: the
    // second box starts at 8.
    const uint32_t Base = uint32_t(Data->Positions.size());
    for (int Corner = 0; Corner < 8; ++Corner)
      Data->Positions.push_back({float((Corner & 1) ? B.Max.X : B.Min.X), float((Corner & 2) ? B.Max.Y : B.Min.Y),
                                 float((Corner & 4) ? B.Max.Z : B.Min.Z)});
    // Each quad is split along its first and third corner: {4, 5, 7, 6} becomes 4, 5, 7 and 4, 7,
    // 6.
    for (const auto& F : Faces)
      for (uint32_t I : {F[0], F[1], F[2], F[0], F[2], F[3]}) Indices.push_back(Base + I);
  }
  Data->Indices.Assign(Indices);
  return SpawnMesh(World, std::move(Data));
}

// The square is centred on the origin in x and y. Cells must be at least 1, since the spacing is
// divided by it.
AActor* SpawnGrid(UWorld& World, double Size, int Cells, double Z) {
  auto Data = std::make_shared<FStaticMeshData>();
  std::vector<uint32_t> Indices;
  const double Step = Size / Cells;
  for (int Y = 0; Y <= Cells; ++Y)
    for (int X = 0; X <= Cells; ++X) Data->Positions.push_back({float(-Size / 2 + X * Step), float(-Size / 2 + Y * Step), float(Z)});
  for (int Y = 0; Y < Cells; ++Y)
    for (int X = 0; X < Cells; ++X) {
      // Rows hold Cells + 1 vertices: with 300 cells, the first quad of row 1 has A 301, B 302, C
      // 602 and D 603. The winding matches the top face of a box, so the grid faces up.
      const uint32_t A = uint32_t(Y * (Cells + 1) + X), B = A + 1, C = A + uint32_t(Cells + 1), D = C + 1;
      Indices.insert(Indices.end(), {A, B, D, A, D, C});
    }
  Data->Indices.Assign(Indices);
  return SpawnMesh(World, std::move(Data));
}

std::vector<FBox> TestHouse::Boxes() {
  std::vector<FBox> Boxes;
  Boxes.push_back({{0, 0, -20}, {800, 600, 0}});  // ground floor slab
  // Upper floor slab around the stair opening (x 250..700, y 450..600).
  Boxes.push_back({{0, 0, UpperFloorZ - 20}, {800, StairMinY, UpperFloorZ}});
  Boxes.push_back({{0, StairMinY, UpperFloorZ - 20}, {StairStartX, 600, UpperFloorZ}});
  Boxes.push_back({{700, StairMinY, UpperFloorZ - 20}, {800, 600, UpperFloorZ}});
  // Each step is a layer one rise thick, from its own riser to the stair's end. The last spans x
  // 670 to 698 and z 281.25 to 300, level with the upper floor.
  for (int Step = 0; Step < 16; ++Step)
    Boxes.push_back({{StairStartX + StepRun * Step, StairMinY, StepRise * Step}, {StairEndX, StairMaxY, StepRise * (Step + 1)}});
  // The inner wall with its door opening, up to the upper slab.
  Boxes.push_back({{0, WallMinY, 0}, {DoorMinX, WallMaxY, UpperFloorZ - 20}});
  Boxes.push_back({{DoorMaxX, WallMinY, 0}, {800, WallMaxY, UpperFloorZ - 20}});
  Boxes.push_back({{DoorMinX, WallMinY, DoorHeight}, {DoorMaxX, WallMaxY, UpperFloorZ - 20}});
  Boxes.push_back(HighStep);
  return Boxes;
}

TestHouse::FActors TestHouse::Spawn(UWorld& World) {
  FActors Actors;
  Actors.House = SpawnBoxes(World, Boxes());
  Actors.Ground = SpawnBoxes(World, {FBox({-3000, -3000, GroundZ - 10}, {3800, 3600, GroundZ})});
  return Actors;
}
