#pragma once
// The one engine object that lives from engine start to engine end, across worlds. The engine
// calls Init once before the first world's play begins and Shutdown once after it ends.
#include "Core/Object.h"

class UWorld;

class UGameInstance : public UObject {
 public:
  virtual void Init() {}
  virtual void Shutdown() {}
  UWorld* GetWorld() const { return World; }
  void SetWorld(UWorld* InWorld) { World = InWorld; }

 private:
  UWorld* World = nullptr;
};
