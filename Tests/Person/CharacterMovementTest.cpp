/*
 * Pushes a capsule through a small test house with the character movement component and checks
 * where it ends up, how fast it is and whether it walks or falls. The fixture builds the house and
 * settles a walker on its floor; each frame then adds an input vector and ticks the component,
 * which is the only way time passes here. The wall and stair tests repeat this at four frame
 * times, from 1/240 to 1/10 of a second, because the outcome must not depend on the frame rate.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Character/CharacterMovementComponent.h"
#include "Physics/CapsuleComponent.h"
#include "TestGeometry.h"
#include "World/World.h"

namespace {

// A capsule driven by the movement component, with collision on.
class AWalker : public AActor {
 public:
  AWalker() {
    Capsule = CreateComponent<UCapsuleComponent>("Capsule");
    SetRootComponent(Capsule);
    Movement = CreateComponent<UCharacterMovementComponent>("Movement");
    Movement->SetUpdatedComponent(Capsule);
    Movement->MaxWalkSpeed = 400;
    Movement->MaxStepHeight = 35;
  }
  // 88 is the capsule's half height and 34, used below, its radius. The constructor sets neither,
  // so both rest on the component's default size.
  double Feet() const { return GetActorLocation().Z - 88; }
  // Pushes along Direction for Seconds in frames of Dt.
  void Walk(const FVector& Direction, double Seconds, double Dt) {
    // The small margin keeps rounding from adding a frame: 0.05 s at 1/60 gives three frames, and
    // Seconds equal to Dt gives exactly one.
    for (double T = 0; T < Seconds - 1e-9; T += Dt) {
      Movement->AddInputVector(Direction);
      Movement->TickComponent(float(Dt));
    }
  }
  UCapsuleComponent* Capsule;
  UCharacterMovementComponent* Movement;
};

struct FHouseFixture {
  TObjectPtr<UWorld> World = NewObject<UWorld>(nullptr);
  FHouseFixture() { TestHouse::Spawn(*World); }
  AWalker* Place(const FVector& FeetAt) {
    // The extra 0.2 cm keeps the capsule from starting in touch with the floor; the tick below
    // closes the gap.
    auto* W = World->SpawnActor<AWalker>(FeetAt + FVector(0, 0, 88.2));
    W->Movement->TickComponent(1.0f / 60);  // settle on the floor
    return W;
  }
};

const double FrameTimes[] = {1.0 / 240, 1.0 / 60, 1.0 / 30, 1.0 / 10};

TEST(CharacterMovementTest, WalkingIntoTheWallSlidesAlongItAndNeverPassesAtAnyFrameTime) {
  for (const double Dt : FrameTimes) {
    FHouseFixture F;
    AWalker* W = F.Place({50, 100, 0});
    // Steeply towards the wall (y 200): the wall takes the y part, x goes on, short of the door.
    double MaxY = 0;
    // Walk() is not used here because the furthest y of every frame is needed: the last position
    // alone would hide a capsule that went in and came back.
    for (double T = 0; T < 2.0; T += Dt) {
      W->Movement->AddInputVector(FVector(0.3, 1, 0).GetSafeNormal());
      W->Movement->TickComponent(float(Dt));
      MaxY = std::max(MaxY, W->GetActorLocation().Y);
    }
    EXPECT_LE(MaxY, TestHouse::WallMinY - 34 + 0.01) << Dt;
    EXPECT_NEAR(W->GetActorLocation().Y, TestHouse::WallMinY - 34, 0.1) << Dt;
    EXPECT_GT(W->GetActorLocation().X, 250) << Dt << ": slid along the wall";
    EXPECT_NEAR(W->Feet(), 0, 0.5) << Dt;
    EXPECT_TRUE(W->Movement->IsWalking()) << Dt;
  }
}

TEST(CharacterMovementTest, TheDoorOpeningLetsThePersonThrough) {
  FHouseFixture F;
  AWalker* W = F.Place({400, 100, 0});
  W->Walk({0, 1, 0}, 1.0, 1.0 / 60);
  // The centre has to be a radius past the far face, so the whole capsule is through.
  EXPECT_GT(W->GetActorLocation().Y, TestHouse::WallMaxY + 34);
}

TEST(CharacterMovementTest, TheStairIsClimbedButAStepTooHighIsNot) {
  for (const double Dt : FrameTimes) {
    FHouseFixture F;
    AWalker* Climber = F.Place({150, 520, 0});
    // Walks one frame at a time to stop near x 740, before the edge of the upper floor; four
    // seconds is the limit if the climb gets stuck.
    for (double T = 0; T < 4 && Climber->GetActorLocation().X < 740; T += Dt) Climber->Walk({1, 0, 0}, Dt, Dt);
    EXPECT_NEAR(Climber->Feet(), TestHouse::UpperFloorZ, 0.5) << Dt << ": up the stair";
    EXPECT_GT(Climber->GetActorLocation().X, TestHouse::StairEndX) << Dt;

    AWalker* Blocked = F.Place({450, 100, 0});
    Blocked->Walk({1, 0, 0}, 1.5, Dt);
    EXPECT_NEAR(Blocked->Feet(), 0, 0.5) << Dt << ": not onto the 50 cm block";
    EXPECT_LE(Blocked->GetActorLocation().X, TestHouse::HighStep.Min.X - 34 + 0.01) << Dt;
  }
}

TEST(CharacterMovementTest, WalkingOffALedgeFallsUnderGravityAndLands) {
  FHouseFixture F;
  AWalker* W = F.Place({780, 100, TestHouse::UpperFloorZ});
  W->Walk({1, 0, 0}, 0.4, 1.0 / 60);
  EXPECT_TRUE(W->Movement->IsFalling());
  EXPECT_LT(W->Movement->Velocity.Z, 0);
  const double Fallen = W->Feet();
  EXPECT_LT(Fallen, TestHouse::UpperFloorZ);
  // No push, but the frames still run, so gravity brings the walker down.
  W->Walk({0, 0, 0}, 2.0, 1.0 / 60);
  EXPECT_TRUE(W->Movement->IsWalking());
  EXPECT_NEAR(W->Feet(), TestHouse::GroundZ, 0.5);
  EXPECT_EQ(W->Movement->Velocity.Z, 0);
}

TEST(CharacterMovementTest, SpeedsFollowAccelerationBrakingAndTheTopSpeed) {
  auto World = NewObject<UWorld>(nullptr);
  auto* W = World->SpawnActor<AWalker>(FVector(0, 0, 500));
  // Flying without collision leaves only the speed rules to measure.
  W->Capsule->SetCollisionEnabled(ECollisionEnabled::NoCollision);
  W->Movement->SetMovementMode(EMovementMode::MOVE_Flying);
  W->Movement->MaxFlySpeed = 400;
  W->Movement->MaxAcceleration = 1600;
  W->Movement->BrakingDecelerationFlying = 3200;
  // 1600 cm/s² for 0.125 s gives 200 cm/s.
  W->Walk({1, 0, 0}, 0.125, 1.0 / 240);
  EXPECT_NEAR(W->Movement->Velocity.X, 200, 1) << "half way to the top speed after an eighth of a second";
  W->Walk({1, 1, 0}, 1.0, 1.0 / 60);
  EXPECT_NEAR(W->Movement->Velocity.Size(), 400, 0.01) << "diagonal input is no faster";
  W->Walk({0, 0, 0}, 0.05, 1.0 / 60);
  const double Braked = W->Movement->Velocity.Size();
  // Three frames of braking take off 3200 * 0.05 = 160, leaving about 240 cm/s.
  EXPECT_LT(Braked, 400 - 3200 * 0.05 + 1);
  W->Walk({0, 0, 0}, 1.0, 1.0 / 60);
  // Exactly zero: braking must stop at rest and not swing into reverse.
  EXPECT_EQ(W->Movement->Velocity, FVector::Zero());
}

}  // namespace
