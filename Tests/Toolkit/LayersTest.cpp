// The layer stack over the game viewport and the card frame: order, placement, Escape, input
// mode, cursor and focus, with a real world, player controller and toolkit application.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../Support/TestHome.h"
#include "SlateTestSupport.h"
#include "Input/EnhancedPlayerInput.h"
#include "Input/InputAction.h"
#include "Input/InputMappingContext.h"
#include "Screens/LumivaleAdapters.h"
#include "Screens/LumivaleScreen.h"
#include "Screens/LumivaleScreenFrame.h"
#include "Shell/LumivaleJournal.h"
#include "Shell/LumivaleStyleNames.h"
#include "Slate/Widgets/BoxPanel.h"
#include "Toolkit/LumivaleKit.h"
#include "Toolkit/LumivaleLayers.h"
#include "Toolkit/LumivaleStyle.h"
#include "World/Controller.h"
#include "World/World.h"

namespace {
namespace fs = std::filesystem;

// A full-window screen that records its notices.
class SNoticeScreen : public SBox, public ILumivaleScreen {
 public:
  // Notices in the order they arrived, each with its flag, so that a test can compare the whole
  // sequence at once.
  std::vector<std::pair<std::string, bool>> Messages;
  // Handed out unchanged as the focus target; it stays null unless a test sets it.
  std::shared_ptr<SWidget> Focus;
  void SetMessage(const std::string& Text, bool bFlag) override { Messages.emplace_back(Text, bFlag); }
  std::shared_ptr<SWidget> GetFocusTarget() override { return Focus; }
};

// Fixture that builds a layer stack on a world with one player controller. Stack and World are
// members, so tests work on them directly, while the small helpers make throwaway buttons, panels
// of fixed width and callbacks that write to a log.
class Layers : public FSlateTest {
 protected:
  void SetUp() override {
    FSlateTest::SetUp();
    FLumivaleStyle::Initialize();
    World = NewObject<UWorld>(nullptr);
    World->SpawnActor<APlayerController>();
    // The stack comes last because it is given the world, which should have its player controller
    // by then.
    Stack = std::make_unique<FLumivaleLayers>(World);
  }
  void TearDown() override {
    // The stack goes first, while the world and the application it works on are still alive.
    Stack.reset();
    World.reset();
    FSlateTest::TearDown();
    FLumivaleStyle::Shutdown();
  }
  std::shared_ptr<SLumivaleButton> Button(const std::string& Label) { return MakeButton(ELumivaleButtonKind::Ghost, Label, nullptr); }
  std::shared_ptr<SWidget> Panel(float Height) { return SNew(SBox).WidthOverride(100.f).HeightOverride(Height); }
  FSimpleDelegate Note(std::vector<std::string>& Log, const std::string& What) {
    // The log is held by reference and the text by value, so the log must live as long as any
    // layer that can still call this.
    return [&Log, What] { Log.push_back(What); };
  }
  std::shared_ptr<UWorld> World;
  std::unique_ptr<FLumivaleLayers> Stack;
};

TEST_F(Layers, PanelsStandInAColumnAtTheBottomRight) {
  std::vector<std::shared_ptr<SWidget>> P = {Panel(100), Panel(50), Panel(30)};
  // Position -1 adds a panel at the end, so the panels keep the order of the list, from the bottom
  // upwards.
  for (auto& W : P) Stack->ShowPanel(W, nullptr, 0, -1);
  Frame();
  // Entry 0 at the bottom, 16 from the bottom and right edges while no model is viewed; 12 apart.
  EXPECT_TRUE(RectNear(RectOf(*P[0]), {800 - 16 - 100, 600 - 16 - 100, 800 - 16, 600 - 16}));
  EXPECT_NEAR(RectOf(*P[0]).Top - RectOf(*P[1]).Bottom, 12, 0.01);
  EXPECT_NEAR(RectOf(*P[1]).Top - RectOf(*P[2]).Bottom, 12, 0.01);
  // The third argument says that the model is being viewed, which moves the column up from 16 to
  // 110 above the window's bottom edge.
  Stack->SetBaseScreen(SNew(SBox), nullptr, true, nullptr);  // keep 0: the panels go
  EXPECT_EQ(Stack->NumPanels(), 0u);
  Stack->ShowPanel(P[0], nullptr, 0, -1);
  Frame();
  EXPECT_NEAR(RectOf(*P[0]).Bottom, 600 - 110, 0.01);  // above the bottom bar while viewing
}

TEST_F(Layers, TheColumnsEmptyAreaLetsClicksThroughToTheScreenBelow) {
  int Clicks = 0;
  auto Below = MakeButton(ELumivaleButtonKind::Ghost, "Below", [&] {
    ++Clicks;
    return FReply::Handled();
  });
  // The base screen is set before the panel is shown, since a new base screen would drop a panel
  // of keep 0.
  Stack->SetBaseScreen(SNew(SBox).HAlign(HAlign_Left).VAlign(VAlign_Top)[Below], nullptr, true, nullptr);
  Stack->ShowPanel(Panel(100), nullptr, 0, -1);
  Frame();
  // The panel has to be up for the click to prove anything, so the test stops here if it is not.
  ASSERT_EQ(Stack->NumPanels(), 1u);
  Click(CentreOf(*Below));
  EXPECT_EQ(Clicks, 1);
}

TEST_F(Layers, ShowingAPanelAgainMovesItAndPositionsAreClamped) {
  auto A = Panel(10), B = Panel(10), C = Panel(10);
  Stack->ShowPanel(A, nullptr, 0, -1);
  Stack->ShowPanel(B, nullptr, 0, -1);
  // Position 7 lies past the end and is clamped, so C lands at index 2 behind A and B.
  Stack->ShowPanel(C, nullptr, 0, 7);
  EXPECT_EQ(Stack->PanelIndex(C), 2);
  // C is taken out and put in again at 0, which moves A to 1. Negative numbers other than -1 clamp
  // to the front, whereas -1 means the end.
  Stack->ShowPanel(C, nullptr, 0, -3);
  EXPECT_EQ(Stack->PanelIndex(C), 0);
  EXPECT_EQ(Stack->PanelIndex(A), 1);
  EXPECT_EQ(Stack->NumPanels(), 3u);
  EXPECT_EQ(Stack->PanelIndex(nullptr), -1);
  // The column leaves the viewport with its last panel and comes back at 101.
  for (auto& W : {A, B, C}) Stack->PrunePanels(W);
  EXPECT_FALSE(App().GetGameViewport().HasViewportWidget(Stack->GetColumnFrame().get()));
  Stack->ShowPanel(A, nullptr, 0, -1);
  EXPECT_EQ(App().GetGameViewport().GetZOrder(Stack->GetColumnFrame().get()), 101);
}

TEST_F(Layers, CardsStackAboveEverythingAndPushingOneAgainMovesItOnTop) {
  auto Menu = Button("Menu"), Report = Button("Report");
  std::vector<std::string> Log;
  Stack->PushCard(Menu, Note(Log, "menu"), nullptr, 0);
  Stack->PushCard(Report, Note(Log, "report"), nullptr, 1);
  EXPECT_EQ(App().GetGameViewport().GetZOrder(Stack->GetCardFrame(Menu).get()), 102);
  EXPECT_EQ(App().GetGameViewport().GetZOrder(Stack->GetCardFrame(Report).get()), 103);
  // Pushing a card again replaces its dismiss callback too, so the log below shows the new text
  // and not the old one.
  Stack->PushCard(Menu, Note(Log, "menu again"), nullptr, 0);
  EXPECT_EQ(Stack->NumCards(), 2u);
  Stack->DismissTop();
  EXPECT_EQ(Log, (std::vector<std::string>{"menu again"}));
  // A new base screen drops the cards of keep 0 and keeps the others above it.
  Stack->SetBaseScreen(SNew(SBox), nullptr, false, nullptr);
  EXPECT_FALSE(Stack->HasCard(Menu));
  EXPECT_TRUE(Stack->HasCard(Report));
  EXPECT_GT(*App().GetGameViewport().GetZOrder(Stack->GetCardFrame(Report).get()), 100);
}

TEST_F(Layers, EscapeClosesTheTopmostLayerWhereverTheFocusIs) {
  std::vector<std::string> Log;
  auto Screen = SNew(SNoticeScreen);
  auto ScreenButton = Button("In the screen");
  Screen->SetContent(SNew(SBox).HAlign(HAlign_Left).VAlign(VAlign_Top)[ScreenButton]);
  Stack->SetBaseScreen(Screen, nullptr, false, Note(Log, "base"));
  auto PanelWidget = Panel(40);
  Stack->ShowPanel(PanelWidget, Note(Log, "panel"), 0, -1);
  auto Card = Button("Card");
  // This callback takes its own card away, so the next Escape finds the panel on top.
  Stack->PushCard(Card, [&] {
    Log.push_back("card");
    Stack->RemoveCard(Card);
  }, nullptr, 0);
  Frame();
  App().SetKeyboardFocus(Card);
  EXPECT_TRUE(Key(EKeys::Escape));
  // Focus is inside the base screen now, yet Escape must go to the panel, because the order of the
  // layers decides and not the focus.
  App().SetKeyboardFocus(ScreenButton);
  Frame();
  EXPECT_TRUE(Key(EKeys::Escape));
  // The panel's callback does nothing but log, so the test removes the panel itself before the
  // base screen can have its turn.
  Stack->PrunePanels(PanelWidget);
  Frame();
  App().SetKeyboardFocus(ScreenButton);
  EXPECT_TRUE(Key(EKeys::Escape));
  EXPECT_EQ(Log, (std::vector<std::string>{"card", "panel", "base"}));
}

TEST_F(Layers, InputModeAndCursorFollowTheStack) {
  auto Overlay = SNew(SNoticeScreen);
  // The overlay lets presses outside its own children through, as a screen drawn over the model
  // has to.
  Overlay->SetVisibility(EVisibility::SelfHitTestInvisible);
  Stack->SetBaseScreen(Overlay, Overlay, true, nullptr);
  EXPECT_EQ(App().GetInputMode().Kind, EInputModeKind::GameAndUI);
  EXPECT_EQ(App().GetInputMode().MouseLock, EMouseLockMode::LockOnCapture);
  EXPECT_TRUE(App().GetGameViewport().GetEnableWorldRendering());
  Stack->SetGameOnly(true);
  EXPECT_EQ(App().GetInputMode().Kind, EInputModeKind::GameOnly);
  EXPECT_EQ(App().GetCurrentCursor(), EMouseCursor::None);
  // A card ends game-only input and shows the cursor; game-only is refused while it is up.
  auto Card = Button("Card");
  // The third argument is the widget to focus, and the final false asks for focus without the
  // visible ring.
  Stack->PushCard(Card, nullptr, Card, 0, false);
  EXPECT_FALSE(Stack->IsGameOnly());
  EXPECT_EQ(App().GetInputMode().Kind, EInputModeKind::UIOnly);
  EXPECT_TRUE(App().IsMouseCursorShown());
  Stack->SetGameOnly(true);
  EXPECT_FALSE(Stack->IsGameOnly());
  Frame();
  EXPECT_EQ(App().GetKeyboardFocusedWidget(), Card);
  EXPECT_FALSE(App().IsFocusShown());
  Stack->RemoveCard(Card);
  // Taking the card away brings back the mode of the screen below, shared between game and
  // interface, and not the game-only mode from before the card.
  EXPECT_EQ(App().GetInputMode().Kind, EInputModeKind::GameAndUI);
  // A screen that is not the model keeps the world from being drawn, and input is the interface's.
  Stack->SetBaseScreen(SNew(SBox), nullptr, false, nullptr);
  EXPECT_FALSE(App().GetGameViewport().GetEnableWorldRendering());
  EXPECT_EQ(App().GetInputMode().Kind, EInputModeKind::UIOnly);
  // Game-only input needs the model on screen, so the request is ignored over any other kind of
  // screen.
  Stack->SetGameOnly(true);
  EXPECT_FALSE(Stack->IsGameOnly());
  // Clearing also switches world drawing back on, which the previous screen had turned off.
  Stack->ClearAll();
  EXPECT_TRUE(App().GetGameViewport().GetEnableWorldRendering());
  EXPECT_EQ(App().GetGameViewport().NumViewportWidgets(), 0u);
}

TEST_F(Layers, FocusGoesToTheTopCardsWidgetElseTheScreensChoice) {
  auto Screen = SNew(SNoticeScreen);
  auto UserName = Button("User name");
  Screen->Focus = UserName;
  Screen->SetContent(SNew(SBox).HAlign(HAlign_Left).VAlign(VAlign_Top)[UserName]);
  // The same object is passed twice, once as the widget to show and once as the interface that is
  // asked for a focus target.
  Stack->SetBaseScreen(Screen, Screen, false, nullptr);
  Frame();
  EXPECT_EQ(Stack->GetFocusTarget(), UserName);
  auto First = Button("First");
  auto Card = SNew(SBox).HAlign(HAlign_Center).VAlign(VAlign_Center)[SNew(SVerticalBox) + SVerticalBox::Slot().AutoHeight()[First]];
  Stack->PushCard(Card, nullptr, First, 0, true);
  Frame();
  EXPECT_EQ(App().GetKeyboardFocusedWidget(), First);
  EXPECT_TRUE(App().IsFocusShown());  // pushed with focus now: the ring shows
  auto Plain = Button("Plain");
  Stack->PushCard(Plain, nullptr, nullptr, 0, false);
  // A card without a focus widget of its own gets focus on its frame, so the keyboard does not
  // stay with the card or screen underneath.
  EXPECT_EQ(Stack->GetFocusTarget(), Stack->GetCardFrame(Plain));
}

TEST_F(Layers, NoticesReachTheScreenAndTheJournal) {
  FTestHome Home;
  JournalStart("test");
  auto Screen = SNew(SNoticeScreen);
  Stack->SetBaseScreen(Screen, Screen, false, nullptr);
  Stack->ShowNotice("sessionEnded", true);
  // An empty text clears the message: the screen is told about it, but the journal gets no entry.
  Stack->ShowNotice("", false);
  EXPECT_EQ(Screen->Messages, (std::vector<std::pair<std::string, bool>>{{"sessionEnded", true}, {"", false}}));
  const std::string Journal = ReadJournal();
  EXPECT_NE(Journal.find("] Shown: sessionEnded"), std::string::npos);
  // An entry with no text would end its line straight after the colon, which is the pattern looked
  // for here.
  EXPECT_EQ(Journal.find("Shown: \n"), std::string::npos);
  JournalEnd();
}

TEST_F(Layers, MappedKeysReachTheViewButArrowsMoveFocusInPanels) {
  auto Input = NewObject<UEnhancedPlayerInput>(nullptr);
  auto Context = NewObject<UInputMappingContext>(nullptr);
  auto Action = NewObject<UInputAction>(nullptr);
  Context->MapKey(Action, EKeys::Tab);
  Context->MapKey(Action, EKeys::Right);
  Input->AddMappingContext(Context, 0);
  // Replaces the stack's lookup of the player input, so that the two keys mapped above count as
  // mapped in this test.
  Stack->FindPlayerInput = [&] { return Input.get(); };
  std::vector<std::string> ViewKeys;
  // Stands in for the view's key handling and records each key that gets as far as the view.
  App().GetGameViewport().GetGameViewportWidget()->OnGameKeyDown = [&](const FKeyEvent& E) {
    ViewKeys.push_back(E.GetKey().Name);
    return FReply::Handled();
  };
  auto Overlay = SNew(SNoticeScreen);
  auto BarButton = Button("Bar");
  Overlay->SetContent(SNew(SBox).HAlign(HAlign_Left).VAlign(VAlign_Top)[BarButton]);
  Stack->SetBaseScreen(Overlay, Overlay, true, nullptr);
  auto Left = Button("Left"), Right = Button("Right");
  // The buttons stand side by side so that the right arrow has somewhere to move the focus.
  Stack->ShowPanel(SNew(SHorizontalBox) + SHorizontalBox::Slot().AutoWidth()[Left] + SHorizontalBox::Slot().AutoWidth()[Right], nullptr, 0);
  Frame();
  // On the overlay, Tab would move focus; it is mapped, so the view gets it.
  App().SetKeyboardFocus(BarButton, EFocusCause::Navigation);
  Key(EKeys::Tab);
  EXPECT_EQ(ViewKeys, (std::vector<std::string>{"Tab"}));
  // In the panel column the mapped arrow moves focus; Tab still reaches the view.
  App().SetKeyboardFocus(Left, EFocusCause::Navigation);
  Key(EKeys::Right);
  EXPECT_EQ(App().GetKeyboardFocusedWidget(), Right);
  Key(EKeys::Tab);
  // The arrow key is absent from the list, so the panel used it up although it is mapped as well.
  EXPECT_EQ(ViewKeys, (std::vector<std::string>{"Tab", "Tab"}));
}

TEST_F(Layers, AButtonThatClosesItsOwnCardLivesUntilItsClickReturns) {
  // The card is held only by the stack; the click drops it (and the button) mid-event.
  int Clicks = 0;
  // The callbacks must hold the card weakly. A strong pointer would close a ring from card to
  // button to callback and back to the card, and none of them would be freed.
  std::weak_ptr<SWidget> WeakCard;
  auto Close = MakeButton(ELumivaleButtonKind::Primary, "Close", [&] {
    ++Clicks;
    Stack->RemoveCard(WeakCard.lock());
    return FReply::Handled();
  });
  std::weak_ptr<SWidget> WeakButton = Close;
  {
    auto Card = SNew(SBox).HAlign(HAlign_Left).VAlign(VAlign_Top)[Close];
    WeakCard = Card;
    Stack->PushCard(Card, [&] { Stack->RemoveCard(WeakCard.lock()); }, Close, 0);
  }
  // The position is worked out while the test still holds the button, because the pointer is given
  // up on the next line.
  const FVector2D At = CentreOf(*Close);
  // From here on the button lives through its card alone, and the card through the stack.
  Close.reset();
  Frame();
  Click(At);  // under the address sanitizer a freed button would be caught here
  EXPECT_EQ(Clicks, 1);
  EXPECT_EQ(Stack->NumCards(), 0u);
  // Once the click has returned nothing may hold the button any more, so it was kept alive for the
  // event and no longer.
  EXPECT_TRUE(WeakButton.expired());
  // Escape on a card whose dismissal removes it, the same way.
  {
    auto Card = SNew(SBox);
    WeakCard = Card;
    Stack->PushCard(Card, [&] { Stack->RemoveCard(WeakCard.lock()); }, nullptr, 0);
  }
  Frame();
  EXPECT_TRUE(Key(EKeys::Escape));
  EXPECT_EQ(Stack->NumCards(), 0u);
}

TEST_F(Layers, CardFrameClosesOnTheScrimButNotOnTheCard) {
  int Closes = 0;
  auto Card = SNew(SBox).WidthOverride(200.f).HeightOverride(100.f);
  auto Framed = MakeCardFrame(LumivaleStyle::Backdrop, HAlign_Center, VAlign_Center, FMargin(0), [&] { ++Closes; }, Card);
  auto TopRight = SNew(SBox).WidthOverride(280.f).HeightOverride(50.f);
  auto Menu = MakeCardFrame("", HAlign_Right, VAlign_Top, FMargin(0, 58, 16, 0), nullptr, TopRight);
  Stack->PushCard(Framed, nullptr, nullptr, 0);
  Frame();
  // The card is an empty box, so this press lands on the card itself, and it must not count as a
  // press on the scrim.
  Click(CentreOf(*Card));
  EXPECT_EQ(Closes, 0);
  Click({10, 10});
  EXPECT_EQ(Closes, 1);
  Stack->PushCard(Menu, nullptr, nullptr, 0);
  Frame();
  // The margins push the card 58 down from the top and 16 in from the right: its right edge is at
  // 800 - 16 = 784, its left at 784 - 280 = 504 and its bottom at 58 + 50 = 108.
  EXPECT_TRUE(RectNear(RectOf(*TopRight), {800 - 16 - 280, 58, 800 - 16, 108}));
  // The first frame still lies underneath with its close callback bound. The count staying at 1
  // shows that the press did not fall through to it.
  Click({10, 300});  // an unbound close does nothing, and the click is still taken
  EXPECT_EQ(Closes, 1);
}

TEST_F(Layers, WeakBindingsAnswerDefaultsOnceTheirObjectIsGone) {
  struct UFlows : UObject {
    int Calls = 0;
    int Value() const { return 42; }
    void Poke(int By) { Calls += By; }
  };
  auto Flows = NewObject<UFlows>(nullptr);
  // The -1 is what the getter answers once the object is gone; it differs from 42, so the two
  // cases cannot be confused.
  auto Getter = AttributeFrom<int>(WeakGetter<UFlows, int>(Flows, &UFlows::Value, -1));
  auto Handler = WeakHandler<UFlows, int>(Flows, &UFlows::Poke);
  // Wraps an action that returns nothing into a click handler that always replies as handled.
  auto Click_ = ClickFrom([Handler] { Handler(2); });
  EXPECT_EQ(Getter.Get(), 42);
  EXPECT_TRUE(Click_().IsEventHandled());
  EXPECT_EQ(Flows->Calls, 2);
  // This was the one owning pointer, so the object dies here and the weak bindings above find
  // nothing.
  Flows.reset();
  EXPECT_EQ(Getter.Get(), -1);
  // The action is skipped without the object, but the click still counts as handled and does not
  // travel on.
  EXPECT_TRUE(Click_().IsEventHandled());
  // An attribute that was never bound has no value to go by, so the helper's name decides: this
  // one answers visible and the next one collapsed.
  EXPECT_EQ(ShownByDefault(TAttribute<bool>()).Get(), EVisibility::Visible);
  EXPECT_EQ(HiddenByDefault(TAttribute<bool>()).Get(), EVisibility::Collapsed);
}
}  // namespace
