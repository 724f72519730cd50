#pragma once
// The rules of play of a world: spawned first when the world is made, it spawns the player's pawn
// (RestartPlayer calls SpawnDefaultPawnFor, which subclasses may replace) and lives as long as
// the world.
#include "Core/Class.h"
#include "World/Actor.h"

class AController;
class APawn;
class APlayerController;
class UGameInstance;

class AGameModeBase : public AActor {
 public:
  AGameModeBase();

  // The pawn class spawned for a player; APawn unless a subclass sets its own.
  const UClass* DefaultPawnClass = nullptr;

  // Finds a start spot (none here: the program's levels hold no player starts), spawns the pawn
  // and lets the controller possess it. A failed spawn leaves the controller without a pawn.
  virtual void RestartPlayer(AController* NewPlayer);
  virtual APawn* SpawnDefaultPawnFor(AController* NewPlayer, AActor* StartSpot);
  // Spawns DefaultPawnClass at Transform; null when the world refuses.
  APawn* SpawnDefaultPawnAtTransform(AController* NewPlayer, const FTransform& SpawnTransform);

  UGameInstance* GetGameInstance() const;
};
