#pragma once
// The game's engine object: it makes the game instance and the world, spawns the game mode and
// the player, begins play, and at the end takes the same road back. Start order: the game
// instance (Init), the world, the game mode (spawned first, so its BeginPlay runs before any
// other actor's), the player controller with its pawn (RestartPlayer), then the world's play.
// Stop: the world's end of play (every actor's EndPlay with Quit), then the game instance's
// Shutdown. Game thread only.
#include <memory>

#include "Core/Class.h"
#include "World/GameInstance.h"
#include "World/GameModeBase.h"
#include "World/World.h"

class FGameEngine {
 public:
  FGameEngine();
  ~FGameEngine();
  FGameEngine(const FGameEngine&) = delete;
  FGameEngine& operator=(const FGameEngine&) = delete;

  // The engine that is running, or null.
  static FGameEngine* Get();

  // Classes that are null or of the wrong kind fall back to the engine's own bases.
  void Start(const UClass* GameInstanceClass, const UClass* GameModeClass);
  // The classes named in Game.ini ("GameInstanceClass" and "GlobalDefaultGameMode" of
  // "/Script/EngineSettings.GameMapsSettings").
  void StartFromConfig();
  // Safe to call twice.
  void Stop();

  bool IsRunning() const { return bRunning; }
  UWorld* GetWorld() const { return World.get(); }
  UGameInstance* GetGameInstance() const { return GameInstance.get(); }

 private:
  std::shared_ptr<UGameInstance> GameInstance;
  std::shared_ptr<UWorld> World;
  bool bRunning = false;
  FGameEngine* Previous = nullptr;
};
