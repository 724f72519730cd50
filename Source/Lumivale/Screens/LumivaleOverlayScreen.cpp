/*
 * Builds the layer over a viewed model and keeps it current in two ways. Much of its state is
 * pulled: attributes ask the host whenever Slate reads them, so visibility, checked marks and the
 * bar's blur follow without a call. The rest is pushed through setters into widgets that Construct
 * makes first and then places. Clicks go to the host, or to an action's Execute in the bar. The
 * callbacks made in Construct hold the host as a plain pointer, so a host that is given must
 * outlive these widgets.
 */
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
#include "Toolkit/LumivaleActions.h"
#include "Toolkit/LumivaleFade.h"
#include "Toolkit/LumivaleKit.h"
#include "Toolkit/LumivaleSentence.h"
#include "Toolkit/LumivaleStyle.h"

void SLumivaleOverlay::Construct(const FArguments& InArgs) {
  ILumivaleScreenHost* Host = InArgs._Host;
  // Turns a yes-or-no host getter into a visibility that is asked anew at each read. A null host
  // counts as no. Collapsed, unlike Hidden, also gives up the space, so the name row closes up.
  const auto HostSays = [Host](bool (ILumivaleScreenHost::*Getter)() const) {
    return TAttribute<EVisibility>::Create([Host, Getter] { return Host && (Host->*Getter)() ? EVisibility::Visible : EVisibility::Collapsed; });
  };

  // Kept as members because setters change them later. Each setter checks its widget first, so a
  // call before Construct has no effect.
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
                             // No flag is kept here: the button's checked state and the size block
                             // below both read AreDetailsShown, so they change together.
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

  // Hit-test invisible, children included, so a notice lets presses through to whatever lies
  // beneath it.
  const auto NoticePill = [](const FMargin& Padding, std::shared_ptr<SWidget> Content) {
    return SNew(SBorder).BorderImage(FLumivaleStyle::Get().GetBrush("Lumivale.Pill")).Padding(Padding).Visibility(EVisibility::HitTestInvisible)
        [std::move(Content)];
  };
  // The icon name is resolved to a brush at each read, so a changing name changes the picture
  // without a rebuild.
  const auto IconAndText = [](TAttribute<std::string> IconName, TAttribute<std::string> Text) {
    return SNew(SHorizontalBox)
        + SHorizontalBox::Slot().AutoWidth().Padding(0, 0, 8, 0).VAlign(VAlign_Center)[
          SNew(SImage).Image(TAttribute<const FSlateBrush*>::Create([IconName] { return FLumivaleStyle::Icon(IconName.Get()); }))
              .ColorAndOpacity(FSlateColor::UseForeground())]
        + SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center)[MakeText("Lumivale.Text.Strong", std::move(Text))];
  };

  SAssignNew(HeldNoteFade, SLumivaleFade).AutoHide(false)[
    NoticePill(FMargin(12, 5, 12, 5), MakeText("Lumivale.Text.Muted", LocalText("heldNote")))];
  // Icon and wording both ask IsFlying at each read, so they switch together even while the notice
  // shows. A null host reads as walking.
  SAssignNew(ModeFade, SLumivaleFade).AutoHide(false)[
    NoticePill(FMargin(12, 6, 12, 6),
               IconAndText(TAttribute<std::string>::Create([Host] { return std::string(Host && Host->IsFlying() ? "plane" : "footprints"); }),
                           TAttribute<std::string>::Create([Host] { return LocalText(Host && Host->IsFlying() ? "keysFly" : "keysWalk"); })))];
  SAssignNew(UpdatedFade, SLumivaleFade).AutoHide(false)[
    NoticePill(FMargin(12, 6, 12, 6), IconAndText(std::string("refresh-cw"), LocalText("modelUpdated")))];
  // The bar's blur fades with the bar; the fade is known only once it holds the bar, and is
  // held weakly since it owns it.
  auto FadeOfBar = std::make_shared<std::weak_ptr<SLumivaleFade>>();
  // Scales a strength of 10 by the fade's opacity: at 0.5 the blur is 5. Until the weak pointer is
  // filled below, the fallback of 1 gives the full 10.
  const TAttribute<float> BarBlur = TAttribute<float>::Create([FadeOfBar] {
    const auto Live = FadeOfBar->lock();
    return 10.0f * (Live ? Live->GetOpacity() : 1.0f);
  });
  // The bar stays while something it opened needs it: a recording or an open panel.
  SAssignNew(BarFade, SLumivaleFade).AutoHide(true).KeepShown(TAttribute<bool>::Create([Host] {
    return Host && (Host->IsRecording() || Host->IsSunPanelOpen() || Host->IsSurroundingsPanelOpen() || Host->IsKeysPanelOpen());
  }))[MakeBar(Host, BarBlur)];
  *FadeOfBar = BarFade;

  const std::shared_ptr<SWidget> BottomColumn =
      SNew(SVerticalBox)
      + SVerticalBox::Slot().AutoHeight().HAlign(HAlign_Center).Padding(0, 0, 0, 8)[
        SNew(SBox).Visibility(TAttribute<EVisibility>::Create([Host] {
          // A second gate besides the fade: a flash of the held note shows nothing unless the host
          // reports free viewing.
          return Host && Host->IsViewingFree() ? EVisibility::SelfHitTestInvisible : EVisibility::Collapsed;
        }))[HeldNoteFade]]
      + SVerticalBox::Slot().AutoHeight().HAlign(HAlign_Center).Padding(0, 0, 0, 8)[ModeFade]
      + SVerticalBox::Slot().AutoHeight().HAlign(HAlign_Center).Padding(0, 0, 0, 8)[UpdatedFade]
      + SVerticalBox::Slot().AutoHeight().HAlign(HAlign_Center)[BarFade];

  // The root covers the whole area, so it must stay out of hit testing itself: presses between the
  // pills fall through, while the buttons inside still get theirs.
  ChildSlot[
    SAssignNew(Root, SOverlay).Visibility(EVisibility::SelfHitTestInvisible)
    + SOverlay::Slot().HAlign(HAlign_Left).VAlign(VAlign_Top).Padding(16)[NamePill]
    + SOverlay::Slot().HAlign(HAlign_Center).VAlign(VAlign_Top).Padding(16)[RecordingPill]
    + SOverlay::Slot().HAlign(HAlign_Center).VAlign(VAlign_Bottom).Padding(16)[BottomColumn]];
}

// Reads the action table once. Later changes reach the buttons through their attributes, so the
// row is not rebuilt when a command becomes available or checked.
std::shared_ptr<SWidget> SLumivaleOverlay::MakeBar(ILumivaleScreenHost* Host, TAttribute<float> BlurStrength) {
  auto Row = SNew(SHorizontalBox);
  if (Host) {
    for (FLumivaleAction& Action : MakeBarActions(*Host, LumivaleSurface::Bar)) {
      // The slot count keeps a divider from opening the row: an action that asks for one but comes
      // first gets none.
      if (Action.DividerBefore && Row->NumSlots() > 0) Row->AddSlot().AutoWidth().VAlign(VAlign_Center).Padding(6, 0, 6, 0)[MakeBarDivider()];
      // A BarIcon function takes precedence and is asked at each read; without one the action's
      // fixed Icon is used.
      TAttribute<std::string> Icon = Action.BarIcon ? TAttribute<std::string>::Create(Action.BarIcon) : TAttribute<std::string>(Action.Icon);
      // Named now, shown or not: the icons prepared ahead of a first paint are the named ones,
      // and a button the placed model decides on may first show in the frame that places it.
      if (const std::string Name = Icon.Get(); !Name.empty()) (void)FLumivaleStyle::Icon(Name);
      // Tried in order: the bar's own label, the general label, then empty text.
      TAttribute<std::string> Label = Action.BarLabel ? TAttribute<std::string>::Create(Action.BarLabel)
                                      : Action.Label  ? TAttribute<std::string>::Create(Action.Label)
                                                      : TAttribute<std::string>(std::string());
      TAttribute<bool> Checked = Action.IsChecked ? TAttribute<bool>::Create(Action.IsChecked) : TAttribute<bool>(false);
      auto Button = MakeBarButton(std::move(Icon), std::move(Label), std::move(Checked), ClickFrom(Action.Execute));
      // A command that is not available leaves no gap: its button collapses.
      Button->SetVisibility(TAttribute<EVisibility>::Create([IsEnabled = Action.IsEnabled] {
        // An action without an IsEnabled function counts as available. The function is copied into
        // the closure, so the button does not depend on the loop's Action.
        return !IsEnabled || IsEnabled() ? EVisibility::Visible : EVisibility::Collapsed;
      }));
      Row->AddSlot().AutoWidth().VAlign(VAlign_Center)[Button];
    }
  }
  return MakeCardBody(FMargin(6), Row, std::move(BlurStrength));
}

void SLumivaleOverlay::FlashHeldNote() {
  if (HeldNoteFade) HeldNoteFade->Flash();
}

void SLumivaleOverlay::FlashMode() {
  if (ModeFade) ModeFade->Flash();
}

void SLumivaleOverlay::FlashModelUpdated() {
  if (UpdatedFade) UpdatedFade->Flash();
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

// Hiding returns before the text is touched, so GetRecordingText still gives the last time shown.
void SLumivaleOverlay::SetRecording(double Seconds, bool bRecording) {
  if (!RecordingPill || !RecordingTime) return;
  RecordingPill->SetVisibility(bRecording ? EVisibility::HitTestInvisible : EVisibility::Collapsed);
  if (!bRecording) return;
  // Negative input counts as 0, and rounding down shows a second only once it is complete: 75.9
  // becomes 75, shown as 1:15. Minutes are not split into hours, so 3725 shows as 62:05.
  const long long Whole = static_cast<long long>(std::floor(Seconds < 0 ? 0 : Seconds));
  char Text[32];
  std::snprintf(Text, sizeof Text, "%lld:%02lld", Whole / 60, Whole % 60);
  RecordingTime->SetText(Text);
}

// Collapsing the root removes the pills, notices and bar at once and leaves their own visibility
// alone, so each comes back in its current state. Showing must restore SelfHitTestInvisible as in
// Construct; with Visible the root itself would take presses meant for the view.
void SLumivaleOverlay::SetControlsHidden(bool bHidden) {
  if (Root) Root->SetVisibility(bHidden ? EVisibility::Collapsed : EVisibility::SelfHitTestInvisible);
}

void SLumivaleOverlay::SetMessage(const std::string& Text, bool bClear) {
  if (MessageSentence) MessageSentence->Set(bClear ? std::string() : Text, false);
}

std::string SLumivaleOverlay::GetMessageText() const { return MessageSentence ? MessageSentence->TextBlock->GetText() : std::string(); }

std::string SLumivaleOverlay::GetRecordingText() const { return RecordingTime ? RecordingTime->GetText() : std::string(); }
