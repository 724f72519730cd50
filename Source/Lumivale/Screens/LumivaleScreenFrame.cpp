/*
 * Stacks a modal card in an overlay, where later slots lie over earlier ones: the backdrop, then
 * the area that catches presses, then the card. The slot order therefore decides which widget a
 * press meets first.
 */
#include "Screens/LumivaleScreenFrame.h"

#include "Shell/LumivaleStyleNames.h"
#include "Slate/Widgets/Border.h"
#include "Slate/Widgets/Overlay.h"
#include "Toolkit/LumivaleKit.h"
#include "Toolkit/LumivaleStyle.h"

std::shared_ptr<SWidget> MakeBlockingCard(std::shared_ptr<SWidget> Content) {
  return SNew(SOverlay) + SOverlay::Slot()[MakeBackdrop(LumivaleStyle::LoadingScrim)] +
         SOverlay::Slot().HAlign(HAlign_Center).VAlign(VAlign_Center)[MakeCard(420, FMargin(28, 24, 28, 24), std::move(Content), false)];
}

std::shared_ptr<SWidget> MakeCardFrame(const std::string& BackdropBrushName, EHorizontalAlignment HAlign, EVerticalAlignment VAlign,
                                       const FMargin& Padding, FSimpleDelegate OnClose, std::shared_ptr<SWidget> Card) {
  const FSlateBrush* Clear = FLumivaleStyle::Get().GetBrush(LumivaleStyle::Clear);
  auto Scrim = SNew(SBorder).BorderImage(Clear).OnMouseButtonDown([OnClose](const FGeometry&, const FPointerEvent&) {
    // A copy: closing drops the frame that holds the original.
    const FSimpleDelegate Close = OnClose;
    // With an empty OnClose the press is still handled, so it does not reach the view behind.
    if (Close) Close();
    return FReply::Handled();
  });
  // Handles presses that the card's own widgets leave over, so a press on its plain parts does not
  // close it.
  auto Holder = SNew(SBorder).BorderImage(Clear).Padding(FMargin(0)).OnMouseButtonDown([](const FGeometry&, const FPointerEvent&) {
    return FReply::Handled();
  })[std::move(Card)];
  return SNew(SOverlay) + SOverlay::Slot()[BackdropBrushName.empty() ? SNullWidget::NullWidget : MakeBackdrop(BackdropBrushName)] +
         SOverlay::Slot()[Scrim] + SOverlay::Slot().HAlign(HAlign).VAlign(VAlign).Padding(Padding)[Holder];
}
