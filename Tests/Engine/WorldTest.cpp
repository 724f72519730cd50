/*
 * Runs a UWorld without an engine: actors are spawned and taken through begin, destroy and end of
 * play, and attachment is checked on their components. The world hands out raw pointers, so
 * destruction is watched through a weak pointer, which lets go once RemovePendingActors has run.
 * The rotation test needs no world.
 */
#include <gtest/gtest.h>

#include "World/World.h"

namespace {

class ARecordingActor : public AActor {
 public:
  std::vector<std::string>* Log = nullptr;
  // Log is null until a test sets it, so Second's BeginPlay, which runs inside SpawnActor, leaves
  // no entry.
  void BeginPlay() override { if (Log) Log->push_back(GetName() + ".BeginPlay"); }
  void EndPlay(EEndPlayReason) override { if (Log) Log->push_back(GetName() + ".EndPlay"); }
};

TEST(WorldTest, SpawnedActorsPlayAndEndInOrderAndWeakPointersLetGo) {
  auto World = NewObject<UWorld>(nullptr);
  std::vector<std::string> Log;
  auto* First = World->SpawnActor<ARecordingActor>(FVector(1, 2, 3));
  ASSERT_NE(First, nullptr);
  First->SetName("First");
  First->Log = &Log;
  EXPECT_EQ(First->GetActorLocation(), FVector(1, 2, 3));
  World->BeginPlay();
  auto* Second = World->SpawnActor<ARecordingActor>();
  Second->SetName("Second");
  Second->Log = &Log;  // begun already: spawned into a playing world
  TWeakObjectPtr<ARecordingActor> WeakSecond(Second);
  Second->Destroy();
  EXPECT_TRUE(WeakSecond->IsPendingDestroy());
  World->RemovePendingActors();
  EXPECT_FALSE(WeakSecond.IsValid());
  World->EndPlay(EEndPlayReason::Quit);
  EXPECT_EQ(Log, (std::vector<std::string>{"First.BeginPlay", "Second.EndPlay", "First.EndPlay"}));
}

TEST(WorldTest, RefusedSpawnAnswersNull) {
  auto World = NewObject<UWorld>(nullptr);
  World->bRefuseSpawns = true;
  EXPECT_EQ(World->SpawnActor<AActor>(), nullptr);
}

TEST(WorldTest, AttachedComponentsFollowTheirParentAndRefuseCycles) {
  auto World = NewObject<UWorld>(nullptr);
  auto* Actor = World->SpawnActor<AActor>(FVector(100, 0, 0), FRotator(0, 90, 0));
  auto* Child = Actor->CreateComponent<USceneComponent>("Child");
  Child->AttachToComponent(Actor->GetRootComponent());
  Child->SetRelativeLocation(FVector(10, 0, 0));
  // The actor's yaw of 90 degrees turns the child's offset (10, 0, 0) into (0, 10, 0), so from
  // (100, 0, 0) it lands at (100, 10, 0).
  const FVector L = Child->GetComponentLocation();
  EXPECT_NEAR(L.X, 100, 1e-9);
  EXPECT_NEAR(L.Y, 10, 1e-9);
  EXPECT_FALSE(Actor->GetRootComponent()->AttachToComponent(Child));
  Actor->SetActorLocation(FVector(0, 0, 50));
  EXPECT_NEAR(Child->GetComponentLocation().Z, 50, 1e-9);
}

TEST(WorldTest, RotatorAndQuaternionAgreeOnPitchUp) {
  const FRotator R(30, 45, 10);
  const FRotator Back = R.Quaternion().Rotator();
  EXPECT_NEAR(Back.Pitch, 30, 1e-9);
  EXPECT_NEAR(Back.Yaw, 45, 1e-9);
  EXPECT_NEAR(Back.Roll, 10, 1e-9);
  EXPECT_GT(FRotator(30, 0, 0).Vector().Z, 0.0);
  // A pitch of 30 lifts the unit forward vector by sin 30 = 0.5, with the same upward sign that
  // Vector gives above.
  const FVector Forward = FRotator(30, 0, 0).RotateVector(FVector(1, 0, 0));
  EXPECT_NEAR(Forward.Z, 0.5, 1e-9);
}

}  // namespace
