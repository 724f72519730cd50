// The application's side of updates, end to end against the test platform: the offered version
// beside the model list up to the installer started and the application quitting; an installer
// changed on the way; an update required by the status or by an answer 426 at any point.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "AppHarness.h"
#include "TestContent.h"
#include "TestFiles.h"
#include "Platform/LumivalePlatform.h"
#include "Platform/LumivaleUpdateChecks.h"
#include "Render/FeatureLevel.h"
#include "Screens/LumivaleCannotShow.h"
#include "Screens/LumivaleModelListScreen.h"
#include "Screens/LumivaleUpdateNotice.h"
#include "Screens/LumivaleUpdateRequired.h"
#include "Shell/LumivaleGameMode.h"
#include "Shell/LumivaleStrings.h"
#include "Toolkit/LumivaleLayers.h"

namespace {

// A stand-in installer that writes its arguments to a file, one a line.
std::vector<uint8_t> RecordingInstaller(const std::string& Record) {
  // The padding is one long shell comment after the loop, so the shell skips it however large it
  // makes the file. A byte changed inside it leaves a script that would still run and write its
  // record.
  const std::string Script = "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" + Record + "'\n# " +
                             std::string(200000, 'x') + "\n";
  return std::vector<uint8_t>(Script.begin(), Script.end());
}

class UpdateJourney : public ::testing::Test {
 protected:
  // The platform's public key goes into the application's content before a test body runs, and so
  // before any App.Start().
  void SetUp() override { Content.WriteSigningKey(App.Platform().GetSigningKeyBase64()); }

  // First is a count taken earlier from GetRequests().size(), so the result holds only what came
  // after it. It is empty when nothing did, and a loop over it then checks nothing.
  std::vector<std::string> RequestPathsSince(size_t First) {
    std::vector<std::string> Paths;
    const auto All = App.Platform().GetRequests();
    for (size_t i = First; i < All.size(); ++i) Paths.push_back(All[i].Path);
    return Paths;
  }

  // App must be declared before the other two: members are built in order of declaration, and both
  // take their folder from App.Home().
  FAppHarness App;
  FTestContent Content{App.Home().Path()};
  const std::string Record = App.Home().Path() + "/installer-ran.txt";
};

TEST_F(UpdateJourney, AnOfferedVersionIsInstalledFromTheNoticeAndTheApplicationQuits) {
  App.Platform().OfferInstaller("available", "2.0.0", RecordingInstaller(Record));
  // With the installer file held back no byte arrives, so the notice stays at 0 percent and the
  // text with "percent" 0 can be waited for. StopHolding() below lets the download finish.
  App.Platform().HoldRequests("/files/updates/");
  App.Start();
  App.SignIn();
  ASSERT_TRUE(App.Until([&] { return App.IsShown(FormatLocalText("updateReadyToInstall", {{"version", "2.0.0"}})); }))
      << App.ShownTexts();
  EXPECT_TRUE(App.IsShown(LocalText("updateReady")));
  EXPECT_TRUE(App.IsShown(LocalText("updateLater")));
  App.ClickText(LocalText("updateNow"));
  ASSERT_TRUE(App.Until([&] {
    return App.IsShown(FormatLocalText("updateDownloading", {{"version", "2.0.0"}, {"percent", "0"}}));
  })) << App.ShownTexts();
  EXPECT_TRUE(App.IsShown(LocalText("updateCancel")));
  App.Platform().StopHolding();
  ASSERT_TRUE(App.Until([&] { return App.IsShown(FormatLocalText("updateRestartText", {{"version", "2.0.0"}})); }))
      << App.ShownTexts();
  // The check may end within the frame it began in, so no frame need show "updatePreparing":
  // the updater's own record says it was passed.
  EXPECT_EQ(App.Mode().GetUpdater()->GetStatesPassed(),
            (std::vector{ELumivaleUpdateState::Downloading, ELumivaleUpdateState::Preparing, ELumivaleUpdateState::Ready}));
  // A finished download must not end the application by itself; the click on "updateRestart" does
  // that.
  EXPECT_FALSE(App.IsExitRequested());
  App.ClickText(LocalText("updateRestart"));
  EXPECT_TRUE(App.IsExitRequested());
  // The script runs as a process of its own, and the shell creates the record before the first
  // line is in it. Waiting for "/LOG=", the last argument, means the lines before it are there
  // too.
  ASSERT_TRUE(App.Until([&] { return ReadTestFile(Record).find("/LOG=") != std::string::npos; }));
  const std::string Folder = UpdatesFolder() + "/2.0.0";
  // The whole record is compared, so an argument added, dropped or moved fails here.
  EXPECT_EQ(ReadTestFile(Record), "/VERYSILENT\n/SUPPRESSMSGBOXES\n/NORESTART\n/NOCANCEL\n/SP-\n/LOG=" + Folder + "/install.log\n");
}

TEST_F(UpdateJourney, AnInstallerChangedOnTheWayIsRemovedAndNeverRuns) {
  const std::vector<uint8_t> Signed = RecordingInstaller(Record);
  std::vector<uint8_t> Changed = Signed;
  // The tenth byte from the end is one of the padding's x characters. The length stays the same
  // and the script would still run, so only a check of the content can tell the two apart, and a
  // record file would betray a run.
  Changed[Changed.size() - 10] = 'y';
  App.Platform().OfferInstaller("available", "2.0.0", Signed, &Changed);
  App.Start();
  App.SignIn();
  ASSERT_TRUE(App.Until([&] { return App.IsShown(LocalText("updateNow")); })) << App.ShownTexts();
  App.ClickText(LocalText("updateNow"));
  ASSERT_TRUE(App.Until([&] { return App.IsShown(LocalText("updateFailedCheck")); })) << App.ShownTexts();
  EXPECT_TRUE(App.IsShown(LocalText("updateTryAgain")));
  EXPECT_TRUE(App.IsShown(LocalText("updateDownloadPage")));
  EXPECT_FALSE(App.IsShown(LocalText("updateRestart")));
  EXPECT_FALSE(std::filesystem::exists(UpdatesFolder() + "/2.0.0/Setup.exe"));
  // An installer started by mistake would need a moment to write its record, so the test gives it
  // half a second before looking.
  App.Advance(0.5);
  EXPECT_FALSE(std::filesystem::exists(Record));
  // The download page of the offer opens in the browser.
  App.ClickText(LocalText("updateDownloadPage"));
  EXPECT_EQ(App.OpenedUrls().back(), App.Platform().GetBaseUrl() + App.Platform().InstallerPath("2.0.0"));
}

TEST_F(UpdateJourney, LaterDismissesTheNoticeForTheRunAndTheSettingsRowBringsItBackDownloading) {
  App.Platform().OfferInstaller("available", "2.0.0", RecordingInstaller(Record));
  // The download must not finish during this test: it is expected to be still at Downloading after
  // InstallUpdate(), and to be cancelled from there.
  App.Platform().HoldRequests("/files/updates/");
  App.Start();
  App.SignIn();
  ASSERT_TRUE(App.Until([&] { return App.IsShown(LocalText("updateLater")); }));
  EXPECT_EQ(App.Mode().GetAvailableVersion(), "2.0.0");
  App.ClickText(LocalText("updateLater"));
  EXPECT_FALSE(App.IsShown(LocalText("updateReady")));
  // Opening a model and closing it builds the way back to the list, which is where a dismissed
  // notice could wrongly come up again.
  App.ClickText("Garden chair");
  ASSERT_TRUE(App.Until([&] { return App.OnOverlay(); }));
  App.Mode().CloseModel();
  App.Advance(0.2);
  EXPECT_TRUE(App.OnModels());
  EXPECT_FALSE(App.IsShown(LocalText("updateReady")));
  // Called directly in place of a click on the settings row. It has to bring the dismissed notice
  // back and start the download in one go.
  App.Mode().InstallUpdate();
  App.Frame();
  EXPECT_TRUE(App.IsShown(LocalText("updateReady")));
  EXPECT_EQ(App.Mode().GetUpdater()->GetState(), ELumivaleUpdateState::Downloading);
  App.ClickText(LocalText("updateCancel"));
  EXPECT_EQ(App.Mode().GetUpdater()->GetState(), ELumivaleUpdateState::Idle);
  App.Platform().StopHolding();
}

TEST_F(UpdateJourney, ARequiredUpdateBlocksEverythingButTheStatusAndEscapeLeavesItUp) {
  App.Platform().OfferInstaller("Required", "2.0.0", RecordingInstaller(Record));
  // There is no sign-in here: the status asked at the start is enough to bring the card up.
  App.Start();
  ASSERT_TRUE(App.Until([&] { return App.Mode().IsUpdateRequired(); }));
  App.Frame();
  EXPECT_TRUE(App.IsShown(LocalText("updateRequired")));
  EXPECT_TRUE(App.IsShown(LocalText("updateRequiredText")));
  EXPECT_TRUE(App.IsShown(LocalText("updateNow")));
  EXPECT_TRUE(App.IsShown(LocalText("updateQuit")));
  // 27 is the Escape key. The text and the card are both checked afterwards, since Escape closes
  // other cards, as the report below shows.
  App.PressKey(27);
  App.Frame();
  EXPECT_TRUE(App.IsShown(LocalText("updateRequired")));
  EXPECT_TRUE(App.Mode().GetLayers()->HasCard(App.Mode().GetUpdateRequiredCard()));

  // Whatever is tried now, the platform hears nothing but the status.
  const size_t Before = App.Platform().GetRequests().size();
  // Four ways to reach the platform are tried: signing in, the demos, another check and the
  // report. The loop below accepts any number of status requests, even none, but no other path.
  App.Mode().SignInWithPassword(SampleEmail, SamplePassword, false);
  App.Mode().ExploreDemos();
  App.Mode().CheckForUpdate();
  App.Mode().OpenReport();
  App.Advance(1.0);
  for (const std::string& Path : RequestPathsSince(Before)) EXPECT_EQ(Path, "/api/native-apps/lumivale/status");
  EXPECT_TRUE(App.Mode().IsUpdateRequired());
  // A report cannot reach the platform now: the card says so at once instead of waiting.
  App.ClickText(LocalText("reportSend"));
  EXPECT_TRUE(App.IsShown(LocalText("reportFailed")));
  // This Escape takes away the report card on top and must leave the required card under it
  // standing.
  App.PressKey(27);
  App.Frame();
  EXPECT_FALSE(App.Mode().GetReportCard());
  EXPECT_TRUE(App.IsShown(LocalText("updateRequired")));

  // The installation still works from the card: the download is a file, not a platform request.
  App.ClickText(LocalText("updateNow"));
  ASSERT_TRUE(App.Until([&] { return App.IsShown(LocalText("updateRestart")); })) << App.ShownTexts();
  App.ClickText(LocalText("updateQuit"));
  EXPECT_TRUE(App.IsExitRequested());
}

TEST_F(UpdateJourney, AnAnswer426WhileOpeningEndsItBehindTheCardWhichThenOffersTheInstallation) {
  App.Start();
  App.SignIn();
  const auto Screen = App.Mode().GetModelsScreen();
  // Every picture of the list is in before the fault is set, so the list has finished loading when
  // the opening begins.
  ASSERT_TRUE(App.Until([&] { return Screen->CountShownPictures() == App.ListPictures(); }));
  App.Platform().AddFault({"POST", "/api/3d/export", ETestFaultKind::Status, 426, R"({"download_url":"https://example.org/get"})"});
  // The 426 makes the application ask for the status again. Holding that answer keeps the first
  // form of the card, with the download page only, on screen long enough to be checked.
  App.Platform().HoldRequests("/api/native-apps/lumivale/status");
  App.ClickText("Garden chair");
  ASSERT_TRUE(App.Until([&] { return App.Mode().IsUpdateRequired(); }));
  App.Frame();
  EXPECT_FALSE(App.LoadingUp());
  EXPECT_FALSE(App.Mode().bOpening);
  // Nothing installable was known: only the download page, the address of the answer 426.
  EXPECT_TRUE(App.IsShown(LocalText("updateDownload")));
  App.ClickText(LocalText("updateDownload"));
  EXPECT_EQ(App.OpenedUrls().back(), "https://example.org/get");
  App.PressKey(27);
  App.Frame();
  EXPECT_TRUE(App.IsShown(LocalText("updateRequired")));

  // The status asked again now offers the installer: the card is made again with "updateNow".
  App.Platform().OfferInstaller("Required", "2.0.0", RecordingInstaller(Record));
  App.Platform().StopHolding();
  ASSERT_TRUE(App.Until([&] { return App.IsShown(LocalText("updateNow")); })) << App.ShownTexts();
  // One card means the new one replaced the old instead of lying on top of it.
  EXPECT_EQ(App.Mode().GetLayers()->NumCards(), 1u);

  // A later choice on the list starts nothing.
  const size_t Before = App.Platform().RequestsTo("POST", "/api/3d/export").size();
  // OpenModel() is called directly, past the card that covers the list, so the refusal is tested
  // in the mode itself. The count of export requests must stay as it was.
  App.Mode().OpenModel(App.Mode().GetModelList().front());
  App.Advance(0.5);
  EXPECT_FALSE(App.LoadingUp());
  EXPECT_EQ(App.Platform().RequestsTo("POST", "/api/3d/export").size(), Before);
}

TEST_F(UpdateJourney, AStatusForAServerLeftBehindIsIgnoredAndANewServerIsAskedAgain) {
  App.Platform().HoldRequests("/api/native-apps/lumivale/status");
  App.Start();
  // The first server must have received its question before the change of server, or there would
  // be no late answer to ignore.
  ASSERT_TRUE(App.Platform().WaitForHeld(1));
  ASSERT_TRUE(App.Until([&] { return App.FormReady(); }));
  // The person turns to the development server before the first answer came.
  App.Platform().OfferInstaller("available", "2.0.0", RecordingInstaller(Record));
  // The two servers disagree on purpose: the old one offers 2.0.0, the new one nothing. An
  // available version at the end could therefore only come from the old answer.
  App.DevelopmentPlatform().SetStatusBody(R"({"update": "none", "latest": "1.0.0"})");
  App.Client().SetServer(App.DevelopmentPlatform().GetBaseUrl());
  App.Mode().ExploreDemos();
  // The old answer is released only after the new server has been asked, so it arrives as the late
  // one.
  ASSERT_TRUE(App.Until([&] { return !App.DevelopmentPlatform().RequestsTo("GET", "/api/native-apps/lumivale/status").empty(); }));
  App.Platform().StopHolding();
  App.Advance(0.5);
  EXPECT_TRUE(App.Mode().GetAvailableVersion().empty());
  EXPECT_FALSE(App.IsShown(LocalText("updateReady")));
}

TEST_F(UpdateJourney, ARequiredStatusClosesTheMenuAndSettingsAndTheNoticeBeforeItsCard) {
  App.Platform().OfferInstaller("available", "2.0.0", RecordingInstaller(Record));
  App.Start();
  App.SignIn();
  ASSERT_TRUE(App.Until([&] { return App.IsShown(LocalText("updateLater")); }));
  // Menu, settings and notice are all open when the status turns to required, so each has
  // something to close.
  App.Mode().ShowMenu(true);
  App.Mode().ShowSettings();
  App.Frame();
  ASSERT_TRUE(App.Mode().GetSettingsCard());
  App.Platform().OfferInstaller("Required", "2.0.0", RecordingInstaller(Record));
  App.Mode().CheckForUpdate();
  ASSERT_TRUE(App.Until([&] { return App.Mode().IsUpdateRequired(); }));
  App.Frame();
  EXPECT_FALSE(App.Mode().GetSettingsCard());
  EXPECT_FALSE(App.Mode().GetMenuCard());
  EXPECT_FALSE(App.Mode().GetUpdateNotice());
  EXPECT_FALSE(App.IsShown(LocalText("updateLater")));
  // Only the required card may be left; a menu or settings card still lying under it would raise
  // the count.
  EXPECT_EQ(App.Mode().GetLayers()->NumCards(), 1u);
  EXPECT_TRUE(App.IsShown(LocalText("updateRequired")));
}

TEST_F(UpdateJourney, AComputerThatCannotShowModelsGetsItsCardOverTheSignInFromTheStart) {
  // The override is global to the process, so it covers only Start() and is taken back at once;
  // otherwise later tests would run on the lowered level. The card must stay up even after the
  // level is restored.
  SetMaxSupportedFeatureLevelForTesting(ERHIFeatureLevel::ES3_1);
  App.Start();
  SetMaxSupportedFeatureLevelForTesting(std::nullopt);
  App.Frame();
  ASSERT_TRUE(App.Mode().GetCannotShowCard());
  EXPECT_TRUE(App.OnSignIn());
  EXPECT_TRUE(App.IsShown(LocalText("cannotShow")));
  EXPECT_TRUE(App.IsShown(LocalText("cannotShowCard")));
  App.PressKey(27);
  App.Frame();
  EXPECT_TRUE(App.IsShown(LocalText("cannotShow")));
  EXPECT_NE(App.Journal().find("This computer cannot show a model: the \"cannot show\" card is up"), std::string::npos);
  App.ClickText(LocalText("updateQuit"));
  EXPECT_TRUE(App.IsExitRequested());
}

}  // namespace
