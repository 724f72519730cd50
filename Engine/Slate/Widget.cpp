/*
 * Runs the layout and paint passes over a widget tree and supplies defaults for subclasses to
 * override. SlatePrepass must come first: it links children to their parent and stores desired
 * sizes from the bottom up. Paint then recurses through OnPaint and PaintArrangedChildren, where
 * ArrangeChildren can use those sizes, and hands down clip, style and enabled state. The parent
 * links left by the prepass serve the upward walks for enabled state and ancestry.
 */
#include "Slate/Widget.h"

#include "Slate/SlateApplication.h"
#include "Slate/SlateDrawer.h"

// Returned by reference so that the caller can advance the one number all widgets compare their
// PaintedFrame with. Zero means no frame yet.
uint64_t& SWidget::CurrentPaintFrame() {
  static uint64_t Frame = 0;
  return Frame;
}

void SWidget::ApplyBaseArguments(TAttribute<EVisibility> InVisibility, TAttribute<bool> InEnabled, std::optional<EMouseCursor> InCursor,
                                 float InOpacity, EWidgetClipping InClipping, std::string InAccessible) {
  Visibility = std::move(InVisibility);
  EnabledState = std::move(InEnabled);
  Cursor = InCursor;
  RenderOpacity = InOpacity;
  Clipping = InClipping;
  AccessibleText = std::move(InAccessible);
}

void SWidget::SlatePrepass(double LayoutScale) {
  // A widget that takes no part in layout stops here, so its descendants are not visited and keep
  // their earlier desired sizes and parent links.
  if (!IsVisibleForLayout(GetVisibility())) {
    DesiredSize = {0, 0};
    return;
  }
  // Children learn their parent here, every frame, so focus and event paths can walk upwards.
  auto Self = weak_from_this();
  ForEachChild([LayoutScale, &Self](SWidget& Child) {
    Child.ParentWidget = Self;
    Child.SlatePrepass(LayoutScale);
  });
  // Must follow the children, because panels build their size from what their children have just
  // stored.
  DesiredSize = ComputeDesiredSize(LayoutScale);
}

// An empty or expired parent link ends the walk like a root, so a widget not yet linked answers
// for itself alone.
bool SWidget::IsEnabledInHierarchy() const {
  for (const SWidget* W = this; W; ) {
    if (!W->IsEnabled()) return false;
    auto Parent = W->ParentWidget.lock();
    W = Parent.get();
  }
  return true;
}

bool SWidget::IsDescendantOf(const SWidget* Ancestor) const {
  for (const SWidget* W = this; W; ) {
    if (W == Ancestor) return true;
    auto Parent = W->ParentWidget.lock();
    W = Parent.get();
  }
  return false;
}

FReply SWidget::OnKeyDown(const FGeometry&, const FKeyEvent& Event) {
  if (!SupportsKeyboardFocus() || !FSlateApplication::IsInitialized()) return FReply::Unhandled();
  const EUINavigation Direction = FSlateApplication::Get().GetNavigationDirectionFromKey(Event);
  return Direction == EUINavigation::Invalid ? FReply::Unhandled() : FReply::Handled().SetNavigation(Direction);
}

bool SWidget::HasKeyboardFocus() const {
  return FSlateApplication::IsInitialized() && FSlateApplication::Get().GetKeyboardFocusedWidget().get() == this;
}

bool SWidget::HasMouseCapture() const {
  return FSlateApplication::IsInitialized() && FSlateApplication::Get().GetMouseCaptor().get() == this;
}

void SWidget::Paint(const FPaintArgs& Args, const FGeometry& Geometry, FSlateDrawer& Drawer, const FWidgetStyle& Style, bool bParentEnabled) {
  const EVisibility V = GetVisibility();
  if (!IsDrawn(V)) return;
  // Geometry and frame mark are stored before Tick, so code run from there on sees this frame's
  // values.
  LastGeometry = Geometry;
  PaintedFrame = CurrentPaintFrame();
  Tick(Geometry, Args.CurrentTime, Args.DeltaTime);
  const bool bEnabled = bParentEnabled && IsEnabled();

  FPaintArgs ChildArgs = Args;
  // HitTestInvisible takes the pointer from the whole subtree; other drawn states than Visible
  // deny it to the widget's own area but leave its children testable.
  ChildArgs.bHitTestable = Args.bHitTestable && V != EVisibility::HitTestInvisible;
  // Recorded before OnPaint so that children land behind their parent in the list. An entry that
  // is not hit-testable is still added, since it can be focusable.
  if (Args.HitTest) {
    FHitTestEntry Entry;
    Entry.Widget = weak_from_this();
    Entry.Rect = Geometry.GetAbsoluteRect();
    Entry.Clip = Args.Clip;
    Entry.bHitTestable = Args.bHitTestable && V == EVisibility::Visible;
    Entry.bFocusable = bEnabled && SupportsKeyboardFocus();
    Args.HitTest->push_back(std::move(Entry));
  }
  const bool bClip = Clipping == EWidgetClipping::ClipToBounds;
  if (bClip) {
    ChildArgs.Clip = Args.Clip.IntersectionWith(Geometry.GetAbsoluteRect());
    Drawer.PushClip(Geometry.GetAbsoluteRect());
  }
  const bool bGroup = RenderOpacity < 1.0f;
  if (bGroup) Drawer.PushOpacity(RenderOpacity);
  OnPaint(ChildArgs, Geometry, Drawer, Style, bEnabled);
  if (bGroup) Drawer.PopOpacity();
  if (bClip) Drawer.PopClip();

  // Drawn after both pops, so this widget's own clip and opacity do not affect the ring, and it
  // lies over the children.
  if (FSlateApplication::IsInitialized() && HasKeyboardFocus() && FSlateApplication::Get().IsFocusShown())
    if (const FSlateBrush* Ring = GetFocusBrush()) Drawer.DrawBrush(*Ring, Geometry, Style.ColorAndOpacityTint, Style.ForegroundColor);
}

void SWidget::OnPaint(const FPaintArgs& Args, const FGeometry& Geometry, FSlateDrawer& Drawer, const FWidgetStyle& Style,
                      bool bParentEnabled) const {
  PaintArrangedChildren(Args, Geometry, Drawer, Style, bParentEnabled);
}

void SWidget::PaintArrangedChildren(const FPaintArgs& Args, const FGeometry& Geometry, FSlateDrawer& Drawer, const FWidgetStyle& Style,
                                    bool bParentEnabled) const {
  FArrangedChildren Arranged;
  ArrangeChildren(Geometry, Arranged);
  for (auto& Child : Arranged) {
    Child.Widget->Paint(Args, Child.Geometry, Drawer, Style, bParentEnabled);
  }
}

// Vertical callers pass VAlign values as int, so both enums must share their numbers. With 100
// allotted, padding 10 before and 20 after, and a child of 30, 70 is available: centre gives
// offset 30, right gives 50. A child of 90 is cut to 70.
FAlignmentArrangeResult AlignChild(bool bHorizontal, double AllottedSize, double ChildDesired, const FMargin& Padding, int Alignment) {
  const double Before = bHorizontal ? Padding.Left : Padding.Top;
  const double After = bHorizontal ? Padding.Right : Padding.Bottom;
  const double Available = AllottedSize - Before - After;
  if (Alignment == HAlign_Fill) return {Before, std::max(0.0, Available)};
  const double Size = std::max(0.0, std::min(ChildDesired, Available));
  switch (Alignment) {
    case HAlign_Center: return {Before + (Available - Size) * 0.5, Size};
    case HAlign_Right: return {AllottedSize - After - Size, Size};
    default: return {Before, Size};
  }
}
