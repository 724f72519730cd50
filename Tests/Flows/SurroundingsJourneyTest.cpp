// A model from the platform that carries its place, sky and surroundings stands on its plot:
// ground, pad and plants around it, the sun where the place, date and hour put it, and the
// person on the ground in front of it; a model without them stands on the plain grey ground.
#include <gtest/gtest.h>

#include "AppHarness.h"
#include "Physics/CapsuleComponent.h"
#include "Physics/PhysicsScene.h"
#include "Scene/LightComponent.h"
#include "Scene/LumivaleSurroundings.h"
#include "Scene/ProceduralMeshComponent.h"
#include "Scene/StaticMeshComponent.h"
#include "Shell/LumivaleGameMode.h"
#include "Shell/LumivaleStrings.h"
#include "Viewing/LumivalePerson.h"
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
  EXPECT_NE(Outdoors->Ground->GetMaterial(0), Outdoors->GroundGrey);
  EXPECT_FLOAT_EQ(Outdoors->GetGroundLevel(), -1.0f) << "the pad's top at 0, the ground 1 cm below";

  // The person stands on the pad or the ground in front of the model, where the walk starts.
  ALumivalePerson* Person = GetPerson(&Mode);
  ASSERT_TRUE(Person);
  App.Advance(1.0);
  EXPECT_NEAR(FeetAboveFloor(*Person), 0.0, 3.0);
  EXPECT_FLOAT_EQ(Person->FallbackFloor, Outdoors->GetGroundLevel());

  // Back to the list: the plot is cleared.
  Mode.CloseModel();
  EXPECT_EQ(Outdoors->GetPlantCount(), 0);
  EXPECT_EQ(Outdoors->Pad, nullptr);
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
  EXPECT_EQ(Outdoors->Ground->GetMaterial(0), Outdoors->GroundGrey);
  EXPECT_EQ(Outdoors->GetSunElevation(), 45.0f) << "the default sun";
  ALumivalePerson* Person = GetPerson(&Mode);
  ASSERT_TRUE(Person);
  App.Advance(1.0);
  EXPECT_NEAR(FeetAboveFloor(*Person), 0.0, 3.0);
}

}  // namespace
