// A model from the platform that carries its place, sky and surroundings stands on its plot:
// ground, pad and plants around it, the sun where the place, date and hour put it, and the
// person on the ground in front of it; a model without them stands on the plain grey ground.
#include <gtest/gtest.h>

#include "AppHarness.h"
#include "Physics/CapsuleComponent.h"
#include "Physics/PhysicsScene.h"
#include "Scene/InstancedStaticMeshComponent.h"
#include "Scene/LightComponent.h"
#include "Scene/LumivaleScene.h"
#include "Scene/LumivaleShot.h"
#include "Scene/LumivaleSurroundings.h"
#include "Scene/ProceduralMeshComponent.h"
#include "Scene/StaticMeshComponent.h"
#include "Shell/LumivaleGameMode.h"
#include "Shell/LumivaleStrings.h"
#include "Viewing/LumivalePerson.h"
#include "Viewing/LumivaleSettings.h"
#include "World/World.h"

namespace {

// How far the person's feet are above the floor under them.
double FeetAboveFloor(ALumivalePerson& Person) {
  const FVector At = Person.GetActorLocation();
  FHitResult Hit;
  FCollisionQueryParams Params;
  Params.AddIgnoredActor(&Person);
  if (!FPhysicsScene::Get(*Person.GetWorld()).LineTraceSingleByChannel(Hit, At, At - FVector(0, 0, 100000), ECollisionChannel::Visibility, Params))
    return 1e9;
  return At.Z - Person.GetCapsuleComponent()->GetScaledCapsuleHalfHeight() - Hit.ImpactPoint.Z;
}

// What the world holds: the plant instances of every instanced component, and the procedural
// meshes that have sections (the pad).
struct FSceneCount {
  int32_t Plants = 0, Pads = 0;
};
FSceneCount CountScene(const UWorld& World) {
  FSceneCount Count;
  for (const auto& Actor : World.GetActors()) {
    if (!Actor) continue;
    std::vector<UHierarchicalInstancedStaticMeshComponent*> Instanced;
    Actor->GetComponents(Instanced);
    for (const auto* Plants : Instanced) Count.Plants += Plants->GetInstanceCount();
    std::vector<UProceduralMeshComponent*> Meshes;
    Actor->GetComponents(Meshes);
    for (const auto* Mesh : Meshes) Count.Pads += Mesh->GetNumSections() > 0;
  }
  return Count;
}

TEST(SurroundingsJourney, AModelWithItsPlaceStandsOnItsPlotUnderItsSun) {
  FAppHarness App;
  App.ToModelList(true);
  App.OpenFromList("Garden chair");
  ALumivaleGameMode& Mode = App.Mode();
  ALumivaleSurroundings* Outdoors = Mode.GetSurroundings();
  ASSERT_TRUE(Outdoors);

  EXPECT_TRUE(Mode.HasSun());
  const FVector Sun = Mode.CurrentSunDirection();
  EXPECT_GT(Sun.Z, 0.3) << "a Lisbon summer afternoon";
  EXPECT_LT(Sun.Y, 0) << "the sun stands in the west";
  EXPECT_NEAR(-Outdoors->Sun->GetForwardVector().Dot(Sun), 1.0, 1e-6);

  EXPECT_GT(Outdoors->GetPlantCount(), 50);
  ASSERT_NE(Outdoors->Pad, nullptr);
  const FSceneCount Placed = CountScene(*Mode.GetWorld());
  EXPECT_EQ(Placed.Plants, Outdoors->GetPlantCount()) << "every plant the actor counts is in the world, and no other";
  EXPECT_EQ(Placed.Pads, 1);
  EXPECT_NE(Outdoors->Ground->GetMaterial(0), Outdoors->GroundGrey);
  EXPECT_FLOAT_EQ(Outdoors->GetGroundLevel(), -1.0f) << "the pad's top at 0, the ground 1 cm below";

  // The person stands on the pad or the ground in front of the model, where the walk starts.
  ALumivalePerson* Person = GetPerson(&Mode);
  ASSERT_TRUE(Person);
  App.Advance(1.0);
  EXPECT_NEAR(FeetAboveFloor(*Person), 0.0, 3.0);
  EXPECT_FLOAT_EQ(Person->FallbackFloor, Outdoors->GetGroundLevel());
  // On the corner the sun lights, as far out as the model's reach and an eye's height, facing it.
  FVector Centre, HalfSize;
  ASSERT_TRUE(Mode.GetScene()->PlacedBounds(Centre, HalfSize));
  const double Yaw = DegreesToRadians(PickCornerYaw(Sun));
  const FVector At = Person->GetActorLocation();
  const double Away = std::hypot(At.X - Centre.X, At.Y - Centre.Y);
  const double Eye = FLumivaleSettings::GetWalkSettings().EyeHeightMm * 0.1;
  EXPECT_NEAR(Away, HalfSize.Size() * 1.1 + Eye, 1.0);
  EXPECT_NEAR((Centre.X - At.X) / Away, std::cos(Yaw), 1e-3);
  EXPECT_NEAR((Centre.Y - At.Y) / Away, std::sin(Yaw), 1e-3);

  // Back to the list: the plot is cleared.
  Mode.CloseModel();
  EXPECT_EQ(Outdoors->GetPlantCount(), 0);
  EXPECT_EQ(Outdoors->Pad, nullptr);
  EXPECT_EQ(CountScene(*Mode.GetWorld()).Plants, 0);
}

TEST(SurroundingsJourney, AModelWithoutThemStandsOnThePlainGround) {
  FAppHarness App;
  App.ToModelList(true);
  App.OpenFromList("Reading lamp");
  ALumivaleGameMode& Mode = App.Mode();
  ALumivaleSurroundings* Outdoors = Mode.GetSurroundings();
  ASSERT_TRUE(Outdoors);
  EXPECT_FALSE(Mode.HasSun());
  EXPECT_EQ(Outdoors->GetPlantCount(), 0);
  EXPECT_EQ(Outdoors->Pad, nullptr);
  EXPECT_EQ(CountScene(*Mode.GetWorld()).Plants, 0);
  EXPECT_EQ(Outdoors->Ground->GetMaterial(0), Outdoors->GroundGrey);
  EXPECT_EQ(Outdoors->GetSunElevation(), 45.0f) << "the default sun";
  ALumivalePerson* Person = GetPerson(&Mode);
  ASSERT_TRUE(Person);
  App.Advance(1.0);
  EXPECT_NEAR(FeetAboveFloor(*Person), 0.0, 3.0);
}

}  // namespace
