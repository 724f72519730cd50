// The sign-in road end to end: the application in this process against the test platform,
// driven through its screens as a person would.
#include <gtest/gtest.h>

#include <ctime>

#include "AppHarness.h"
#include "Loop/PlatformTime.h"
#include "Platform/LumivalePlatform.h"
#include "Screens/LumivaleModelListScreen.h"
#include "Screens/LumivaleSignInScreen.h"
#include "Shell/LumivaleGameInstance.h"
#include "Shell/LumivaleGameMode.h"
#include "Shell/LumivaleStrings.h"
#include "Slate/Widgets/EditableTextBox.h"
#include "Toolkit/LumivaleLayers.h"

namespace {
// The footer's year, whose five quick clicks reveal the server choice.
std::string FooterYear() {
  const std::time_t Now = std::time(nullptr);
  std::tm Local{};
  localtime_r(&Now, &Local);
  return "\xC2\xA9 " + std::to_string(Local.tm_year + 1900);
}

std::vector<std::string> VerbsAndPaths(const std::vector<FRecordedRequest>& Requests) {
  std::vector<std::string> Out;
  for (const auto& R : Requests) Out.push_back(R.Method + " " + R.Path);
  return Out;
}
}  // namespace

TEST(SignInJourney, PasswordSignInShowsTheOrganisationsModels) {
  FAppHarness App;
  App.Start();
  App.SignInWithPassword("  sample@lumivale.test ", "sample-password");
  ASSERT_TRUE(App.Until([&] { return App.OnModels() && App.IsShown("Garden chair"); })) << App.ShownTexts();
  EXPECT_TRUE(App.IsShown("Reading lamp"));
  EXPECT_TRUE(App.IsShown(LocalText("demoPavilion")));

  // What the platform heard: the token by password with the trimmed name, then the profile, the
  // organisation and the listing, each with the token and the organisation.
  const auto Token = App.Platform().RequestsTo("POST", "/api/auth/token");
  ASSERT_EQ(Token.size(), 1u);
  EXPECT_NE(Token[0].Body.find("\"grant_type\": \"password\""), std::string::npos) << Token[0].Body;
  EXPECT_NE(Token[0].Body.find("\"username\": \"sample@lumivale.test\""), std::string::npos) << Token[0].Body;
  const auto Listing = App.Platform().RequestsTo("GET", "/api/drive");
  ASSERT_FALSE(Listing.empty()) << ::testing::PrintToString(VerbsAndPaths(App.Platform().GetRequests()));
  EXPECT_EQ(Listing[0].Header("authorization").rfind("Bearer ", 0), 0u);

  // The e-mail is remembered as typed (trimmed); the password is written nowhere.
  EXPECT_EQ(ULumivaleGameInstance::LoadLastEmail(), "sample@lumivale.test");
  EXPECT_EQ(App.Journal().find("sample-password"), std::string::npos);
  EXPECT_TRUE(App.Mode().bSignedIn);
}

TEST(SignInJourney, FailedSignInsShowTheirMessageAndKeepTheForm) {
  struct FCase {
    const char* Name;
    const char* Email;
    const char* Password;
    bool bServerDown;
    const char* Key;
  };
  const FCase Cases[] = {
      {"bad password", "sample@lumivale.test", "wrong", false, "signInFailed"},
      {"no organisation", "alone@lumivale.test", "sample-password", false, "signInFailed"},
      {"server down", "sample@lumivale.test", "sample-password", true, "serverUnreachable"},
  };
  for (const FCase& Case : Cases) {
    FAppHarness App;
    App.Start();
    ASSERT_TRUE(App.Until([&] { return App.FormReady(); })) << Case.Name;
    if (Case.bServerDown) App.Platform().Stop();
    App.SignInWithPassword(Case.Email, Case.Password);
    EXPECT_TRUE(App.Until([&] { return App.IsShown(LocalText(Case.Key)); })) << Case.Name;
    EXPECT_TRUE(App.OnSignIn()) << Case.Name;
    EXPECT_FALSE(App.Mode().IsSignInBusy()) << Case.Name;
    auto Screen = App.Mode().GetSignInScreen();
    EXPECT_EQ(Screen->GetUserBox()->GetText(), Case.Email) << Case.Name;  // what was typed stays
  }
}

namespace {
// Clicks the Google button and plays the browser on the page the application opened; gives the
// "signed-in" link the browser would be sent to.
std::string BrowserSignIn(FAppHarness& App, const std::string& Email, bool bApprove = true) {
  App.ClickText(LocalText("signInWithGoogle"));
  EXPECT_TRUE(App.Until([&] { return !App.OpenedUrls().empty(); }));
  const std::string Url = App.OpenedUrls().back();
  EXPECT_NE(Url.find("/connect?response_type=code&client_id=lumivale"), std::string::npos) << Url;
  EXPECT_NE(Url.find("&via=google"), std::string::npos) << Url;
  return App.Platform().ActAsBrowser(Url, Email, "sample-password", bApprove);
}
}  // namespace

TEST(SignInJourney, BrowserSignInCompletesThroughTheLinkOfASecondStart) {
  FAppHarness App;
  App.Start();
  ASSERT_TRUE(App.Until([&] { return App.FormReady(); }));
  const std::string Link = BrowserSignIn(App, "sample@lumivale.test");
  ASSERT_FALSE(Link.empty());
  EXPECT_TRUE(App.IsShown(LocalText("finishInBrowser")));
  EXPECT_TRUE(App.IsShown(LocalText("cancelBrowserSignIn")));

  // A reply whose state belongs to no waiting sign-in is consumed and changes nothing.
  App.HandOverLink("korvix-lumivale://signed-in?code=forged&state=not-the-one");
  App.Advance(0.5);
  EXPECT_TRUE(App.OnSignIn());
  EXPECT_TRUE(App.Mode().GetSignInScreen()->IsWaitingForBrowser());
  EXPECT_TRUE(App.Platform().RequestsTo("POST", "/api/auth/token").empty());

  App.HandOverLink(Link);
  ASSERT_TRUE(App.Until([&] { return App.OnModels() && App.IsShown("Garden chair"); }));
  // The code was exchanged with its verifier; the e-mail saved is the profile's.
  const auto Token = App.Platform().RequestsTo("POST", "/api/auth/token");
  ASSERT_EQ(Token.size(), 1u);
  EXPECT_NE(Token[0].Body.find("\"grant_type\": \"authorization_code\""), std::string::npos);
  EXPECT_NE(Token[0].Body.find("\"code_verifier\""), std::string::npos);
  EXPECT_EQ(ULumivaleGameInstance::LoadLastEmail(), "sample@lumivale.test");
  EXPECT_EQ(App.Journal().find("code_verifier"), std::string::npos);
}

TEST(SignInJourney, BrowserSignInEndedByAnErrorOrACancelShowsNoMessage) {
  for (const bool bCancelByButton : {false, true}) {
    FAppHarness App;
    App.Start();
    ASSERT_TRUE(App.Until([&] { return App.FormReady(); }));
    const std::string Link = BrowserSignIn(App, "sample@lumivale.test", /*bApprove=*/false);
    auto Screen = App.Mode().GetSignInScreen();
    ASSERT_TRUE(Screen->IsWaitingForBrowser());
    if (bCancelByButton) {
      App.ClickText(LocalText("cancelBrowserSignIn"));
    } else {
      ASSERT_NE(Link.find("error="), std::string::npos) << Link;
      App.HandOverLink(Link);
    }
    ASSERT_TRUE(App.Until([&] { return !Screen->IsWaitingForBrowser(); })) << bCancelByButton;
    EXPECT_TRUE(App.IsShown(LocalText("signInWithGoogle")));
    EXPECT_FALSE(App.IsShown(LocalText("signInFailed")));
    EXPECT_FALSE(App.Mode().IsSignInBusy());
    EXPECT_TRUE(App.OnSignIn());
  }
}

TEST(SignInJourney, StoredSessionIsRestoredSilentlyAtTheNextStart) {
  FAppHarness App;
  App.Start();
  App.SignInWithPassword("sample@lumivale.test", "sample-password");
  ASSERT_TRUE(App.Until([&] { return App.OnModels(); }));

  App.Restart();
  // Busy at once, then the model list without any input.
  EXPECT_TRUE(App.OnSignIn());
  EXPECT_TRUE(App.Mode().IsSignInBusy());
  ASSERT_TRUE(App.Until([&] { return App.OnModels() && App.IsShown("Garden chair"); }));
  EXPECT_EQ(App.Platform().RequestsTo("POST", "/api/auth/token").size(), 2u);  // the sign-in, then one refresh
}

TEST(SignInJourney, RestoreWithTheServerDownKeepsTheStoredSession) {
  FAppHarness App;
  App.Start();
  App.SignInWithPassword("sample@lumivale.test", "sample-password");
  ASSERT_TRUE(App.Until([&] { return App.OnModels(); }));

  App.Stop();
  App.Platform().Stop();
  App.Start();
  ASSERT_TRUE(App.Until([&] { return App.IsShown(LocalText("serverUnreachable")); }));
  EXPECT_TRUE(App.OnSignIn());
  EXPECT_FALSE(App.Mode().IsSignInBusy());

  // With the server back, the next start restores what was kept.
  App.Stop();
  ASSERT_TRUE(App.Platform().Start(App.PlatformPort()));
  App.Start();
  EXPECT_TRUE(App.Until([&] { return App.OnModels() && App.IsShown("Garden chair"); }));
}

TEST(SignInJourney, RefusedRefreshAtRestoreForgetsTheStoredSession) {
  FAppHarness App;
  App.Start();
  App.SignInWithPassword("sample@lumivale.test", "sample-password");
  ASSERT_TRUE(App.Until([&] { return App.OnModels(); }));
  App.Platform().RevokeRefreshTokens();

  App.Restart();
  ASSERT_TRUE(App.Until([&] { return App.FormReady(); }));
  EXPECT_FALSE(App.IsShown(LocalText("serverUnreachable")));
  EXPECT_FALSE(App.IsShown(LocalText("signInFailed")));  // silent

  const size_t TokenRequests = App.Platform().RequestsTo("POST", "/api/auth/token").size();
  App.Restart();
  ASSERT_TRUE(App.Until([&] { return App.FormReady(); }));
  EXPECT_EQ(App.Platform().RequestsTo("POST", "/api/auth/token").size(), TokenRequests);  // nothing left to try
}

TEST(SignInJourney, HiddenServerChoiceSwitchesToAnotherServer) {
  FAppHarness App;
  App.Start();
  ASSERT_TRUE(App.Until([&] { return App.FormReady(); }));
  auto First = App.Mode().GetSignInScreen();
  EXPECT_FALSE(App.IsShown(LocalText("serverDevelopment")));
  // Clicks a little apart, so none is taken as the second half of a double click.
  const auto ClickYear = [&](int Times) {
    for (int Click = 0; Click < Times; ++Click) {
      App.ClickText(FooterYear());
      App.Frame(0.6f);
    }
  };
  // Four clicks, a pause of 11 s: the count starts again.
  ClickYear(4);
  FPlatformTime::AdvanceForTests(11.0);
  ClickYear(1);
  EXPECT_FALSE(First->IsServerChoiceShown());
  ClickYear(3);
  EXPECT_FALSE(First->IsServerChoiceShown());
  ClickYear(1);
  ASSERT_TRUE(First->IsServerChoiceShown());
  EXPECT_TRUE(App.IsShown(LocalText("serverProduction")));

  App.ClickText(LocalText("serverDevelopment"));
  ASSERT_TRUE(App.Until([&] { return App.Mode().GetSignInScreen() != First && App.OnSignIn(); }));
  // The new screen names the new server, and the sign-in goes there.
  EXPECT_TRUE(App.IsShown(LocalText("serverBadgeDevelopment")));
  App.SignInWithPassword("sample@lumivale.test", "sample-password");
  ASSERT_TRUE(App.Until([&] { return App.OnModels(); }));
  EXPECT_TRUE(App.Platform().RequestsTo("POST", "/api/auth/token").empty());
  EXPECT_EQ(App.DevelopmentPlatform().RequestsTo("POST", "/api/auth/token").size(), 1u);
}

TEST(SignInJourney, RefusedRefreshEndsTheSessionBackOnTheSignInScreen) {
  FAppHarness App;
  App.Start();
  App.SignInWithPassword("sample@lumivale.test", "sample-password");
  ASSERT_TRUE(App.Until([&] { return App.OnModels() && App.IsShown("Garden chair"); }));
  App.Platform().ExpireAccessTokens();
  App.Platform().RevokeRefreshTokens();

  App.ClickText(LocalText("refresh"));  // the listing answers 401, the refresh is refused
  ASSERT_TRUE(App.Until([&] { return App.OnSignIn() && App.IsShown(LocalText("sessionEnded")); }));
  EXPECT_FALSE(App.Mode().bSignedIn);
  EXPECT_FALSE(App.Mode().IsSignedIn());
}

TEST(SignInJourney, SignOutRemovesTheDeviceAndDoesNotRestoreAgain) {
  FAppHarness App;
  App.Start();
  App.SignInWithPassword("sample@lumivale.test", "sample-password");
  ASSERT_TRUE(App.Until([&] { return App.OnModels(); }));
  ASSERT_EQ(App.Platform().CountActiveDevices(), 1);

  App.Mode().SignOut();  // the menu's "signOut" action
  ASSERT_TRUE(App.Until([&] { return App.OnSignIn(); }));
  EXPECT_FALSE(App.Platform().RequestsTo("DELETE", "/api/auth/devices/").empty());
  EXPECT_EQ(App.Platform().CountActiveDevices(), 0);
  EXPECT_FALSE(App.Mode().IsSignInBusy());  // no silent restore after a sign-out

  App.Restart();
  ASSERT_TRUE(App.Until([&] { return App.FormReady(); }));
  EXPECT_FALSE(App.Mode().IsSignedIn());
}
