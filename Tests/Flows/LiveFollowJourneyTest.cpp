// Live follow end to end against the test platform: a shown model follows its changes through
// the events stream and by polling, is replaced in place without moving the view, switches from
// the drive model to its link when refused, and is closed or left alone with its notice when
// the web lost it.
#include <gtest/gtest.h>

#include "AppHarness.h"
#include "Character/PlayerControlComponent.h"
#include "Scene/LumivaleScene.h"
#include "Screens/LumivaleOverlayScreen.h"
#include "Shell/LumivaleGameMode.h"
#include "Toolkit/LumivaleFade.h"
#include "Shell/LumivaleLinks.h"
#include "Shell/LumivaleStrings.h"
#include "Viewing/LumivaleRest.h"
#include "World/World.h"

namespace {

bool Placed(FAppHarness& App) { return App.OnOverlay() && !App.LoadingUp(); }

bool NoticeShown(FAppHarness& App, const std::string& Key) {
  return App.Journal().find("Shown: " + LocalText(Key)) != std::string::npos;
}

size_t CountChecks(FAppHarness& App) {
  return App.Platform().RequestsTo("POST", "/api/3d/export").size() +
         App.Platform().RequestsTo("GET", "/api/3d/export/files/").size();
}

std::string ShownVersion(FAppHarness& App) {
  const ALumivaleScene* Scene = App.Mode().GetScene();
  return Scene && Scene->Description.Follow ? Scene->Description.Follow->Version : std::string();
}

void OpenDriveModel(FAppHarness& App) {
  App.Start();
  App.SignIn();
  App.ClickText("Garden chair");
  ASSERT_TRUE(App.Until([&] { return Placed(App); }, 20.0)) << App.Journal();
  ASSERT_EQ(App.Mode().CanFollowLive(), ELumivaleFollowKind::Model);
}

void OpenSharedLink(FAppHarness& App, bool bSignIn) {
  App.Start();
  if (bSignIn) {
    App.SignIn();
  } else {
    ASSERT_TRUE(App.Until([&] { return App.FormReady(); }));
  }
  PushPendingLink("korvix-lumivale://open?s=" + App.Platform().GetBaseUrl() + "&t=share-101");
  ASSERT_TRUE(App.Until([&] { return Placed(App); }, 20.0)) << App.Journal();
}

struct FView {
  FVector Location;
  FRotator Rotation;
};

FView ViewOf(FAppHarness& App) {
  FView View;
  UPlayerControlComponent::Get(App.Mode().GetWorld()->GetFirstPlayerController())->GetPlayerViewPoint(View.Location, View.Rotation);
  return View;
}

}  // namespace

TEST(LiveFollowJourney, AChangeOnTheWebReplacesTheDriveModelInPlace) {
  FAppHarness App;
  OpenDriveModel(App);
  ASSERT_TRUE(App.Until([&] { return App.Mode().bStreamConnected; })) << App.Journal();
  const auto Stream = App.Platform().RequestsTo("GET", "/api/events/stream");
  ASSERT_EQ(Stream.size(), 1u);
  EXPECT_EQ(Stream[0].Target, "/api/events/stream?watch=101");
  EXPECT_TRUE(Stream[0].HasHeader("authorization"));

  // Connected, the clock checks only once a minute. The connection asks for one check at once:
  // let it answer first (a loaded machine can take longer than a few frames).
  ASSERT_TRUE(App.Until([&] { return !App.Mode().FollowCheckRequest && !App.Mode().FollowPolicy.Due; })) << App.Journal();
  const size_t ChecksBefore = CountChecks(App);
  App.Advance(10);
  EXPECT_EQ(CountChecks(App), ChecksBefore);

  const FView Before = ViewOf(App);
  const auto Updated = App.Mode().GetOverlay()->GetUpdatedFade();
  ASSERT_TRUE(Updated);
  EXPECT_EQ(Updated->GetOpacity(), 0.0f);
  App.Platform().SetModelVersion("101", "2");
  ASSERT_TRUE(App.Until([&] { return ShownVersion(App) == "2"; }, 20.0)) << App.Journal();
  const auto Checks = App.Platform().RequestsTo("POST", "/api/3d/export");
  EXPECT_NE(Checks.back().Body.find("\"unless_version\": \"1\""), std::string::npos) << Checks.back().Body;
  const FView After = ViewOf(App);
  EXPECT_EQ(After.Location, Before.Location);
  EXPECT_EQ(After.Rotation, Before.Rotation);
  EXPECT_TRUE(Placed(App));
  EXPECT_GT(Updated->GetOpacity(), 0.0f) << "the overlay flashes its updated notice";
  EXPECT_TRUE(App.IsShown(LocalText("modelUpdated")));
  EXPECT_EQ(App.Mode().FollowPolicy.Failures, 0);
  EXPECT_EQ(App.Platform().CountOpenEventStreams(), 1);
}

TEST(LiveFollowJourney, ADriveModelGoneFromTheWebIsClosedWithItsNotice) {
  FAppHarness App;
  OpenDriveModel(App);
  App.Platform().AddFault(StatusFault("POST", "/api/3d/export", 404, R"({"message":"gone"})", -1));
  App.Mode().Refresh();
  ASSERT_TRUE(App.Until([&] { return App.OnModels(); })) << App.Journal();
  EXPECT_TRUE(NoticeShown(App, "modelGone"));
  EXPECT_TRUE(App.Mode().PendingNotice.empty()) << "the list kept from before does not show it again later";
  EXPECT_EQ(App.Mode().CanFollowLive(), ELumivaleFollowKind::None);
}

TEST(LiveFollowJourney, ALinksEndLeavesTheModelAndItsGoneClosesIt) {
  struct FCase { const char* Name; bool bGone; };
  for (const FCase& Case : {FCase{"ended", false}, FCase{"gone", true}}) {
    FAppHarness App;
    OpenSharedLink(App, /*bSignIn=*/false);
    if (Case.bGone) {
      App.Platform().SetLinkGone("share-101");
    } else {
      App.Platform().AddFault(StatusFault("GET", "/api/3d/export/files/", 404, R"({"message":"ended"})", -1));
    }
    App.Mode().Refresh();
    const char* Notice = Case.bGone ? "modelGone" : "linkEndedOpen";
    ASSERT_TRUE(App.Until([&] { return NoticeShown(App, Notice); })) << Case.Name << "\n" << App.Journal();
    if (Case.bGone) {
      EXPECT_TRUE(App.Until([&] { return App.OnSignIn(); })) << Case.Name;
      continue;
    }
    // The model stays, and nothing more is asked about it.
    EXPECT_TRUE(Placed(App));
    const size_t Checks = CountChecks(App);
    App.Advance(10);
    EXPECT_EQ(CountChecks(App), Checks);
    EXPECT_FALSE(App.Mode().CanRefresh());
    EXPECT_EQ(App.Mode().StreamRequest, nullptr);
  }
}

TEST(LiveFollowJourney, ARefusedDriveModelSwitchesToItsLinkAtOnce) {
  FAppHarness App;
  OpenSharedLink(App, /*bSignIn=*/true);
  // Opened from a link on the signed-in server, the model follows the drive model it names.
  ASSERT_EQ(App.Mode().CanFollowLive(), ELumivaleFollowKind::Model);
  App.Advance(0.2);
  const size_t LinkChecks = App.Platform().RequestsTo("GET", "/api/3d/export/files/").size();
  App.Platform().AddFault(StatusFault("POST", "/api/3d/export", 403, R"({"message":"no"})"));
  App.Mode().Refresh();
  ASSERT_TRUE(App.Until([&] { return App.Platform().RequestsTo("GET", "/api/3d/export/files/").size() > LinkChecks; }))
      << App.Journal();
  EXPECT_EQ(App.Mode().CanFollowLive(), ELumivaleFollowKind::Link);
  EXPECT_EQ(App.Platform().RequestsTo("GET", "/api/3d/export/files/").back().Header("if-none-match"), "\"1\"");
  EXPECT_TRUE(Placed(App));
  EXPECT_FALSE(NoticeShown(App, "modelGone"));
}

TEST(LiveFollowJourney, MinimisingClosesTheStreamAndRestoringChecksAtOnce) {
  FAppHarness App;
  App.Platform().SetEventKeepAliveSeconds(0.2);  // so the platform notices a closed stream soon
  OpenDriveModel(App);
  ASSERT_TRUE(App.Until([&] { return App.Mode().bStreamConnected; }));
  FLumivaleRest::OnWindowStateChanged().Broadcast(ELumivaleWindowState::Minimised);
  EXPECT_EQ(App.Mode().StreamRequest, nullptr);
  ASSERT_TRUE(App.Platform().WaitForOpenEventStreams(0));
  const size_t Checks = CountChecks(App);
  App.Advance(8);
  EXPECT_EQ(CountChecks(App), Checks) << "no checks while minimised";
  EXPECT_EQ(App.Platform().CountEventStreamsServed(), 1);

  FLumivaleRest::OnWindowStateChanged().Broadcast(ELumivaleWindowState::InFront);
  EXPECT_NE(App.Mode().FollowCheckRequest, nullptr) << "a check at once";
  ASSERT_TRUE(App.Until([&] { return App.Mode().bStreamConnected; }));
}

TEST(LiveFollowJourney, AStreamThatKeepsEndingIsReopenedAtMostEveryFiveSeconds) {
  FAppHarness App;
  App.Platform().SetEventStreamsCloseAtOnce(true);
  App.Platform().SetUnchangedStatus(204);
  OpenSharedLink(App, /*bSignIn=*/false);
  ASSERT_TRUE(App.Until([&] { return App.Platform().CountEventStreamsServed() >= 1; }));
  const double Start = App.Mode().FollowNow();
  // Real frames, so the streams' ends have time to arrive between them.
  while (App.Mode().FollowNow() - Start < 12) {
    App.Frame(0.05f);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const int Served = App.Platform().CountEventStreamsServed();
  EXPECT_GE(Served, 2);
  EXPECT_LE(Served, 4);
  // Polling goes on meanwhile, and an unchanged answer of 204 is no failure.
  EXPECT_GE(App.Platform().RequestsTo("GET", "/api/3d/export/files/").size(), 4u);
  EXPECT_EQ(App.Mode().FollowPolicy.Failures, 0);
  EXPECT_TRUE(Placed(App));
}
