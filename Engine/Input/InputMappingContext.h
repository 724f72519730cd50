#pragma once
// A mapping context: which keys drive which actions, each mapping with its own modifiers and
// triggers. Applied to a player's input with a priority (EnhancedPlayerInput.h).
#include <vector>

#include "Core/Object.h"
#include "Input/InputAction.h"
#include "Input/InputModifier.h"
#include "Input/InputTrigger.h"
#include "Input/Key.h"

struct FEnhancedActionKeyMapping {
  TObjectPtr<UInputAction> Action;
  FKey Key;
  std::vector<TObjectPtr<UInputModifier>> Modifiers;
  std::vector<TObjectPtr<UInputTrigger>> Triggers;
};

class UInputMappingContext : public UObject {
 public:
  // Adds a mapping and answers it for its modifiers and triggers; the reference holds until
  // the next MapKey.
  FEnhancedActionKeyMapping& MapKey(const TObjectPtr<UInputAction>& Action, const FKey& Key) {
    Mappings.push_back({Action, Key, {}, {}});
    return Mappings.back();
  }
  const std::vector<FEnhancedActionKeyMapping>& GetMappings() const { return Mappings; }

 private:
  std::vector<FEnhancedActionKeyMapping> Mappings;
};
