/*
 * Lays out the sign-in form and turns clicks and the Enter key into calls on the events it was
 * given; the signing in itself happens elsewhere. Two flags set by the owner, busy and waiting for
 * the browser, steer both the labels and the handlers: busy stops Submit, waiting turns the Google
 * button into a cancel button, and either one stops account creation. Construct has to run before
 * the message setters and the text getters, since they use widgets it creates. It also builds the
 * server choice, collapsed, for the footer handler to show later.
 */
#include "Screens/LumivaleSignInScreen.h"

#include <ctime>

#include "Loop/PlatformTime.h"
#include "Process/UrlOpener.h"
#include "Screens/LumivaleAdapters.h"
#include "Shell/LumivaleStrings.h"
#include "Slate/Widgets/Box.h"
#include "Slate/Widgets/BoxPanel.h"
#include "Slate/Widgets/CheckBox.h"
#include "Slate/Widgets/EditableTextBox.h"
#include "Slate/Widgets/Image.h"
#include "Slate/Widgets/NullWidget.h"
#include "Slate/Widgets/Overlay.h"
#include "Slate/Widgets/TextBlock.h"
#include "Toolkit/LumivaleKit.h"
#include "Toolkit/LumivaleSentence.h"
#include "Toolkit/LumivaleStyle.h"
#include "Viewing/LumivaleUpscaler.h"
#include "Core/Utf8.h"

namespace {
bool EqualsIgnoringCase(const std::string& A, const std::string& B) { return EqualsIgnoreCaseAscii(A, B); }

// Narrows the range from Begin up to, but not including, End from both sides. For " ann \n" Begin
// stops at 1 and End at 4, which leaves "ann". The second loop cannot pass Begin, so text of
// blanks alone gives an empty string. Only these six ASCII blanks are cut, so the bytes of
// multi-byte UTF-8 characters stay whole.
std::string Trimmed(const std::string& Text) {
  const auto IsSpace = [](unsigned char C) { return C == ' ' || C == '\t' || C == '\n' || C == '\r' || C == '\f' || C == '\v'; };
  size_t Begin = 0, End = Text.size();
  while (Begin < End && IsSpace(static_cast<unsigned char>(Text[Begin]))) ++Begin;
  while (End > Begin && IsSpace(static_cast<unsigned char>(Text[End - 1]))) --End;
  return Text.substr(Begin, End - Begin);
}

// Collapsed also gives up the widget's place in the layout, so a missing part leaves no gap of its
// own size. This variant is for parts that hold something to click.
EVisibility ShownOrCollapsed(bool bShown) { return bShown ? EVisibility::Visible : EVisibility::Collapsed; }
// For parts that are only looked at, such as the logo and the badge: they are drawn, but the
// pointer passes through them.
EVisibility ShownPassThroughOrCollapsed(bool bShown) { return bShown ? EVisibility::HitTestInvisible : EVisibility::Collapsed; }

// tm_year counts from 1900, so 125 stands for 2025. Construct asks once, so an open screen keeps
// its year past midnight on New Year's Eve.
int CurrentLocalYear() {
  const std::time_t Now = std::time(nullptr);
  std::tm Local{};
  localtime_r(&Now, &Local);
  return Local.tm_year + 1900;
}

// The seconds allowed between two clicks on the year that still count towards the five.
constexpr double FooterClickGapSeconds = 10.0;
constexpr int32_t FooterClicksToReveal = 5;
}  // namespace

void OpenWebsite(const std::string& Website) {
  if (!Website.empty()) MakeDefaultUrlOpener()->OpenUrl(Website);
}

// Construct collapses the badge when this is empty, so a server with any other name, or none,
// shows no badge.
std::string ServerBadgeText(const std::string& ServerName) {
  if (EqualsIgnoringCase(ServerName, "development")) return LocalText("serverBadgeDevelopment");
  if (EqualsIgnoringCase(ServerName, "test")) return LocalText("serverBadgeTest");
  return std::string();
}

// Unlike the badge there is no empty result: any other name, an empty one included, gets the
// production text.
std::string ServerNameText(const std::string& ServerName) {
  if (EqualsIgnoringCase(ServerName, "development")) return LocalText("serverDevelopment");
  if (EqualsIgnoringCase(ServerName, "test")) return LocalText("serverTest");
  return LocalText("serverProduction");
}

void SLumivaleSignIn::Construct(const FArguments& InArgs) {
  // Kept as members because the handlers run long after InArgs is gone. OnExploreDemos is not
  // among them: its button is given the event directly.
  OnSignIn = InArgs._OnSignIn;
  OnServerChosen = InArgs._OnServerChosen;
  OnSignInWithGoogle = InArgs._OnSignInWithGoogle;
  OnCreateAccount = InArgs._OnCreateAccount;
  OnCancelBrowserSignIn = InArgs._OnCancelBrowserSignIn;
  const ISlateStyle& Style = FLumivaleStyle::Get();

  // Bindings read this screen's flags every frame and hold it weakly.
  std::weak_ptr<SLumivaleSignIn> Self = SharedThis<SLumivaleSignIn>();
  // Wraps a pointer to one of the bool members, so the same code serves all three flags. The
  // result reads false once the screen is gone.
  const auto Flag = [Self](bool SLumivaleSignIn::*Member) {
    return std::function<bool()>([Self, Member] {
      const auto Screen = Self.lock();
      return Screen && (*Screen).*Member;
    });
  };
  const std::function<bool()> Busy = Flag(&SLumivaleSignIn::bBusy);
  const std::function<bool()> Waiting = Flag(&SLumivaleSignIn::bWaitingForBrowser);
  const std::function<bool()> ShowPassword = Flag(&SLumivaleSignIn::bShowPassword);
  // The counterpart for clicks: binds a button to a member method. A click that arrives after the
  // screen is gone does nothing, and the locked pointer keeps the screen alive until the method
  // returns.
  const auto Handler = [Self](void (SLumivaleSignIn::*Method)()) {
    return ClickFrom([Self, Method] {
      if (const auto Screen = Self.lock()) ((*Screen).*Method)();
    });
  };
  // A text box also commits for other reasons, such as losing the focus. Without this test, moving
  // from the user name to the password would already send the form.
  const auto EnterSubmits = [Self](const std::string&, ETextCommit Commit) {
    if (Commit != ETextCommit::OnEnter) return;
    if (const auto Screen = Self.lock()) Screen->Submit();
  };

  const FEditableTextBoxStyle& BoxStyle = Style.GetWidgetStyle<FEditableTextBoxStyle>("Lumivale.TextBox");
  // A copy, so that the extra padding on the right does not reach the user-name box.
  FEditableTextBoxStyle PasswordStyle = BoxStyle;
  PasswordStyle.Padding.Right += 28;  // typed text never runs under the eye
  SAssignNew(UserBox, SEditableTextBox).Style(&BoxStyle).Text(InArgs._Email).OnTextCommitted(EnterSubmits);
  SAssignNew(PasswordBox, SEditableTextBox)
      .Style(&PasswordStyle)
      .IsPassword(TAttribute<bool>::Create([ShowPassword] { return !ShowPassword(); }))
      .OnTextCommitted(EnterSubmits);

  // The argument has three states: no value hides the box, while true or false shows it ticked or
  // not. The test also has to come before the dereference below, which is valid only with a value.
  const bool bKeepShown = InArgs._KeepSignedIn.has_value();
  SAssignNew(KeepBox, SCheckBox)
      .Style(&Style.GetWidgetStyle<FCheckBoxStyle>("Lumivale.CheckBox"))
      .IsChecked(bKeepShown && *InArgs._KeepSignedIn ? ECheckBoxState::Checked : ECheckBoxState::Unchecked)
      .Visibility(ShownOrCollapsed(bKeepShown))[MakeText("Lumivale.Text.Body", LocalText("keepSignedIn"))];

  SAssignNew(ErrorLine, SLumivaleSentence).TextStyle("Lumivale.Text.Error");
  SAssignNew(HintLine, SLumivaleSentence);

  // The icon follows the flag by itself, but the spoken text is a plain string set here, so
  // TogglePassword has to replace it.
  EyeButton = MakeIconButton(TAttribute<std::string>::Create([ShowPassword] { return std::string(ShowPassword() ? "eye-off" : "eye"); }),
                             LocalText("showPassword"), Handler(&SLumivaleSignIn::TogglePassword), false);
  const std::shared_ptr<SWidget> PasswordRow =
      SNew(SOverlay)
      + SOverlay::Slot()[PasswordBox]
      + SOverlay::Slot().HAlign(HAlign_Right).VAlign(VAlign_Center).Padding(0, 0, 6, 0)[EyeButton];

  // One button with two roles: while the browser is awaited the logo collapses and the label
  // offers to cancel. OnGoogleClicked branches on the same flag, so what the button says and what
  // it does stay in step.
  const std::shared_ptr<SWidget> GoogleButton = MakeButtonAround(
      ELumivaleButtonKind::Google,
      SNew(SBox).HAlign(HAlign_Center)[
        SNew(SHorizontalBox)
        + SHorizontalBox::Slot().AutoWidth().Padding(0, 0, 10, 0).VAlign(VAlign_Center)[
          SNew(SImage).Image(FLumivaleStyle::Brand("google"))
            .Visibility(TAttribute<EVisibility>::Create([Waiting] { return Waiting() ? EVisibility::Collapsed : EVisibility::HitTestInvisible; }))]
        + SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center)[
          MakeText("Lumivale.Text.Button", TAttribute<std::string>::Create([Waiting] {
            return LocalText(Waiting() ? "cancelBrowserSignIn" : "signInWithGoogle");
          }))]],
      Handler(&SLumivaleSignIn::OnGoogleClicked));

  const std::string Badge = ServerBadgeText(InArgs._Server);
  const std::string VersionLine = "Lumivale v" + InArgs._Version + " \xC2\xB7";
  const std::string YearLine = "\xC2\xA9 " + std::to_string(CurrentLocalYear());
  const std::string Website = InArgs._Website;
  const std::shared_ptr<const FSlateBrush> Logo = InArgs._Logo;

  // The Google block and the two links below it show only when their event is bound. That is
  // decided once, here, so binding an event later would not bring its part back. The divider with
  // its word sits in the same box as the Google button and goes with it.
  const std::shared_ptr<SWidget> Card = MakeCard(360, FMargin(32, 36, 32, 20),
    SNew(SVerticalBox)
    + SVerticalBox::Slot().AutoHeight().HAlign(HAlign_Center).Padding(0, 0, 0, 10)[
      SNew(SBox).WidthOverride(48.0f).HeightOverride(48.0f).Visibility(ShownPassThroughOrCollapsed(Logo != nullptr))[
        SNew(SImage).OwnedImage(Logo)]]
    + SVerticalBox::Slot().AutoHeight().HAlign(HAlign_Center)[MakeText("Lumivale.Text.Title", std::string("KORVIX"))]
    + SVerticalBox::Slot().AutoHeight().HAlign(HAlign_Center).Padding(0, 2, 0, 28)[MakeText("Lumivale.Text.Muted", std::string("Lumivale"))]
    + SVerticalBox::Slot().AutoHeight().Padding(0, 0, 0, 14)[MakeLabelledColumn(LocalText("usernameOrEmail"), UserBox)]
    + SVerticalBox::Slot().AutoHeight().Padding(0, 0, 0, 14)[MakeLabelledColumn(LocalText("password"), PasswordRow)]
    + SVerticalBox::Slot().AutoHeight().Padding(0, 0, 0, 22)[KeepBox]
    + SVerticalBox::Slot().AutoHeight()[
      MakeButton(ELumivaleButtonKind::Primary, TAttribute<std::string>::Create([Busy] { return LocalText(Busy() ? "signingIn" : "signIn"); }),
                 Handler(&SLumivaleSignIn::Submit), "", TAttribute<bool>::Create(Busy))]
    + SVerticalBox::Slot().AutoHeight().Padding(0, 14, 0, 0)[
      SNew(SBox).Visibility(ShownOrCollapsed(static_cast<bool>(OnSignInWithGoogle)))[
        SNew(SVerticalBox)
        + SVerticalBox::Slot().AutoHeight().Padding(0, 0, 0, 14)[
          SNew(SHorizontalBox)
          + SHorizontalBox::Slot().FillWidth(1.0f).VAlign(VAlign_Center)[MakeDivider()]
          + SHorizontalBox::Slot().AutoWidth().Padding(10, 0, 10, 0).VAlign(VAlign_Center)[MakeText("Lumivale.Text.Muted", LocalText("orDivider"))]
          + SHorizontalBox::Slot().FillWidth(1.0f).VAlign(VAlign_Center)[MakeDivider()]]
        + SVerticalBox::Slot().AutoHeight()[GoogleButton]]]
    + SVerticalBox::Slot().AutoHeight().HAlign(HAlign_Center).Padding(0, 22, 0, 0)[
      SNew(SBox).Visibility(ShownOrCollapsed(static_cast<bool>(OnCreateAccount)))[
        SNew(SHorizontalBox)
        + SHorizontalBox::Slot().AutoWidth().Padding(0, 0, 6, 0).VAlign(VAlign_Center)[MakeText("Lumivale.Text.Muted", LocalText("noAccount"))]
        + SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center)[
          MakeButtonAround(ELumivaleButtonKind::Link, MakeText("Lumivale.Text.Body", LocalText("createAccount")),
                           Handler(&SLumivaleSignIn::OnCreateAccountClicked))]]]
    + SVerticalBox::Slot().AutoHeight().HAlign(HAlign_Center).Padding(0, 10, 0, 0)[
      SNew(SBox).Visibility(ShownOrCollapsed(static_cast<bool>(InArgs._OnExploreDemos)))[
        MakeButtonAround(ELumivaleButtonKind::Link,
                         SNew(SHorizontalBox)
                         + SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center)[MakeText("Lumivale.Text.Body", LocalText("exploreDemos"))]
                         + SHorizontalBox::Slot().AutoWidth().Padding(4, 0, 0, 0).VAlign(VAlign_Center)[MakeIcon("arrow-right")],
                         ClickFrom(InArgs._OnExploreDemos))]]
    + SVerticalBox::Slot().AutoHeight().Padding(0, 12, 0, 0)[ErrorLine]
    + SVerticalBox::Slot().AutoHeight().Padding(0, 12, 0, 0)[HintLine]
    + SVerticalBox::Slot().AutoHeight().Padding(0, 16, 0, 0)[
      SNew(SBox).Visibility(ShownPassThroughOrCollapsed(!Badge.empty()))[MakeText("Lumivale.Text.Muted", Badge)]]
    + SVerticalBox::Slot().AutoHeight().Padding(0, 16, 0, 0)[MakeServerChoice(InArgs._Servers, InArgs._Server)]
    + SVerticalBox::Slot().AutoHeight().Padding(0, 24, 0, 12)[MakeDivider()]
    + SVerticalBox::Slot().AutoHeight().HAlign(HAlign_Center)[
      SNew(SHorizontalBox)
      + SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center)[
        MakeButton(ELumivaleButtonKind::Link, std::string("KORVIX"), ClickFrom([Website] { OpenWebsite(Website); }))]
      + SHorizontalBox::Slot().AutoWidth().Padding(4, 0, 4, 0).VAlign(VAlign_Center)[MakeText("Lumivale.Text.Muted", VersionLine)]
      + SHorizontalBox::Slot().AutoWidth().Padding(2, 0, 0, 0).VAlign(VAlign_Center)[
        MakeButton(ELumivaleButtonKind::Link, YearLine, Handler(&SLumivaleSignIn::OnFooterClicked))]]
    // The upscaler's credit, read at every layout: shown only while it runs.
    + SVerticalBox::Slot().AutoHeight().HAlign(HAlign_Center).Padding(0, 6, 0, 0)[
      SNew(SBox).Visibility(TAttribute<EVisibility>::Create([] { return ShownPassThroughOrCollapsed(FLumivaleUpscaler::IsOn()); }))[
        MakeText("Lumivale.Text.Muted", FLumivaleUpscaler::GetName())]],
    false);

  // An overlay draws later slots on top, so the card has to come after the background. The null
  // widget fills the slot when no background was given.
  ChildSlot[
    SNew(SOverlay)
    + SOverlay::Slot()[InArgs._Background ? InArgs._Background : SNullWidget::NullWidget]
    + SOverlay::Slot().HAlign(HAlign_Center).VAlign(VAlign_Center)[Card]];
}

// Fills ServerBlock as well as returning it, because OnFooterClicked and IsServerChoiceShown need
// it later. The block starts collapsed, and with no servers it holds just its title.
std::shared_ptr<SWidget> SLumivaleSignIn::MakeServerChoice(const std::vector<std::string>& Servers, const std::string& Current) {
  std::weak_ptr<SLumivaleSignIn> Self = SharedThis<SLumivaleSignIn>();
  SAssignNew(ServerBlock, SVerticalBox).Visibility(EVisibility::Collapsed)
  + SVerticalBox::Slot().AutoHeight().Padding(0, 0, 0, 6)[MakeText("Lumivale.Text.Label", LocalText("server"))];
  for (const std::string& Name : Servers) {
    // Case is ignored, so a current server "Test" puts the check mark on the row "test".
    const bool bCurrent = EqualsIgnoringCase(Name, Current);
    ServerBlock->AddSlot().AutoHeight().Padding(0, 0, 0, 4)[
      MakeValueRow(bCurrent ? "check" : "", ServerNameText(Name), std::string(), false, ClickFrom([Self, Name, bCurrent] {
        const auto Screen = Self.lock();
        // The row of the current server can be pressed but reports nothing. For the others, the
        // locked pointer keeps the screen alive during the call, even if the receiver drops it in
        // response.
        if (Screen && !bCurrent && Screen->OnServerChosen) Screen->OnServerChosen(Name);
      }))];
  }
  return ServerBlock;
}

void SLumivaleSignIn::SetMessage(const std::string& Text, bool bFlag) {
  (bFlag ? HintLine : ErrorLine)->Set(Text, false);
  (bFlag ? ErrorLine : HintLine)->Set(std::string(), false);
}

std::shared_ptr<SWidget> SLumivaleSignIn::GetFocusTarget() {
  if (UserBox->GetText().empty()) return UserBox;
  return PasswordBox;
}

// Leaves the hint line as it is, where SetMessage would empty it.
void SLumivaleSignIn::SetError(const std::string& Text) { ErrorLine->Set(Text, false); }

// Writes the hint line both ways: ending the wait also wipes a hint set through SetMessage. A hint
// that should stay has to be set after this call.
void SLumivaleSignIn::SetWaitingForBrowser(bool bWaiting) {
  bWaitingForBrowser = bWaiting;
  HintLine->Set(bWaiting ? LocalText("finishInBrowser") : std::string(), false);
}

std::string SLumivaleSignIn::GetErrorText() const { return ErrorLine->TextBlock->GetText(); }

std::string SLumivaleSignIn::GetHintText() const { return HintLine->TextBlock->GetText(); }

// The null test covers a call before Construct, when the block does not exist yet.
bool SLumivaleSignIn::IsServerChoiceShown() const { return ServerBlock && ServerBlock->GetVisibility() != EVisibility::Collapsed; }

// A hidden box counts as not ticked, so without a KeepSignedIn value the events are told false.
bool SLumivaleSignIn::ReadKeep() const {
  return KeepBox->GetVisibility() != EVisibility::Collapsed && KeepBox->GetCheckedState() == ECheckBoxState::Checked;
}

void SLumivaleSignIn::TogglePassword() {
  bShowPassword = !bShowPassword;
  EyeButton->SetAccessibleText(LocalText(bShowPassword ? "hidePassword" : "showPassword"));
}

// Reached from the sign-in button and from Enter in either text box. The busy flag is only read
// here; the owner raises it through SetBusy, and until then a further press sends the form again.
// Waiting for the browser does not block this path.
void SLumivaleSignIn::Submit() {
  if (bBusy) return;
  ErrorLine->Set(std::string(), false);
  // Blanks around the user name are dropped, but the password goes out exactly as typed, since
  // blanks may be part of it.
  if (OnSignIn) OnSignIn(Trimmed(UserBox->GetText()), PasswordBox->GetText(), ReadKeep());
}

void SLumivaleSignIn::OnGoogleClicked() {
  ErrorLine->Set(std::string(), false);
  // Tested before the busy flag, so a browser sign-in can be cancelled even while the screen is
  // busy.
  if (bWaitingForBrowser) {
    if (OnCancelBrowserSignIn) OnCancelBrowserSignIn();
    return;
  }
  if (!bBusy && OnSignInWithGoogle) OnSignInWithGoogle(ReadKeep());
}

void SLumivaleSignIn::OnCreateAccountClicked() {
  ErrorLine->Set(std::string(), false);
  // Either flag stops the event, yet the error line has been emptied by then in any case.
  if (!bWaitingForBrowser && !bBusy && OnCreateAccount) OnCreateAccount(ReadKeep());
}

// Counts clicks whose distance from the one before is at most the allowed gap. Clicks at 0, 8, 16,
// 24 and 32 seconds count 1 to 5 and reveal the servers, although they span more than ten seconds;
// with a click at 0 and the next at 11 the count starts again at 1.
void SLumivaleSignIn::OnFooterClicked() {
  const double Now = FPlatformTime::Seconds();
  // The first part catches the very first click and the one after a reveal, when there is no run
  // for the gap to belong to.
  if (FooterClicks < 1 || Now - LastFooterClick > FooterClickGapSeconds) {
    FooterClicks = 1;
  } else if (++FooterClicks >= FooterClicksToReveal) {
    FooterClicks = 0;
    ServerBlock->SetVisibility(EVisibility::Visible);
  }
  // Stored for every click, counted on or restarted, so the next gap is measured from this one.
  LastFooterClick = Now;
}
