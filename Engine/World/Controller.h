#pragma once
#include "World/Actor.h"

#include <vector>

class APawn;
class UPrimitiveComponent;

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
class APlayerController : public AController {
 public:
  // Parts the player's view leaves out (they still throw shadows and collide); the view source
  // hands them to the renderer every frame. Gone components are skipped.
  std::vector<TWeakObjectPtr<UPrimitiveComponent>> HiddenPrimitiveComponents;
};
