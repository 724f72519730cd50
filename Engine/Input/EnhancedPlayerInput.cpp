/*
 * Turns raw input into action events once a frame. InputEvent sorts loop events into held keys,
 * stick positions and accumulated motion; Rebuild flattens the contexts into one mapping list;
 * ProcessInputStack runs each mapping through its modifiers and triggers, merges the results per
 * action and calls the handlers. Events come from comparing an action's new state with the one
 * kept in States, so changes to contexts or keys are heard only at the next evaluation. A frame's
 * raw events must arrive before ProcessInputStack, which clears motion and taps at its end.
 */
#include "Input/EnhancedPlayerInput.h"

#include <algorithm>
#include <cmath>

#include "Loop/InputEvent.h"

namespace {

// Started is 2, so its bit is 4; with Triggered's bit 2, a first firing frame gives 6.
constexpr unsigned EventBit(ETriggerEvent Event) { return 1u << unsigned(Event); }

// The events of one frame, from the state before to the state now.
unsigned EventsBetween(ETriggerState Before, ETriggerState Now) {
  using S = ETriggerState;
  using E = ETriggerEvent;
  if (Before == S::None) {
    if (Now == S::Triggered) return EventBit(E::Started) | EventBit(E::Triggered);
    if (Now == S::Ongoing) return EventBit(E::Started) | EventBit(E::Ongoing);
    return 0;
  }
  if (Now == S::Triggered) return EventBit(E::Triggered);
  if (Now == S::Ongoing) return EventBit(E::Ongoing);
  return EventBit(Before == S::Ongoing ? E::Canceled : E::Completed);
}

}  // namespace

void UEnhancedPlayerInput::AddMappingContext(const TObjectPtr<UInputMappingContext>& Context, int Priority,
                                             const FModifyContextOptions& Options) {
  if (!Context) return;
  // Adding a context again replaces its entry, so it is listed once and takes the new priority.
  // The stable sort keeps equal priorities in order of adding, which puts a re-added context
  // behind its equals.
  std::erase_if(Contexts, [&](const FContextEntry& E) { return E.Context == Context; });
  Contexts.push_back({Context, Priority});
  std::stable_sort(Contexts.begin(), Contexts.end(), [](const FContextEntry& A, const FContextEntry& B) { return A.Priority > B.Priority; });
  Rebuild(Options);
}

void UEnhancedPlayerInput::RemoveMappingContext(const UInputMappingContext* Context, const FModifyContextOptions& Options) {
  std::erase_if(Contexts, [&](const FContextEntry& E) { return E.Context.get() == Context; });
  Rebuild(Options);
}

// States stays, so actions that were active still get Completed or Canceled in the next
// evaluation.
void UEnhancedPlayerInput::ClearAllMappings() {
  Contexts.clear();
  Applied.clear();
}

bool UEnhancedPlayerInput::HasMappingContext(const UInputMappingContext* Context) const {
  return std::any_of(Contexts.begin(), Contexts.end(), [&](const FContextEntry& E) { return E.Context.get() == Context; });
}

void UEnhancedPlayerInput::RequestRebuildControlMappings(const FModifyContextOptions& Options) { Rebuild(Options); }

void UEnhancedPlayerInput::Rebuild(const FModifyContextOptions& Options) {
  Applied.clear();
  // Mappings of all contexts are copied; priority sets their order and hides nothing of a lower
  // context.
  for (const FContextEntry& E : Contexts)
    for (const FEnhancedActionKeyMapping& M : E.Context->GetMappings())
      if (M.Action && M.Key.IsValid()) Applied.push_back(M);
  // Otherwise a key still held from the previous mappings would fire at once in the new ones.
  if (Options.bIgnoreAllPressedKeysUntilRelease) IgnoredUntilRelease.insert(Down.begin(), Down.end());
}

bool UEnhancedPlayerInput::InputEvent(const FInputEvent& Event) {
  switch (Event.Kind) {
    case EInputEventKind::KeyDown:
    case EInputEventKind::KeyUp: {
      const FKey Key = KeyFromSdlKeyCode(Event.KeyCode);
      if (!Key.IsValid()) return false;
      // A repeat is answered as input but not recorded: after FlushPressedKeys it would bring a
      // key back as pressed.
      if (!Event.bRepeat) InputKey(Key, Event.Kind == EInputEventKind::KeyDown);
      return true;
    }
    case EInputEventKind::MouseButtonDown:
    case EInputEventKind::MouseButtonUp: {
      const FKey Key = KeyFromSdlMouseButton(Event.MouseButton);
      InputKey(Key, Event.Kind == EInputEventKind::MouseButtonDown);
      return Key.IsValid();
    }
    case EInputEventKind::MouseMove: InputMouseMotion(Event.DeltaX, Event.DeltaY); return true;
    case EInputEventKind::MouseWheel: InputMouseWheel(Event.DeltaY); return true;
    case EInputEventKind::GamepadButtonDown:
    case EInputEventKind::GamepadButtonUp: {
      const FKey Key = KeyFromSdlGamepadButton(Event.GamepadButton);
      InputKey(Key, Event.Kind == EInputEventKind::GamepadButtonDown);
      return Key.IsValid();
    }
    case EInputEventKind::GamepadAxis: {
      int Component = 0;
      const FKey Key = KeyFromSdlGamepadAxis(Event.GamepadAxis, Component);
      if (!Key.IsValid()) return false;
      // The sticks' y grows downwards in the controller's numbers and upwards in the game's.
      InputAxis(Key, Component, Component == 1 ? -double(Event.AxisValue) : double(Event.AxisValue));
      return true;
    }
    case EInputEventKind::FocusLost: FlushPressedKeys(); return false;
    default: return false;
  }
}

void UEnhancedPlayerInput::InputKey(const FKey& Key, bool bPressed) {
  if (!Key.IsValid()) return;
  if (bPressed) {
    Down.insert(Key);
    PressedThisFrame.insert(Key);
  } else {
    Down.erase(Key);
    IgnoredUntilRelease.erase(Key);
  }
}

void UEnhancedPlayerInput::InputMouseMotion(double DeltaX, double DeltaY) {
  // Motion outside mouse look is dropped, not saved, so a button press must arrive before the
  // motion it enables.
  if (!IsMouseLookActive() || !std::isfinite(DeltaX) || !std::isfinite(DeltaY)) return;
  MouseDelta = MouseDelta + FVector2D(DeltaX * MouseSensitivity, -DeltaY * MouseSensitivity);
}

void UEnhancedPlayerInput::InputMouseWheel(double Steps) {
  if (std::isfinite(Steps)) WheelSteps += Steps;
}

void UEnhancedPlayerInput::InputAxis(const FKey& Key, int Component, double Value) {
  if (!Key.IsValid() || Component < 0 || Component > 1 || !std::isfinite(Value)) return;
  // Axes arrive one component at a time, so the raw pair is kept: the dead zone needs both, and
  // already scaled values must not be fed back in.
  FVector& Raw = RawSticks[Key];
  (Component == 0 ? Raw.X : Raw.Y) = std::clamp(Value, -1.0, 1.0);
  // A radial dead zone, rescaled so that leaving it starts from 0.
  const double Length = std::sqrt(Raw.X * Raw.X + Raw.Y * Raw.Y);
  if (Length <= StickDeadZone) {
    Axes[Key] = FVector::Zero();
    return;
  }
  // Raw (0.5, 0) has length 0.5 and gives 0.25 / 0.75, about 0.33. The corner (1, 1) is capped at
  // 1 and comes out as about (0.71, 0.71).
  const double Scaled = std::min((Length - StickDeadZone) / (1.0 - StickDeadZone), 1.0);
  Axes[Key] = FVector(Raw.X / Length * Scaled, Raw.Y / Length * Scaled, 0);
}

bool UEnhancedPlayerInput::IsKeyDown(const FKey& Key) const { return Down.count(Key) != 0; }

bool UEnhancedPlayerInput::IsMouseLookActive() const {
  return bMouseCaptured || IsKeyDown(EKeys::LeftMouseButton) || IsKeyDown(EKeys::RightMouseButton);
}

void UEnhancedPlayerInput::FlushPressedKeys() {
  Down.clear();
  PressedThisFrame.clear();
  IgnoredUntilRelease.clear();
  Axes.clear();
  RawSticks.clear();
  MouseDelta = {};
  WheelSteps = 0;
}

FVector UEnhancedPlayerInput::RawValue(const FKey& Key) const {
  if (Key == EKeys::Mouse2D) return {MouseDelta.X, MouseDelta.Y, 0};
  if (Key == EKeys::MouseWheelAxis) return {WheelSteps, 0, 0};
  if (const auto It = Axes.find(Key); It != Axes.end()) return It->second;
  if ((Down.count(Key) || PressedThisFrame.count(Key)) && !IgnoredUntilRelease.count(Key)) return {1, 0, 0};
  return FVector::Zero();
}

void UEnhancedPlayerInput::ProcessInputStack(const std::vector<UEnhancedInputComponent*>& Stack, float DeltaSeconds) {
  // Each action's value: per axis, the largest magnitude among its mappings.
  struct FGathered {
    FVector Value;
    ETriggerState State = ETriggerState::None;
  };
  std::map<const UInputAction*, FGathered> Gathered;
  // Known actions start at None, so one whose mappings are gone still gets its ending event.
  for (const auto& State : States) Gathered[State.first];
  for (FEnhancedActionKeyMapping& M : Applied) {
    FVector V = RawValue(M.Key);
    for (const auto& Modifier : M.Modifiers)
      if (Modifier) V = Modifier->ModifyRaw(V, DeltaSeconds);
    // The cut to the action's axes comes after the modifiers: a key's 1 swizzled to y survives for
    // Axis2D but becomes 0 for Axis1D.
    const FInputActionValue Shaped(M.Action->ValueType, V);
    ETriggerState State = Shaped.GetBool() ? ETriggerState::Triggered : ETriggerState::None;
    if (!M.Triggers.empty()) {
      State = ETriggerState::None;
      // The loop goes on after a trigger has fired, since a stateful one such as
      // UInputTriggerPressed must see each frame. The strongest state wins, which relies on the
      // enum order None, Ongoing, Triggered.
      for (const auto& Trigger : M.Triggers)
        if (Trigger) State = std::max(State, Trigger->UpdateState(Shaped, DeltaSeconds));
    }
    FGathered& G = Gathered[M.Action.get()];
    for (int Axis = 0; Axis < 3; ++Axis) {
      const double Component = Axis == 0 ? Shaped.Value.X : Axis == 1 ? Shaped.Value.Y : Shaped.Value.Z;
      double& Merged = Axis == 0 ? G.Value.X : Axis == 1 ? G.Value.Y : G.Value.Z;
      // 0.3 and -0.8 give -0.8. On a tie, such as 1 and -1, the earlier mapping in Applied stays.
      if (std::abs(Component) > std::abs(Merged)) Merged = Component;
    }
    G.State = std::max(G.State, State);
  }

  // All actions are settled before the first handler runs, so a handler reads this frame's values
  // from GetActionValue and may change contexts without disturbing the loop above.
  for (auto& [Action, G] : Gathered) {
    FActionState& S = States[Action];
    S.Events = EventsBetween(S.Last, G.State);
    S.Last = G.State;
    S.Value = FInputActionValue(Action->ValueType, G.Value);
  }

  // Handlers hear the frame's events in binding order, first component first.
  for (UEnhancedInputComponent* Component : Stack) {
    if (!Component) continue;
    const auto Bindings = Component->GetActionBindings();  // handlers may bind more
    for (const auto& B : Bindings) {
      const auto It = States.find(B.Action);
      if (It != States.end() && (It->second.Events & EventBit(B.Event)) && B.Handler) B.Handler(It->second.Value);
    }
  }
  MouseDelta = {};
  WheelSteps = 0;
  PressedThisFrame.clear();
}

FInputActionValue UEnhancedPlayerInput::GetActionValue(const UInputAction* Action) const {
  const auto It = States.find(Action);
  return It == States.end() ? FInputActionValue() : It->second.Value;
}
