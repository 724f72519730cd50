// The update notice and card, the cannot-show card and the report card as a person meets them:
// what each state shows, which buttons are there, the report text's limit and the sending state.
#include "SlateTestSupport.h"

#include "Core/Utf8.h"
#include "Screens/LumivaleCannotShow.h"
#include "Screens/LumivaleReportCard.h"
#include "Screens/LumivaleUpdateNotice.h"
#include "Screens/LumivaleUpdateRequired.h"
#include "Shell/LumivaleStrings.h"
#include "Slate/Widgets/EditableTextBox.h"
#include "Slate/Widgets/TextBlock.h"

namespace {

// Shows the update and report cards in a real window, clicks them by position, and judges them by
// the texts found among the last frame's hit-test entries. The fixture plays the updater: View()
// hands a widget getters that read State, Failure and Progress, and callbacks that add a word to
// Pressed. A test therefore changes a field, runs Frame(), and only then looks for texts or
// clicks, since the entries still describe the frame before.
class UpdateAndReportScreens : public FStyledSlateTest {
 protected:
  // Blocks with no text are left out. An entry whose widget has since been destroyed locks to
  // null, fails the cast and is passed over.
  std::vector<std::string> Texts() const {
    std::vector<std::string> Out;
    for (const FHitTestEntry& Entry : App().GetHitTestEntries())
      if (const auto Block = std::dynamic_pointer_cast<STextBlock>(Entry.Widget.lock()))
        if (!Block->GetText().empty()) Out.push_back(Block->GetText());
    return Out;
  }
  // Compares whole strings, so a label inside a longer sentence does not count. The parameter
  // hides the base fixture's Text() helper here.
  bool Shows(const std::string& Text) const {
    const auto All = Texts();
    return std::find(All.begin(), All.end(), Text) != All.end();
  }
  // Gives the first match in entry order. Tests dereference the result straight away, so the text
  // must have been on screen in the last frame.
  std::shared_ptr<SWidget> FindText(const std::string& Text) const {
    for (const FHitTestEntry& Entry : App().GetHitTestEntries())
      if (const auto Block = std::dynamic_pointer_cast<STextBlock>(Entry.Widget.lock()))
        if (Block->GetText() == Text) return Block;
    return nullptr;
  }

  // The lambdas hold the fixture, not the values, so a widget that keeps a copy of the view still
  // sees later changes to the fields. Only Version and bCanInstall are fixed when the view is
  // built.
  FLumivaleUpdateView View() {
    FLumivaleUpdateView Out;
    Out.Version = "2.0.0";
    Out.bCanInstall = true;
    Out.GetState = [this] { return State; };
    Out.GetFailure = [this] { return Failure; };
    Out.GetProgress = [this] { return Progress; };
    Out.OnDownload = [this] { Pressed.push_back("download"); };
    Out.OnCancel = [this] { Pressed.push_back("cancel"); };
    Out.OnRestart = [this] { Pressed.push_back("restart"); };
    Out.OnDownloadPage = [this] { Pressed.push_back("page"); };
    return Out;
  }

  ELumivaleUpdateState State = ELumivaleUpdateState::Idle;
  ELumivaleUpdateFailure Failure = ELumivaleUpdateFailure::None;
  float Progress = 0;
  // Presses in order; tests compare the whole list, so a surplus or misplaced press fails too.
  std::vector<std::string> Pressed;
};

TEST_F(UpdateAndReportScreens, TheNoticeFollowsTheUpdaterFrameByFrame) {
  // Later is bound on the notice itself, not through the view.
  Show(SNew(SLumivaleUpdateNotice).Update(View()).OnLater([this] { Pressed.push_back("later"); }));
  const std::string Later = LocalText("updateLater");
  struct FCase {
    ELumivaleUpdateState State;
    ELumivaleUpdateFailure Failure;
    float Progress;
    std::string Text;
    // Labels that must be shown; those of AllButtons not listed must be absent.
    std::vector<std::string> Buttons;
  };
  // The percentage is rounded down: 0.996 is 99.6 percent and reads 99, so 100 is not shown before
  // the download is complete.
  const std::vector<FCase> Cases = {
      {ELumivaleUpdateState::Idle, ELumivaleUpdateFailure::None, 0, FormatLocalText("updateReadyToInstall", {{"version", "2.0.0"}}),
       {LocalText("updateNow"), Later}},
      {ELumivaleUpdateState::Downloading, ELumivaleUpdateFailure::None, 0.996f,
       FormatLocalText("updateDownloading", {{"version", "2.0.0"}, {"percent", "99"}}), {LocalText("updateCancel"), Later}},
      {ELumivaleUpdateState::Preparing, ELumivaleUpdateFailure::None, 1, FormatLocalText("updatePreparing", {{"version", "2.0.0"}}), {}},
      {ELumivaleUpdateState::Ready, ELumivaleUpdateFailure::None, 1, FormatLocalText("updateRestartText", {{"version", "2.0.0"}}),
       {LocalText("updateRestart"), Later}},
      {ELumivaleUpdateState::Failed, ELumivaleUpdateFailure::Space, 0, LocalText("updateFailedSpace"),
       {LocalText("updateTryAgain"), LocalText("updateDownloadPage"), Later}},
      {ELumivaleUpdateState::Failed, ELumivaleUpdateFailure::Check, 0, LocalText("updateFailedCheck"), {}},
      {ELumivaleUpdateState::Failed, ELumivaleUpdateFailure::Install, 0, LocalText("updateFailedInstall"), {}},
      {ELumivaleUpdateState::Failed, ELumivaleUpdateFailure::None, 0, LocalText("updateFailedDownload"), {}},
  };
  const std::vector<std::string> AllButtons = {LocalText("updateNow"),      LocalText("updateRestart"), LocalText("updateCancel"),
                                               LocalText("updateTryAgain"), LocalText("updateDownloadPage"), Later};
  for (const FCase& C : Cases) {
    State = C.State;
    Failure = C.Failure;
    Progress = C.Progress;
    Frame();
    SCOPED_TRACE(C.Text);
    EXPECT_TRUE(Shows(C.Text));
    // An empty list has two meanings. For Preparing it demands that no button is shown; for the
    // last three failures it means that only the text is checked, as the Space row already covers
    // the buttons of a failure.
    if (C.State == ELumivaleUpdateState::Failed && C.Buttons.empty()) continue;
    for (const std::string& Button : AllButtons)
      EXPECT_EQ(Shows(Button), std::count(C.Buttons.begin(), C.Buttons.end(), Button) == 1) << Button;
  }
  // The loop ends in Failed, so the restart button has to be brought back and drawn before it can
  // be found.
  State = ELumivaleUpdateState::Ready;
  Frame();
  Click(CentreOf(*FindText(LocalText("updateRestart"))));
  // The pause keeps the two clicks from counting as a double click. The restart callback only
  // records, so the state stays Ready and Later is still there.
  Frame(1.0f);
  Click(CentreOf(*FindText(Later)));
  EXPECT_EQ(Pressed, (std::vector<std::string>{"restart", "later"}));
}

TEST_F(UpdateAndReportScreens, AnOfferTheApplicationCannotInstallLeadsToTheDownloadPage) {
  // With the getters left unset, the status text must still come out, as the plain offer.
  FLumivaleUpdateView Unbound;
  Unbound.Version = "2.0.0";
  EXPECT_EQ(UpdateStatusText(Unbound), FormatLocalText("updateReadyText", {{"version", "2.0.0"}}));
  FLumivaleUpdateView Page = View();
  // The download button now has to call OnDownloadPage, which records "page", and not OnDownload,
  // which would record "download".
  Page.bCanInstall = false;
  Show(SNew(SLumivaleUpdateRequired).Update(Page).OnQuit([this] { Pressed.push_back("quit"); }));
  EXPECT_TRUE(Shows(LocalText("updateRequiredText")));
  EXPECT_FALSE(Shows(LocalText("updateNow")));
  Click(CentreOf(*FindText(LocalText("updateDownload"))));
  EXPECT_EQ(Pressed, std::vector<std::string>{"page"});
  // While the installer is checked the card offers only to quit.
  State = ELumivaleUpdateState::Preparing;
  Frame();
  EXPECT_TRUE(Shows(FormatLocalText("updatePreparing", {{"version", "2.0.0"}})));
  EXPECT_TRUE(Shows(LocalText("updateQuit")));
  EXPECT_FALSE(Shows(LocalText("updateDownload")));
}

TEST_F(UpdateAndReportScreens, TheCannotShowCardNamesTheAdapterAndFocusesTheRequirements) {
  // The adapter's name must stand unaltered in a text block of its own, because Shows() matches
  // whole strings.
  auto Card = SNew(SLumivaleCannotShow).GraphicsCard("llvmpipe (LLVM 15.0.6, 256 bits)");
  Show(Card);
  EXPECT_TRUE(Shows(LocalText("cannotShowCard")));
  EXPECT_TRUE(Shows("llvmpipe (LLVM 15.0.6, 256 bits)"));
  EXPECT_TRUE(Shows(LocalText("cannotShowRequirements")));
  EXPECT_TRUE(Shows(LocalText("updateQuit")));
  ASSERT_TRUE(Card->GetFocusWidget());
}

TEST_F(UpdateAndReportScreens, TheReportTextIsCutToWholeCharactersAndSendingLocksTheCard) {
  std::vector<std::string> Sent;
  int Cancelled = 0;
  auto Card = SNew(SLumivaleReportCard)
                  .Title("Report a problem")
                  .OnSend([&](const std::string& Text) { Sent.push_back(Text); })
                  .OnCancel([&] { ++Cancelled; });
  Show(Card);
  EXPECT_FALSE(Shows(LocalText("reportFailed")));
  // The character event carries no target, so the box needs the keyboard focus first.
  Click(CentreOf(*Card->GetTextBox()));
  std::string Pasted;
  // Two-byte and one-byte characters alternate, giving 5000 characters in 7500 bytes. A limit
  // counted in bytes would keep too few characters and could split one.
  for (int i = 0; i < 5000; ++i) Pasted += i % 2 ? "a" : "\xC3\xA9";
  App().ProcessKeyCharEvent(Pasted);
  Frame();
  const std::string Kept = Card->GetTextBox()->GetText();
  EXPECT_EQ(CodePointCount(Kept), SLumivaleReportCard::MaxCharacters);
  // Text that the repair leaves unchanged has no half character at its end.
  EXPECT_EQ(MakeValidUtf8(Kept), Kept);

  // Text of nothing but blanks does not stop the report: OnSend still runs, once.
  Card->GetTextBox()->SetText(std::string(" \n  \n "));
  Click(CentreOf(*FindText(LocalText("reportSend"))));
  ASSERT_EQ(Sent, std::vector<std::string>{""});
  Card->SetSending(true);
  Frame(1.0f);
  // The cancel button stays on display while sending, or FindText would give null here, but
  // clicking it must do nothing.
  Click(CentreOf(*FindText(LocalText("reportCancel"))));
  Frame(1.0f);
  EXPECT_EQ(Cancelled, 0);
  EXPECT_EQ(Sent.size(), 1u);
  // The lock has to be lifted before the last click, which would otherwise be ignored like the one
  // above.
  Card->SetSending(false);
  Card->SetStatus(LocalText("reportFailed"));
  Frame();
  EXPECT_TRUE(Shows(LocalText("reportFailed")));
  Card->SetStatus("");
  Frame();
  EXPECT_FALSE(Shows(LocalText("reportFailed")));
  Frame(1.0f);
  Click({5, 5});  // beside the card: the card's own cancel
  // Exactly one: the click made during sending was dropped, not kept for later.
  EXPECT_EQ(Cancelled, 1);
}

}  // namespace
