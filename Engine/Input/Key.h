#pragma once
// Keys by the engine's key names ("W", "Escape", "MouseWheelAxis", "Gamepad_Left2D", ...).
// Raw events carry SDL's key, button and axis numbers; the lookups below turn them into keys.
#include <cstdint>
#include <string>

struct FKey {
  std::string Name;
  FKey() = default;
  explicit FKey(std::string InName) : Name(std::move(InName)) {}
  bool IsValid() const { return !Name.empty(); }
  bool operator==(const FKey&) const = default;
  bool operator<(const FKey& O) const { return Name < O.Name; }
};

namespace EKeys {
// The axis keys: pointer and sticks in two dimensions, wheel and shoulder values in one.
inline const FKey Mouse2D{"Mouse2D"};
inline const FKey MouseWheelAxis{"MouseWheelAxis"};
inline const FKey Gamepad_Left2D{"Gamepad_Left2D"};
inline const FKey Gamepad_Right2D{"Gamepad_Right2D"};
inline const FKey LeftMouseButton{"LeftMouseButton"};
inline const FKey RightMouseButton{"RightMouseButton"};
inline const FKey MiddleMouseButton{"MiddleMouseButton"};
}  // namespace EKeys

// The key of an SDL key code (SDL_Keycode); invalid for codes without an engine name.
FKey KeyFromSdlKeyCode(int32_t KeyCode);
// The key of an SDL mouse button number (1 left, 2 middle, 3 right).
FKey KeyFromSdlMouseButton(int32_t Button);
// The key of an SDL game controller button (SDL_GameControllerButton).
FKey KeyFromSdlGamepadButton(int32_t Button);
// The SDL game controller axis (SDL_GameControllerAxis) as a key: the triggers are their own
// one-dimensional keys; the sticks are the components of the two-dimensional stick keys,
// answered with the component (0 x, 1 y) in OutComponent.
FKey KeyFromSdlGamepadAxis(int32_t Axis, int& OutComponent);
