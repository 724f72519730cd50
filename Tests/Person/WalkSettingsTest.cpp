/*
 * Checks how the walk settings are put together and stored: built-in values, then the walk file,
 * then the user's keys, each layer replacing only values it can read. An edit starts from the
 * combined result, is written back as user keys and is handed to the screen host. FTestHome comes
 * first in each test, as the files used here are written beneath it.
 */
#include <gtest/gtest.h>

#include "Config/Config.h"
#include "Loop/GameThreadTasks.h"
#include "Paths/Paths.h"
#include "RecordingScreenHost.h"
#include "Shell/LumivaleJournal.h"
#include "../Support/TestHome.h"
#include "Viewing/LumivaleSettings.h"

namespace {

TEST(WalkSettingsTest, TheWalkFileRetunesEachValueThatReadsWell) {
  FTestHome Home;
  const FLumivaleWalkSettings BuiltIn;
  // Key names match in any letter case and fractions are rounded, 1700.6 to 1701. A wrong type, an
  // out-of-range number, a root that is not an object or broken JSON leaves the built-in value.
  struct Case {
    const char* Text;  // null: no file at all
    FLumivaleWalkSettings Expected;
  } Cases[] = {
      {nullptr, BuiltIn},
      {R"({"eyeHeightMm": 1700.6, "solidWalls": true})", {1701, 350, 4000, true}},
      {R"({"EYEHEIGHTMM": 1800, "StepHeightMm": 200, "PACEMMPERSECOND": 6000})", {1800, 200, 6000, false}},
      {R"({"eyeHeightMm": "tall", "solidWalls": "yes", "stepHeightMm": null})", BuiltIn},
      {R"({"eyeHeightMm": 1e12, "stepHeightMm": -5, "paceMmPerSecond": 0})", BuiltIn},
      {R"([1650])", BuiltIn},
      {R"({"eyeHeightMm": 1700,)", BuiltIn},
      {"", BuiltIn},
  };
  int Index = 0;
  for (const Case& C : Cases) {
    // Each case has its own file name, so the first one really finds no file and none reads its
    // predecessor's text.
    const std::string Path = Home.Path() + "/walk" + std::to_string(Index++) + ".json";
    if (C.Text) Home.Write("walk" + std::to_string(Index - 1) + ".json", C.Text);
    EXPECT_EQ(FLumivaleSettings::ReadWalkDefaults(Path), C.Expected) << (C.Text ? C.Text : "no file");
  }
}

TEST(WalkSettingsTest, UserKeysOverrideTheDefaultsAndAnEditStoresAllFourAndTellsTheHost) {
  FTestHome Home;
  FConfigCache& Config = FConfigCache::Get();
  const auto File = EConfigFile::GameUserSettings;
  EXPECT_EQ(FLumivaleSettings::GetWalkSettings(), FLumivaleSettings::LoadWalkDefaults());
  EXPECT_EQ(FLumivaleSettings::LoadWalkDefaults(), FLumivaleWalkSettings()) << "the shipped walk.json keeps the built-in values";

  Config.SetInt(File, "Lumivale", "EyeHeightMm", 100);  // below what the settings row offers: kept
  Config.SetString(File, "Lumivale", "WalkPaceMmPerSecond", "99999999999");  // would overflow: passed over
  Config.SetString(File, "Lumivale", "bSolidWalls", "True");
  EXPECT_EQ(FLumivaleSettings::GetWalkSettings(), (FLumivaleWalkSettings{100, 350, 4000, true}));

  FRecordingScreenHost Host;
  FLumivaleSettings::ChangeWalkSettings(Host, [](FLumivaleWalkSettings& S) { S.WalkPaceMmPerSecond = 5000; });
  // The eye height of 100 and the solid walls come from the user's keys, so the edit must not
  // start again from the defaults.
  const FLumivaleWalkSettings Edited{100, 350, 5000, true};
  ASSERT_EQ(Host.Applied.size(), 1u);
  EXPECT_EQ(Host.Applied[0], Edited);
  EXPECT_EQ(FLumivaleSettings::GetWalkSettings(), Edited);
  // Stored on disk, all four keys, including the step height that has no settings row.
  Config.Reload();
  // This test never set the step height, so finding it after the reload shows that the edit stored
  // unchanged values too.
  EXPECT_EQ(Config.GetInt(File, "Lumivale", "StepHeightMm"), 350);
  EXPECT_EQ(Config.GetString(File, "Lumivale", "bSolidWalls"), "True");
  EXPECT_EQ(FLumivaleSettings::GetWalkSettings(), Edited);
}

TEST(WalkSettingsTest, AnEditThatCannotBeSavedHoldsForThisRunAndTheJournalSaysSo) {
  FTestHome Home;
  FGameThreadTasks::MarkCurrentThreadAsGameThread();
  JournalStart("1.0.0");
  // A file where the settings folder belongs: no write can succeed (whoever runs the test).
  Home.Write(FPaths::GeneratedConfigDir().substr(Home.Path().size() + 1), "");
  FRecordingScreenHost Host;
  FLumivaleSettings::ChangeWalkSettings(Host, [](FLumivaleWalkSettings& S) { S.EyeHeightMm = 1500; });
  // The host is told even though saving failed, so the new value takes effect for the run.
  ASSERT_EQ(Host.Applied.size(), 1u);
  EXPECT_EQ(FLumivaleSettings::GetWalkSettings().EyeHeightMm, 1500);
  // The search begins at the closing bracket, so whatever the journal puts before it does not
  // matter.
  EXPECT_NE(ReadJournal().find("] The settings could not be saved (walk settings); they last until the program ends\n"), std::string::npos)
      << ReadJournal();
  JournalEnd();
}

}  // namespace
