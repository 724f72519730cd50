#pragma once
#include "World/Actor.h"

class APawn;

// Controls one pawn at a time.
class AController : public AActor {
 public:
  APawn* GetPawn() const;
  void Possess(APawn* InPawn);
  void UnPossess();

 private:
  TWeakObjectPtr<APawn> Pawn;
};

// The local player's controller (there is one player).
class APlayerController : public AController {};
