// Problem reports end to end: from the keys panel with a screenshot of the window and both
// journals, the screenshot scaled to 1920 wide, and the offer after a run that was killed.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "AppHarness.h"
#include "PumpUntil.h"
#include "Image/ImageDecoder.h"
#include "Screens/LumivaleReportCard.h"
#include "Security/Base64.h"
#include "Shell/LumivaleGameMode.h"
#include "Shell/LumivaleJournal.h"
#include "Shell/LumivaleStrings.h"
#include "Slate/Widgets/EditableTextBox.h"
#include "Toolkit/LumivaleLayers.h"

// RunAndKill hands this to the child, so the spawned program sees the test process's environment
// as it stands at that moment.
extern char** environ;

namespace {

// The reports the platform received, parsed.
std::vector<nlohmann::json> Reports(FTestPlatform& Platform) {
  // Requests the platform answered with an error count too, so a failed send followed by a retry
  // gives two entries. A body that is not JSON throws and fails the test.
  std::vector<nlohmann::json> Out;
  for (const auto& Request : Platform.RequestsTo("POST", "/api/contact/submit")) Out.push_back(nlohmann::json::parse(Request.Body));
  return Out;
}

// The result points into Report, so Report must outlive it. Null means no attachment has that
// name; the "attachments" key itself must be present, since the const lookup does not check for
// it.
const nlohmann::json* Attachment(const nlohmann::json& Report, const std::string& Name) {
  for (const auto& Item : Report["attachments"])
    if (Item["name"] == Name) return &Item;
  return nullptr;
}

// A missing attachment or undecodable base64 gives a default image, so callers check the size they
// expect.
FDecodedImage DecodedScreen(const nlohmann::json& Report) {
  const nlohmann::json* Screen = Attachment(Report, "screen.png");
  if (!Screen) return {};
  const auto Bytes = FBase64::Decode(Screen->at("base64").get<std::string>());
  return Bytes ? FImageDecoder::Decode(Bytes->data(), Bytes->size()) : FDecodedImage{};
}

// The card must already be open. A failed ASSERT here leaves only this helper, not the calling
// test, and the send is not waited for: callers wait for the sent or failed notice themselves.
void WriteAndSend(FAppHarness& App, const std::string& Text) {
  const auto Card = App.Mode().GetReportCard();
  ASSERT_TRUE(Card);
  App.Type(Card->GetTextBox(), Text);
  App.ClickText(LocalText("reportSend"));
}

TEST(ReportJourney, AReportFromTheKeysPanelCarriesBothJournalsAndTheWindowWithItsInterface) {
  FAppHarness App;
  App.UseHeadlessView(1280, 720);
  App.Start();
  App.Restart();  // so that a journal of the run before exists
  App.SignIn();
  App.ClickText("Garden chair");
  ASSERT_TRUE(App.Until([&] { return App.OnOverlay(); }));
  // Toggling a panel that is already open would close it and take its report button away.
  if (!App.Mode().IsKeysPanelOpen()) App.Mode().ToggleKeysPanel();
  App.Frame();
  // The panel's button and the card's carry the same text. No card exists yet, so this click opens
  // the report; the one in WriteAndSend comes after the panel has closed and sends it.
  App.ClickText(LocalText("reportSend"));
  ASSERT_TRUE(App.Until([&] { return App.Mode().GetReportCard() != nullptr; }));
  EXPECT_FALSE(App.Mode().IsKeysPanelOpen());
  App.Frame();
  EXPECT_TRUE(App.IsShown(LocalText("reportTitle")));
  WriteAndSend(App, "The chair floats");
  ASSERT_TRUE(App.Until([&] { return App.IsShown(LocalText("reportSent")); })) << App.ShownTexts();
  EXPECT_FALSE(App.Mode().GetReportCard());

  const auto Sent = Reports(App.Platform());
  ASSERT_EQ(Sent.size(), 1u);
  const nlohmann::json& Report = Sent[0];
  EXPECT_EQ(Report["kind"], "report");
  EXPECT_EQ(Report["message"], "The chair floats");
  const nlohmann::json& Diagnostics = Report["diagnostics"];
  EXPECT_EQ(Diagnostics["app"], "KORVIX Lumivale");
  EXPECT_EQ(Diagnostics["version"], "1.0.0");
  // rfind from position 0 can only match at the start, so 0 means the text begins with "Linux ".
  EXPECT_EQ(Diagnostics["system"].get<std::string>().rfind("Linux ", 0), 0u);
  EXPECT_NE(Diagnostics["graphics"].get<std::string>().find(" (driver "), std::string::npos);
  EXPECT_EQ(Diagnostics["window"], "1280 x 720");
  EXPECT_EQ(Diagnostics["upscaler"], "TSR");
  EXPECT_EQ(Diagnostics["server"], App.Platform().GetBaseUrl());
  EXPECT_EQ(Diagnostics["signed_in"], SampleEmail);
  for (const char* Key : {"built_in_graphics", "memory_gb", "quality_level", "render_scale", "quality_chosen_by_person"})
    EXPECT_TRUE(Diagnostics.contains(Key)) << Key;
  const nlohmann::json* Journal = Attachment(Report, "journal.txt");
  const nlohmann::json* Before = Attachment(Report, "journal-before.txt");
  ASSERT_TRUE(Journal && Before);
  EXPECT_NE(Journal->at("text").get<std::string>().find("A model placed"), std::string::npos);
  // Restart ended the first run in the ordinary way, so its journal has the closing line.
  EXPECT_NE(Before->at("text").get<std::string>().find("Ended cleanly"), std::string::npos);
  const FDecodedImage Screen = DecodedScreen(Report);
  ASSERT_EQ(Screen.Error, EImageError::None);
  EXPECT_EQ(Screen.Width, 1280);
  EXPECT_EQ(Screen.Height, 720);
  // The 3D view of this harness draws no world, so what is not black is the interface.
  size_t Lit = 0;
  // Four bytes a pixel, the fourth left out. The comparison binds last, so each pixel adds 0 or 1:
  // 20+20+20 is 60 and does not count, 21+20+20 does.
  for (size_t i = 0; i + 3 < Screen.Pixels.size(); i += 4) Lit += Screen.Pixels[i] + Screen.Pixels[i + 1] + Screen.Pixels[i + 2] > 60;
  EXPECT_GT(Lit, 1000u) << "the overlay's name pill and bar";
  EXPECT_NE(App.Journal().find("Shown: " + LocalText("reportSent")), std::string::npos);
}

TEST(ReportJourney, AWideWindowIsSentAt1920AndAFailedSendKeepsTheText) {
  FAppHarness App;
  App.UseHeadlessView(3840, 2160);
  App.Start();
  ASSERT_TRUE(App.Until([&] { return App.FormReady(); }));
  // Only the first send meets this fault; the second one below gets through.
  App.Platform().AddFault({"POST", "/api/contact/submit", ETestFaultKind::Status, 500, "{}"});
  App.Mode().OpenReport();
  App.Mode().OpenReport();  // twice before the screenshot came: one card
  ASSERT_TRUE(App.Until([&] { return App.Mode().GetReportCard() != nullptr; }));
  // Leaves time for a second card to turn up before they are counted.
  App.Advance(0.2);
  EXPECT_EQ(App.Mode().GetLayers()->NumCards(), 1u);
  WriteAndSend(App, "  Signed out  ");
  ASSERT_TRUE(App.Until([&] { return App.IsShown(LocalText("reportFailed")); })) << App.ShownTexts();
  // The box keeps the text exactly as typed, while the message sent below has its outer spaces
  // trimmed.
  EXPECT_EQ(App.Mode().GetReportCard()->GetTextBox()->GetText(), "  Signed out  ");
  App.ClickText(LocalText("reportSend"));
  ASSERT_TRUE(App.Until([&] { return App.IsShown(LocalText("reportSent")); })) << App.ShownTexts();
  const auto Sent = Reports(App.Platform());
  // The failed send is Sent[0], so the checks look at the retry in Sent[1].
  ASSERT_EQ(Sent.size(), 2u);
  EXPECT_EQ(Sent[1]["message"], "Signed out");
  EXPECT_EQ(Sent[1]["diagnostics"]["signed_in"], "no");
  // The diagnostics give the window's real size even though the picture is scaled: 3840 x 2160
  // halves to 1920 x 1080.
  EXPECT_EQ(Sent[1]["diagnostics"]["window"], "3840 x 2160");
  EXPECT_FALSE(Attachment(Sent[1], "journal-before.txt"));  // a first run has none
  const FDecodedImage Screen = DecodedScreen(Sent[1]);
  EXPECT_EQ(Screen.Width, 1920);
  EXPECT_EQ(Screen.Height, 1080);
}

// The real application, started headless in the home the harness made, then killed outright.
void RunAndKill() {
  // argv takes non-const char pointers, hence a modifiable copy of the path.
  std::string Program = LUMIVALE_APP;
  char* Argv[] = {Program.data(), nullptr};
  pid_t Pid = -1;
  // posix_spawn returns the error number itself, so 0 is success.
  ASSERT_EQ(posix_spawn(&Pid, Program.c_str(), nullptr, nullptr, Argv, environ), 0);
  (void)WaitUntil([] { return ReadJournal().find("] Graphics mode: ") != std::string::npos; }, 20);
  // SIGKILL cannot be caught, so the program has no chance to write its closing journal line.
  ASSERT_EQ(kill(Pid, SIGKILL), 0);
  int Status = 0;
  // Waits until the process is really gone, so it no longer writes to the home when the harness
  // starts there. WIFSIGNALED then proves the signal ended it, not an exit of its own.
  waitpid(Pid, &Status, 0);
  ASSERT_TRUE(WIFSIGNALED(Status));
}

TEST(ReportJourney, AfterAKilledRunTheReportIsOfferedTwoSecondsLaterWithoutAScreenshot) {
  // Has to come before RunAndKill, because the child inherits the environment when it is spawned.
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  FAppHarness App;
  // Runs after the harness has made the home and before Start, which must find the killed run's
  // journal there.
  RunAndKill();
  App.UseHeadlessView(640, 360);
  App.Start();
  // 1.9 s and then 0.2 s more bracket the two-second delay: no card at 1.9, a card by 2.1.
  App.Advance(1.9);
  EXPECT_FALSE(App.Mode().GetReportCard());
  App.Advance(0.2);
  ASSERT_TRUE(App.Mode().GetReportCard());
  App.Frame();
  EXPECT_TRUE(App.IsShown(LocalText("reportAfterUncleanEnd")));
  WriteAndSend(App, "It crashed");
  ASSERT_TRUE(App.Until([&] { return App.IsShown(LocalText("reportSent")); })) << App.ShownTexts();
  const auto Sent = Reports(App.Platform());
  ASSERT_EQ(Sent.size(), 1u);
  EXPECT_FALSE(Attachment(Sent[0], "screen.png"));
  const nlohmann::json* Before = Attachment(Sent[0], "journal-before.txt");
  ASSERT_TRUE(Before);
  // The missing closing line shows that this journal belongs to the killed run.
  EXPECT_EQ(Before->at("text").get<std::string>().find("Ended cleanly"), std::string::npos);

  // A clean run after it offers nothing.
  App.Restart();
  // Goes past the two-second mark, so a card still absent means that none was offered.
  App.Advance(2.5);
  EXPECT_FALSE(App.Mode().GetReportCard());
}

}  // namespace
