/*
 * Builds the side panel once, in Construct; the sentence and the later button's visibility are
 * closures that ask the view's getters again when evaluated, so a new update state shows without
 * rebuilding anything.
 */
#include "Screens/LumivaleUpdateNotice.h"

#include "Screens/LumivaleAdapters.h"
#include "Shell/LumivaleStrings.h"
#include "Slate/Widgets/Box.h"
#include "Slate/Widgets/BoxPanel.h"
#include "Slate/Widgets/TextBlock.h"
#include "Toolkit/LumivaleKit.h"
#include "Toolkit/LumivaleStyle.h"

void SLumivaleUpdateNotice::Construct(const FArguments& InArgs) {
  // A copy, because the closures below outlive InArgs and each keeps its own.
  const FLumivaleUpdateView View = InArgs._Update;
  const auto LaterShown = [View] {
    // Collapsed rather than hidden, so the button gives up its room in the row.
    return View.State() == ELumivaleUpdateState::Preparing ? EVisibility::Collapsed : EVisibility::Visible;
  };
  auto Later = SNew(SBox).Visibility(TAttribute<EVisibility>::Create(LaterShown))[
      MakeButton(ELumivaleButtonKind::Ghost, LocalText("updateLater"), ClickFrom(InArgs._OnLater))];
  ChildSlot[
    MakeSidePanel(
      MakeSection(LocalText("updateReady"),
        SNew(SVerticalBox)
        + SVerticalBox::Slot().AutoHeight().Padding(0, 0, 0, 12)[
          SNew(STextBlock)
            .TextStyle(&FLumivaleStyle::Get().GetWidgetStyle<FTextBlockStyle>("Lumivale.Text.Body"))
            .AutoWrapText(true)
            .Text(TAttribute<std::string>::Create([View] { return UpdateStatusText(View); }))]
        + SVerticalBox::Slot().AutoHeight()[MakeUpdateButtons(View, Later, false)]),
      320)];
}
