#pragma once
// The toolkit's application: the clock widgets tick on, the window's size and root, the
// painted image, and input routing (hit-testing against the last painted frame, mouse capture,
// hover, double clicks, keyboard focus, key preview and focus navigation), the input mode and
// the mouse cursor. One per process, made with Create and ended with Shutdown; game thread only.
//
// Input: each Process* call answers true when the interface took the event, so the game's own
// input must not see it; false hands it on (nothing took it, or it reached the 3D view).
#include <memory>
#include <string>
#include <vector>

#include "Core/Delegate.h"
#include "Slate/Events.h"
#include "Slate/GameViewportClient.h"
#include "Slate/SlateDrawList.h"
#include "Slate/SlateImage.h"
#include "Slate/SlateMaskCache.h"
#include "Slate/Widget.h"

enum class EInputModeKind : uint8_t { GameAndUI, UIOnly, GameOnly };

// What the player controller asks of input: who gets it, where focus goes, how the mouse acts.
struct FInputMode {
  EInputModeKind Kind = EInputModeKind::GameAndUI;
  std::weak_ptr<SWidget> WidgetToFocus;
  EMouseLockMode MouseLock = EMouseLockMode::DoNotLock;
  bool bHideCursorDuringCapture = true;
};
struct FInputModeUIOnly : FInputMode {
  FInputModeUIOnly() { Kind = EInputModeKind::UIOnly; }
  FInputModeUIOnly& SetWidgetToFocus(std::shared_ptr<SWidget> W) { WidgetToFocus = W; return *this; }
  FInputModeUIOnly& SetLockMouseToViewportBehavior(EMouseLockMode M) { MouseLock = M; return *this; }
};
struct FInputModeGameOnly : FInputMode {
  FInputModeGameOnly() { Kind = EInputModeKind::GameOnly; }
};
struct FInputModeGameAndUI : FInputMode {
  FInputModeGameAndUI() { Kind = EInputModeKind::GameAndUI; }
  FInputModeGameAndUI& SetWidgetToFocus(std::shared_ptr<SWidget> W) { WidgetToFocus = W; return *this; }
  FInputModeGameAndUI& SetLockMouseToViewportBehavior(EMouseLockMode M) { MouseLock = M; return *this; }
  FInputModeGameAndUI& SetHideCursorDuringCapture(bool b) { bHideCursorDuringCapture = b; return *this; }
};

class FSlateApplication {
 public:
  static FSlateApplication& Create();
  static bool IsInitialized();
  static FSlateApplication& Get();
  static void Shutdown();
  ~FSlateApplication();

  // The clock: seconds from an arbitrary origin, advanced only by Tick (deterministic).
  double GetCurrentTime() const { return CurrentTime; }
  float GetDeltaTime() const { return DeltaTime; }

  void SetWindowSize(int32_t Width, int32_t Height);
  FVector2D GetWindowSize() const { return {static_cast<double>(WindowWidth), static_cast<double>(WindowHeight)}; }
  FGameViewportClient& GetGameViewport() { return *Viewport; }

  // One frame: advances the clock, lays out, ticks and paints every widget into the image.
  // The draw hook calls it before compositing GetImage over the 3D view.
  void Tick(float DeltaSeconds);
  void DrawWindow();
  // Lays Widget out at the window's size and paints it where nobody sees it. What the first paint
  // of a kind of screen costs (icons read and drawn from their files, fonts looked up, texts
  // shaped, the masks of texts and rounded boxes) is then paid in a frame chosen for it, not in
  // the frame that shows the screen. Widget should be one shown nowhere.
  void PaintUnseen(const std::shared_ptr<SWidget>& Widget);
  // The interface image of the last frame (see FSlateImage: premultiplied BGRA).
  const FSlateImage& GetImage() const { return Image; }

  // Input.
  bool ProcessMouseMoveEvent(const FVector2D& Position, const FModifierKeysState& Modifiers = {});
  bool ProcessMouseButtonDownEvent(const FKey& Button, const FVector2D& Position, const FModifierKeysState& Modifiers = {});
  bool ProcessMouseButtonUpEvent(const FKey& Button, const FVector2D& Position, const FModifierKeysState& Modifiers = {});
  bool ProcessMouseWheelEvent(float Delta, const FVector2D& Position);
  bool ProcessKeyDownEvent(const FKeyEvent& Event);
  bool ProcessKeyUpEvent(const FKeyEvent& Event);
  bool ProcessKeyCharEvent(const std::string& Utf8Character, const FModifierKeysState& Modifiers = {});
  // One event of the engine loop (SDL codes), routed by the calls above; true when taken.
  bool HandleLoopEvent(const struct FInputEvent& Event);
  // Listens to the loop's input first (order 0), before game input; the handle removes it.
  FDelegateHandle RegisterWithLoop(class FEngineLoop& Loop);
  const FVector2D& GetCursorPos() const { return CursorPos; }
  void SetCursorPos(const FVector2D& Position) { CursorPos = Position; }
  // Seconds within which a second press counts as a double click.
  static constexpr double DoubleClickSeconds = 0.5;

  // Which navigation a key means: Tab and Shift+Tab next and previous, arrows their direction.
  EUINavigation GetNavigationDirectionFromKey(const FKeyEvent& Event) const;

  // Keyboard focus; a widget that takes no focus passes it to the first one inside it that does.
  bool SetKeyboardFocus(const std::shared_ptr<SWidget>& Widget, EFocusCause Cause = EFocusCause::SetDirectly);
  void ClearKeyboardFocus(EFocusCause Cause = EFocusCause::Cleared);
  std::shared_ptr<SWidget> GetKeyboardFocusedWidget() const { return Focused.lock(); }
  // Whether the focused widget shows its focus ring (focus came by keyboard navigation).
  bool IsFocusShown() const { return bFocusShown && !Focused.expired(); }

  std::shared_ptr<SWidget> GetMouseCaptor() const { return Captor.lock(); }
  void ReleaseMouseCapture();

  void SetInputMode(const FInputMode& Mode);
  const FInputMode& GetInputMode() const { return Mode; }
  void SetShowMouseCursor(bool bShow) { bShowCursor = bShow; }
  bool IsMouseCursorShown() const { return bShowCursor; }
  // The cursor shown now: none while hidden or while the 3D view holds the mouse and hides it.
  EMouseCursor GetCurrentCursor() const;
  // The mouse is held by the window while the 3D view looks with it: always in game-only
  // input or with the lock-always mode, and while the view holds the mouse with
  // lock-on-capture. With SDL's video running the pointer is then grabbed (relative motion).
  bool IsMouseLocked() const;

  // The topmost widget under a point in the last painted frame, and its parents up to the root.
  std::vector<std::shared_ptr<SWidget>> HitTest(const FVector2D& Position) const;
  const std::vector<FHitTestEntry>& GetHitTestEntries() const { return HitEntries; }

 private:
  FSlateApplication();
  using FPath = std::vector<std::shared_ptr<SWidget>>;
  static FPath PathUpFrom(const std::shared_ptr<SWidget>& Leaf);
  template <class F>
  bool RouteBubble(const FPath& Path, F&& Handler);
  void ProcessReply(const FReply& Reply, const std::shared_ptr<SWidget>& Handler);
  bool Consumed(bool bHandled) const;
  void UpdateHover(const FPointerEvent& Event);
  bool TryNavigate(EUINavigation Direction, const FSlateInputEvent& Event);
  void ApplySdlCursor() const;
  void ApplySdlMouseLock();
  FPointerEvent MakePointer(const FKey& Button, const FVector2D& Position, const FModifierKeysState& Modifiers) const;

  std::unique_ptr<FGameViewportClient> Viewport;
  FSlateImage Image;
  FSlateMaskCache Masks;
  FSlateDrawList LastDrawn;  // what the image shows, call by call
  std::vector<FHitTestEntry> HitEntries;
  int32_t WindowWidth = 1280, WindowHeight = 720;
  double CurrentTime = 100.0;
  float DeltaTime = 0;
  FVector2D CursorPos{-1, -1};
  std::weak_ptr<SWidget> Focused;
  bool bFocusShown = false;
  std::weak_ptr<SWidget> Captor;
  bool bSdlMouseLocked = false;
  std::vector<std::weak_ptr<SWidget>> Hovered;
  FInputMode Mode;
  bool bShowCursor = true;
  FKey LastPressButton;
  double LastPressTime = -1e9;
  FVector2D LastPressPos;
  SWidget* LastHandler = nullptr;
};
