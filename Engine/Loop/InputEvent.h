#pragma once
// One input or window event as the engine loop hands it to its listeners. The window turns SDL
// events into these; tests inject them directly. Key codes and scan codes are SDL's values
// (SDL_Keycode, SDL_Scancode), mouse buttons SDL's numbers (1 left, 2 middle, 3 right), so that
// the input layer maps them without another table.
#include <cstdint>
#include <string>

enum class EInputEventKind : uint8_t {
  KeyDown,
  KeyUp,
  TextInput,
  MouseMove,
  MouseButtonDown,
  MouseButtonUp,
  MouseWheel,
  GamepadButtonDown,
  GamepadButtonUp,
  GamepadAxis,
  FocusGained,   // the application came to the front
  FocusLost,
  Minimized,
  Restored,
  WindowMoved,   // position or size changed
  QuitRequested, // the window was closed
};

struct FInputEvent {
  EInputEventKind Kind = EInputEventKind::KeyDown;
  int32_t KeyCode = 0;
  int32_t ScanCode = 0;
  uint16_t Modifiers = 0;  // SDL_Keymod bits
  bool bRepeat = false;
  std::string Text;        // TextInput: UTF-8
  int32_t MouseButton = 0;
  double X = 0, Y = 0;           // pointer position in window pixels
  double DeltaX = 0, DeltaY = 0; // relative motion, or wheel steps
  int32_t GamepadButton = 0;
  int32_t GamepadAxis = 0;
  float AxisValue = 0;           // -1..1

  // Counts as the user touching the application (resets resting).
  bool IsUserInteraction() const;
};
