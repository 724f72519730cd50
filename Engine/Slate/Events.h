#pragma once
// Input events as widgets receive them, and the reply a handler gives back.
#include <functional>
#include <memory>
#include <string>

#include "Core/Math.h"
#include "Input/Key.h"
#include "Slate/SlateTypes.h"

class SWidget;

// Keys are the input facility's (by engine key name). These are the further names the toolkit
// reacts to; letters name themselves ("A").
namespace EKeys {
inline const FKey Escape{"Escape"};
inline const FKey Enter{"Enter"};
inline const FKey SpaceBar{"SpaceBar"};
inline const FKey Tab{"Tab"};
inline const FKey BackSpace{"BackSpace"};
inline const FKey Delete{"Delete"};
inline const FKey Left{"Left"};
inline const FKey Right{"Right"};
inline const FKey Up{"Up"};
inline const FKey Down{"Down"};
inline const FKey Home{"Home"};
inline const FKey End{"End"};
inline const FKey A{"A"};
inline const FKey C{"C"};
inline const FKey H{"H"};
inline const FKey P{"P"};
inline const FKey R{"R"};
inline const FKey V{"V"};
inline const FKey X{"X"};
inline const FKey Virtual_Accept{"Virtual_Accept"};
}  // namespace EKeys

struct FModifierKeysState {
  bool bShift = false, bControl = false, bAlt = false;
  bool IsShiftDown() const { return bShift; }
  bool IsControlDown() const { return bControl; }
  bool IsAltDown() const { return bAlt; }
};

struct FSlateInputEvent {
  FModifierKeysState Modifiers;
  bool IsShiftDown() const { return Modifiers.bShift; }
  bool IsControlDown() const { return Modifiers.bControl; }
  bool IsAltDown() const { return Modifiers.bAlt; }
};

struct FKeyEvent : FSlateInputEvent {
  FKey Key;
  bool bRepeat = false;
  FKeyEvent() = default;
  FKeyEvent(FKey InKey, FModifierKeysState InModifiers = {}, bool bInRepeat = false) : FSlateInputEvent{InModifiers}, Key(std::move(InKey)), bRepeat(bInRepeat) {}
  const FKey& GetKey() const { return Key; }
  bool IsRepeat() const { return bRepeat; }
};

// Typed text: one Unicode character as UTF-8.
struct FCharacterEvent : FSlateInputEvent {
  std::string Character;
};

struct FPointerEvent : FSlateInputEvent {
  FVector2D ScreenSpacePosition;
  FVector2D LastScreenSpacePosition;
  FKey EffectingButton;  // the button that changed, for presses and releases
  float WheelDelta = 0;  // notches, positive away from the person
  const FVector2D& GetScreenSpacePosition() const { return ScreenSpacePosition; }
  FVector2D GetCursorDelta() const { return ScreenSpacePosition - LastScreenSpacePosition; }
  const FKey& GetEffectingButton() const { return EffectingButton; }
  float GetWheelDelta() const { return WheelDelta; }
};

struct FFocusEvent {
  EFocusCause Cause = EFocusCause::SetDirectly;
  EFocusCause GetCause() const { return Cause; }
};

struct FNavigationEvent : FSlateInputEvent {
  EUINavigation Type = EUINavigation::Invalid;
  EUINavigation GetNavigationType() const { return Type; }
};

// What a widget answers to navigation: escape to the parent (default), or stop, wrap or go to
// an explicit widget within this one.
struct FNavigationReply {
  EUINavigationRule BoundaryRule = EUINavigationRule::Escape;
  std::shared_ptr<SWidget> FocusRecipient;
  static FNavigationReply Escape() { return {}; }
  static FNavigationReply Wrap() { return {EUINavigationRule::Wrap, nullptr}; }
  static FNavigationReply Stop() { return {EUINavigationRule::Stop, nullptr}; }
  static FNavigationReply Explicit(std::shared_ptr<SWidget> W) { return {EUINavigationRule::Explicit, std::move(W)}; }
  EUINavigationRule GetBoundaryRule() const { return BoundaryRule; }
};

// A handler's answer: handled or not, plus requests the application carries out afterwards.
class FReply {
 public:
  static FReply Handled() { FReply R; R.bHandled = true; return R; }
  static FReply Unhandled() { return FReply(); }
  bool IsEventHandled() const { return bHandled; }

  FReply& CaptureMouse(std::shared_ptr<SWidget> Widget) { MouseCaptor = std::move(Widget); return *this; }
  FReply& ReleaseMouseCapture() { bReleaseCapture = true; return *this; }
  FReply& SetUserFocus(std::shared_ptr<SWidget> Widget, EFocusCause Cause = EFocusCause::SetDirectly) {
    FocusRecipient = std::move(Widget); FocusCause = Cause; return *this;
  }
  FReply& ClearUserFocus() { bClearFocus = true; return *this; }
  // Asks the application to move keyboard focus in that direction after the event.
  FReply& SetNavigation(EUINavigation Direction) { Navigation = Direction; return *this; }
  EUINavigation GetNavigation() const { return Navigation; }

  const std::shared_ptr<SWidget>& GetMouseCaptor() const { return MouseCaptor; }
  bool ShouldReleaseMouse() const { return bReleaseCapture; }
  const std::shared_ptr<SWidget>& GetFocusRecipient() const { return FocusRecipient; }
  EFocusCause GetFocusCause() const { return FocusCause; }
  bool ShouldClearFocus() const { return bClearFocus; }

 private:
  bool bHandled = false;
  bool bReleaseCapture = false;
  bool bClearFocus = false;
  std::shared_ptr<SWidget> MouseCaptor;
  std::shared_ptr<SWidget> FocusRecipient;
  EFocusCause FocusCause = EFocusCause::SetDirectly;
  EUINavigation Navigation = EUINavigation::Invalid;
};

// An event that carries no data and answers nothing.
using FSimpleDelegate = std::function<void()>;
using FOnClicked = std::function<FReply()>;
