#include "Screens/LumivaleOverlayScreen.h"

#include <cmath>
#include <cstdio>

#include "Screens/LumivaleAdapters.h"
#include "Shell/LumivaleScreenHost.h"
#include "Shell/LumivaleStrings.h"
#include "Slate/Widgets/Border.h"
#include "Slate/Widgets/Box.h"
#include "Slate/Widgets/BoxPanel.h"
#include "Slate/Widgets/Image.h"
#include "Slate/Widgets/Overlay.h"
#include "Slate/Widgets/TextBlock.h"
#include "Toolkit/LumivaleKit.h"
#include "Toolkit/LumivaleSentence.h"
#include "Toolkit/LumivaleStyle.h"

void SLumivaleOverlay::Construct(const FArguments& InArgs) {
  ILumivaleScreenHost* Host = InArgs._Host;
  const auto HostSays = [Host](bool (ILumivaleScreenHost::*Getter)() const) {
    return TAttribute<EVisibility>::Create([Host, Getter] { return Host && (Host->*Getter)() ? EVisibility::Visible : EVisibility::Collapsed; });
  };

  NameText = MakeText("Lumivale.Text.Strong", InArgs._ModelName);
  SizeLine = MakeText("Lumivale.Text.Muted", InArgs._SizeText);
  SAssignNew(MessageSentence, SLumivaleSentence).TextStyle("Lumivale.Text.Error");
  LightLine = MakeText("Lumivale.Text.Muted", LocalText("lightPreparing"));
  LightLine->SetVisibility(EVisibility::Collapsed);
  RecordingTime = MakeText("Lumivale.Text.Strong", std::string());

  const std::shared_ptr<SWidget> NamePill =
      SNew(SBorder).BorderImage(FLumivaleStyle::Get().GetBrush("Lumivale.Pill")).Padding(FMargin(14, 8, 14, 8))[
        SNew(SVerticalBox)
        + SVerticalBox::Slot().AutoHeight()[
          SNew(SHorizontalBox)
          + SHorizontalBox::Slot().AutoWidth().Padding(-4, 0, 4, 0).VAlign(VAlign_Center)[
            MakeIconButton(std::string("info"), LocalText("menuDetails"),
                           ClickFrom([Host] {
                             if (Host) Host->ToggleDetails();
                           }),
                           TAttribute<bool>::Create([Host] { return Host && Host->AreDetailsShown(); }))]
          + SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center)[NameText]
          + SHorizontalBox::Slot().AutoWidth().Padding(4, 0, -4, 0).VAlign(VAlign_Center)[
            SNew(SBox).Visibility(HostSays(&ILumivaleScreenHost::CanConfigureOnWeb))[
              MakeIconButton(std::string("external-link"), LocalText("configureOnWeb"),
                             ClickFrom([Host] {
                               if (Host) Host->ConfigureOnWeb();
                             }),
                             false)]]
          + SHorizontalBox::Slot().AutoWidth().Padding(4, 0, -4, 0).VAlign(VAlign_Center)[
            SNew(SBox).Visibility(HostSays(&ILumivaleScreenHost::CanRefresh))[
              MakeIconButton(std::string("refresh-cw"), LocalText("refresh"),
                             ClickFrom([Host] {
                               if (Host) Host->Refresh();
                             }),
                             TAttribute<bool>::Create([Host] { return Host && Host->IsRefreshing(); }))]]]
        + SVerticalBox::Slot().AutoHeight().Padding(0, 8, 0, 0)[
          SNew(SVerticalBox).Visibility(HostSays(&ILumivaleScreenHost::AreDetailsShown))
          + SVerticalBox::Slot().AutoHeight()[MakeText("Lumivale.Text.Caps", LocalText("detailsSize"))]
          + SVerticalBox::Slot().AutoHeight().Padding(0, 2, 0, 0)[SizeLine]]
        + SVerticalBox::Slot().AutoHeight().Padding(0, 4, 0, 0)[MessageSentence]
        + SVerticalBox::Slot().AutoHeight().Padding(0, 4, 0, 0)[LightLine]];

  SAssignNew(RecordingPill, SBorder).BorderImage(FLumivaleStyle::Get().GetBrush("Lumivale.Pill")).Padding(FMargin(12, 7, 12, 7))
      .Visibility(EVisibility::Collapsed)[
        SNew(SHorizontalBox)
        + SHorizontalBox::Slot().AutoWidth().Padding(0, 0, 8, 0).VAlign(VAlign_Center)[
          SNew(SBox).WidthOverride(10.0f).HeightOverride(10.0f)[SNew(SImage).Image(FLumivaleStyle::Get().GetBrush("Lumivale.RecordingDot"))]]
        + SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center)[RecordingTime]];

  ChildSlot[
    SAssignNew(Root, SOverlay).Visibility(EVisibility::SelfHitTestInvisible)
    + SOverlay::Slot().HAlign(HAlign_Left).VAlign(VAlign_Top).Padding(16)[NamePill]
    + SOverlay::Slot().HAlign(HAlign_Center).VAlign(VAlign_Top).Padding(16)[RecordingPill]];
}

void SLumivaleOverlay::SetModelName(const std::string& Text) {
  if (NameText) NameText->SetText(Text);
}

void SLumivaleOverlay::SetDetailsSize(const std::string& Text) {
  if (SizeLine) SizeLine->SetText(Text);
}

void SLumivaleOverlay::SetLightPreparing(bool bPreparing) {
  if (LightLine) LightLine->SetVisibility(bPreparing ? EVisibility::HitTestInvisible : EVisibility::Collapsed);
}

void SLumivaleOverlay::SetRecording(double Seconds, bool bRecording) {
  if (!RecordingPill || !RecordingTime) return;
  RecordingPill->SetVisibility(bRecording ? EVisibility::HitTestInvisible : EVisibility::Collapsed);
  if (!bRecording) return;
  const long long Whole = static_cast<long long>(std::floor(Seconds < 0 ? 0 : Seconds));
  char Text[32];
  std::snprintf(Text, sizeof Text, "%lld:%02lld", Whole / 60, Whole % 60);
  RecordingTime->SetText(Text);
}

void SLumivaleOverlay::SetControlsHidden(bool bHidden) {
  if (Root) Root->SetVisibility(bHidden ? EVisibility::Collapsed : EVisibility::SelfHitTestInvisible);
}

void SLumivaleOverlay::SetMessage(const std::string& Text, bool bClear) {
  if (MessageSentence) MessageSentence->Set(bClear ? std::string() : Text, false);
}

std::string SLumivaleOverlay::GetMessageText() const { return MessageSentence ? MessageSentence->TextBlock->GetText() : std::string(); }
