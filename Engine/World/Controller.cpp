/*
 * Registers the actor, pawn and controller classes by name, and keeps the link between controller
 * and pawn in step on both sides.
 */
#include "World/Controller.h"

#include "Core/Class.h"
#include "World/Pawn.h"

namespace {
const FClassRegistrar<AActor, UObject> ActorClass("Actor", "/Script/Engine");
const FClassRegistrar<APawn, AActor> PawnClass("Pawn", "/Script/Engine");
const FClassRegistrar<AController, AActor> ControllerClass("Controller", "/Script/Engine");
const FClassRegistrar<APlayerController, AController> PlayerControllerClass("PlayerController", "/Script/Engine");
}  // namespace

APawn* AController::GetPawn() const { return Pawn.Get(); }

void AController::Possess(APawn* InPawn) {
  if (GetPawn() == InPawn) return;
  UnPossess();
  if (!InPawn) return;
  // A pawn held elsewhere is released by its old controller first, so two controllers never point
  // at one pawn.
  if (AController* Previous = InPawn->GetController()) Previous->UnPossess();
  Pawn = InPawn;
  InPawn->PossessedBy(this);
}

void AController::UnPossess() {
  if (APawn* Old = GetPawn()) Old->UnPossessed();
  Pawn.Reset();
}
