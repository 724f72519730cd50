/*
 * Builds the side panel for one finished capture and lets later calls change its status line, bar
 * and share button. Construct fixes the picture, the heading and the buttons; SetStatus and
 * SetCanShare then write to the card's own fields. The bar's fraction and the share button's
 * enabled state are pulled from those fields through attributes, while the status text and the bar
 * box's visibility are pushed to their widgets. Construct must therefore run before SetStatus,
 * which uses the widgets made there.
 */
#include "Screens/LumivaleCaptureCard.h"

#include "Screens/LumivaleAdapters.h"
#include "Shell/LumivaleStrings.h"
#include "Slate/Widgets/Box.h"
#include "Slate/Widgets/BoxPanel.h"
#include "Slate/Widgets/Image.h"
#include "Slate/Widgets/ProgressBar.h"
#include "Slate/Widgets/TextBlock.h"
#include "Toolkit/LumivaleKit.h"
#include "Toolkit/LumivaleStyle.h"

SLumivaleCaptureCard::~SLumivaleCaptureCard() = default;

void SLumivaleCaptureCard::Construct(const FArguments& InArgs) {
  const ISlateStyle& Style = FLumivaleStyle::Get();
  SAssignNew(StatusText, STextBlock)
      .TextStyle(&Style.GetWidgetStyle<FTextBlockStyle>("Lumivale.Text.Muted"))
      .Justification(ETextJustify::Center);
  // The bar and the share button ask every frame; they hold this card weakly.
  std::weak_ptr<SLumivaleCaptureCard> Self = SharedThis<SLumivaleCaptureCard>();
  // Answers no value when the card is gone or the progress is not known; a known Fraction of 0.25
  // fills a quarter of the bar. A strong pointer here would form a cycle, as the card owns the box
  // that holds the bar.
  const auto Fraction = [Self]() -> std::optional<float> {
    const auto Card = Self.lock();
    if (!Card || !Card->Progress.IsKnown) return std::nullopt;
    return Card->Progress.Fraction;
  };
  SAssignNew(ProgressBox, SBox).HeightOverride(6.0f).Visibility(EVisibility::Collapsed)[
    SNew(SProgressBar)
      .Style(&Style.GetWidgetStyle<FProgressBarStyle>("Lumivale.ProgressBar"))
      .Percent(TAttribute<std::optional<float>>::Create(Fraction))];
  ShareButton = MakeButton(ELumivaleButtonKind::Primary, LocalText("menuCopyShareLink"), ClickFrom(InArgs._OnCopyShareLink));

  // The image shares ownership of the brush, so the thumbnail lives as long as it is shown. Its
  // frame of 424 by 238 is close to 16:9, since 424 * 9 / 16 = 238.5.
  const std::shared_ptr<const FSlateBrush> Preview = InArgs._Preview;
  ChildSlot[
    MakeSidePanel(
      SNew(SVerticalBox)
      + SVerticalBox::Slot().AutoHeight().Padding(0, 0, 0, 12)[
        // A capture without a thumbnail has no empty frame.
        SNew(SBox).WidthOverride(424.0f).HeightOverride(238.0f)
          .Visibility(Preview ? EVisibility::HitTestInvisible : EVisibility::Collapsed)[
          SNew(SImage).OwnedImage(Preview)]]
      + SVerticalBox::Slot().AutoHeight()[
        MakeText("Lumivale.Text.Strong", LocalText(InArgs._IsVideo ? "captureSavedVideo" : "captureSavedPicture"))]
      + SVerticalBox::Slot().AutoHeight().Padding(0, 4, 0, 0)[StatusText]
      + SVerticalBox::Slot().AutoHeight().Padding(0, 8, 0, 0)[ProgressBox]
      + SVerticalBox::Slot().AutoHeight().Padding(0, 14, 0, 0)[
        SNew(SHorizontalBox)
        + SHorizontalBox::Slot().AutoWidth().Padding(0, 0, 8, 0)[ShareButton]
        + SHorizontalBox::Slot().AutoWidth().Padding(0, 0, 8, 0)[
          MakeButton(ELumivaleButtonKind::Ghost, LocalText("captureShowInFolder"), ClickFrom(InArgs._OnShowInFolder),
                     "folder-open")]
        + SHorizontalBox::Slot().FillWidth(1.0f)[SNullWidget::NullWidget]
        + SHorizontalBox::Slot().AutoWidth()[
          MakeButton(ELumivaleButtonKind::Ghost, LocalText("captureDone"), ClickFrom(InArgs._OnDone))]],
      460.0f)];

  // Unset until SetCanShare, and then false: the button waits for the game mode's word.
  ShareButton->SetEnabled(TAttribute<bool>::Create([Self] {
    // IsSet is tested before Get, so an unset attribute reads as false. CanShare is looked up in
    // the card each time, which is why SetCanShare need not touch the button.
    const auto Card = Self.lock();
    return Card && Card->CanShare.IsSet() && Card->CanShare.Get();
  }));
}

void SLumivaleCaptureCard::SetStatus(const std::string& Text, const FLumivaleProgress& InProgress) {
  StatusText->SetText(Text);
  Progress = InProgress;
  // Reads the value stored just above, so the box and the bar's fraction agree. The box can come
  // and go with each call.
  ProgressBox->SetVisibility(Progress.IsKnown ? EVisibility::HitTestInvisible : EVisibility::Collapsed);
}

void SLumivaleCaptureCard::SetCanShare(TAttribute<bool> InCanShare) { CanShare = std::move(InCanShare); }

std::string SLumivaleCaptureCard::GetStatus() const { return StatusText->GetText(); }
