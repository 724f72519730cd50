/*
 * Builds the blocking card's widget tree once, in Construct, and changes nothing in it afterwards.
 * The texts come from the string table by key, except the graphics card's name, which is passed in
 * ready to show. Each of the two buttons passes its press on to an event of the construction
 * arguments.
 */
#include "Screens/LumivaleCannotShow.h"

#include "Screens/LumivaleAdapters.h"
#include "Screens/LumivaleScreenFrame.h"
#include "Shell/LumivaleStrings.h"
#include "Slate/Widgets/BoxPanel.h"
#include "Slate/Widgets/Overlay.h"
#include "Slate/Widgets/TextBlock.h"
#include "Toolkit/LumivaleKit.h"
#include "Toolkit/LumivaleStyle.h"

void SLumivaleCannotShow::Construct(const FArguments& InArgs) {
  // Made before the tree because it is both placed in the last row and kept for GetFocusWidget,
  // which answers null until Construct has run.
  RequirementsButton =
      MakeButton(ELumivaleButtonKind::Primary, LocalText("cannotShowRequirements"), ClickFrom(InArgs._OnRequirements));
  // Wraps long sentences at the card's width. Both parameters are lookup keys, not texts to show.
  const auto Wrapped = [](const char* StyleName, const char* Key) {
    return SNew(STextBlock)
        .TextStyle(&FLumivaleStyle::Get().GetWidgetStyle<FTextBlockStyle>(StyleName))
        .AutoWrapText(true)
        .Text(LocalText(Key));
  };
  ChildSlot[
    MakeBlockingCard(
        SNew(SVerticalBox)
        + SVerticalBox::Slot().AutoHeight().Padding(0, 0, 0, 8)[Wrapped("Lumivale.Text.Heading", "cannotShow")]
        + SVerticalBox::Slot().AutoHeight().Padding(0, 0, 0, 16)[Wrapped("Lumivale.Text.Muted", "cannotShowText")]
        + SVerticalBox::Slot().AutoHeight()[MakeText("Lumivale.Text.Label", LocalText("cannotShowCard"))]
        + SVerticalBox::Slot().AutoHeight().Padding(0, 2, 0, 20)[MakeText("Lumivale.Text.Body", InArgs._GraphicsCard)]
        + SVerticalBox::Slot().AutoHeight().HAlign(HAlign_Right)[
          SNew(SHorizontalBox)
          + SHorizontalBox::Slot().AutoWidth().Padding(0, 0, 8, 0)[
            MakeButton(ELumivaleButtonKind::Ghost, LocalText("updateQuit"), ClickFrom(InArgs._OnQuit))]
          + SHorizontalBox::Slot().AutoWidth()[RequirementsButton]])];
}
