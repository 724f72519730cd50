/*
 * Builds a fixed widget tree for use as a sample screen. A loop fills one column a card, puts it
 * in a card body of set width and adds it to a wrapping box, which an overlay then stacks above
 * the ground picture. The caller gets the root widget, and the widget count through the reference
 * parameter.
 */
#pragma once
// A full-window screen of 200 kit widgets: twenty side-panel-like cards of ten widgets each
// (texts, buttons, icons, switches, choices), each card blurred over the ground picture.
#include <memory>
#include <string>

#include "Slate/Widgets/Box.h"
#include "Slate/Widgets/BoxPanel.h"
#include "Slate/Widgets/Overlay.h"
#include "Slate/Widgets/WrapBox.h"
#include "Shell/LumivaleStyleNames.h"
#include "Toolkit/LumivaleChoice.h"
#include "Toolkit/LumivaleKit.h"
#include "Toolkit/LumivaleStyle.h"
#include "Toolkit/LumivaleSwitch.h"

// Widgets is added to and never reset, so the caller must initialise it; starting from 0 it ends
// at 200.
inline std::shared_ptr<SWidget> MakeSampleCardsScreen(int& Widgets) {
  auto Wrap = SNew(SWrapBox).UseAllottedSize(true).InnerSlotPadding({16, 16});
  for (int Card = 0; Card < 20; ++Card) {
    auto Column = SNew(SVerticalBox);
    Column->AddSlot().AutoHeight().Padding(0, 0, 0, 8)[MakeText(LumivaleStyle::TextHeading, "Panel " + std::to_string(Card))];
    Column->AddSlot().AutoHeight().Padding(0, 0, 0, 8)[MakeText(LumivaleStyle::TextMuted, "A line of muted text that says what this is")];
    Column->AddSlot().AutoHeight().Padding(0, 0, 0, 8)[MakeRow("Keep shown", SNew(SLumivaleSwitch).IsOn(Card % 2 == 0))];
    Column->AddSlot().AutoHeight().Padding(0, 0, 0, 8)[MakeRow("Look", SNew(SLumivaleChoice).Options({"Day", "Dusk", "Night"}).Chosen(1))];
    Column->AddSlot().AutoHeight().Padding(0, 0, 0, 8)[MakeValueRow("info", "Version", "1.0." + std::to_string(Card), false, nullptr)];
    Column->AddSlot().AutoHeight().Padding(0, 0, 0, 8)[MakeButton(ELumivaleButtonKind::Primary, "Open", nullptr, "arrow-right")];
    Column->AddSlot().AutoHeight().Padding(0, 0, 0, 8)[MakeButton(ELumivaleButtonKind::Ghost, "Share", nullptr, "send")];
    Column->AddSlot().AutoHeight()[SNew(SHorizontalBox) + SHorizontalBox::Slot().AutoWidth()[MakeIconButton("camera", "Picture", nullptr)] +
                                   SHorizontalBox::Slot().AutoWidth()[MakeIconButton("video", "Video", nullptr)] +
                                   SHorizontalBox::Slot().AutoWidth()[MakeKeyCap("P")]];
    // Seven single rows plus the three items of the last row. Keep this in step with the slots
    // above, as nothing counts them.
    Widgets += 10;
    Wrap->AddSlot()[SNew(SBox).WidthOverride(300.f)[MakeCardBody(FMargin(16), Column, 10.0f)]];
  }
  // Overlay slots are drawn in the order they are added, so the ground picture must come first to
  // lie behind the cards.
  return SNew(SOverlay) + SOverlay::Slot()[MakeGroundPicture()] + SOverlay::Slot().Padding(24)[Wrap];
}
