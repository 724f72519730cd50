#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Physics/CollisionMesh.h"
#include "Physics/PhysicsScene.h"
#include "Scene/StaticMesh.h"
#include "Scene/StaticMeshComponent.h"
#include "TestGeometry.h"
#include "World/World.h"

namespace {

double TraceDownAt(FPhysicsScene& Physics, double X, double Y);

TEST(PhysicsSceneTest, TheCollisionSceneIsRebuiltOnlyWhenPlacedGeometryChanges) {
  auto World = NewObject<UWorld>(nullptr);
  AActor* Block = SpawnBoxes(*World, {FBox({-50, -50, 0}, {50, 50, 100})});
  FPhysicsScene& Physics = FPhysicsScene::Get(*World);
  auto TraceDown = [&](double X) {
    FHitResult Hit;
    return Physics.LineTraceSingleByChannel(Hit, {X, 0, 500}, {X, 0, -500}, ECollisionChannel::Visibility, {}) ? Hit.ImpactPoint.Z : -1e9;
  };
  EXPECT_DOUBLE_EQ(TraceDown(0), 100);
  EXPECT_DOUBLE_EQ(TraceDown(0), 100);
  EXPECT_EQ(Physics.GetCollisionScene().GetCommitCount(), 1u) << "no change, no commit";

  Block->SetActorLocation({300, 0, 0});  // the component moves with its actor
  EXPECT_EQ(TraceDown(0), -1e9);
  EXPECT_DOUBLE_EQ(TraceDown(300), 100);
  auto* Mesh = Block->FindComponentByClass<UStaticMeshComponent>();
  Mesh->SetCollisionEnabled(ECollisionEnabled::NoCollision);
  EXPECT_EQ(TraceDown(300), -1e9);
  Mesh->SetCollisionEnabled(ECollisionEnabled::QueryOnly);
  EXPECT_DOUBLE_EQ(TraceDown(300), 100);
  SpawnBoxes(*World, {FBox({-50, -50, 0}, {50, 50, 40})});
  EXPECT_DOUBLE_EQ(TraceDown(0), 40);
  Block->Destroy();
  World->RemovePendingActors();
  EXPECT_EQ(TraceDown(300), -1e9);
  EXPECT_EQ(Physics.GetCollisionScene().GetCommitCount(), 6u);

  // A component that joins an actor already placed, and one that leaves it.
  AActor* Holder = World->GetActors().back().get();
  auto* Extra = Holder->CreateComponent<UStaticMeshComponent>("Extra");
  Extra->SetStaticMesh(Holder->FindComponentByClass<UStaticMeshComponent>()->GetStaticMeshPtr());
  Extra->SetWorldLocation({600, 0, 0});
  EXPECT_DOUBLE_EQ(TraceDown(600), 40);
  Extra->DestroyComponent();
  EXPECT_EQ(TraceDown(600), -1e9);
}

// The frames go on after a world has ended; its collision must not look at it any more.
TEST(PhysicsSceneTest, FramesAfterAWorldEndedLeaveItsSceneAlone) {
  auto World = NewObject<UWorld>(nullptr);
  SpawnBoxes(*World, {FBox({-50, -50, 0}, {50, 50, 100})});
  EXPECT_DOUBLE_EQ(TraceDownAt(FPhysicsScene::Get(*World), 0, 0), 100);
  World.reset();
  FTickableObject::TickAll(1 / 60.0f);
  auto Next = NewObject<UWorld>(nullptr);
  EXPECT_EQ(TraceDownAt(FPhysicsScene::Get(*Next), 0, 0), -1e9);
}

TEST(PhysicsSceneTest, EachWorldHasItsOwnScene) {
  auto First = NewObject<UWorld>(nullptr);
  auto Second = NewObject<UWorld>(nullptr);
  SpawnBoxes(*First, {FBox({-50, -50, 0}, {50, 50, 100})});
  FHitResult Hit;
  EXPECT_TRUE(FPhysicsScene::Get(*First).LineTraceSingleByChannel(Hit, {0, 0, 500}, {0, 0, -500}, ECollisionChannel::Visibility, {}));
  EXPECT_FALSE(FPhysicsScene::Get(*Second).LineTraceSingleByChannel(Hit, {0, 0, 500}, {0, 0, -500}, ECollisionChannel::Visibility, {}));
  EXPECT_EQ(FPhysicsScene::Get(*First).GetGravityZ(), -980);
}

double TraceDownAt(FPhysicsScene& Physics, double X, double Y) {
  FHitResult Hit;
  return Physics.LineTraceSingleByChannel(Hit, {X, Y, 500}, {X, Y, -500}, ECollisionChannel::Visibility, {}) ? Hit.ImpactPoint.Z : -1e9;
}

// A large part whose collision nobody prepared: the frame starts its build on the pool; a query
// made meanwhile waits for it (or builds it) and answers with the part there, and other parts
// come and go around it without being built again.
TEST(PhysicsSceneTest, QueriesDuringABuildAnswerWithTheWorldAsItIs) {
  auto World = NewObject<UWorld>(nullptr);
  FPhysicsScene& Physics = FPhysicsScene::Get(*World);
  AActor* Small = SpawnBoxes(*World, {FBox({-50, -50, 0}, {50, 50, 100})});
  EXPECT_DOUBLE_EQ(TraceDownAt(Physics, 0, 0), 100);
  const uint64_t Built = Physics.GetMeshBuildCount();

  SpawnGrid(*World, 4000, 300, 20);  // 180 000 triangles
  Physics.Tick(0);                   // the build starts on the pool
  SpawnBoxes(*World, {FBox({900, -50, 0}, {1000, 50, 300})});
  Small->Destroy();
  World->RemovePendingActors();
  EXPECT_DOUBLE_EQ(TraceDownAt(Physics, 500, 500), 20) << "the grid, built or not when asked";
  EXPECT_DOUBLE_EQ(TraceDownAt(Physics, 950, 0), 300);
  EXPECT_DOUBLE_EQ(TraceDownAt(Physics, 0, 0), 20) << "the small box is gone";
  EXPECT_EQ(Physics.GetMeshBuildCount(), Built + 2) << "one build per new geometry, none for the parts that stayed";

  // The same, left to the frames alone: the query then waits for nothing.
  SpawnGrid(*World, 4000, 300, 40);
  const uint64_t Waited = Physics.GetWaitedBuildCount();
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  do {
    Physics.Tick(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  } while (Physics.IsBuilding() && std::chrono::steady_clock::now() < Deadline);
  EXPECT_DOUBLE_EQ(TraceDownAt(Physics, 500, 500), 40);
  EXPECT_EQ(Physics.GetWaitedBuildCount(), Waited);
}

// A mesh whose builder prepared its collision costs the world no build at all, and the part
// moves with its component.
TEST(PhysicsSceneTest, APreparedCollisionMeshIsPlacedWithoutABuild) {
  auto World = NewObject<UWorld>(nullptr);
  AActor* Block = SpawnBoxes(*World, {FBox({-50, -50, 0}, {50, 50, 100})});
  UStaticMesh* Mesh = Block->FindComponentByClass<UStaticMeshComponent>()->GetStaticMesh();
  Mesh->SetCollisionMesh(FCollisionMesh::Build(Mesh->GetRenderData()));
  FPhysicsScene& Physics = FPhysicsScene::Get(*World);
  EXPECT_DOUBLE_EQ(TraceDownAt(Physics, 0, 0), 100);
  Block->SetActorLocation({0, 0, 35});
  EXPECT_DOUBLE_EQ(TraceDownAt(Physics, 0, 0), 135);
  EXPECT_EQ(Physics.GetMeshBuildCount(), 0u);
}

}  // namespace
