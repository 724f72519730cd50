/*
 * Builds the loading card and keeps its title, status and progress up to date while it is shown.
 * Texts are pushed straight into their text blocks, and the getters read them back from there, so
 * no second copy can differ. The progress is only stored; the bar fetches it through an attribute.
 * The setters and text getters use widgets made in Construct, so that has to run first.
 */
#include "Screens/LumivaleLoadingScreen.h"

#include "Screens/LumivaleAdapters.h"
#include "Screens/LumivaleScreenFrame.h"
#include "Shell/LumivaleStrings.h"
#include "Slate/Widgets/Box.h"
#include "Slate/Widgets/BoxPanel.h"
#include "Slate/Widgets/Overlay.h"
#include "Slate/Widgets/ProgressBar.h"
#include "Slate/Widgets/TextBlock.h"
#include "Toolkit/LumivaleKit.h"
#include "Toolkit/LumivaleStyle.h"

void SLumivaleLoading::Construct(const FArguments& InArgs) {
  OnCancel = InArgs._OnCancel;
  const ISlateStyle& Style = FLumivaleStyle::Get();
  // The button gets its own copy of the event, so a later change to the OnCancel member would not
  // reach it.
  CancelButton = MakeButton(ELumivaleButtonKind::Ghost, LocalText("cancelOpening"), ClickFrom(OnCancel));
  SAssignNew(TitleText, STextBlock).TextStyle(&Style.GetWidgetStyle<FTextBlockStyle>("Lumivale.Text.Heading")).Text(InArgs._Title)
      .OverflowPolicy(ETextOverflowPolicy::Ellipsis);
  // This text stands until the first SetStatus replaces it.
  SAssignNew(StatusText, STextBlock).TextStyle(&Style.GetWidgetStyle<FTextBlockStyle>("Lumivale.Text.Muted")).Text(LocalText("loadingPreparing"));
  // The bar asks every frame; it holds this card weakly, in case the bar outlives it.
  std::weak_ptr<SLumivaleLoading> Self = SharedThis<SLumivaleLoading>();
  // While the progress is not known the bar gets no percentage, which Slate draws as an
  // indeterminate bar; unlike the title and status, the bar is not hidden or replaced from
  // outside. A known Fraction of 0.5 fills half of it.
  const auto Percent = [Self]() -> std::optional<float> {
    const auto Card = Self.lock();
    if (!Card || !Card->Progress.IsKnown) return std::nullopt;
    return Card->Progress.Fraction;
  };

  ChildSlot[
    MakeBlockingCard(
        SNew(SVerticalBox)
        + SVerticalBox::Slot().AutoHeight().Padding(0, 0, 0, 6)[TitleText]
        + SVerticalBox::Slot().AutoHeight().Padding(0, 0, 0, 14)[
          SNew(SHorizontalBox)
          + SHorizontalBox::Slot().AutoWidth().Padding(0, 0, 8, 0).VAlign(VAlign_Center)[MakeThrobber(false)]
          + SHorizontalBox::Slot().FillWidth(1.0f).VAlign(VAlign_Center)[StatusText]]
        + SVerticalBox::Slot().AutoHeight().Padding(0, 0, 0, 18)[
          SNew(SBox).HeightOverride(6.0f)[
            SNew(SProgressBar)
              .Style(&Style.GetWidgetStyle<FProgressBarStyle>("Lumivale.ProgressBar"))
              .Percent(TAttribute<std::optional<float>>::Create(Percent))]]
        + SVerticalBox::Slot().AutoHeight().HAlign(HAlign_Right)[CancelButton])];
}

void SLumivaleLoading::SetTitle(const std::string& Text) { TitleText->SetText(Text); }

void SLumivaleLoading::SetStatus(const std::string& Text, const FLumivaleProgress& InProgress) {
  StatusText->SetText(Text);
  // Nothing tells the bar about the change: its attribute reads this field at the next evaluation.
  Progress = InProgress;
}

std::string SLumivaleLoading::GetTitle() const { return TitleText->GetText(); }

std::string SLumivaleLoading::GetStatus() const { return StatusText->GetText(); }
