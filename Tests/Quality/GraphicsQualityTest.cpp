/*
 * Exercises how a graphics quality level is chosen, applied, stored and lowered, and which
 * graphics contexts count as capable. Levels 0 to 3 live in process-wide singletons for
 * scalability, user settings, console variables and configuration, so the tests share a fixture
 * that puts this state back to a known start. Results are read back from the render quality built
 * out of the console variables, from the configuration reloaded from disk, and from the journal.
 * The automatic pick finishes some time after the call that starts it, so a test has to pump
 * before it judges the outcome.
 */
#include <gtest/gtest.h>

#include "Config/Config.h"
#include "Core/GraphicsInfo.h"
#include "Console/ConsoleVariables.h"
#include "Render/FeatureLevel.h"
#include "Render/RenderQuality.h"
#include "Scalability/GameUserSettings.h"
#include "Scalability/Scalability.h"
#include "SettingsHost.h"
#include "Shell/LumivaleJournal.h"
#include "Viewing/LumivaleSettings.h"
#include "PumpUntil.h"
#include "../Support/TestHome.h"

namespace {

constexpr auto UserFile = EConfigFile::GameUserSettings;

// Reloads first, so the answer is what was stored and not a value held only in memory. An absent
// key gives nullopt, which the tests tell apart from a stored false.
std::optional<bool> StoredBool(const char* Key) {
  FConfigCache::Get().Reload();
  return FConfigCache::Get().GetBool(UserFile, "Lumivale", Key);
}

// Home is a member, so it is built before the constructor body runs and destroyed after the
// destructor body: settings are loaded and the journal is closed while the test home still exists.
struct QualityTest : ::testing::Test {
  FTestHome Home;
  QualityTest() {
    Scalability::Reset();
    UGameUserSettings::Get().LoadSettings();
    UGameUserSettings::Get().ApplyNonResolutionSettings();
    FConsoleVariables::Get().ResetAll();
    // ResetAll has just put the console variables back, so the current levels are set once more to
    // bring the variables in line with them. Earlier in the constructor this would be undone by
    // the reset.
    Scalability::SetQualityLevels(Scalability::GetQualityLevels(), true);
    JournalStart("test");
  }
  ~QualityTest() override { JournalEnd(); }
  // The parse result is dereferenced directly, so Text has to be valid JSON.
  static std::shared_ptr<const FJsonValue> Json(const char* Text) { return std::make_shared<const FJsonValue>(*FJson::Parse(Text)); }
};

TEST_F(QualityTest, AScoreReachesTheLevelOfTheLimitsAtMostItAndBuiltInGraphicsStayLow) {
  const std::vector<float> Defaults = FLumivaleSettings::GetScoreLimits();
  EXPECT_EQ(Defaults, (std::vector<float>{115, 150, 200}));
  // The level is the number of limits the score reaches: 114.9 reaches none and gives 0, exactly
  // 115 gives 1, 199 reaches 115 and 150 and gives 2, 1000 reaches all three and gives 3. The last
  // case would also reach 3 by its score of 500, but integrated graphics hold it at 0.
  struct Case {
    float Score;
    bool bIntegrated;
    int32_t Level;
  } Cases[] = {{0, false, 0}, {114.9f, false, 0}, {115, false, 1}, {150, false, 2}, {199, false, 2}, {1000, false, 3}, {500, true, 0}};
  for (const Case& C : Cases) EXPECT_EQ(FLumivaleSettings::QualityLevelForScore(C.Score, C.bIntegrated, Defaults), C.Level) << C.Score;
}

TEST_F(QualityTest, EachLevelChangesWhatTheRendererSpendsAndMixedGroupsHaveNoUniformLevel) {
  std::vector<FRenderQuality> PerLevel;
  for (int32_t Level = 0; Level <= 3; ++Level) {
    FLumivaleSettings::ApplyQualityLevel(Level);
    EXPECT_EQ(FLumivaleSettings::GetUniformQualityLevel(), Level);
    // The console variables hold one level at a time, so each level is captured before the next
    // one overwrites it. The index in PerLevel equals the level.
    PerLevel.push_back(FRenderQuality::FromConsoleVariables());
  }
  for (int32_t Level = 1; Level <= 3; ++Level) {
    const FRenderQuality& Lower = PerLevel[Level - 1];
    const FRenderQuality& Higher = PerLevel[Level];
    EXPECT_LT(Lower.ShadowMapSize, Higher.ShadowMapSize) << Level;
    EXPECT_LT(Lower.MsaaSamples, Higher.MsaaSamples) << Level;
    EXPECT_LT(Lower.ViewDistanceScale, Higher.ViewDistanceScale) << Level;
    // The bias runs the other way, and neighbouring levels may share a value, hence GE and not GT.
    // The two ends are pinned further down at 2 and 0.
    EXPECT_GE(Lower.TextureMipBias, Higher.TextureMipBias) << Level;
    EXPECT_LT(Lower.MaxAnisotropy, Higher.MaxAnisotropy) << Level;
  }
  EXPECT_FALSE(PerLevel[0].bColourGrading);
  EXPECT_TRUE(PerLevel[1].bColourGrading);
  EXPECT_EQ(PerLevel[0].TextureMipBias, 2);
  EXPECT_EQ(PerLevel[3].TextureMipBias, 0);
  // Stored for the next start.
  FConfigCache::Get().Reload();
  // Level 3 was the last one the loop applied, so that is the value left in the file.
  EXPECT_EQ(FConfigCache::Get().GetInt(UserFile, "ScalabilityGroups", "sg.TextureQuality"), 3);

  Scalability::FQualityLevels Mixed = Scalability::GetQualityLevels();
  // One group at 1 among groups at 3 is enough to lose the uniform level, which is reported as -1.
  // GetQualityLevelOrBest still has to name a real level and gives 3.
  Mixed.Levels[6] = 1;
  Scalability::SetQualityLevels(Mixed);
  EXPECT_EQ(FLumivaleSettings::GetUniformQualityLevel(), -1);
  EXPECT_EQ(FLumivaleSettings::GetQualityLevelOrBest(), 3);
  EXPECT_FALSE(FLumivaleSettings::StepQualityDown(10));
  FLumivaleSettings::MigrateRenderScaleRule();
  EXPECT_EQ(FLumivaleSettings::GetUniformQualityLevel(), -1) << "the migration applies no level to mixed groups";
  FConfigCache::Get().Reload();
  // The rule number is stored even though no level was applied.
  EXPECT_EQ(FConfigCache::Get().GetInt(UserFile, "Lumivale", "RenderScaleRule"), 2);
}

TEST_F(QualityTest, OnlyServerLinesOfAGroupAndLevelWithAnRNameAndANumberAreTaken) {
  // Each entry tests one condition. A section needs a known group and a level from 0 to 3, matched
  // without regard to case, with no trailing space and an object as its value. A name needs
  // something after "r." and may hold neither a space nor a letter such as ü. A value may be a
  // JSON number or a text that reads as one number, so 4 and "-.5" pass, while "", ".", "1.2.3",
  // "high" and true do not.
  const auto Sections = FJson::Parse(R"({
    "shadowquality@1": {"r.Shadow.MaxResolution": "2048", "sg.ShadowQuality": "2", "r.Shadow Distance": "1",
                        "r.Shadow.DistanceScale": "high", "r.": "1", "r.Shadow.Künstler": "1", "r.MSAACount": 4,
                        "r.Empty": "", "r.Sign": "-.5", "r.Dot": ".", "r.TwoPoints": "1.2.3", "r.Flag": true},
    "ShadowQuality@4": {"r.Shadow.MaxResolution": "256"},
    "WeatherQuality@1": {"r.Shadow.MaxResolution": "256"},
    "TextureQuality@0": "r.MaxAnisotropy=1",
    "TextureQuality@0 ": {"r.MaxAnisotropy": "1"}
  })");
  ASSERT_TRUE(Sections);
  // Section names keep the spelling they came with, numbers become text, and the entries come out
  // ordered by name: r.MSAACount is first here although it stands later in the source.
  EXPECT_EQ(FLumivaleSettings::FilterQualitySections(*Sections), (std::vector<FLumivaleQualityEntry>{
                                                                    {"shadowquality@1", "r.MSAACount", "4"},
                                                                    {"shadowquality@1", "r.Shadow.MaxResolution", "2048"},
                                                                    {"shadowquality@1", "r.Sign", "-.5"},
                                                                }));
}

TEST_F(QualityTest, TheServersLevelsAreStoredOnceAppliedAtOnceAndAgainAtTheNextStart) {
  // The server's lines below belong to level 1, so that level must be in force for them to show:
  // the shadow map goes from 1024 to 256.
  FLumivaleSettings::ApplyQualityLevel(1);
  EXPECT_EQ(FRenderQuality::FromConsoleVariables().ShadowMapSize, 1024);
  const auto Quality = Json(R"({"sections": {"ShadowQuality@1": {"r.Shadow.MaxResolution": 256, "r.NobodyKnowsMe": "3"}},
                                "limits": [100, 120, 140]})");
  FLumivaleSettings::StoreServerQuality(Quality);
  EXPECT_EQ(FRenderQuality::FromConsoleVariables().ShadowMapSize, 256) << "applied at once; the unknown name is passed over";
  EXPECT_EQ(FLumivaleSettings::GetScoreLimits(), (std::vector<float>{100, 120, 140}));
  // Neither the same content again nor a null pointer adds a journal line. The null also leaves
  // the stored lines in place, since the restart below still finds 256.
  FLumivaleSettings::StoreServerQuality(Quality);
  FLumivaleSettings::StoreServerQuality(nullptr);
  const std::string Journal = ReadJournal();
  size_t Lines = 0;
  for (size_t At = Journal.find("Our server's levels"); At != std::string::npos; At = Journal.find("Our server's levels", At + 1)) ++Lines;
  EXPECT_EQ(Lines, 1u) << Journal;
  // Two settings are counted because r.NobodyKnowsMe has a valid name and number; that no console
  // variable answers to it does not matter for the count.
  EXPECT_NE(Journal.find("Our server's levels: 2 engine settings, its own score limits"), std::string::npos) << Journal;

  // The next start: the engine's scalability configuration is fresh, the stored text brings the lines back.
  Scalability::Reset();
  FConsoleVariables::Get().ResetAll();
  UGameUserSettings::Get().LoadSettings();
  UGameUserSettings::Get().ApplyNonResolutionSettings();
  FConfigCache::Get().SetBool(UserFile, "Lumivale", "bQualityChosen", true);  // no pick in this start
  // With a choice on record this starts no speed test, so level 1 stays. A shadow map of 256
  // instead of 1024 then proves that the server's line is in force again.
  FLumivaleSettings::PickQualityAutomatically();
  EXPECT_EQ(FLumivaleSettings::GetUniformQualityLevel(), 1);
  EXPECT_EQ(FRenderQuality::FromConsoleVariables().ShadowMapSize, 256);
}

TEST_F(QualityTest, LimitsThatAreNotThreeIncreasingPositiveNumbersLeaveTheAppsOwn) {
  // In turn: not increasing, too few, not positive, a text among the numbers, and no list at all.
  // One bad entry rejects the whole set; the good numbers beside it are not mixed with the
  // defaults.
  for (const char* Limits : {"[120, 110, 200]", "[100, 150]", "[0, 150, 200]", "[100, \"x\", 200]", "{}"}) {
    FLumivaleSettings::ApplyServerQuality(*FJson::Parse(std::string(R"({"limits": )") + Limits + "}"));
    EXPECT_EQ(FLumivaleSettings::GetScoreLimits(), (std::vector<float>{115, 150, 200})) << Limits;
  }
  EXPECT_NE(ReadJournal().find("Our server's levels: 0 engine settings, the app's own score limits"), std::string::npos);
}

// The stages build on each other's stored state: the pick, a later start, the step down, then the
// user's choice. Moving one changes what the next one proves.
TEST_F(QualityTest, TheFirstStartPicksFromARealSpeedTestOnceAndAChoiceEndsEveryAutomaticChange) {
  FLumivaleSettings::PickQualityAutomatically();
  EXPECT_TRUE(FLumivaleSettings::IsQualityPickRunning()) << "the speed test draws on a thread of its own";
  // ASSERT, because everything after this line needs a finished pick.
  ASSERT_TRUE(PumpUntil([] { return !FLumivaleSettings::IsQualityPickRunning(); }, 60.0));
  const float Score = UGameUserSettings::Get().LastGPUBenchmarkResult;
  EXPECT_GT(Score, 0) << "the renderer drew the speed test";
  const int32_t Picked = FLumivaleSettings::GetUniformQualityLevel();
  // The score depends on the machine, so the expected level is worked out from the measured score
  // and not written down.
  EXPECT_EQ(Picked, FLumivaleSettings::QualityLevelForScore(Score, FGraphicsInfo::Get().bIntegrated, FLumivaleSettings::GetScoreLimits()));
  const std::string Journal = ReadJournal();
  EXPECT_NE(Journal.find("Quality picked by the app: level " + std::to_string(Picked) + " of 3 ("), std::string::npos) << Journal;
  EXPECT_NE(Journal.find(", speed-test score "), std::string::npos) << Journal;
  FConfigCache::Get().Reload();
  EXPECT_EQ(FConfigCache::Get().GetInt(UserFile, "Lumivale", "QualityPickRule"), 1);
  EXPECT_EQ(StoredBool("bQualityStepped"), false);

  // Picked once: a later start keeps what is stored.
  FLumivaleSettings::ApplyQualityLevel(3);
  // A real score is above zero, so -1 serves as a marker that another speed test would overwrite.
  // It stays in place for the check at the end of the test.
  UGameUserSettings::Get().LastGPUBenchmarkResult = -1;
  FLumivaleSettings::PickQualityAutomatically();
  EXPECT_EQ(UGameUserSettings::Get().LastGPUBenchmarkResult, -1) << "no second speed test";
  EXPECT_EQ(FLumivaleSettings::GetUniformQualityLevel(), 3);

  // One step down after a slow minute, never a second.
  EXPECT_FALSE(FLumivaleSettings::StepQualityDown(30.0f));
  // 30 pictures a second was still enough and 25 is not. The level was set to 3 above, so there is
  // room below it whatever the machine picked.
  EXPECT_TRUE(FLumivaleSettings::StepQualityDown(25.0f));
  EXPECT_EQ(FLumivaleSettings::GetUniformQualityLevel(), 2);
  EXPECT_EQ(StoredBool("bQualityStepped"), true);
  EXPECT_NE(ReadJournal().find("A minute of walking drew 25 pictures a second: the app stepped its pick down to level 2"), std::string::npos);
  // Even 5 is refused now, because the step already taken is on record.
  EXPECT_FALSE(FLumivaleSettings::StepQualityDown(5.0f));

  // The user's choice: stored, applied, and nothing automatic afterwards, even for a fresh pick rule.
  FSettingsHost Host;
  FLumivaleSettings::OnQualityRowChanged(Host, 3);
  EXPECT_EQ(Host.Commands, std::vector<std::string>{"surroundings"});
  // Clears the marks of the earlier step and the finished pick, so that only the user's choice is
  // left to hold back the two calls below.
  FConfigCache::Get().SetBool(UserFile, "Lumivale", "bQualityStepped", false);
  FConfigCache::Get().RemoveKey(UserFile, "Lumivale", "QualityPickRule");
  EXPECT_FALSE(FLumivaleSettings::StepQualityDown(5.0f));
  FLumivaleSettings::PickQualityAutomatically();
  EXPECT_EQ(UGameUserSettings::Get().LastGPUBenchmarkResult, -1);
  EXPECT_EQ(FLumivaleSettings::GetUniformQualityLevel(), 3);
}

TEST_F(QualityTest, ALevelChosenWhileTheSpeedTestRunsStandsAndAPickGivenUpChangesNothing) {
  FLumivaleSettings::PickQualityAutomatically();
  FSettingsHost Host;
  // The choice is made before the first pump, while the pick is under way; when the speed test
  // ends, its result must not replace level 1.
  FLumivaleSettings::OnQualityRowChanged(Host, 1);
  ASSERT_TRUE(PumpUntil([] { return !FLumivaleSettings::IsQualityPickRunning(); }, 60.0));
  EXPECT_EQ(FLumivaleSettings::GetUniformQualityLevel(), 1);

  // Play ends before the test does: its score still comes back, and changes nothing.
  FConfigCache::Get().RemoveKey(UserFile, "Lumivale", "bQualityChosen");
  // With the mark of the user's choice removed a new pick can start, and -1 makes the arrival of
  // its score visible.
  UGameUserSettings::Get().LastGPUBenchmarkResult = -1;
  FLumivaleSettings::PickQualityAutomatically();
  FLumivaleSettings::CancelQualityPick();
  EXPECT_FALSE(FLumivaleSettings::IsQualityPickRunning());
  // Cancelling ends the running state at once while the speed test goes on, so the wait has to
  // watch the score instead of IsQualityPickRunning.
  ASSERT_TRUE(PumpUntil([] { return UGameUserSettings::Get().LastGPUBenchmarkResult != -1; }, 60.0));
  EXPECT_EQ(FLumivaleSettings::GetUniformQualityLevel(), 1);
  // The journal covers the whole test, so this holds for both picks.
  EXPECT_EQ(ReadJournal().find("Quality picked by the app"), std::string::npos) << ReadJournal();
  FConfigCache::Get().Reload();
  EXPECT_EQ(FConfigCache::Get().GetInt(UserFile, "Lumivale", "QualityPickRule"), std::nullopt) << "the next start picks again";
}

TEST_F(QualityTest, AStepDownAtTheLowestLevelDoesNothing) {
  FLumivaleSettings::ApplyQualityLevel(0);
  EXPECT_FALSE(FLumivaleSettings::StepQualityDown(5.0f));
  // Absent and not false: a refused step writes nothing.
  EXPECT_EQ(StoredBool("bQualityStepped"), std::nullopt);
}

TEST_F(QualityTest, GraphicsAreCapableFromShaderModelSixOrWhenForced) {
  EXPECT_FALSE(FLumivaleSettings::IsGraphicsCapable(false, 3));
  // The bar lies between feature levels 3 and 4. The first argument forces the answer and
  // outweighs even level 1.
  EXPECT_TRUE(FLumivaleSettings::IsGraphicsCapable(false, 4));
  EXPECT_TRUE(FLumivaleSettings::IsGraphicsCapable(true, 1));
}

// What a context says of itself decides whether the renderer's programs run there.
TEST_F(QualityTest, GraphicsAreCapableWhereTheRenderersProgramsRun) {
  struct FCase {
    const char* Name;
    FGraphicsCapabilities Capabilities;
    bool bCapable;
  };
  // The context version and the shading-language text must both suffice: 3.3 with "1.50" fails,
  // and so does 4.6 with no text. Words after the number do no harm and "4.1" counts as newer than
  // 3.30, but a text that opens with words, as the ES one does, is not accepted.
  const FCase Cases[] = {
      {"OpenGL 3.3 with GLSL 3.30", {3, 3, "3.30"}, true},
      {"a newer driver with vendor words", {4, 6, "4.60 NVIDIA"}, true},
      {"a shading language without its second digit", {4, 1, "4.1"}, true},
      {"OpenGL 3.2", {3, 2, "1.50"}, false},
      {"OpenGL 2.1 of an old driver", {2, 1, "1.20"}, false},
      {"a 3.3 context whose shading language is older than the programs", {3, 3, "1.50"}, false},
      {"an ES shading language", {3, 3, "OpenGL ES GLSL ES 3.20"}, false},
      {"no shading-language text", {4, 6, ""}, false},
  };
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Not forced, so the feature level derived from the capabilities alone decides.
    EXPECT_EQ(FLumivaleSettings::IsGraphicsCapable(false, static_cast<int32_t>(FeatureLevelOf(C.Capabilities))), C.bCapable);
  }
  // The renderer's own context here (Mesa's, made headless) runs them.
  EXPECT_TRUE(FLumivaleSettings::IsGraphicsCapable(false, static_cast<int32_t>(GetMaxSupportedFeatureLevel())));
}

}  // namespace
