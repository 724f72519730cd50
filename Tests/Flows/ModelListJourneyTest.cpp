// The model list end to end: the drive's models and the demos with their pictures, signed in and
// signed out, its failures and refresh, and the picture queue that never runs more than four.
#include <gtest/gtest.h>

#include <algorithm>

#include "AppHarness.h"
#include "Screens/LumivaleModelListScreen.h"
#include "Screens/LumivaleSignInScreen.h"
#include "Shell/LumivaleGameMode.h"
#include "Shell/LumivaleStrings.h"

namespace {
}  // namespace

TEST(ModelListJourney, SignedInShowsModelsAndDemosWithTheirPictures) {
  FAppHarness App;
  App.Start();
  App.SignIn();
  ASSERT_TRUE(App.Until([&] { return App.OnModels() && App.IsShown("Garden chair"); }));
  auto Screen = App.Mode().GetModelsScreen();
  // Every tile of the organisation, newest change first, each with its date; both demos.
  for (const auto& Model : App.Platform().GetData().Models) EXPECT_TRUE(App.IsShown(Model.Name)) << Model.Name;
  EXPECT_TRUE(App.IsShown(FormatLocalText("changed", {{"when", "2025-12-21"}})));
  EXPECT_TRUE(App.IsShown(LocalText("demoPavilion")));
  EXPECT_TRUE(App.IsShown(LocalText("demoCabin")));
  EXPECT_TRUE(App.IsShown(LocalText("yourModels")));
  EXPECT_FALSE(App.IsShown(LocalText("signInForYourModels")));

  // Every demo's picture and every model's preview. The demos' are queued first, but the
  // requests travel on parallel connections, so the platform may hear them in any order.
  ASSERT_TRUE(App.Until([&] { return Screen->CountShownPictures() == App.ListPictures(); }));
  std::vector<std::string> Asked;
  for (const auto& R : App.Platform().GetRequests())
    if (R.Path.find("/picture") != std::string::npos || R.Path.find("/preview") != std::string::npos) Asked.push_back(R.Path);
  std::sort(Asked.begin(), Asked.end());
  EXPECT_EQ(Asked, (std::vector<std::string>{"/api/drive/101/preview", "/api/drive/102/preview", "/api/drive/103/preview",
                                             "/api/drive/104/preview", "/api/native-apps/lumivale/demos/cabin/picture",
                                             "/api/native-apps/lumivale/demos/pavilion/picture",
                                             "/api/native-apps/lumivale/demos/stall/picture"}));
}

TEST(ModelListJourney, SignedOutShowsOnlyTheDemosAndAsksForNoListing) {
  FAppHarness App;
  App.Start();
  ASSERT_TRUE(App.Until([&] { return App.FormReady(); }));
  App.ClickText(LocalText("exploreDemos"));
  ASSERT_TRUE(App.Until([&] { return App.OnModels() && App.IsShown(LocalText("demoPavilion")); }));
  EXPECT_TRUE(App.IsShown(LocalText("signInForYourModels")));
  EXPECT_TRUE(App.IsShown(LocalText("signIn")));
  EXPECT_FALSE(App.IsShown(LocalText("yourModels")));
  EXPECT_FALSE(App.IsShown(LocalText("refresh")));
  App.Advance(0.5);
  EXPECT_TRUE(App.Platform().RequestsTo("GET", "/api/drive").empty());

  // Its sign-in button leads back to the sign-in screen.
  App.ClickText(LocalText("signIn"));
  EXPECT_TRUE(App.Until([&] { return App.OnSignIn(); }));
}

TEST(ModelListJourney, ListingFailuresAreShownAndRefreshAsksAgain) {
  struct FCase {
    const char* Name;
    bool bServerDown;
    const char* Key;
  };
  for (const FCase& Case : {FCase{"server error", false, "modelsFailed"}, FCase{"server down", true, "serverUnreachable"}}) {
    FAppHarness App;
    App.Start();
    App.SignIn();
    ASSERT_TRUE(App.Until([&] { return App.OnModels() && App.IsShown("Garden chair"); })) << Case.Name;
    // The previews share the listing's path prefix: let them all arrive before the fault.
    const auto Screen = App.Mode().GetModelsScreen();
    ASSERT_TRUE(App.Until([&] { return Screen->CountShownPictures() == App.ListPictures(); })) << Case.Name;
    if (Case.bServerDown) {
      App.Platform().Stop();
    } else {
      App.Platform().AddFault({"GET", "/api/drive", ETestFaultKind::Status, 500, R"({"message":"drive is resting"})"});
    }
    App.ClickText(LocalText("refresh"));
    EXPECT_TRUE(App.Until([&] { return App.IsShown(LocalText(Case.Key)); })) << Case.Name;
    EXPECT_FALSE(App.IsShown("Garden chair")) << Case.Name;
    if (Case.bServerDown) continue;
    App.ClickText(LocalText("refresh"));
    EXPECT_TRUE(App.Until([&] { return App.IsShown("Garden chair"); })) << Case.Name;
    EXPECT_FALSE(App.IsShown(LocalText(Case.Key))) << Case.Name;
  }
}

TEST(ModelListJourney, NeverMoreThanFourPictureRequestsAtOnce) {
  FAppHarness App;
  App.Start();
  App.SignIn();
  auto First = App.Mode().GetModelsScreen();
  ASSERT_TRUE(App.Until([&] { return First->CountShownPictures() == App.ListPictures(); }));
  // A refresh builds the list again with the pictures held back at the platform: the demos'
  // pictures, queued first, and the previews wait behind four slots.
  App.Platform().ClearRequests();
  App.Platform().HoldRequests("/api/native-apps/lumivale/demos/");
  App.Platform().HoldRequests("/api/drive/");
  App.ClickText(LocalText("refresh"));
  ASSERT_TRUE(App.Until([&] { return App.Platform().CountHeld() >= 4; }));
  App.Advance(0.5);
  EXPECT_EQ(App.Platform().CountHeld(), 4);
  // One answered lets exactly one more go.
  App.Platform().ReleaseHeld(1);
  const std::size_t Demos = App.Platform().GetData().Demos.size();
  ASSERT_TRUE(App.Until([&] { return App.Platform().RequestsTo("GET", "/api/drive/").size() == 5 - Demos; }));
  App.Advance(0.5);
  EXPECT_EQ(App.Platform().CountHeld(), 4);
  App.Platform().StopHolding();
  App.Platform().ReleaseHeld();
  auto Screen = App.Mode().GetModelsScreen();
  EXPECT_NE(Screen, First);
  EXPECT_TRUE(App.Until([&] { return Screen->CountShownPictures() == App.ListPictures(); }));
}
