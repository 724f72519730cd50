// Over an open model: the bottom bar and its fades, the single keys, the menu by Escape and by
// the bar, back to the models, signing out, and the keys help that opens by itself once.
#include <gtest/gtest.h>

#include "AppHarness.h"
#include "Screens/LumivaleKeysPanel.h"
#include "Screens/LumivaleMenu.h"
#include "Screens/LumivaleModelListScreen.h"
#include "Screens/LumivaleOverlayScreen.h"
#include "Screens/LumivaleSettingsScreen.h"
#include "Shell/LumivaleGameMode.h"
#include "Shell/LumivaleStrings.h"
#include "Slate/SlateApplication.h"
#include "Toolkit/LumivaleChoice.h"
#include "Toolkit/LumivaleFade.h"
#include "Toolkit/LumivaleLength.h"
#include "Toolkit/LumivaleLayers.h"
#include "Viewing/LumivalePerson.h"
#include "Viewing/LumivaleSettings.h"

namespace {
constexpr int32_t EscapeKey = 27;
constexpr int32_t HKey = 'h';
const char* const ListingPath = "/api/drive";

bool SettingsUp(const FAppHarness& App) {
  const auto& Card = App.Mode().GetSettingsCard();
  return Card && App.Mode().GetLayers()->HasCard(Card);
}

bool MenuUp(const FAppHarness& App) {
  const auto& Menu = App.Mode().GetMenuCard();
  return Menu && App.Mode().GetLayers()->HasCard(Menu);
}

// A signed-in model with the keys help of the first model already put away.
void ToOpenModel(FAppHarness& App) {
  App.ToModelList();
  App.OpenFromList("Garden chair");
  if (App.Mode().IsKeysPanelOpen()) App.Mode().ToggleKeysPanel();
  App.Frame();
}
}  // namespace

TEST(MenuJourney, BarShowsTheModelsCommandsAndFadesWhenTheMouseRests) {
  FAppHarness App;
  ToOpenModel(App);
  for (const char* Key : {"barPicture", "barVideo", "keysWalk", "menuSurroundings", "menuShots", "barHelp", "barMenu"})
    EXPECT_TRUE(App.IsShown(LocalText(Key))) << Key << "\n" << App.ShownTexts();
  // The chair carries its place and date, so the sun's button shows (without them it collapses).
  EXPECT_TRUE(App.IsShown(LocalText("menuSun")));

  const auto Fade = App.Mode().GetOverlay()->GetBarFade();
  App.Advance(4.0);
  EXPECT_EQ(Fade->GetOpacity(), 0.0f);
  EXPECT_FALSE(App.IsShown(LocalText("barMenu")));
  // An open help panel keeps the bar up however long the mouse rests.
  App.Mode().ToggleKeysPanel();
  App.Advance(4.0);
  EXPECT_EQ(Fade->GetOpacity(), 1.0f);
  EXPECT_TRUE(App.IsShown(LocalText("barMenu")));
}

TEST(MenuJourney, HideKeyHidesTheControlsOnlyWhileAModelIsViewed) {
  FAppHarness App;
  App.ToModelList();
  App.PressKey(HKey);
  EXPECT_FALSE(App.Mode().AreControlsHidden());

  App.OpenFromList("Garden chair");
  if (App.Mode().IsKeysPanelOpen()) App.Mode().ToggleKeysPanel();
  App.Frame();
  App.PressKey(HKey);
  EXPECT_TRUE(App.Mode().AreControlsHidden());
  EXPECT_FALSE(App.IsShown("Garden chair"));
  EXPECT_FALSE(App.IsShown(LocalText("barMenu")));
  App.Frame();  // a person's presses are frames apart
  App.PressKey(HKey);
  EXPECT_FALSE(App.Mode().AreControlsHidden());
  EXPECT_TRUE(App.IsShown("Garden chair"));

  // Over the next model the key acts once a press: it was given to the person only once.
  App.Mode().CloseModel();
  App.Frame();
  App.OpenFromList("Reading lamp");
  App.Frame();
  App.PressKey(HKey);
  EXPECT_TRUE(App.Mode().AreControlsHidden());
}

TEST(MenuJourney, EscapeOpensTheMenuAndBackToModelsReturnsToTheSameList) {
  FAppHarness App;
  ToOpenModel(App);
  const size_t Listings = App.Platform().RequestsTo("GET", ListingPath).size();
  App.PressKey(EscapeKey);
  ASSERT_TRUE(MenuUp(App)) << App.ShownTexts();
  // Signed in over a model: the header names the account, then the model's own command first.
  EXPECT_TRUE(App.IsShown(App.Mode().GetDisplayName()));
  EXPECT_TRUE(App.IsShown(LocalText("menuBackToModels")));
  EXPECT_TRUE(App.IsShown(LocalText("signOut")));
  EXPECT_FALSE(App.IsShown(LocalText("signIn")));
  EXPECT_TRUE(App.IsShown("Alt+F4"));

  // A second Escape closes the menu; a third opens it again.
  App.PressKey(EscapeKey);
  EXPECT_FALSE(MenuUp(App));
  App.PressKey(EscapeKey);
  ASSERT_TRUE(MenuUp(App));

  App.ClickText(LocalText("menuBackToModels"));
  EXPECT_TRUE(App.OnModels());
  EXPECT_FALSE(MenuUp(App));
  EXPECT_TRUE(App.IsShown("Garden chair"));
  EXPECT_EQ(App.Platform().RequestsTo("GET", ListingPath).size(), Listings);
}

TEST(MenuJourney, BarMenuButtonOpensTheMenuAndItsCommandsCloseIt) {
  FAppHarness App;
  ToOpenModel(App);
  App.ClickText(LocalText("barMenu"));
  ASSERT_TRUE(MenuUp(App));
  // Opening it again leaves the one menu.
  App.Mode().OpenMenu();
  EXPECT_EQ(App.Mode().GetLayers()->NumCards(), 1u);
  App.ClickText(LocalText("menuHelp"));
  EXPECT_FALSE(MenuUp(App));
  EXPECT_TRUE(App.Mode().IsKeysPanelOpen());
  EXPECT_TRUE(App.IsShown(LocalText("keysHoldMouse")));
}

TEST(MenuJourney, SignOutFromTheMenuRemovesTheDeviceAndShowsSignIn) {
  FAppHarness App;
  ToOpenModel(App);
  App.PressKey(EscapeKey);
  ASSERT_TRUE(MenuUp(App));
  App.ClickText(LocalText("signOut"));
  ASSERT_TRUE(App.Until([&] { return App.OnSignIn(); })) << App.ShownTexts();
  EXPECT_EQ(App.Platform().RequestsTo("DELETE", "/api/auth/devices/").size(), 1u);
  EXPECT_FALSE(App.Mode().IsSignedIn());
  EXPECT_FALSE(MenuUp(App));
  EXPECT_FALSE(App.Mode().IsOverlayShown());
}

TEST(MenuJourney, MenuOverTheModelListHangsFromTheTopBarAndClosesOnAPressOutside) {
  FAppHarness App;
  App.ToModelList(/*bSignedIn=*/false);
  App.Mode().ShowMenu(false);
  App.Frame();
  ASSERT_TRUE(MenuUp(App));
  // Signed out: no header; the sign-in command in place of signing out.
  EXPECT_TRUE(App.IsShown(LocalText("signIn")));
  EXPECT_FALSE(App.IsShown(LocalText("signOut")));
  EXPECT_FALSE(App.IsShown(LocalText("menuBackToDemos")));
  const auto Menu = App.Mode().GetMenuCard();
  ASSERT_TRUE(Menu->FocusWidget);
  const FSlateRect Row = Menu->FocusWidget->GetCachedGeometry().GetAbsoluteRect();
  const FVector2D Window = App.Mode().GetLayers()->GetCardFrame(Menu)->GetCachedGeometry().GetAbsoluteSize();
  EXPECT_GT(Row.Left, Window.X / 2);
  EXPECT_LT(Row.Top, Window.Y / 3);
  EXPECT_GE(Row.Right - Row.Left, SLumivaleMenu::MinimumWidth - 12.0f);  // the card's width less its padding

  // A press on the clear area outside the card.
  App.Click(App.FindText(LocalText("demoCabin")));
  EXPECT_FALSE(MenuUp(App));
}

TEST(MenuJourney, KeysHelpOpensByItselfOverTheFirstModelEverAndNeverAgain) {
  FAppHarness App;
  App.ToModelList(/*bSignedIn=*/false);
  EXPECT_FALSE(FLumivaleSettings::GetKeysHelpSeen());
  App.OpenFromList(LocalText("demoPavilion"));
  EXPECT_TRUE(App.Mode().IsKeysPanelOpen());
  EXPECT_TRUE(App.IsShown(LocalText("keysDragLook")));
  EXPECT_TRUE(FLumivaleSettings::GetKeysHelpSeen());

  // Escape puts the panel away before it reaches the menu.
  App.PressKey(EscapeKey);
  EXPECT_FALSE(App.Mode().IsKeysPanelOpen());
  EXPECT_FALSE(MenuUp(App));

  App.Mode().CloseModel();
  App.Frame();
  App.OpenFromList(LocalText("demoCabin"));
  EXPECT_FALSE(App.Mode().IsKeysPanelOpen());

  App.Stop();
  App.ToModelList(/*bSignedIn=*/false);
  App.OpenFromList(LocalText("demoPavilion"));
  EXPECT_FALSE(App.Mode().IsKeysPanelOpen());
}

TEST(MenuJourney, SettingsFromTheMenuChangeTheWalkingPaceAndTheWindowAndCloseBackToTheMenu) {
  FAppHarness App;
  ToOpenModel(App);
  // A window high enough for the whole card, so that every row can be clicked without scrolling.
  FSlateApplication::Get().SetWindowSize(1600, 1200);
  App.PressKey(EscapeKey);
  ASSERT_TRUE(MenuUp(App));
  App.ClickText(LocalText("settings"));
  ASSERT_TRUE(SettingsUp(App));
  EXPECT_TRUE(MenuUp(App));  // the card opens over the menu
  for (const char* Key : {"sectionAccount", "sectionWalking", "sectionPictureAndWindow", "sectionAbout", "rowWalkPace", "choiceFullScreen"})
    EXPECT_TRUE(App.IsShown(LocalText(Key))) << Key << "\n" << App.ShownTexts();
  // The account's texts come first, so the keep-signed-in switch takes the focus.
  const auto Card = App.Mode().GetSettingsCard();
  ASSERT_TRUE(Card->FocusWidget);

  // The walking pace, the second length of the card: its minus button, one step down.
  const auto Lengths = App.ShownOf<SLumivaleLength>();
  ASSERT_EQ(Lengths.size(), 2u);
  ALumivalePerson* Person = GetPerson(&App.Mode());
  ASSERT_TRUE(Person);
  const int32_t Pace = Person->GetWalkSettings().WalkPaceMmPerSecond;
  const std::string PaceText = Lengths[1]->GetValueText();
  App.Click(Lengths[1]->FocusWidget);
  EXPECT_EQ(Person->GetWalkSettings().WalkPaceMmPerSecond, Pace - 250);
  EXPECT_EQ(FLumivaleSettings::GetWalkSettings().WalkPaceMmPerSecond, Pace - 250);
  EXPECT_NE(Lengths[1]->GetValueText(), PaceText);  // the card reads the new value

  // The window row: full screen, then back to a window.
  EXPECT_FALSE(FLumivaleSettings::IsFullScreen());
  App.ClickText(LocalText("choiceFullScreen"));
  EXPECT_TRUE(FLumivaleSettings::IsFullScreen());
  App.ClickText(LocalText("choiceWindow"));
  EXPECT_FALSE(FLumivaleSettings::IsFullScreen());

  // Escape closes the settings back to the menu; a second one closes the menu.
  App.PressKey(EscapeKey);
  EXPECT_FALSE(SettingsUp(App));
  EXPECT_TRUE(MenuUp(App));
  App.PressKey(EscapeKey);
  EXPECT_FALSE(MenuUp(App));

  // In a window lower than the card its list gives way, so the close button stays on screen;
  // it closes the card as well, and the walking pace stays for the next run.
  FSlateApplication::Get().SetWindowSize(1280, 600);
  App.Mode().ShowSettings();
  App.Frame();
  App.Frame();
  const FSlateRect Close = App.Mode().GetSettingsCard()->CloseButton->GetCachedGeometry().GetAbsoluteRect();
  EXPECT_GE(Close.Top, 0.0);
  EXPECT_LE(Close.Bottom, 600.0);
  App.Click(App.Mode().GetSettingsCard()->CloseButton);
  EXPECT_FALSE(SettingsUp(App));
  App.Stop();
  App.Start();
  EXPECT_EQ(FLumivaleSettings::GetWalkSettings().WalkPaceMmPerSecond, Pace - 250);
}

TEST(MenuJourney, SwitchingToFlyingFlashesTheModePillAndTheBarNamesTheMode) {
  FAppHarness App;
  ToOpenModel(App);
  const auto Pill = App.Mode().GetOverlay()->GetModeFade();
  EXPECT_EQ(Pill->GetOpacity(), 0.0f);  // only a switch wakes it
  App.PressKey('f');
  App.Advance(0.5);
  EXPECT_TRUE(App.Mode().IsFlying());
  EXPECT_GT(Pill->GetOpacity(), 0.0f);
  EXPECT_TRUE(App.IsShown(LocalText("keysFly"))) << App.ShownTexts();
  App.Advance(4.0);
  EXPECT_EQ(Pill->GetOpacity(), 0.0f);
}
