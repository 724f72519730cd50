/*
 * Gives a layer its key handling: the preview handler sees a key before the focused widget, then
 * Escape is consumed here, and other keys go to OnKey or the base class.
 */
#include "Toolkit/LumivaleLayerFrame.h"

void SLumivaleLayerFrame::Construct(const FArguments& Args) {
  ChildSlot.AttachWidget(Args._Content);
  OnEscape = Args._OnEscape;
  OnKey = Args._OnKey;
  OnPreviewKey = Args._OnPreviewKey;
}

FReply SLumivaleLayerFrame::OnPreviewKeyDown(const FGeometry& Geometry, const FKeyEvent& Event) {
  return OnPreviewKey ? OnPreviewKey(Geometry, Event) : FReply::Unhandled();
}

FReply SLumivaleLayerFrame::OnKeyDown(const FGeometry& Geometry, const FKeyEvent& Event) {
  if (Event.GetKey() == EKeys::Escape) {
    // Copied first: the handler may close this very layer.
    const FSimpleDelegate Escape = OnEscape;
    // Keeps this frame alive until the call returns, even if the handler drops its last owner.
    auto KeepAlive = AsShared();
    if (Escape) Escape();
    return FReply::Handled();
  }
  if (OnKey) return OnKey(Geometry, Event);
  return SCompoundWidget::OnKeyDown(Geometry, Event);
}
