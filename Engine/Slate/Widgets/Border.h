/*
 * Declares a single-child container whose look is held in attributes, read again at each layout or
 * paint, so bound values can change without a new Construct. Construct copies the declarative
 * arguments into the members, and the setters replace them one at a time later. Layout and
 * painting both reach the child through the one slot.
 */
#pragma once
// A brush behind one child, with padding, alignment, a foreground colour for what lies inside
// and an optional handler of mouse presses on its area.
#include "Slate/SlateStyleSet.h"
#include "Slate/Widgets/Slot.h"

using FPointerEventHandler = std::function<FReply(const FGeometry&, const FPointerEvent&)>;

// Layout and painting dereference the slot's widget without a null check, so the slot must hold
// one before the first prepass.
class SBorder : public SWidget {
 public:
  // ForegroundColor has no default here on purpose of meaning: OnPaint tests whether it is set and
  // otherwise passes the inherited foreground on.
  SLATE_BEGIN_ARGS(SBorder)
      : _HAlign(HAlign_Fill), _VAlign(VAlign_Fill), _Padding(FMargin(2)), _BorderImage(static_cast<const FSlateBrush*>(nullptr)),
        _ColorAndOpacity(FLinearColor::White()), _BorderBackgroundColor(FLinearColor::White()) {}
  SLATE_ARGUMENT(EHorizontalAlignment, HAlign)
  SLATE_ARGUMENT(EVerticalAlignment, VAlign)
  SLATE_ATTRIBUTE(FMargin, Padding)
  SLATE_ATTRIBUTE(const FSlateBrush*, BorderImage)
  SLATE_ATTRIBUTE(FLinearColor, ColorAndOpacity)
  SLATE_ATTRIBUTE(FSlateColor, BorderBackgroundColor)
  SLATE_ATTRIBUTE(FSlateColor, ForegroundColor)
  SLATE_EVENT(FPointerEventHandler, OnMouseButtonDown)
  SLATE_DEFAULT_SLOT(FArguments, Content)
  SLATE_END_ARGS()

  void Construct(const FArguments& Args);
  void SetContent(std::shared_ptr<SWidget> Content) { ChildSlot.AttachWidget(std::move(Content)); }
  void SetBorderImage(TAttribute<const FSlateBrush*> V) { BorderImage = std::move(V); }
  // Writes straight to the slot, where both ComputeDesiredSize and ArrangeChildren read it, so
  // size and placement stay in step.
  void SetPadding(TAttribute<FMargin> V) { ChildSlot.SlotPadding = std::move(V); }
  void SetForegroundColor(TAttribute<FSlateColor> V) { ForegroundColor = std::move(V); }
  void SetOnMouseButtonDown(FPointerEventHandler H) { MouseDownHandler = std::move(H); }
  const std::shared_ptr<SWidget>& GetContent() const { return ChildSlot.Widget; }
  void ForEachChild(const std::function<void(SWidget&)>& Visit) const override { Visit(*ChildSlot.Widget); }
  void ArrangeChildren(const FGeometry& Allotted, FArrangedChildren& Out) const override;
  FReply OnMouseButtonDown(const FGeometry& Geometry, const FPointerEvent& Event) override;

 protected:
  FVector2D ComputeDesiredSize(double LayoutScale) const override;
  void OnPaint(const FPaintArgs& Args, const FGeometry& Geometry, FSlateDrawer& Drawer, const FWidgetStyle& Style,
               bool bParentEnabled) const override;

 private:
  FSimpleSlot ChildSlot;
  // Holds a plain pointer and does not own the brush, which must outlive its use in OnPaint.
  TAttribute<const FSlateBrush*> BorderImage;
  TAttribute<FLinearColor> ColorAndOpacity;
  TAttribute<FSlateColor> BorderBackgroundColor, ForegroundColor;
  FPointerEventHandler MouseDownHandler;
};
