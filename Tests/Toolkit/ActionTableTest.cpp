// The action table's three views over a host whose state a test sets: which commands each
// surface offers, what the bar says and shows as on, and which keys are bound.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StateScreenHost.h"
#include "Shell/LumivaleStrings.h"
#include "Toolkit/LumivaleActions.h"

namespace {
// Table order is kept, so comparing the result with a list checks the order of the commands as
// well as which ones are there. Without the flag availability is never asked, and the unavailable
// ones are listed too.
std::vector<std::string> Ids(const FLumivaleActions& Actions, bool bOnlyAvailable = false) {
  std::vector<std::string> Out;
  for (const auto& Action : Actions)
    if (!bOnlyAvailable || Action.IsAvailable()) Out.push_back(Action.Id);
  return Out;
}

// Points into the table passed in, so the result is good only while that table lives unchanged. An
// unknown id gives null; the tests that dereference the result at once rely on the id being in the
// table.
const FLumivaleAction* Find(const FLumivaleActions& Actions, const std::string& Id) {
  for (const auto& Action : Actions)
    if (Action.Id == Id) return &Action;
  return nullptr;
}
}  // namespace

TEST(ActionTable, MenuOffersWhatIsAvailableOnItsSurface) {
  struct FCase {
    bool bSignedIn;
    uint8_t Surface;
    std::vector<std::string> Expected;
  };
  const std::vector<FCase> Cases = {
      {false, LumivaleSurface::MenuOverModels, {"settings", "keys", "signIn", "quit"}},
      {true, LumivaleSurface::MenuOverModels, {"settings", "keys", "signOut", "quit"}},
      {true, LumivaleSurface::MenuOverModel, {"backToModels", "settings", "keys", "signOut", "quit"}},
      {false, LumivaleSurface::MenuOverModel, {"backToModels", "settings", "keys", "signIn", "quit"}},
  };
  for (const FCase& Case : Cases) {
    FStateHost Host;
    Host.bSignedIn = Case.bSignedIn;
    // The host's overlay flag is set to agree with the surface asked for, so no case mixes a menu
    // over a model with a host that has none.
    Host.bOverlay = Case.Surface == LumivaleSurface::MenuOverModel;
    Host.bSun = true;  // a bar-only command never reaches the menu
    const FLumivaleActions Menu = MakeMenuActions(Host, Case.Surface);
    // The ids are taken without the availability filter, so a signed-in menu must leave signIn out
    // of the table altogether, not merely mark it unavailable. The int cast makes the surface
    // print as a number, since a uint8_t streams as a character.
    EXPECT_EQ(Ids(Menu), Case.Expected) << "signed in " << Case.bSignedIn << ", surface " << int(Case.Surface);
    if (const FLumivaleAction* Back = Find(Menu, "backToModels")) {
      EXPECT_EQ(Back->Label(), LocalText(Case.bSignedIn ? "menuBackToModels" : "menuBackToDemos"));
    }
  }
}

TEST(ActionTable, MenuRowsCarryTheirDividersDangerAndHint) {
  FStateHost Host;
  Host.bSignedIn = true;
  const FLumivaleActions Menu = MakeMenuActions(Host, LumivaleSurface::MenuOverModel);
  std::vector<std::string> Divided;
  for (const auto& Action : Menu)
    if (Action.DividerBefore) Divided.push_back(Action.Id);
  EXPECT_EQ(Divided, (std::vector<std::string>{"settings", "signOut"}));
  EXPECT_TRUE(Find(Menu, "signOut")->Danger);
  EXPECT_FALSE(Find(Menu, "settings")->Danger);
  EXPECT_EQ(Find(Menu, "quit")->KeyHint, "Alt+F4");
  EXPECT_FALSE(Find(Menu, "quit")->Shortcut.IsValid());  // the window system's key, only named
}

TEST(ActionTable, BarFollowsRecordingSunAndModeWithoutBeingRebuilt) {
  FStateHost Host;
  Host.bOverlay = true;
  // Built once, before any state is set. The later checks change only the host, so they pass only
  // if the actions read it at each call.
  const FLumivaleActions Bar = MakeBarActions(Host, LumivaleSurface::Bar);
  EXPECT_EQ(Ids(Bar), (std::vector<std::string>{"takePicture", "recordVideo", "move", "sun", "surroundings", "shots", "keys", "openMenu"}));
  // A model without sun settings: the sun button is not available (the bar collapses it).
  EXPECT_EQ(Ids(Bar, true), (std::vector<std::string>{"takePicture", "recordVideo", "move", "surroundings", "shots", "keys", "openMenu"}));

  // Both references stay valid to the end of the test because Bar is const and is never rebuilt.
  const FLumivaleAction& Video = *Find(Bar, "recordVideo");
  const FLumivaleAction& Move = *Find(Bar, "move");
  EXPECT_EQ(Video.BarLabel(), LocalText("barVideo"));
  EXPECT_FALSE(Video.IsChecked());
  EXPECT_EQ(Move.BarLabel(), LocalText("keysWalk"));
  EXPECT_EQ(Move.BarIcon(), "footprints");

  Host.bRecording = true;
  Host.bFlying = true;
  Host.bSun = true;
  EXPECT_EQ(Video.BarLabel(), LocalText("barStop"));
  EXPECT_TRUE(Video.IsChecked());
  EXPECT_FALSE(Find(Bar, "takePicture")->IsAvailable());
  EXPECT_TRUE(Find(Bar, "sun")->IsAvailable());
  EXPECT_EQ(Move.BarLabel(), LocalText("keysFly"));
  EXPECT_EQ(Move.BarIcon(), "plane");
  EXPECT_TRUE(Move.IsChecked());

  // Nothing over a model list: every model command is unavailable, help stays.
  Host.bOverlay = false;
  // Recording, flying and sun are still set here, so the missing overlay alone must outweigh them,
  // and it takes openMenu away too.
  EXPECT_EQ(Ids(Bar, true), (std::vector<std::string>{"keys"}));
}

TEST(ActionTable, KeysArePictureVideoAndHideAndRunOnlyWhenAvailable) {
  FStateHost Host;
  const FLumivaleActions Keys = MakeKeyActions(Host);
  // An assertion that stops the test, because the lines below index the table up to 2 and would
  // read past the end of a shorter one.
  ASSERT_EQ(Ids(Keys), (std::vector<std::string>{"takePicture", "recordVideo", "hideInterface"}));
  EXPECT_EQ(Keys[0].Shortcut, FKey("P"));
  EXPECT_EQ(Keys[1].Shortcut, FKey("R"));
  EXPECT_EQ(Keys[2].Shortcut, FKey("H"));
  // H with no model viewed, P while recording: not available.
  EXPECT_FALSE(Keys[2].IsAvailable());
  Host.bOverlay = true;
  Host.bRecording = true;
  EXPECT_FALSE(Keys[0].IsAvailable());
  EXPECT_TRUE(Keys[2].IsAvailable());
  Keys[2].Execute();
  // The whole list is compared, so this also shows that building the table and asking for
  // availability ran nothing on the host.
  EXPECT_EQ(Host.Ran, (std::vector<std::string>{"ToggleControls"}));
}
