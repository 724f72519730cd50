#pragma once
// A player's input: the raw state of keys, pointer, wheel and sticks, the mapping contexts
// applied to it, and the once-a-frame evaluation that turns both into action events for the
// bound input components. Also the local player's input subsystem: contexts are added,
// cleared and rebuilt here. Game thread only.
#include <map>
#include <set>
#include <vector>

#include "Core/Math.h"
#include "Core/Object.h"
#include "Input/EnhancedInputComponent.h"
#include "Input/InputMappingContext.h"
#include "Input/Key.h"

struct FInputEvent;

struct FModifyContextOptions {
  // Keys held when the mappings are rebuilt count as released until they are let go.
  bool bIgnoreAllPressedKeysUntilRelease = true;
  bool bForceImmediately = false;
  bool bNotifyUserSettings = false;
};

class UEnhancedPlayerInput : public UObject {
 public:
  // Mouse motion in pixels becomes this much of the pointer axis (the engine's sensitivity).
  static constexpr double MouseSensitivity = 0.07;
  // Stick deflections inside this radius count as rest; the rest of the range is rescaled.
  static constexpr double StickDeadZone = 0.25;

  // Contexts. Adding, removing and clearing rebuild the applied mappings at once.
  void AddMappingContext(const TObjectPtr<UInputMappingContext>& Context, int Priority,
                         const FModifyContextOptions& Options = {});
  void RemoveMappingContext(const UInputMappingContext* Context, const FModifyContextOptions& Options = {});
  void ClearAllMappings();
  bool HasMappingContext(const UInputMappingContext* Context) const;
  // Takes the contexts' current mappings (for mappings added to a context already applied).
  void RequestRebuildControlMappings(const FModifyContextOptions& Options = {});
  // The mappings in force, highest priority context first, each context in its own order.
  const std::vector<FEnhancedActionKeyMapping>& GetAppliedKeyMappings() const { return Applied; }

  // One event of the engine loop (keyboard, mouse, wheel, game controller, focus lost);
  // answers whether it was input for the game. Safe for any event values.
  bool InputEvent(const FInputEvent& Event);

  // Raw input.
  void InputKey(const FKey& Key, bool bPressed);
  // Pointer motion in window pixels (x right, y down), wheel steps (up positive).
  void InputMouseMotion(double DeltaX, double DeltaY);
  void InputMouseWheel(double Steps);
  // One component (0 x, 1 y; y up positive) of a two-dimensional stick key, or a 1-D axis key.
  void InputAxis(const FKey& Key, int Component, double Value);
  bool IsKeyDown(const FKey& Key) const;
  // Pointer motion reaches the Mouse2D key only while the view takes the mouse: always in a
  // game-only view, else while a mouse button is held.
  void SetMouseCaptured(bool bCaptured) { bMouseCaptured = bCaptured; }
  bool IsMouseLookActive() const;
  // Forgets every held key and value (the window lost focus).
  void FlushPressedKeys();

  // Evaluates every action once and calls the handlers bound in the components, first
  // component first, each in its own binding order. Then clears the pointer and wheel motion.
  void ProcessInputStack(const std::vector<UEnhancedInputComponent*>& Stack, float DeltaSeconds);

  // The value an action had in the last evaluation.
  FInputActionValue GetActionValue(const UInputAction* Action) const;

 private:
  struct FContextEntry {
    TObjectPtr<UInputMappingContext> Context;
    int Priority = 0;
  };
  struct FActionState {
    ETriggerState Last = ETriggerState::None;
    FInputActionValue Value;
    unsigned Events = 0;  // bits by ETriggerEvent
  };
  void Rebuild(const FModifyContextOptions& Options);
  FVector RawValue(const FKey& Key) const;

  std::vector<FContextEntry> Contexts;
  std::vector<FEnhancedActionKeyMapping> Applied;
  std::set<FKey> Down;
  // A key pressed and let go within one frame still counts as down in that frame.
  std::set<FKey> PressedThisFrame;
  std::set<FKey> IgnoredUntilRelease;
  std::map<FKey, FVector> Axes;  // sticks and one-dimensional axes, after the dead zone
  std::map<FKey, FVector> RawSticks;
  FVector2D MouseDelta;
  double WheelSteps = 0;
  bool bMouseCaptured = false;
  std::map<const UInputAction*, FActionState> States;
};
