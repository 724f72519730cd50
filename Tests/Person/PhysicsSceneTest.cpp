#include <gtest/gtest.h>

#include "Physics/PhysicsScene.h"
#include "Scene/StaticMeshComponent.h"
#include "TestGeometry.h"
#include "World/World.h"

namespace {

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
  EXPECT_EQ(Physics.GetCollisionScene().GetBuildCount(), 1u) << "no change, no rebuild";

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
  EXPECT_EQ(Physics.GetCollisionScene().GetBuildCount(), 6u);

  // A component that joins an actor already placed, and one that leaves it.
  AActor* Holder = World->GetActors().back().get();
  auto* Extra = Holder->CreateComponent<UStaticMeshComponent>("Extra");
  Extra->SetStaticMesh(Holder->FindComponentByClass<UStaticMeshComponent>()->GetStaticMeshPtr());
  Extra->SetWorldLocation({600, 0, 0});
  EXPECT_DOUBLE_EQ(TraceDown(600), 40);
  Extra->DestroyComponent();
  EXPECT_EQ(TraceDown(600), -1e9);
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

}  // namespace
