/*
 * Builds the report form and guards its two ways out with one flag, bSending. The owner sets that
 * flag through SetSending; HandleSend only passes the text on and neither sets the flag nor closes
 * the card. The text box and the Send button read the flag through attributes, so they follow it
 * without being told.
 */
#include "Screens/LumivaleReportCard.h"

#include "Core/Utf8.h"
#include "Screens/LumivaleScreenFrame.h"
#include "Shell/LumivaleStrings.h"
#include "Slate/Widgets/Box.h"
#include "Slate/Widgets/BoxPanel.h"
#include "Slate/Widgets/EditableTextBox.h"
#include "Slate/Widgets/NullWidget.h"
#include "Slate/Widgets/TextBlock.h"
#include "Toolkit/LumivaleKit.h"
#include "Toolkit/LumivaleStyle.h"

void SLumivaleReportCard::Construct(const FArguments& InArgs) {
  OnSend = InArgs._OnSend;
  OnCancel = InArgs._OnCancel;
  const ISlateStyle& Style = FLumivaleStyle::Get();
  // The callbacks are stored in widgets the card owns, so they hold it weakly; a strong pointer
  // would form a cycle and keep the card alive.
  const std::weak_ptr<SLumivaleReportCard> Self = SharedThis<SLumivaleReportCard>();
  const auto Sending = [Self] {
    const auto Card = Self.lock();
    return Card && Card->bSending;
  };
  SAssignNew(TextBox, SMultiLineEditableTextBox)
      .Style(&Style.GetWidgetStyle<FEditableTextBoxStyle>("Lumivale.TextBox"))
      .AutoWrapText(true)
      .IsReadOnly(TAttribute<bool>::Create(Sending))
      .OnTextChanged([Self](const std::string& Text) {
        // Counts code points, not bytes. A paste that brings the text to 4,010 keeps the first
        // 4,000; should SetText raise this event again, the count is no longer above the limit and
        // the cut ends there.
        const auto Card = Self.lock();
        // Cut on whole characters: a pasted text never ends inside a UTF-8 sequence.
        if (Card && CodePointCount(Text) > MaxCharacters) Card->TextBox->SetText(std::string(FirstCodePoints(Text, MaxCharacters)));
      });
  SAssignNew(StatusLine, STextBlock)
      .TextStyle(&Style.GetWidgetStyle<FTextBlockStyle>("Lumivale.Text.Muted"))
      .AutoWrapText(true)
      .Visibility(EVisibility::Collapsed);
  // Shared by the Cancel button and the frame's press beside the card, so both obey the check in
  // HandleCancel.
  const auto Cancel = [Self] {
    if (const auto Card = Self.lock()) Card->HandleCancel();
  };
  const auto Send = [Self] {
    // The locked pointer keeps the card alive through HandleSend, even if the listener drops it.
    const auto Card = Self.lock();
    return Card ? Card->HandleSend() : FReply::Handled();
  };
  auto Card = MakeCard(440, FMargin(28, 26, 28, 22),
    SNew(SVerticalBox)
    // The title wraps: the offer after an unclean end is a whole sentence, longer than the card.
    + SVerticalBox::Slot().AutoHeight().Padding(0, 0, 0, 16)[
      SNew(STextBlock).TextStyle(&Style.GetWidgetStyle<FTextBlockStyle>("Lumivale.Text.Strong")).AutoWrapText(true).Text(InArgs._Title)]
    + SVerticalBox::Slot().AutoHeight()[MakeLabelledColumn(LocalText("reportWhatHappened"), SNew(SBox).HeightOverride(120.0f)[TextBox])]
    + SVerticalBox::Slot().AutoHeight().Padding(0, 10, 0, 0)[StatusLine]
    + SVerticalBox::Slot().AutoHeight().Padding(0, 18, 0, 0)[
      SNew(SHorizontalBox)
      + SHorizontalBox::Slot().FillWidth(1.0f)[SNullWidget::NullWidget]
      + SHorizontalBox::Slot().AutoWidth().Padding(0, 0, 8, 0)[
        MakeButton(ELumivaleButtonKind::Ghost, LocalText("reportCancel"), [Cancel] {
          Cancel();
          return FReply::Handled();
        })]
      + SHorizontalBox::Slot().AutoWidth()[
        MakeButton(ELumivaleButtonKind::Primary, LocalText("reportSend"), Send, "send", TAttribute<bool>::Create(Sending))]],
    false);
  ChildSlot[MakeCardFrame("Lumivale.Backdrop", HAlign_Center, VAlign_Center, FMargin(0), Cancel, Card)];
}

FReply SLumivaleReportCard::HandleSend() {
  // Stops a second click from sending the same report twice, provided the owner has called
  // SetSending(true).
  if (bSending) return FReply::Handled();
  if (OnSend) OnSend(TrimBlanks(TextBox->GetText()));
  return FReply::Handled();
}

void SLumivaleReportCard::HandleCancel() {
  if (!bSending && OnCancel) OnCancel();
}

void SLumivaleReportCard::SetStatus(const std::string& Text) {
  StatusLine->SetText(Text);
  StatusLine->SetVisibility(Text.empty() ? EVisibility::Collapsed : EVisibility::HitTestInvisible);
}

std::string SLumivaleReportCard::GetStatus() const { return StatusLine->GetText(); }
