/*
 * Gives a player a body. RestartPlayer spawns a pawn through the virtual SpawnDefaultPawnFor,
 * which turns a start spot into a transform, and then lets the controller possess the result; a
 * null at any step leaves the controller as it was.
 */
#include "World/GameModeBase.h"

#include "World/Controller.h"
#include "World/GameInstance.h"
#include "World/Pawn.h"
#include "World/World.h"

namespace {
const FClassRegistrar<AGameModeBase, AActor> GameModeBaseClass("GameModeBase", "/Script/Engine");
const FClassRegistrar<UGameInstance, UObject> GameInstanceClass("GameInstance", "/Script/Engine");
}  // namespace

// Subclass constructors run after this one, so a pawn class they set replaces APawn.
AGameModeBase::AGameModeBase() : DefaultPawnClass(StaticClass<APawn>()) {}

UGameInstance* AGameModeBase::GetGameInstance() const { return GetWorld() ? GetWorld()->GetGameInstance() : nullptr; }

void AGameModeBase::RestartPlayer(AController* NewPlayer) {
  if (!NewPlayer) return;
  if (APawn* Pawn = SpawnDefaultPawnFor(NewPlayer, nullptr)) NewPlayer->Possess(Pawn);
}

APawn* AGameModeBase::SpawnDefaultPawnFor(AController* NewPlayer, AActor* StartSpot) {
  // RestartPlayer passes no spot, so its pawn starts at the default transform.
  const FTransform Spot = StartSpot ? StartSpot->GetActorTransform() : FTransform();
  return SpawnDefaultPawnAtTransform(NewPlayer, Spot);
}

APawn* AGameModeBase::SpawnDefaultPawnAtTransform(AController* /*NewPlayer*/, const FTransform& SpawnTransform) {
  UWorld* World = GetWorld();
  if (!World || !DefaultPawnClass) return nullptr;
  return dynamic_cast<APawn*>(World->SpawnActorOfClass(DefaultPawnClass, SpawnTransform));
}
