// Input by sending events: what a click lands on, capture, hover, double clicks, focus
// navigation, the input mode and the cursor.
#include <string>
#include <vector>

#include "SlateTestSupport.h"
#include "Slate/Clipboard.h"
#include "Slate/Widgets/Border.h"
#include "Slate/Widgets/BoxPanel.h"
#include "Slate/Widgets/Button.h"
#include "Slate/Widgets/EditableTextBox.h"
#include "Slate/Widgets/Overlay.h"
#include "Slate/Widgets/TextBlock.h"
#include "Toolkit/LumivaleLayerFrame.h"

namespace {
class SlateInput : public FSlateTest {
 protected:
  std::shared_ptr<SButton> CountingButton(int& Clicks, float W = 40, float H = 20) {
    return SNew(SButton).OnClicked([&Clicks] {
      ++Clicks;
      return FReply::Handled();
    })[Leaf(W, H)];
  }
};

TEST_F(SlateInput, ClickLandsOnTheTopmostVisibleWidget) {
  int Below = 0, Above = 0, Invisible = 0;
  auto Lower = CountingButton(Below, 100, 100);
  auto Upper = CountingButton(Above, 100, 100);
  auto Ghost = CountingButton(Invisible, 100, 100);
  Ghost->SetVisibility(EVisibility::HitTestInvisible);
  Show(Area(100, 100, SNew(SOverlay) + SOverlay::Slot()[Lower] + SOverlay::Slot()[Upper] + SOverlay::Slot()[Ghost]));
  Click({50, 50});
  EXPECT_EQ(Above, 1);
  EXPECT_EQ(Below, 0);
  EXPECT_EQ(Invisible, 0);
  Upper->SetVisibility(EVisibility::Collapsed);
  Frame();
  Click({50, 50});
  EXPECT_EQ(Below, 1);
  // Outside every widget: nothing is taken, the game may have it.
  EXPECT_FALSE(App().ProcessMouseButtonDownEvent(EKeys::LeftMouseButton, {500, 500}));
}

TEST_F(SlateInput, ACapturedPressClicksOnlyWhenReleasedOverTheButton) {
  int Clicks = 0;
  auto Button = CountingButton(Clicks);
  Show(AtCorner(Button));
  App().ProcessMouseButtonDownEvent(EKeys::LeftMouseButton, {10, 10});
  EXPECT_EQ(App().GetMouseCaptor(), Button);
  EXPECT_TRUE(Button->IsPressed());
  App().ProcessMouseMoveEvent({300, 300});
  App().ProcessMouseButtonUpEvent(EKeys::LeftMouseButton, {300, 300});
  EXPECT_EQ(Clicks, 0);
  EXPECT_EQ(App().GetMouseCaptor(), nullptr);
  Click({10, 10});
  EXPECT_EQ(Clicks, 1);
}

TEST_F(SlateInput, HoverFollowsThePointerThroughEnterAndLeave) {
  int Clicks = 0;
  auto Button = CountingButton(Clicks);
  auto Holder = SNew(SBorder)[Button];
  Show(AtCorner(Holder));
  App().ProcessMouseMoveEvent({10, 10});
  EXPECT_TRUE(Button->IsHovered());
  EXPECT_TRUE(Holder->IsHovered());
  App().ProcessMouseMoveEvent({400, 400});
  EXPECT_FALSE(Button->IsHovered());
  EXPECT_FALSE(Holder->IsHovered());
  // A widget that appears under a resting pointer is hovered at the next frame.
  App().ProcessMouseMoveEvent({10, 10});
  Button->SetVisibility(EVisibility::Collapsed);
  Frame();
  EXPECT_FALSE(Button->IsHovered());
  Button->SetVisibility(EVisibility::Visible);
  Frame();
  EXPECT_TRUE(Button->IsHovered());
}

TEST_F(SlateInput, AnEngineButtonTakesADoubleClickAsASecondPress) {
  int Clicks = 0;
  auto Button = CountingButton(Clicks);
  Show(AtCorner(Button));
  Click({10, 10});
  Click({10, 10});  // within the double-click time: a double click
  EXPECT_EQ(Clicks, 2);
  Frame(1.0f);
  Click({10, 10});
  EXPECT_EQ(Clicks, 3);
}

TEST_F(SlateInput, FocusNavigationWrapsInsideALayerFrame) {
  std::vector<std::shared_ptr<SButton>> Buttons;
  auto Row = SNew(SHorizontalBox);
  int Ignored = 0;
  for (int I = 0; I < 3; ++I) {
    Buttons.push_back(CountingButton(Ignored));
    Row->AddSlot().AutoWidth().Padding(0, 0, 10, 0)[Buttons.back()];
  }
  auto Outside = CountingButton(Ignored);
  auto Frame_ = SNew(SLumivaleLayerFrame)[Row];
  Show(AtCorner(SNew(SVerticalBox) + SVerticalBox::Slot().AutoHeight()[Frame_] + SVerticalBox::Slot().AutoHeight()[Outside]));
  App().SetKeyboardFocus(Buttons[0], EFocusCause::SetDirectly);
  struct FStep {
    FKey Key;
    bool bShift;
    int Expected;
  };
  const FStep Steps[] = {{EKeys::Tab, false, 1}, {EKeys::Tab, false, 2}, {EKeys::Tab, false, 0},  // wraps, never reaches Outside
                         {EKeys::Tab, true, 2},  {EKeys::Left, false, 1}, {EKeys::Right, false, 2},
                         {EKeys::Right, false, 0}};  // arrows wrap too
  for (const auto& S : Steps) {
    FModifierKeysState M;
    M.bShift = S.bShift;
    EXPECT_TRUE(Key(S.Key, M));
    Frame();
    EXPECT_EQ(App().GetKeyboardFocusedWidget(), Buttons[static_cast<size_t>(S.Expected)]) << S.Key.Name;
  }
  EXPECT_TRUE(App().IsFocusShown());
  // Without a wrapping frame, navigation stops at the last control.
  App().SetKeyboardFocus(Outside);
  EXPECT_TRUE(Key(EKeys::Down));
  EXPECT_EQ(App().GetKeyboardFocusedWidget(), Outside);
}

TEST_F(SlateInput, KeyPreviewRunsFromTheOutsideInBeforeTheFocusedControl) {
  std::vector<std::string> Heard;
  int Clicks = 0;
  auto Button = CountingButton(Clicks);
  auto Frame_ = SNew(SLumivaleLayerFrame)
                    .OnPreviewKey([&](const FGeometry&, const FKeyEvent& E) {
                      Heard.push_back("preview " + E.GetKey().Name);
                      return E.GetKey() == EKeys::P ? FReply::Handled() : FReply::Unhandled();
                    })
                    .OnKey([&](const FGeometry&, const FKeyEvent& E) {
                      Heard.push_back("key " + E.GetKey().Name);
                      return FReply::Unhandled();
                    })[Button];
  Show(AtCorner(Frame_));
  App().SetKeyboardFocus(Button);
  EXPECT_TRUE(App().ProcessKeyDownEvent(FKeyEvent(EKeys::P)));
  EXPECT_FALSE(App().ProcessKeyDownEvent(FKeyEvent(EKeys::R)));  // nobody takes it: the game may
  EXPECT_TRUE(App().ProcessKeyDownEvent(FKeyEvent(EKeys::Enter)));  // the button takes Enter
  EXPECT_EQ(Clicks, 1);
  EXPECT_EQ(Heard, (std::vector<std::string>{"preview P", "preview R", "key R", "preview Enter"}));
}

TEST_F(SlateInput, InputModeAndCursorFollowWhatIsShown) {
  int Clicks = 0;
  auto Button = SNew(SButton).Cursor(EMouseCursor::Hand).OnClicked([&] {
    ++Clicks;
    return FReply::Handled();
  })[Leaf(40, 20)];
  auto Layer = AtCorner(Button);
  Layer->SetVisibility(EVisibility::SelfHitTestInvisible);  // its empty area shows the 3D view
  Show(Layer);
  App().ProcessMouseMoveEvent({10, 10});
  EXPECT_EQ(App().GetCurrentCursor(), EMouseCursor::Hand);
  App().ProcessMouseMoveEvent({400, 400});
  EXPECT_EQ(App().GetCurrentCursor(), EMouseCursor::Default);

  // UI only: everything is the interface's, even what nobody takes.
  App().SetInputMode(FInputModeUIOnly());
  EXPECT_TRUE(App().ProcessMouseButtonDownEvent(EKeys::LeftMouseButton, {400, 400}));
  EXPECT_FALSE(App().IsMouseLocked());
  App().ProcessMouseButtonUpEvent(EKeys::LeftMouseButton, {400, 400});
  // Game only: nothing reaches the interface, the cursor is gone and the window holds the mouse.
  App().SetInputMode(FInputModeGameOnly());
  EXPECT_FALSE(App().ProcessMouseButtonDownEvent(EKeys::LeftMouseButton, {10, 10}));
  EXPECT_EQ(Clicks, 0);
  EXPECT_EQ(App().GetCurrentCursor(), EMouseCursor::None);
  EXPECT_TRUE(App().IsMouseLocked());
  // Game and UI: a press on the 3D view goes to the game, which holds the mouse and hides the
  // cursor; the mouse is locked while it is held there.
  App().SetInputMode(FInputModeGameAndUI().SetHideCursorDuringCapture(true).SetLockMouseToViewportBehavior(EMouseLockMode::LockOnCapture));
  EXPECT_FALSE(App().IsMouseLocked());
  EXPECT_FALSE(App().ProcessMouseButtonDownEvent(EKeys::LeftMouseButton, {400, 400}));
  EXPECT_EQ(App().GetMouseCaptor(), App().GetGameViewport().GetGameViewportWidget());
  EXPECT_EQ(App().GetCurrentCursor(), EMouseCursor::None);
  EXPECT_TRUE(App().IsMouseLocked());
  App().ProcessMouseButtonUpEvent(EKeys::LeftMouseButton, {400, 400});
  EXPECT_EQ(App().GetCurrentCursor(), EMouseCursor::Default);
  EXPECT_FALSE(App().IsMouseLocked());
  // A held button (a press on the interface) never locks it.
  App().ProcessMouseButtonDownEvent(EKeys::LeftMouseButton, {10, 10});
  EXPECT_FALSE(App().IsMouseLocked());
  App().ProcessMouseButtonUpEvent(EKeys::LeftMouseButton, {10, 10});
  EXPECT_EQ(Clicks, 1);
  App().SetShowMouseCursor(false);
  EXPECT_EQ(App().GetCurrentCursor(), EMouseCursor::None);
}

TEST_F(SlateInput, TextBoxEditsWholeCharactersMasksPasswordsAndPastesPlainText) {
  std::string Changed, Committed;
  std::string Password;
  auto Box = SNew(SEditableTextBox).OnTextChanged([&](const std::string& T) { Changed = T; }).OnTextCommitted([&](const std::string& T, ETextCommit) {
    Committed = T;
  });
  auto Secret = SNew(SEditableTextBox).IsPassword(true).OnTextChanged([&](const std::string& T) { Password = T; });
  Show(AtCorner(SNew(SVerticalBox) + SVerticalBox::Slot().AutoHeight()[SNew(SBox).WidthOverride(200.f)[Box]] +
                SVerticalBox::Slot().AutoHeight()[SNew(SBox).WidthOverride(200.f)[Secret]]));
  Click(CentreOf(*Box));
  EXPECT_EQ(App().GetKeyboardFocusedWidget(), Box);
  for (const char* C : {"a", "\xC3\xA9", "b"}) App().ProcessKeyCharEvent(C);  // a é b
  Key(EKeys::Left);
  Key(EKeys::Left);
  Key(EKeys::BackSpace);  // removes "a", never half of "é"
  EXPECT_EQ(Changed, "\xC3\xA9" "b");
  FSlateClipboard::Copy("x\ny\xFF");
  FModifierKeysState Ctrl;
  Ctrl.bControl = true;
  Key(EKeys::End);
  Key(EKeys::V, Ctrl);  // one line keeps no line break; broken bytes become U+FFFD
  EXPECT_EQ(Changed, "\xC3\xA9" "bxy\xEF\xBF\xBD");
  Key(EKeys::Enter);
  EXPECT_EQ(Committed, Changed);

  Click(CentreOf(*Secret));
  for (const char* C : {"s", "3"}) App().ProcessKeyCharEvent(C);
  EXPECT_EQ(Password, "s3");
  EXPECT_EQ(Secret->GetText(), "s3");
  // A masked box never puts its text on the clipboard.
  Key(EKeys::A, Ctrl);
  Key(EKeys::C, Ctrl);
  EXPECT_EQ(FSlateClipboard::Paste(), "x\ny\xFF");
}

TEST_F(SlateInput, TextIsSetAsPlainTextWithBrokenBytesReplaced) {
  auto Markup = SNew(STextBlock).Text("<b>bold</b> &amp;");
  auto Broken = SNew(STextBlock).Text(std::string("ok\xC3(\xFF", 5));
  Show(AtCorner(SNew(SVerticalBox) + SVerticalBox::Slot().AutoHeight()[Markup] + SVerticalBox::Slot().AutoHeight()[Broken]));
  EXPECT_EQ(Markup->GetShownText(), "<b>bold</b> &amp;");
  EXPECT_EQ(Broken->GetShownText(), "ok\xEF\xBF\xBD(\xEF\xBF\xBD");
  EXPECT_EQ(TruncateUtf8Characters("\xC3\xA9t\xC3\xA9", 2), "\xC3\xA9t");
}
}  // namespace
