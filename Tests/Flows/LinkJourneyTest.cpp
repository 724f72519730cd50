// Links handed to the running application, end to end: a second start's link opens the shared
// model over whatever is shown, sign-in replies go to sign-in, only the last open link of a
// batch is opened, and every way a link opening fails ends with its notice.
#include <gtest/gtest.h>

#include "AppHarness.h"
#include "Platform/CommandLine.h"
#include "Screens/LumivaleLoadingScreen.h"
#include "Screens/LumivaleSignInScreen.h"
#include "Shell/LumivaleGameMode.h"
#include "Shell/LumivaleLinks.h"
#include "Shell/LumivaleStrings.h"

namespace {

std::string OpenLinkOf(const std::string& Server, const std::string& Token) {
  return "korvix-lumivale://open?s=" + Server + "&t=" + Token;
}

// The export title of drive model 102, as the test platform names it.
const char* const SofaTitle = "Lounge sofa \xE2\x80\x93 linen";

bool Placed(FAppHarness& App) { return App.OnOverlay() && !App.LoadingUp(); }

// The journal line of a notice shown over whatever screen is the base.
bool NoticeShown(FAppHarness& App, const std::string& Key) {
  return App.Journal().find("Shown: " + LocalText(Key)) != std::string::npos;
}

}  // namespace

TEST(LinkJourney, ASecondStartsLinkOpensTheSharedModelAndFollowsItByLink) {
  FAppHarness App;
  App.Start();
  ASSERT_TRUE(App.Until([&] { return App.FormReady(); }));
  App.Platform().HoldRequests("/api/3d/export/files/");
  App.HandOverLink(OpenLinkOf(App.Platform().GetBaseUrl(), "share-101"));
  ASSERT_TRUE(App.Until([&] { return App.LoadingUp(); }));
  EXPECT_FALSE(TakeRaiseRequest()) << "the poll took the raise request";
  EXPECT_TRUE(App.IsShown(LocalText("opening")));
  ASSERT_TRUE(App.Platform().WaitForHeld(1));
  EXPECT_EQ(App.Mode().GetLoadingScreen()->GetTitle(), LocalText("opening"));
  App.Platform().StopHolding();
  // Once the file is in, the card takes the export's decoded title while it reads and places.
  bool bTitled = false;
  ASSERT_TRUE(App.Until([&] {
    if (const auto& Card = App.Mode().GetLoadingScreen()) bTitled = bTitled || Card->GetTitle() == "Garden chair";
    return Placed(App);
  }, 20.0)) << App.Journal();
  EXPECT_TRUE(bTitled);
  EXPECT_TRUE(App.IsShown("Garden chair"));

  const FLumivaleShownModel::FEntry& Shown = App.Mode().ShownModel.Shown;
  EXPECT_EQ(Shown.Title, "Garden chair");
  EXPECT_EQ(Shown.LinkServer, App.Platform().GetBaseUrl());
  EXPECT_EQ(Shown.Link, "share-101");
  EXPECT_EQ(Shown.FileVersion, "1");
  EXPECT_EQ(App.Mode().CanFollowLive(), ELumivaleFollowKind::Link);

  // Signed out, the model follows its link: a check with the version as entity tag and the
  // link's stream, neither carrying a session.
  ASSERT_TRUE(App.Until([&] { return App.Platform().RequestsTo("GET", "/api/3d/export/files/").size() >= 2; }));
  ASSERT_TRUE(App.Until([&] { return !App.Platform().RequestsTo("GET", "/api/events/stream").empty(); }));
  const auto Check = App.Platform().RequestsTo("GET", "/api/3d/export/files/")[1];
  EXPECT_EQ(Check.Header("if-none-match"), "\"1\"");
  const auto Stream = App.Platform().RequestsTo("GET", "/api/events/stream")[0];
  EXPECT_EQ(Stream.Target, "/api/events/stream?link=share-101");
  for (const FRecordedRequest& Request : {Check, Stream}) {
    EXPECT_FALSE(Request.HasHeader("authorization")) << Request.Target;
    EXPECT_FALSE(Request.HasHeader("x-org-id")) << Request.Target;
  }
  EXPECT_EQ(App.Journal().find("share-101"), std::string::npos) << "no link in the journal";
}

TEST(LinkJourney, ALinkThatCannotBeOpenedEndsWithItsNotice) {
  struct FCase {
    const char* Name;
    std::function<std::string(FAppHarness&)> Prepare;  // gives the link
    const char* Notice;
    bool bRequested;
  };
  const FCase Cases[] = {
      {"expired", [](FAppHarness& App) { return OpenLinkOf(App.Platform().GetBaseUrl(), "no-such-link"); }, "linkExpired", true},
      {"gone",
       [](FAppHarness& App) {
         App.Platform().SetLinkGone("share-102");
         return OpenLinkOf(App.Platform().GetBaseUrl(), "share-102");
       },
       "modelGone", true},
      {"platform down",
       [](FAppHarness& App) {
         App.DevelopmentPlatform().Stop();
         return OpenLinkOf("development", "share-101");
       },
       "serverUnreachable", false},
      {"unknown server", [](FAppHarness&) { return OpenLinkOf("http://127.0.0.1:9", "share-101"); }, "linkUnknownServer", false},
  };
  for (const FCase& Case : Cases) {
    FAppHarness App;
    App.Start();
    ASSERT_TRUE(App.Until([&] { return App.FormReady(); }));
    App.HandOverLink(Case.Prepare(App));
    ASSERT_TRUE(App.Until([&] { return NoticeShown(App, Case.Notice); })) << Case.Name << "\n" << App.Journal();
    EXPECT_FALSE(App.LoadingUp()) << Case.Name;
    EXPECT_TRUE(App.OnSignIn()) << Case.Name;
    EXPECT_FALSE(App.Mode().bOpening) << Case.Name;
    EXPECT_EQ(App.Platform().RequestsTo("GET", "/api/3d/export/files/").empty(), !Case.bRequested) << Case.Name;
  }
}

TEST(LinkJourney, OneBatchGivesTheReplyToSignInAndOpensOnlyItsLastOpenLink) {
  FAppHarness App;
  App.Start();
  ASSERT_TRUE(App.Until([&] { return App.FormReady(); }));
  App.ClickText(LocalText("signInWithGoogle"));
  ASSERT_TRUE(App.Until([&] { return !App.OpenedUrls().empty(); }));
  const std::string Reply = App.Platform().ActAsBrowser(App.OpenedUrls().back(), SampleEmail, SamplePassword);
  ASSERT_FALSE(Reply.empty());

  // Within one period of the link timer, as three quick hand-overs would queue them.
  const std::string Base = App.Platform().GetBaseUrl();
  PushPendingLink(OpenLinkOf(Base, "share-101"));
  PushPendingLink(Reply);
  PushPendingLink(OpenLinkOf(Base, "share-102"));
  ASSERT_TRUE(App.Until([&] { return Placed(App) && App.Mode().bSignedIn; }, 20.0)) << App.Journal();
  EXPECT_EQ(App.Mode().ShownModel.Shown.Title, SofaTitle);
  const auto Downloads = App.Platform().RequestsTo("GET", "/api/3d/export/files/");
  ASSERT_FALSE(Downloads.empty());
  for (const FRecordedRequest& Request : Downloads) EXPECT_EQ(Request.Path, "/api/3d/export/files/share-102");
  EXPECT_EQ(App.Platform().RequestsTo("POST", "/api/auth/token").size(), 1u);
  // The sign-in finishing meanwhile did not replace the link's model with the model list.
  App.Advance(1.0);
  EXPECT_TRUE(App.OnOverlay());
  EXPECT_TRUE(TakePendingLinks().empty());
}

TEST(LinkJourney, AFloodOfHandOversIsTakenInOnePollAndOpensOnce) {
  FAppHarness App;
  App.Start();
  ASSERT_TRUE(App.Until([&] { return App.FormReady(); }));
  const std::string Link = "korvix-lumivale://open?s=" + App.Platform().GetBaseUrl() + "&t=share-101";
  for (int I = 0; I < 100000; ++I) PushPendingLink(Link);
  App.Advance(0.3);
  EXPECT_TRUE(TakePendingLinks().empty()) << "nothing put back";
  ASSERT_TRUE(App.Until([&] { return Placed(App); }, 20.0)) << App.Journal();
  // One opening's download; the follow checks after it carry the version.
  int Openings = 0;
  for (const FRecordedRequest& Request : App.Platform().RequestsTo("GET", "/api/3d/export/files/share-101"))
    Openings += Request.HasHeader("if-none-match") ? 0 : 1;
  EXPECT_EQ(Openings, 1);
}

TEST(LinkJourney, ABatchEndingInSomethingElseOpensNothing) {
  FAppHarness App;
  App.Start();
  ASSERT_TRUE(App.Until([&] { return App.FormReady(); }));
  PushPendingLink(OpenLinkOf(App.Platform().GetBaseUrl(), "share-101"));
  PushPendingLink("korvix-lumivale://open?s=only-a-server");
  App.Advance(1.0);
  EXPECT_FALSE(App.LoadingUp());
  EXPECT_TRUE(App.Platform().RequestsTo("GET", "/api/3d/export/files/").empty());
  EXPECT_TRUE(TakePendingLinks().empty());
}

TEST(LinkJourney, ALinkOnTheFirstStartsCommandLineOpensOverTheSignInScreen) {
  FAppHarness App;
  FCommandLine::Set({"Lumivale", "-link=" + OpenLinkOf(App.Platform().GetBaseUrl(), "share-103")});
  App.Start();
  FCommandLine::Set({"Lumivale"});
  ASSERT_TRUE(App.Until([&] { return Placed(App); }, 20.0)) << App.Journal();
  EXPECT_EQ(App.Mode().ShownModel.Shown.Title, "Reading lamp");
  // Cancelling or closing goes back to where the person was: the sign-in screen.
  App.Mode().CloseModel();
  EXPECT_TRUE(App.OnSignIn());
}

TEST(LinkJourney, ALinkDuringAnotherOpeningSupersedesIt) {
  FAppHarness App;
  App.Start();
  ASSERT_TRUE(App.Until([&] { return App.FormReady(); }));
  const std::string Base = App.Platform().GetBaseUrl();
  App.Platform().HoldRequests("/api/3d/export/files/share-101");
  App.HandOverLink(OpenLinkOf(Base, "share-101"));
  ASSERT_TRUE(App.Until([&] { return App.Platform().CountHeld() == 1; }));
  App.HandOverLink(OpenLinkOf(Base, "share-102"));
  ASSERT_TRUE(App.Until([&] { return Placed(App); }, 20.0)) << App.Journal();
  EXPECT_EQ(App.Mode().ShownModel.Shown.Title, SofaTitle);
  // The first answer, let go now, changes nothing.
  App.Platform().StopHolding();
  App.Advance(1.0);
  EXPECT_EQ(App.Mode().ShownModel.Shown.Title, SofaTitle);
  EXPECT_TRUE(Placed(App));
}
