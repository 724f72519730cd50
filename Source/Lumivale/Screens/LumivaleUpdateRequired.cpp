/*
 * Builds the blocking card once and leaves the sentence and the buttons' visibilities to closures
 * over the view, which read the update's state again when evaluated.
 */
#include "Screens/LumivaleUpdateRequired.h"

#include "Screens/LumivaleAdapters.h"
#include "Screens/LumivaleScreenFrame.h"
#include "Shell/LumivaleStrings.h"
#include "Slate/Widgets/BoxPanel.h"
#include "Slate/Widgets/Overlay.h"
#include "Slate/Widgets/TextBlock.h"
#include "Toolkit/LumivaleKit.h"
#include "Toolkit/LumivaleStyle.h"

void SLumivaleUpdateRequired::Construct(const FArguments& InArgs) {
  const FLumivaleUpdateView View = InArgs._Update;
  const auto Sentence = [View] {
    // UpdateStatusText would give the general offer while idle; here the demand takes its place,
    // and the other states share their sentences with the notice.
    return View.State() == ELumivaleUpdateState::Idle ? LocalText("updateRequiredText") : UpdateStatusText(View);
  };
  auto Quit = MakeButton(ELumivaleButtonKind::Ghost, LocalText("updateQuit"), ClickFrom(InArgs._OnQuit));
  // MakeUpdateButtons fills FirstButton while this tree is built, so GetFocusWidget returns null
  // before Construct.
  ChildSlot[
    MakeBlockingCard(
        SNew(SVerticalBox)
        + SVerticalBox::Slot().AutoHeight().Padding(0, 0, 0, 8)[MakeText("Lumivale.Text.Heading", LocalText("updateRequired"))]
        + SVerticalBox::Slot().AutoHeight().Padding(0, 0, 0, 20)[
          SNew(STextBlock)
            .TextStyle(&FLumivaleStyle::Get().GetWidgetStyle<FTextBlockStyle>("Lumivale.Text.Muted"))
            .AutoWrapText(true)
            .Text(TAttribute<std::string>::Create(Sentence))]
        + SVerticalBox::Slot().AutoHeight().HAlign(HAlign_Right)[MakeUpdateButtons(View, Quit, true, &FirstButton)])];
}
