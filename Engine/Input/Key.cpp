/*
 * Translates SDL key, button and axis numbers into keys that are compared by name, so a mapping
 * matches only if it uses the exact spelling returned here. The lookups hold no changing state,
 * and an unknown number gives an invalid FKey, which the player input turns away.
 */
#include "Input/Key.h"

#include <SDL2/SDL_gamecontroller.h>
#include <SDL2/SDL_keycode.h>

#include <map>

FKey KeyFromSdlKeyCode(int32_t KeyCode) {
  // SDL's letter codes are the lowercase ASCII values, so w is 22 past a and gives "W".
  if (KeyCode >= SDLK_a && KeyCode <= SDLK_z) return FKey(std::string(1, char('A' + (KeyCode - SDLK_a))));
  static const char* const Digits[] = {"Zero", "One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine"};
  // Only the main row's digits fall in this range; keypad digits have codes of their own and end
  // up invalid.
  if (KeyCode >= SDLK_0 && KeyCode <= SDLK_9) return FKey(Digits[KeyCode - SDLK_0]);
  // F1 to F12 are consecutive codes: an offset of 4 gives "F5".
  if (KeyCode >= SDLK_F1 && KeyCode <= SDLK_F12) return FKey("F" + std::to_string(KeyCode - SDLK_F1 + 1));
  // Built on the first call that gets this far, then kept for later ones.
  static const std::map<int32_t, const char*> Named = {
      {SDLK_ESCAPE, "Escape"},       {SDLK_TAB, "Tab"},           {SDLK_RETURN, "Enter"},
      {SDLK_SPACE, "SpaceBar"},      {SDLK_BACKSPACE, "BackSpace"}, {SDLK_DELETE, "Delete"},
      {SDLK_INSERT, "Insert"},       {SDLK_HOME, "Home"},         {SDLK_END, "End"},
      {SDLK_PAGEUP, "PageUp"},       {SDLK_PAGEDOWN, "PageDown"}, {SDLK_LEFT, "Left"},
      {SDLK_RIGHT, "Right"},         {SDLK_UP, "Up"},             {SDLK_DOWN, "Down"},
      {SDLK_LSHIFT, "LeftShift"},    {SDLK_RSHIFT, "RightShift"}, {SDLK_LCTRL, "LeftControl"},
      {SDLK_RCTRL, "RightControl"},  {SDLK_LALT, "LeftAlt"},      {SDLK_RALT, "RightAlt"},
      {SDLK_COMMA, "Comma"},         {SDLK_PERIOD, "Period"},     {SDLK_MINUS, "Hyphen"},
      {SDLK_EQUALS, "Equals"},       {SDLK_SLASH, "Slash"},       {SDLK_SEMICOLON, "Semicolon"},
      {SDLK_KP_PLUS, "Add"},         {SDLK_KP_MINUS, "Subtract"}, {SDLK_PAUSE, "Pause"},
  };
  const auto It = Named.find(KeyCode);
  return It == Named.end() ? FKey() : FKey(It->second);
}

FKey KeyFromSdlMouseButton(int32_t Button) {
  switch (Button) {
    // SDL counts the middle button second and the right one third.
    case 1: return EKeys::LeftMouseButton;
    case 2: return EKeys::MiddleMouseButton;
    case 3: return EKeys::RightMouseButton;
    case 4: return FKey("ThumbMouseButton");
    case 5: return FKey("ThumbMouseButton2");
    default: return FKey();
  }
}

FKey KeyFromSdlGamepadButton(int32_t Button) {
  switch (Button) {
    // Face buttons are named by position, not by label, so A is the bottom one.
    case SDL_CONTROLLER_BUTTON_A: return FKey("Gamepad_FaceButton_Bottom");
    case SDL_CONTROLLER_BUTTON_B: return FKey("Gamepad_FaceButton_Right");
    case SDL_CONTROLLER_BUTTON_X: return FKey("Gamepad_FaceButton_Left");
    case SDL_CONTROLLER_BUTTON_Y: return FKey("Gamepad_FaceButton_Top");
    case SDL_CONTROLLER_BUTTON_BACK: return FKey("Gamepad_Special_Left");
    case SDL_CONTROLLER_BUTTON_START: return FKey("Gamepad_Special_Right");
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return FKey("Gamepad_LeftThumbstick");
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return FKey("Gamepad_RightThumbstick");
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return FKey("Gamepad_LeftShoulder");
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return FKey("Gamepad_RightShoulder");
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return FKey("Gamepad_DPad_Up");
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return FKey("Gamepad_DPad_Down");
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return FKey("Gamepad_DPad_Left");
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return FKey("Gamepad_DPad_Right");
    default: return FKey();
  }
}

FKey KeyFromSdlGamepadAxis(int32_t Axis, int& OutComponent) {
  // Set first, so a trigger or an unknown axis also leaves the caller a defined 0.
  OutComponent = 0;
  switch (Axis) {
    case SDL_CONTROLLER_AXIS_LEFTX: return EKeys::Gamepad_Left2D;
    // Both axes of a stick share one key, so InputAxis can join them into one vector.
    case SDL_CONTROLLER_AXIS_LEFTY: OutComponent = 1; return EKeys::Gamepad_Left2D;
    case SDL_CONTROLLER_AXIS_RIGHTX: return EKeys::Gamepad_Right2D;
    case SDL_CONTROLLER_AXIS_RIGHTY: OutComponent = 1; return EKeys::Gamepad_Right2D;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT: return FKey("Gamepad_LeftTriggerAxis");
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: return FKey("Gamepad_RightTriggerAxis");
    default: return FKey();
  }
}
