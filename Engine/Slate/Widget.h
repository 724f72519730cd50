#pragma once
// The widget base. Layout is two passes: SlatePrepass asks every shown widget for its desired
// size, children first; painting then arranges each panel's children inside the geometry it is
// given and draws them in order, recording each painted widget for hit-testing, so the last
// one painted under the pointer is the topmost. Game thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Slate/Attribute.h"
#include "Slate/Declarative.h"
#include "Slate/Events.h"
#include "Slate/Geometry.h"
#include "Slate/SlateBrush.h"
#include "Slate/SlateTypes.h"

class FSlateDrawer;
class SWidget;

// What enclosing widgets pass down while painting: a colour multiplier and the foreground.
struct FWidgetStyle {
  FLinearColor ColorAndOpacityTint = FLinearColor::White();
  FLinearColor ForegroundColor = FLinearColor::White();
  FWidgetStyle& BlendColorAndOpacityTint(const FLinearColor& C) { ColorAndOpacityTint = ColorAndOpacityTint * C; return *this; }
  FWidgetStyle& SetForegroundColor(const FLinearColor& C) { ForegroundColor = C; return *this; }
};

// One painted widget, in painting order.
struct FHitTestEntry {
  std::weak_ptr<SWidget> Widget;
  FSlateRect Rect;       // absolute
  FSlateRect Clip;       // the clip in force when it was painted
  bool bHitTestable = false;  // its own area takes the pointer
  bool bFocusable = false;    // visible, enabled and takes keyboard focus
};

struct FPaintArgs {
  std::vector<FHitTestEntry>* HitTest = nullptr;
  double CurrentTime = 0;
  float DeltaTime = 0;
  bool bHitTestable = true;
  FSlateRect Clip{-1e9, -1e9, 1e9, 1e9};
};

struct FArrangedWidget {
  std::shared_ptr<SWidget> Widget;
  FGeometry Geometry;
};
using FArrangedChildren = std::vector<FArrangedWidget>;

class SWidget : public std::enable_shared_from_this<SWidget> {
 public:
  SWidget() = default;
  SWidget(const SWidget&) = delete;
  SWidget& operator=(const SWidget&) = delete;
  virtual ~SWidget() = default;

  // Layout, first pass: desired sizes of this widget and everything shown below it.
  void SlatePrepass(double LayoutScale = 1.0);
  const FVector2D& GetDesiredSize() const { return DesiredSize; }
  // Layout, second pass: where this widget's children lie inside the given geometry.
  virtual void ArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& Out) const { (void)AllottedGeometry; (void)Out; }
  virtual void ForEachChild(const std::function<void(SWidget&)>& Visit) const { (void)Visit; }

  // Painting (and ticking) this widget and what lies inside it.
  void Paint(const FPaintArgs& Args, const FGeometry& Geometry, FSlateDrawer& Drawer, const FWidgetStyle& Style, bool bParentEnabled);
  virtual void Tick(const FGeometry& Geometry, double CurrentTime, float DeltaTime) { (void)Geometry; (void)CurrentTime; (void)DeltaTime; }

  // Input; every handler answers unhandled unless a widget overrides it.
  virtual FReply OnMouseButtonDown(const FGeometry&, const FPointerEvent&) { return FReply::Unhandled(); }
  virtual FReply OnMouseButtonUp(const FGeometry&, const FPointerEvent&) { return FReply::Unhandled(); }
  virtual FReply OnMouseButtonDoubleClick(const FGeometry&, const FPointerEvent&) { return FReply::Unhandled(); }
  virtual FReply OnMouseMove(const FGeometry&, const FPointerEvent&) { return FReply::Unhandled(); }
  virtual FReply OnMouseWheel(const FGeometry&, const FPointerEvent&) { return FReply::Unhandled(); }
  virtual void OnMouseEnter(const FGeometry&, const FPointerEvent&) {}
  virtual void OnMouseLeave(const FPointerEvent&) {}
  virtual void OnMouseCaptureLost() {}
  virtual FReply OnPreviewKeyDown(const FGeometry&, const FKeyEvent&) { return FReply::Unhandled(); }
  // A widget that takes keyboard focus answers navigation keys (Tab, arrows) by asking to move
  // the focus; others leave the key to their parents.
  virtual FReply OnKeyDown(const FGeometry& Geometry, const FKeyEvent& Event);
  virtual FReply OnKeyUp(const FGeometry&, const FKeyEvent&) { return FReply::Unhandled(); }
  virtual FReply OnKeyChar(const FGeometry&, const FCharacterEvent&) { return FReply::Unhandled(); }
  virtual FReply OnFocusReceived(const FGeometry&, const FFocusEvent&) { return FReply::Unhandled(); }
  virtual void OnFocusLost(const FFocusEvent&) {}
  virtual FNavigationReply OnNavigation(const FGeometry&, const FNavigationEvent&) { return FNavigationReply::Escape(); }
  virtual bool SupportsKeyboardFocus() const { return false; }
  // Drawn around the widget while it holds keyboard focus and focus is shown; none by default.
  virtual const FSlateBrush* GetFocusBrush() const { return nullptr; }

  // Properties.
  EVisibility GetVisibility() const { return Visibility.Get(); }
  void SetVisibility(TAttribute<EVisibility> V) { Visibility = std::move(V); }
  bool IsEnabled() const { return EnabledState.Get(true); }
  void SetEnabled(TAttribute<bool> V) { EnabledState = std::move(V); }
  // Enabled itself and every widget it was last painted inside.
  bool IsEnabledInHierarchy() const;
  float GetRenderOpacity() const { return RenderOpacity; }
  void SetRenderOpacity(float V) { RenderOpacity = V; }
  std::optional<EMouseCursor> GetCursor() const { return Cursor; }
  void SetCursor(std::optional<EMouseCursor> V) { Cursor = V; }
  const std::string& GetAccessibleText() const { return AccessibleText; }
  void SetAccessibleText(std::string V) { AccessibleText = std::move(V); }
  EWidgetClipping GetClipping() const { return Clipping; }
  void SetClipping(EWidgetClipping V) { Clipping = V; }

  bool IsHovered() const { return bHovered; }
  bool HasKeyboardFocus() const;
  bool HasMouseCapture() const;
  // Painted in the last frame (the application clears the mark before every frame).
  bool WasPainted() const { return PaintedFrame != 0 && PaintedFrame == CurrentPaintFrame(); }
  const FGeometry& GetCachedGeometry() const { return LastGeometry; }
  std::shared_ptr<SWidget> GetParentWidget() const { return ParentWidget.lock(); }
  void AssignParentWidget(const std::shared_ptr<SWidget>& Parent) { ParentWidget = Parent; }
  // True when Ancestor is this widget or lies above it.
  bool IsDescendantOf(const SWidget* Ancestor) const;

  template <class T = SWidget>
  std::shared_ptr<T> SharedThis() { return std::static_pointer_cast<T>(shared_from_this()); }
  std::shared_ptr<SWidget> AsShared() { return shared_from_this(); }

  void ApplyBaseArguments(TAttribute<EVisibility> InVisibility, TAttribute<bool> InEnabled, std::optional<EMouseCursor> InCursor,
                          float InOpacity, EWidgetClipping InClipping, std::string InAccessible);

  // Set by the application.
  void SetHoveredFlag(bool b) { bHovered = b; }
  static uint64_t& CurrentPaintFrame();

 protected:
  virtual FVector2D ComputeDesiredSize(double LayoutScale) const = 0;
  // Draws this widget; panels draw their arranged children with PaintArrangedChildren.
  virtual void OnPaint(const FPaintArgs& Args, const FGeometry& Geometry, FSlateDrawer& Drawer, const FWidgetStyle& Style,
                       bool bParentEnabled) const;
  void PaintArrangedChildren(const FPaintArgs& Args, const FGeometry& Geometry, FSlateDrawer& Drawer, const FWidgetStyle& Style,
                             bool bParentEnabled) const;

 private:
  TAttribute<EVisibility> Visibility{EVisibility::Visible};
  TAttribute<bool> EnabledState{true};
  std::optional<EMouseCursor> Cursor;
  float RenderOpacity = 1.0f;
  EWidgetClipping Clipping = EWidgetClipping::Inherit;
  std::string AccessibleText;
  FVector2D DesiredSize;
  FGeometry LastGeometry;
  std::weak_ptr<SWidget> ParentWidget;
  uint64_t PaintedFrame = 0;
  bool bHovered = false;
};

// Where a child of given desired size lies along one axis of a slot.
struct FAlignmentArrangeResult {
  double Offset = 0;
  double Size = 0;
};
FAlignmentArrangeResult AlignChild(bool bHorizontal, double AllottedSize, double ChildDesired, const FMargin& Padding, int Alignment);
