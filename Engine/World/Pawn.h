#pragma once
#include "World/Actor.h"

class AController;

// An actor a controller can possess: the viewer's body in the world.
class APawn : public AActor {
 public:
  AController* GetController() const { return Controller; }
  // Called when a controller takes (or, with null, gives up) this pawn.
  virtual void PossessedBy(AController* NewController) { Controller = NewController; }
  virtual void UnPossessed() { Controller = nullptr; }

 private:
  AController* Controller = nullptr;
};
