/*
 * Builds flat squares as mesh sections on an actor in a small world, then checks what is drawn,
 * what a downward trace hits and which input is refused. FSquare supplies the geometry,
 * FProceduralWorld passes it to the component, and FloorAt reads the collision back as a height.
 * Each test makes its own world, but later steps in a test build on the sections and actor
 * position left by earlier ones.
 */
#include <gtest/gtest.h>

#include "Physics/PhysicsScene.h"
#include "Scene/ProceduralMeshComponent.h"
#include "World/World.h"

namespace {

// A flat square from (X0, Y0) to (X1, Y1) at height Z, facing up.
struct FSquare {
  std::vector<FVector> Vertices;
  // Both triangles share the diagonal 0-2; with four vertices, 3 is the highest valid index.
  std::vector<uint32_t> Triangles{0, 1, 2, 0, 2, 3};
  std::vector<FVector> Normals;
  std::vector<FVector2D> UV0;
  FSquare(double X0, double Y0, double X1, double Y1, double Z)
      : Vertices{{X0, Y0, Z}, {X1, Y0, Z}, {X1, Y1, Z}, {X0, Y1, Z}}, Normals(4, FVector(0, 0, 1)), UV0{{0, 0}, {1, 0}, {1, 1}, {0, 1}} {}
};

struct FProceduralWorld {
  // Members initialise in declaration order and each of these three needs the one before it, so
  // keep their order.
  std::shared_ptr<UWorld> World = NewObject<UWorld>(nullptr);
  AActor* Actor = World->SpawnActor<AActor>();
  UProceduralMeshComponent* Mesh = Actor->CreateComponent<UProceduralMeshComponent>("Mesh");
  FProceduralWorld() { Actor->SetRootComponent(Mesh); }
  bool Create(int32_t Index, const FSquare& S, bool bCollision) {
    return Mesh->CreateMeshSection(Index, S.Vertices, S.Triangles, S.Normals, S.UV0, {}, bCollision);
  }
  // Height hit by a trace straight down at (X, 0), or none.
  std::optional<double> FloorAt(double X) {
    FHitResult Hit;
    // The trace runs along Y = 0 from Z 500 to -500; a surface outside that span reads as none.
    if (!FPhysicsScene::Get(*World).LineTraceSingleByChannel(Hit, {X, 0, 500}, {X, 0, -500}, ECollisionChannel::Visibility, {}))
      return std::nullopt;
    return Hit.ImpactPoint.Z;
  }
};

TEST(ProceduralMeshTest, SectionsDrawWithTheirOwnSlotAndCollideOnlyWhenAsked) {
  FProceduralWorld W;
  ASSERT_TRUE(W.Create(0, FSquare(-100, -100, 100, 100, 10), true));
  ASSERT_TRUE(W.Create(2, FSquare(300, -100, 500, 100, 30), false));  // slot 1 stays empty
  auto Red = UMaterialInstanceDynamic::Create(GetBaseMaterial(EBaseMaterialKind::Opaque));
  W.Mesh->SetMaterial(2, Red);

  const FStaticMeshData& Drawn = *W.Mesh->GetStaticMesh()->GetRenderData();
  // Slot 1 adds no drawn section, so slot 2 is drawn at position 1, while GetNumSections gives the
  // highest slot plus one: 2 + 1 = 3.
  ASSERT_EQ(Drawn.Sections.size(), 2u);
  EXPECT_EQ(Drawn.Sections[1].MaterialIndex, 2);
  EXPECT_EQ(W.Mesh->GetMaterial(2), Red);
  EXPECT_EQ(W.Mesh->GetNumSections(), 3);
  EXPECT_DOUBLE_EQ(W.Mesh->GetWorldBounds().Max.X, 500);

  EXPECT_EQ(W.FloorAt(0), 10.0);
  EXPECT_EQ(W.FloorAt(400), std::nullopt) << "a section without collision is only drawn";

  // A hidden section is not drawn but still collides; the component follows its actor.
  W.Mesh->SetMeshSectionVisible(0, false);
  EXPECT_EQ(W.Mesh->GetStaticMesh()->GetRenderData()->Sections.size(), 1u);
  EXPECT_EQ(W.FloorAt(0), 10.0);
  W.Actor->SetActorLocation({0, 0, 100});
  EXPECT_EQ(W.FloorAt(0), 110.0);

  W.Mesh->ClearMeshSection(0);
  EXPECT_EQ(W.FloorAt(0), std::nullopt);
  ASSERT_TRUE(W.Create(0, FSquare(-100, -100, 100, 100, 20), true));
  // The actor still stands at Z 100, so the new square's 20 reads as 120.
  EXPECT_EQ(W.FloorAt(0), 120.0) << "a replaced section replaces its collision";
  W.Mesh->ClearAllMeshSections();
  EXPECT_EQ(W.Mesh->GetNumSections(), 0);
  EXPECT_EQ(W.FloorAt(0), std::nullopt);
  EXPECT_TRUE(W.Mesh->GetStaticMesh()->GetRenderData()->Positions.empty());
}

TEST(ProceduralMeshTest, BrokenSectionsAreRefusedAndTheOldOneStays) {
  FProceduralWorld W;
  ASSERT_TRUE(W.Create(0, FSquare(-100, -100, 100, 100, 10), true));
  struct FCase {
    const char* What;
    void (*Break)(FSquare&);
  };
  const FCase Cases[] = {
      {"an index past the vertices", [](FSquare& S) { S.Triangles[2] = 4; }},
      {"a partial triangle", [](FSquare& S) { S.Triangles.pop_back(); }},
      {"fewer normals than vertices", [](FSquare& S) { S.Normals.pop_back(); }},
      {"fewer texture coordinates than vertices", [](FSquare& S) { S.UV0.pop_back(); }},
      {"a vertex that is not finite", [](FSquare& S) { S.Vertices[1].X = std::numeric_limits<double>::quiet_NaN(); }},
  };
  for (const FCase& Case : Cases) {
    // A fresh square for each case keeps the defects apart. Its height of 50 differs from the
    // stored section's 10, so the trace would show a replaced collision.
    FSquare Broken(-100, -100, 100, 100, 50);
    Case.Break(Broken);
    EXPECT_FALSE(W.Create(0, Broken, true)) << Case.What;
    EXPECT_EQ(W.FloorAt(0), 10.0) << Case.What;
  }
  EXPECT_FALSE(W.Mesh->CreateMeshSection(-1, {}, {}, {}, {}, {}, true));
}

}  // namespace
