/*
 * Walks, drops and flies the person through the generated test house and checks where its feet and
 * eye end up. Most tests place it with StandAt or FlyTo, hold a key for a stretch of frames and
 * then compare positions with the house's dimensions. Walking has two forms, chosen by the
 * fixture's first argument: with solid walls the body is stopped by geometry and rests within a
 * small gap of the floor, without them it passes through walls but still follows floors exactly.
 * That is why the tolerances differ between the two.
 */
#include <gtest/gtest.h>

#include "Core/Class.h"
#include "PersonFixture.h"
#include "Physics/PhysicsScene.h"
#include "Scene/LumivaleShot.h"

namespace {

// Centimetres, like all world positions here, while the walk settings are in millimetres.
constexpr double EyeCm = 165;
// From 240 down to 10 frames a second. At 400 cm/s the longest frame covers 40 cm, twice the
// thickness of the inner wall, so testing only the end point of a move could miss the wall.
const double FrameTimes[] = {1.0 / 240, 1.0 / 60, 1.0 / 30, 1.0 / 10};

TEST(PersonWalkingTest, StandsWithItsEyeAtEyeHeightOnTheFloorUnderThePoint) {
  // The floor is the first one below the point: from z 600 that is the upper floor at 300, from z
  // 250, under the slab, the ground floor at 0. Outside the house it is the ground at -30, so the
  // eye is at 135.
  struct Case {
    bool bSolid;
    FVector Point;
    double FloorZ;
  } Cases[] = {
      {false, {100, 100, 250}, 0},
      {false, {100, 100, 600}, TestHouse::UpperFloorZ},
      {true, {100, 100, 250}, 0},
      {true, {100, 100, 600}, TestHouse::UpperFloorZ},
      {false, {-1000, 0, 100}, TestHouse::GroundZ},
  };
  for (const Case& C : Cases) {
    FPersonFixture F(C.bSolid);
    F.Person->StandAt(C.Point, FRotator(-10, 30, 0));
    F.Frames(0.5);
    EXPECT_NEAR(F.Person->GetEyeLocation().Z, C.FloorZ + EyeCm, C.bSolid ? 0.3 : 1e-6) << C.Point.Z << " solid " << C.bSolid;
    EXPECT_NEAR(F.Person->GetActorLocation().X, C.Point.X, 1e-6);
    EXPECT_EQ(F.Person->GetMode(), ELumivaleMoveMode::Walk);
    EXPECT_NEAR(F.Control()->GetControlRotation().Yaw, 30, 1e-9);
    EXPECT_NEAR(F.Control()->GetControlRotation().Pitch, -10, 1e-9);
    EXPECT_NEAR(F.Person->GetActorRotation().Pitch, 0, 1e-9) << "the body stays upright";
  }
}

TEST(PersonWalkingTest, WalksUpTheStairButNotUpAStepTooHigh) {
  for (const bool bSolid : {false, true}) {
    FPersonFixture F(bSolid);
    F.Person->StandAt({150, 520, 10}, FRotator(0, 0, 0));
    F.Key(SDLK_w, true);
    // Stops at x 740, on the upper slab beyond the stair's end at 698 and before the house edge at
    // 800, where it would fall off again. The limit of 400 frames ends the loop if the person gets
    // stuck on a step.
    for (int Frame = 0; Frame < 400 && F.Person->GetActorLocation().X < 740; ++Frame) F.Frames(1.0 / 60);
    F.Key(SDLK_w, false);
    F.Frames(0.5);
    EXPECT_NEAR(F.Person->GetEyeLocation().Z, TestHouse::UpperFloorZ + EyeCm, 0.5) << "solid " << bSolid;

    FPersonFixture High(bSolid);
    High.Person->StandAt({450, 100, 10}, FRotator(0, 0, 0));
    // At 400 cm/s, 0.45 s covers at most 180 cm, from x 450 to 630. That is far enough to reach
    // the block at 600 but not to leave it at 700.
    High.Hold(SDLK_w, 0.45);
    High.Frames(0.2);
    EXPECT_NEAR(High.Person->GetEyeLocation().Z, EyeCm, 0.5) << "solid " << bSolid << ": not onto the 50 cm block";
    if (bSolid) EXPECT_LT(High.Person->GetActorLocation().X, TestHouse::HighStep.Min.X - 33.9);
    else EXPECT_GT(High.Person->GetActorLocation().X, TestHouse::HighStep.Min.X) << "without solid walls it walks through";
  }
}

TEST(PersonWalkingTest, SolidWallsStopThePersonAtAnyFrameTimeAndWithoutThemItPassesThrough) {
  for (const bool bSolid : {true, false})
    for (const double Dt : FrameTimes) {
      FPersonFixture F(bSolid);
      // Facing the inner wall at 70 degrees, well left of the door.
      F.Person->StandAt({60, 100, 10}, FRotator(0, 70, 0));
      F.Key(SDLK_w, true);
      double MaxY = 0;
      for (double T = 0; T < 1.5; T += Dt) {
        // One frame per pass, with the furthest y recorded each time, so a brief push into the
        // wall counts even if a later frame moves the person back out.
        F.Frames(Dt, Dt);
        MaxY = std::max(MaxY, F.Person->GetActorLocation().Y);
      }
      F.Key(SDLK_w, false);
      if (bSolid) {
        // The body's centre has to stay 34 cm from the wall face at y 200, so 166 is the limit.
        EXPECT_LE(MaxY, TestHouse::WallMinY - 34 + 0.01) << Dt;
        EXPECT_GT(F.Person->GetActorLocation().X, 150) << Dt << ": slides along the wall";
      } else {
        EXPECT_GT(MaxY, TestHouse::WallMaxY + 34) << Dt;
      }
    }
}

TEST(PersonWalkingTest, FallsUnderGravityOffALedgeAndLandsOnTheFloorBelow) {
  // Without solid walls the person's own falling: exactly onto the lower floor, fall speed 0.
  FPersonFixture F(false);
  F.Person->StandAt({700, 100, 400}, FRotator(0, 0, 0));
  // Leaves the upper floor, whose edge is at x 800: 0.4 s at 400 cm/s is up to 160 cm from x 700.
  F.Hold(SDLK_w, 0.4);
  F.Frames(1.0 / 60);
  EXPECT_LT(F.Person->GetFallSpeed(), 0) << "falling";
  const double Before = F.Feet();
  F.Frames(0.1);
  EXPECT_LT(F.Feet(), Before - 10) << "gravity pulls it down faster and faster";
  // The drop from 300 to -30 takes about 0.8 s at 980 cm/s², so 2 s leaves time to land and come
  // to rest.
  F.Frames(2.0);
  EXPECT_EQ(F.Feet(), TestHouse::GroundZ);
  EXPECT_EQ(F.Person->GetFallSpeed(), 0);

  FPersonFixture Solid(true);
  Solid.Person->StandAt({700, 100, 400}, FRotator(0, 0, 0));
  Solid.Hold(SDLK_w, 0.4);
  Solid.Frames(2.0);
  EXPECT_NEAR(Solid.Feet(), TestHouse::GroundZ, 0.3);
  EXPECT_GT(Solid.Person->GetActorLocation().X, 800);
}

TEST(PersonWalkingTest, ADropOfAtMostOneStepIsTakenAtOnce) {
  FPersonFixture F(false);
  F.Person->StandAt({750, 100, 10}, FRotator(0, 0, 0));  // the house floor (0) to the ground (-30)
  F.Hold(SDLK_w, 0.3);
  for (int I = 0; I < 30; ++I) {
    F.Frames(1.0 / 60);
    // A drop of 30 cm is within the 35 cm step height, so no frame may show the feet anywhere
    // between the two floors, as a fall would.
    EXPECT_TRUE(F.Feet() == 0 || F.Feet() == TestHouse::GroundZ) << F.Feet();
  }
  EXPECT_EQ(F.Feet(), TestHouse::GroundZ);
}

TEST(PersonWalkingTest, ComesBackToItsLastPlacementWhenItFallsOutOfTheScene) {
  FPersonFixture F(true);
  F.Person->StandAt({100, 100, 10}, FRotator(0, 45, 0));
  // Read before the person is moved away: SetActorLocation is not a placement and must leave the
  // respawn point alone.
  const FTransform Respawn = F.Person->GetRespawnTransform();
  F.Person->SetActorLocation({5000, 0, 100});  // past the ground's edge: nothing below
  F.Frames(3.0);
  // Put back where it stood (2 cm above the floor, as solid walking places it, and settled since).
  EXPECT_LT((F.Person->GetActorLocation() - Respawn.GetLocation()).Size(), 2.0);
  EXPECT_EQ(F.Person->GetVelocity().Z, 0);

  FPersonFixture Unplaced(true, false);  // no placement yet: back to the origin
  Unplaced.Person->SetActorLocation({0, 0, 100});
  Unplaced.Frames(3.0);
  EXPECT_LT(Unplaced.Person->GetActorLocation().Z, 1.0);
  // Three seconds of uninterrupted free fall would be about 4410 cm, so a height above -1400 shows
  // that the person was put back at least once.
  EXPECT_GT(Unplaced.Person->GetActorLocation().Z, -1400.0);
}

TEST(PersonWalkingTest, AWalkingPersonIsKeptInsideItsBoundsAndAFlyingOneIsNot) {
  FPersonFixture F(false);
  F.Person->StandAt({100, 100, 10}, FRotator(0, 0, 0));
  F.Person->SetBounds({{0, 0}, {150, 150}, 1});
  F.Key(SDLK_w, true);
  F.Frames(1.0);
  EXPECT_EQ(F.Person->GetActorLocation().X, 150);
  EXPECT_EQ(F.Person->GetVelocity().X, 0) << "the clamped part of the velocity is zeroed";
  // The key is still down, so the same input that was held at x 150 now carries the person past
  // it.
  F.Person->SetMode(ELumivaleMoveMode::Fly);
  F.Frames(1.0);
  F.Key(SDLK_w, false);
  EXPECT_GT(F.Person->GetActorLocation().X, 200);
}

TEST(PersonWalkingTest, FlyingSlowsNearAnObstacleAheadButNeverBelowAShareOfTheSceneSpeed) {
  // The speed in cm/s equals the free distance ahead in cm, limited to the range from 25 to 500.
  struct Case {
    FVector Eye;
    double Yaw;
    double ExpectedSpeed;
  } Cases[] = {
      {{100, 190, 120}, 90, 25},     // the wall 10 cm ahead: 5 % of the scene's 500, not 10
      {{100, -100, 120}, 90, 300},   // 300 cm ahead
      {{100, -1000, 120}, -90, 500}, // open space
  };
  for (const Case& C : Cases) {
    FPersonFixture F(false);
    F.Person->SetMode(ELumivaleMoveMode::Fly);
    F.Person->FlyTo(C.Eye, FRotator(0, C.Yaw, 0), 0, std::nullopt);
    F.Frames(0.2);
    EXPECT_NEAR(F.Person->GetFlySpeed(), C.ExpectedSpeed, 1e-3) << C.Eye.Y;
    EXPECT_NEAR(F.Person->GetCharacterMovement()->MaxFlySpeed, C.ExpectedSpeed, 1e-3);
  }
  // Flying towards the wall, the person slows as it nears it.
  FPersonFixture F(false);
  F.Person->FlyTo({100, -300, 120}, FRotator(0, 90, 0), 0, std::nullopt);
  // Held through both readings, so the loss of speed comes from the approaching wall and not from
  // letting go of the key.
  F.Key(SDLK_w, true);
  F.Frames(1.0);
  const double Far = F.Person->GetVelocity().Size();
  F.Frames(3.0);
  F.Key(SDLK_w, false);
  EXPECT_LT(F.Person->GetVelocity().Size(), Far / 2);
  EXPECT_GE(F.Person->GetVelocity().Size(), 25 - 1e-3);
}

TEST(PersonWalkingTest, ChangingTheWalkSettingsWhileWalkingReplacesThePersonAtTheNewEyeHeight) {
  FPersonFixture F(false);
  F.Person->StandAt({100, 100, 10}, FRotator(0, 0, 0));
  FLumivaleWalkSettings Tall;
  Tall.EyeHeightMm = 2000;
  F.Person->ApplyWalkSettings(Tall);
  // Checked before any frame has run, so the new height applies within the call; the second check
  // shows that walking keeps it.
  EXPECT_NEAR(F.Person->GetEyeLocation().Z, 200, 1e-6);
  F.Frames(0.2);
  EXPECT_NEAR(F.Person->GetEyeLocation().Z, 200, 1e-6);
}

TEST(PersonWalkingTest, PlacementsInFrontOfTheSceneAndAboveItsCorner) {
  FPersonFixture F(false);
  const FVector C = FPersonFixture::SceneCentre;
  const double R = FPersonFixture::SceneRadius;
  // In front along yaw 0: back from the centre by 1.1 radii and the eye, on the ground there,
  // pitched to look at the centre.
  F.Person->StandInFront(0);
  const double Back = R * 1.1 + EyeCm;
  EXPECT_NEAR(F.Person->GetActorLocation().X, C.X - Back, 1e-6);
  EXPECT_NEAR(F.Person->GetEyeLocation().Z, TestHouse::GroundZ + EyeCm, 1e-6);
  EXPECT_NEAR(F.Control()->GetControlRotation().Pitch, RadiansToDegrees(std::atan2(C.Z - (TestHouse::GroundZ + EyeCm), Back)), 1e-6);
  EXPECT_EQ(F.Person->GetMode(), ELumivaleMoveMode::Walk);
  EXPECT_EQ(F.Person->GetRespawnTransform().GetLocation(), F.Person->GetActorLocation());

  // The overview: flying at the corner shot's eye, looking as it looks.
  F.Person->ShowOverview(90, 16.0f / 9.0f);
  // The shot takes half of the 90 degree field of view, in radians, hence a quarter of pi.
  const FLumivaleShot Corner = MakeCornerShot(C, float(R), float(PiValue / 4), 16.0f / 9.0f, FCameraSettings());
  EXPECT_EQ(F.Person->GetMode(), ELumivaleMoveMode::Fly);
  EXPECT_LT((F.Person->GetEyeLocation() - Corner.Position).Size(), 1e-6);
  EXPECT_NEAR(F.Control()->GetControlRotation().Pitch, -18, 1e-9);
  EXPECT_NEAR(F.Control()->GetControlRotation().Yaw, -35, 1e-9);
  F.Frames(0.5);
  EXPECT_LT((F.Person->GetEyeLocation() - Corner.Position).Size(), 1e-6) << "a flying person does not fall";
}

TEST(PersonWalkingTest, WalkingDoesNotRebuildTheCollisionScene) {
  FPersonFixture F(true);
  F.Person->StandAt({100, 100, 10}, FRotator(0, 30, 0));
  const FCollisionScene& Scene = FPhysicsScene::Get(*F.World).GetCollisionScene();
  // Taken after the placement, so that any building it causes is not counted against the walk.
  const uint64_t Builds = Scene.GetCommitCount();
  F.Hold(SDLK_w, 1.0);
  EXPECT_EQ(FPhysicsScene::Get(*F.World).GetCollisionScene().GetCommitCount(), Builds);
  // Shows that walking did query the scene; without that, an unchanged commit count would mean
  // little.
  EXPECT_GT(Scene.GetTraceCount("LumivaleFloor"), 0u);
}

TEST(PersonWalkingTest, TheGameModeCanSpawnThePersonByItsClassName) {
  const UClass* Class = FClassRegistry::FindClass("/Script/Lumivale.LumivalePerson");
  ASSERT_NE(Class, nullptr);
  EXPECT_TRUE(Class->IsChildOf(StaticClass<APawn>()));
  auto World = NewObject<UWorld>(nullptr);
  EXPECT_NE(dynamic_cast<ALumivalePerson*>(World->SpawnActorOfClass(Class, FTransform())), nullptr);
}

}  // namespace
