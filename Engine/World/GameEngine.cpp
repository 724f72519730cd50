/*
 * Builds a game instance and a world, fills the world with a game mode and a player, and releases
 * it all in Stop. Engine objects chain through Previous: constructing one makes it the answer of
 * Get, and destroying it hands that place back to the one before.
 */
#include "World/GameEngine.h"

#include "Config/Config.h"
#include "World/Controller.h"

namespace {
FGameEngine* Current = nullptr;
const char* const MapsSection = "/Script/EngineSettings.GameMapsSettings";

// A missing key gives null, which Start replaces with the base class.
const UClass* ConfiguredClass(const char* Key) {
  const auto Name = FConfigCache::Get().GetString(EConfigFile::Game, MapsSection, Key);
  return Name ? FClassRegistry::FindClass(*Name) : nullptr;
}
}  // namespace

FGameEngine::FGameEngine() : Previous(Current) { Current = this; }

FGameEngine::~FGameEngine() {
  Stop();
  if (Current == this) Current = Previous;
}

FGameEngine* FGameEngine::Get() { return Current; }

void FGameEngine::StartFromConfig() { Start(ConfiguredClass("GameInstanceClass"), ConfiguredClass("GlobalDefaultGameMode")); }

void FGameEngine::Start(const UClass* GameInstanceClass, const UClass* GameModeClass) {
  if (bRunning) return;
  bRunning = true;
  if (GameInstanceClass && GameInstanceClass->IsChildOf(StaticClass<UGameInstance>()))
    GameInstance = std::dynamic_pointer_cast<UGameInstance>(GameInstanceClass->Construct(nullptr));
  if (!GameInstance) GameInstance = NewObject<UGameInstance>(nullptr);
  World = NewObject<UWorld>(nullptr);
  World->SetGameInstance(GameInstance.get());
  GameInstance->SetWorld(World.get());
  GameInstance->Init();

  if (!GameModeClass || !GameModeClass->IsChildOf(StaticClass<AGameModeBase>())) GameModeClass = StaticClass<AGameModeBase>();
  auto* GameMode = dynamic_cast<AGameModeBase*>(World->SpawnActorOfClass(GameModeClass, FTransform()));
  World->SetGameMode(GameMode);
  auto* Player = World->SpawnActor<APlayerController>();
  if (GameMode && Player) GameMode->RestartPlayer(Player);
  // Play begins last. The actors spawned above had their components registered at once, but their
  // BeginPlay waited for this call, which runs it in spawn order.
  World->BeginPlay();
}

void FGameEngine::Stop() {
  if (!bRunning) return;
  bRunning = false;
  World->EndPlay(EEndPlayReason::Quit);
  GameInstance->Shutdown();
  // Shutdown above could still reach the world; the raw pointer is cleared before the world is
  // released.
  GameInstance->SetWorld(nullptr);
  World.reset();
  GameInstance.reset();
}
