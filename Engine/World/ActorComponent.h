#pragma once
#include <string>
#include <vector>

#include "Core/Object.h"

class AActor;
class UWorld;

// Tags are compared ignoring case, as the engine's names are.
bool TagsEqual(const std::string& A, const std::string& B);
bool HasTag(const std::vector<std::string>& Tags, const std::string& Tag);

class UActorComponent : public UObject {
 public:
  AActor* GetOwner() const { return Owner; }
  UWorld* GetWorld() const;

  std::vector<std::string> ComponentTags;
  bool ComponentHasTag(const std::string& Tag) const { return HasTag(ComponentTags, Tag); }

  // Called when the component joins a world (on spawn, or when added to a playing actor) and
  // when it leaves it (owner destroyed, or the component destroyed on its own).
  virtual void OnRegister() {}
  virtual void OnUnregister() {}
  bool IsRegistered() const { return bRegistered; }

  // Removes the component from its owner at once.
  void DestroyComponent();

 private:
  friend class AActor;
  friend class UWorld;
  AActor* Owner = nullptr;
  bool bRegistered = false;
};
