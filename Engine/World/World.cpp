/*
 * Holds the shared pointers that keep actors in the world and drives their lives: spawning, start
 * of play, ticking and removal. Destroyed actors are only marked at first and leave the list in
 * RemovePendingActors, at the end of a tick or of play. Loops that call into actors run over a
 * copy of the list, since those calls may spawn more.
 */
#include "World/World.h"

#include "Core/Class.h"
#include "World/Controller.h"
#include "World/GameModeBase.h"

UWorld::~UWorld() {
  // Set first, so that an actor's destructor cannot spawn into the list being emptied; the last
  // spawned goes first.
  bTearingDown = true;
  while (!Actors.empty()) Actors.pop_back();
}

void UWorld::AddSpawnedActor(std::shared_ptr<AActor> Actor, const FTransform& Place) {
  AActor* Raw = Actor.get();
  Raw->World = this;
  // An actor without a root gets a plain one, so there is something to place. Placing comes before
  // registration, so OnRegister already finds the final transform.
  if (!Raw->RootComponent) Raw->RootComponent = Raw->CreateComponent<USceneComponent>("Root");
  Raw->RootComponent->SetWorldTransform(Place);
  Actors.push_back(std::move(Actor));
  for (auto& C : Raw->Components)
    if (!C->bRegistered) {
      C->bRegistered = true;
      C->OnRegister();
    }
  // OnRegister may have destroyed the actor, hence the second condition.
  if (bBegunPlay && !Raw->bPendingDestroy) {
    Raw->bHasBegunPlay = true;
    Raw->BeginPlay();
  }
}

void UWorld::BeginPlay() {
  if (bBegunPlay) return;
  bBegunPlay = true;
  // Actors spawned during another's BeginPlay begin their own play as they are spawned.
  const auto Snapshot = Actors;
  for (const auto& A : Snapshot)
    if (!A->bHasBegunPlay && !A->bPendingDestroy) {
      A->bHasBegunPlay = true;
      A->BeginPlay();
    }
}

void UWorld::EndPlay(EEndPlayReason Reason) {
  // Refuses spawns made from EndPlay handlers. It is not reset, so the world spawns nothing
  // afterwards.
  bTearingDown = true;
  const auto Snapshot = Actors;
  for (const auto& A : Snapshot)
    if (A->bHasBegunPlay) {
      A->bHasBegunPlay = false;
      A->EndPlay(Reason);
    }
  for (const auto& A : Snapshot) A->Destroy();
  RemovePendingActors();
  bBegunPlay = false;
}

void UWorld::TickTimers(double DeltaSeconds) {
  // The clock moves first, so timer callbacks read the new time.
  AdvanceTime(DeltaSeconds);
  TimerManager.Tick(DeltaSeconds);
}

void UWorld::TickActors(float DeltaSeconds) {
  // Actors spawned during this pass are not in the copy and first tick in the next frame.
  const auto Snapshot = Actors;
  for (const auto& A : Snapshot)
    if (A->bCanEverTick && A->bHasBegunPlay && !A->bPendingDestroy) A->Tick(DeltaSeconds);
  RemovePendingActors();
}

void UWorld::RemovePendingActors() {
  std::vector<std::shared_ptr<AActor>> Removed;
  std::erase_if(Actors, [&](const std::shared_ptr<AActor>& A) {
    if (!A->bPendingDestroy) return false;
    Removed.push_back(A);
    return true;
  });
  // Removed still holds the actors, so the listener gets a valid pointer whose World is still set,
  // though the actor has already left the list.
  for (const auto& A : Removed) {
    if (OnActorRemoved) OnActorRemoved(A.get());
    A->World = nullptr;
  }
}

AActor* UWorld::SpawnActorOfClass(const UClass* Class, const FTransform& Place) {
  if (!Class || !CanSpawn()) return nullptr;
  auto Actor = std::dynamic_pointer_cast<AActor>(Class->Construct(this));
  if (!Actor) return nullptr;
  AActor* Raw = Actor.get();
  AddSpawnedActor(std::move(Actor), Place);
  return Raw;
}

void UWorld::SetGameMode(AGameModeBase* Mode) { GameMode = Mode; }

AGameModeBase* UWorld::GetAuthGameMode() const { return GameMode.Get(); }

APlayerController* UWorld::GetFirstPlayerController() const {
  for (const auto& A : Actors)
    if (auto* Controller = dynamic_cast<APlayerController*>(A.get()); Controller && !A->IsPendingDestroy()) return Controller;
  return nullptr;
}
