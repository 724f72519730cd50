// The graphics quality in the running application: picked once by a real speed test of our
// renderer, a choice in the settings kept for good, and the one step-down after a slow first
// minute of walking, with a speed line in the journal every minute.
#include <gtest/gtest.h>

#include "AppHarness.h"
#include "Config/Config.h"
#include "Render/RenderQuality.h"
#include "Shell/LumivaleGameMode.h"
#include "Shell/LumivaleStrings.h"
#include "Viewing/LumivalePerson.h"
#include "Viewing/LumivaleSettings.h"
#include "Viewing/LumivaleSettingsRows.h"
#include "Viewing/LumivaleUpscaler.h"

namespace {

constexpr auto UserFile = EConfigFile::GameUserSettings;

size_t Count(const std::string& Text, const std::string& Part) {
  size_t N = 0;
  for (size_t At = Text.find(Part); At != std::string::npos; At = Text.find(Part, At + 1)) ++N;
  return N;
}

// A user whose quality the app picked at level 2 on an earlier start.
void StorePickedLevel(FAppHarness& App, int Level) {
  std::string Ini = "[Lumivale]\nQualityPickRule=1\nbQualityStepped=False\nRenderScaleRule=2\n[ScalabilityGroups]\n";
  for (const char* Group : {"ViewDistance", "AntiAliasing", "Shadow", "GlobalIllumination", "Reflection", "PostProcess", "Texture", "Effects",
                            "Foliage", "Shading", "Landscape"})
    Ini += std::string("sg.") + Group + "Quality=" + std::to_string(Level) + "\n";
  App.Home().Write("data/lumivale/Config/GameUserSettings.ini", Ini);
  FConfigCache::Get().Reload();
}

void OpenDemo(FAppHarness& App) {
  ASSERT_TRUE(App.Until([&] { return App.FormReady(); }));
  App.ClickText(LocalText("exploreDemos"));
  ASSERT_TRUE(App.Until([&] { return App.OnModels() && App.IsShown(LocalText("demoPavilion")); }));
  App.ClickText(LocalText("demoPavilion"));
  ASSERT_TRUE(App.Until([&] { return App.OnOverlay() && !App.LoadingUp(); }, 20.0)) << App.Journal() << App.ShownTexts();
}

// Frames of the given length for the seconds, the person walking ahead (or standing) all along.
void Walk(FAppHarness& App, double Seconds, float FrameSeconds, bool bWalking = true) {
  for (double Done = 0; Done < Seconds; Done += FrameSeconds) {
    if (bWalking)
      if (ALumivalePerson* Person = GetPerson(&App.Mode())) Person->AddMovementInput(Person->GetActorForwardVector(), 1.0f);
    App.Frame(FrameSeconds);
  }
}

TEST(GraphicsQualityJourney, TheFirstStartPicksTheLevelFromARealSpeedTestAndLaterStartsKeepIt) {
  FAppHarness App;
  App.LeaveQualityPickRunning();
  App.Start();
  // Play has begun without the speed test's result: it draws on a thread of its own while frames go on.
  ASSERT_TRUE(FLumivaleSettings::IsQualityPickRunning());
  EXPECT_EQ(Count(App.Journal(), "Quality picked by the app"), 0u);
  int Frames = 0;
  ASSERT_TRUE(App.Until([&] { return !FLumivaleSettings::IsQualityPickRunning() || (++Frames, false); }, 60.0));
  EXPECT_GT(Frames, 1) << "the game thread drew frames while the speed test ran";
  const std::string First = App.Journal();
  ASSERT_EQ(Count(First, "Quality picked by the app: level "), 1u) << First;
  EXPECT_NE(First.find(", speed-test score "), std::string::npos) << First;
  const int32_t Picked = FLumivaleSettings::GetUniformQualityLevel();
  ASSERT_GE(Picked, 0);
  EXPECT_NE(First.find("Quality picked by the app: level " + std::to_string(Picked) + " of 3"), std::string::npos) << First;
  EXPECT_EQ(First.find("Graphics: none"), std::string::npos) << "the renderer named the adapter\n" << First;
  FConfigCache::Get().Reload();
  EXPECT_EQ(FConfigCache::Get().GetInt(UserFile, "Lumivale", "QualityPickRule"), 1);
  EXPECT_EQ(FConfigCache::Get().GetInt(UserFile, "ScalabilityGroups", "sg.ShadowQuality"), Picked);

  ASSERT_TRUE(App.Until([&] { return App.FormReady(); }));
  EXPECT_FALSE(App.IsShown(FLumivaleUpscaler::GetName())) << "no upscaler here, so no credit on the sign-in card";

  App.Restart();
  const std::string Second = App.Journal();
  EXPECT_EQ(Count(Second, "Quality picked by the app"), 0u) << Second;
  EXPECT_EQ(FLumivaleSettings::GetUniformQualityLevel(), Picked);
}

TEST(GraphicsQualityJourney, ASlowFirstMinuteOfWalkingStepsDownOnceAndEachMinuteWritesASpeedLine) {
  FAppHarness App;
  StorePickedLevel(App, 2);
  App.Start();
  ASSERT_EQ(FLumivaleSettings::GetUniformQualityLevel(), 2);
  EXPECT_EQ(FRenderQuality::FromConsoleVariables().ShadowMapSize, 2048);
  OpenDemo(App);

  // Behind other windows nothing counts, however slow.
  App.InjectWindowEvent(EInputEventKind::FocusLost);
  Walk(App, 61, 1 / 5.0f);
  EXPECT_EQ(Count(App.Journal(), "Speed: "), 0u);
  EXPECT_EQ(FLumivaleSettings::GetUniformQualityLevel(), 2);
  App.InjectWindowEvent(EInputEventKind::FocusGained);

  Walk(App, 61, 1 / 20.0f);
  const std::string Journal = App.Journal();
  EXPECT_EQ(Count(Journal, "A minute of walking drew 20 pictures a second: the app stepped its pick down to level 1"), 1u) << Journal;
  EXPECT_EQ(FLumivaleSettings::GetUniformQualityLevel(), 1);
  EXPECT_EQ(FRenderQuality::FromConsoleVariables().ShadowMapSize, 1024) << "the renderer's settings follow the level";
  EXPECT_EQ(Count(Journal, "Shown: " + LocalText("qualitySteppedDown")), 1u) << Journal;
  EXPECT_GE(Count(Journal, "Speed: walking 20 pictures a second"), 1u) << Journal;

  // Slower still and standing: nothing more changes in this run, and the lines go on.
  Walk(App, 30, 1 / 5.0f);
  Walk(App, 31, 1 / 5.0f, false);
  const std::string Later = App.Journal();
  EXPECT_EQ(Count(Later, "the app stepped its pick down"), 1u);
  EXPECT_EQ(FLumivaleSettings::GetUniformQualityLevel(), 1);
  EXPECT_EQ(Count(Later, "Speed: walking "), 2u) << Later;
  // A hitch counts nowhere.
  Walk(App, 1.5, 1.5f);
  EXPECT_EQ(Count(App.Journal(), "Speed: walking "), 2u);
  FConfigCache::Get().Reload();
  EXPECT_EQ(FConfigCache::Get().GetBool(UserFile, "Lumivale", "bQualityStepped"), true) << "the mark outlives the run";
}

TEST(GraphicsQualityJourney, AChoiceInTheSettingsIsStoredAppliedAndNeverChangedAutomatically) {
  FAppHarness App;
  App.Start();
  const auto Sections = FLumivaleSettings::BuildRows(App.Mode());
  const FLumivaleSettingsRow* Quality = nullptr;
  for (const auto& Section : Sections)
    for (const auto& Row : Section.Rows)
      if (Row.Id == "quality") Quality = &Row;
  ASSERT_TRUE(Quality);
  Quality->SetChoice(3);
  EXPECT_EQ(Quality->GetChoice(), 3);
  EXPECT_EQ(FRenderQuality::FromConsoleVariables().MsaaSamples, 8);
  OpenDemo(App);
  Walk(App, 61, 1 / 10.0f);
  EXPECT_EQ(Count(App.Journal(), "the app stepped its pick down"), 0u);
  EXPECT_EQ(Count(App.Journal(), "Speed: walking 10 pictures a second"), 1u);
  EXPECT_EQ(Quality->GetChoice(), 3);

  // Even with the pick's rule forgotten, a chosen level is never picked again.
  FConfigCache::Get().RemoveKey(UserFile, "Lumivale", "QualityPickRule");
  ASSERT_TRUE(FConfigCache::Get().Flush(UserFile));
  App.Restart();
  EXPECT_EQ(Count(App.Journal(), "Quality picked by the app"), 0u);
  EXPECT_EQ(FLumivaleSettings::GetUniformQualityLevel(), 3);
}

// A vendor back end that reports support, as a machine with the vendor's runtime would.
class FSupportingBackEnd : public IDLSSBackEnd {
 public:
  bool IsSupported() const override { return true; }
  void Enable(bool) override {}
  float OptimalScreenPercentage(UDLSSMode Mode, double, double) const override { return Mode == UDLSSMode::Quality ? 66.67f : 0.0f; }
};

TEST(GraphicsQualityJourney, WhereTheUpscalerRunsTheSignInCardAndTheSettingsNameIt) {
  UDLSSLibrary::SetBackEnd(std::make_unique<FSupportingBackEnd>());
  FAppHarness App;
  App.Start();
  EXPECT_TRUE(FLumivaleUpscaler::IsOn());
  ASSERT_TRUE(App.Until([&] { return App.FormReady() && App.IsShown(FLumivaleUpscaler::GetName()); })) << App.ShownTexts();
  bool bGraphicsRow = false;
  for (const auto& Section : FLumivaleSettings::BuildRows(App.Mode()))
    for (const auto& Row : Section.Rows)
      if (Row.Id == "graphics") bGraphicsRow = Row.IsShown() && Row.ValueText() == "NVIDIA\xC2\xAE DLSS";
  EXPECT_TRUE(bGraphicsRow);
}

}  // namespace
