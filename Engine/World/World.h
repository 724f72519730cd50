#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "Core/Math.h"
#include "Core/Object.h"
#include "Loop/EngineLoop.h"
#include "Loop/TimerManager.h"
#include "World/Actor.h"

class UClass;
class UGameInstance;
class AGameModeBase;
class APlayerController;

// The world: its actors, their play, and their end. Game thread only.
class UWorld : public UObject, public ILoopWorld {
 public:
  ~UWorld() override;

  FTimerManager& GetTimerManager() { return TimerManager; }
  // The engine loop's world steps: timers (and the world's clock), then ticking actors.
  void TickTimers(double DeltaSeconds) override;
  void TickActors(float DeltaSeconds) override;

  // Makes an actor, places its root, and begins its play when the world is playing. Answers null
  // when the world refuses (it is tearing down, or refusal was asked for): callers check.
  template <class T, class... Args>
  T* SpawnActor(const FVector& Location = FVector::Zero(), const FRotator& Rotation = FRotator::Zero(), Args&&... args) {
    if (!CanSpawn()) return nullptr;
    auto Actor = NewObject<T>(this, std::forward<Args>(args)...);
    T* Raw = Actor.get();
    AddSpawnedActor(std::move(Actor), FTransform(Rotation, Location));
    return Raw;
  }

  // Spawns an actor of a class found by name or given by a class object; null when the class is
  // no actor class or the world refuses.
  AActor* SpawnActorOfClass(const UClass* Class, const FTransform& Place);

  UGameInstance* GetGameInstance() const { return GameInstance; }
  void SetGameInstance(UGameInstance* Instance) { GameInstance = Instance; }
  AGameModeBase* GetAuthGameMode() const;
  void SetGameMode(AGameModeBase* Mode);
  APlayerController* GetFirstPlayerController() const;

  void BeginPlay();
  bool HasBegunPlay() const { return bBegunPlay; }
  // Ends play for every actor (with the reason), then releases them.
  void EndPlay(EEndPlayReason Reason);

  // TickActors ticks every ticking actor, then removes the actors destroyed during the frame.
  void RemovePendingActors();

  const std::vector<std::shared_ptr<AActor>>& GetActors() const { return Actors; }
  template <class T>
  void GetActorsOfClass(std::vector<T*>& Out) const {
    for (const auto& A : Actors)
      if (auto* Typed = dynamic_cast<T*>(A.get()); Typed && !A->IsPendingDestroy()) Out.push_back(Typed);
  }

  // Seconds of play since BeginPlay, advanced by the engine loop.
  double GetTimeSeconds() const { return TimeSeconds; }
  void AdvanceTime(double DeltaSeconds) { TimeSeconds += DeltaSeconds; }

  // For tests of the callers' null checks: every spawn is refused while set.
  bool bRefuseSpawns = false;

  // Called after an actor leaves the world (renderer and collision caches listen here).
  std::function<void(AActor*)> OnActorRemoved;

 private:
  bool CanSpawn() const { return !bRefuseSpawns && !bTearingDown; }
  void AddSpawnedActor(std::shared_ptr<AActor> Actor, const FTransform& Place);
  std::vector<std::shared_ptr<AActor>> Actors;
  bool bBegunPlay = false;
  bool bTearingDown = false;
  double TimeSeconds = 0;
  FTimerManager TimerManager;
  UGameInstance* GameInstance = nullptr;
  TWeakObjectPtr<AGameModeBase> GameMode;
};
