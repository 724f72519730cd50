/*
 * Checks the model behind the settings screen: which rows exist, when they show, and what changing
 * them does. Each test builds the sections once with BuildRows and then works only through the
 * rows' own callbacks, which ask the host and the settings anew at each call. The host must
 * therefore outlive the sections, which is why it is declared before them. Effects are read from
 * the host's recordings and from the reloaded configuration.
 */
#include <gtest/gtest.h>

#include "Config/Config.h"
#include "Scalability/GameUserSettings.h"
#include "Scalability/Scalability.h"
#include "SettingsHost.h"
#include "Shell/LumivaleStrings.h"
#include "Viewing/LumivaleSettings.h"
#include "Viewing/LumivaleSettingsRows.h"
#include "../Support/TestHome.h"

namespace {

using ERow = ELumivaleSettingsRowKind;

// Finds hidden rows as well, since IsShown is not asked. The pointer leads into Sections and is
// good only while that vector lives unchanged. An unknown id gives null, and the callers
// dereference the result at once, so the id has to exist.
const FLumivaleSettingsRow* FindRow(const std::vector<FLumivaleSettingsSection>& Sections, const std::string& Id) {
  for (const auto& Section : Sections)
    for (const auto& Row : Section.Rows)
      if (Row.Id == Id) return &Row;
  return nullptr;
}

// The ids of the rows shown now, section by section.
std::string ShownIds(const std::vector<FLumivaleSettingsSection>& Sections) {
  // A section with one shown row reads "about: version; ". A section is listed even when none of
  // its rows show.
  std::string Out;
  for (const auto& Section : Sections) {
    Out += Section.Id + ":";
    for (const auto& Row : Section.Rows)
      if (Row.IsShown()) Out += " " + Row.Id;
    Out += "; ";
  }
  return Out;
}

TEST(SettingsRowsTest, TheModelListsItsSectionsAndRowsInOrderWithTheirKindsAndTexts) {
  FTestHome Home;
  FLumivaleStrings::Get().SetLanguage("en");
  FSettingsHost Host;
  const auto Sections = FLumivaleSettings::BuildRows(Host);
  struct Expected {
    const char* Section;
    const char* Id;
    ERow Kind;
    const char* LabelKey;
  } Rows[] = {
      {"account", "name", ERow::Text, "rowName"},
      {"account", "email", ERow::Text, "rowEmail"},
      {"account", "company", ERow::Text, "rowCompany"},
      {"account", "server", ERow::Text, "server"},
      {"account", "keepSignedIn", ERow::Toggle, "keepSignedIn"},
      {"account", "signOut", ERow::Button, "rowSession"},
      {"walking", "eyeHeight", ERow::Number, "rowEyeHeight"},
      {"walking", "walkPace", ERow::Number, "rowWalkPace"},
      {"walking", "solidWalls", ERow::Toggle, "rowSolidWalls"},
      {"pictureAndWindow", "window", ERow::Choice, "rowDisplay"},
      {"pictureAndWindow", "quality", ERow::Choice, "rowQuality"},
      {"about", "version", ERow::Text, "rowVersion"},
      {"about", "graphics", ERow::Text, "rowGraphics"},
      {"about", "website", ERow::Button, "rowWebsite"},
      {"about", "newVersion", ERow::Button, "updateReady"},
  };
  // Next runs on across the sections, so the table is one flat list and both the order and the
  // section borders are checked. Hidden rows such as company count too, because the model always
  // contains them.
  size_t Next = 0;
  for (const auto& Section : Sections) {
    for (const auto& Row : Section.Rows) {
      // Must come before the table is indexed: with more rows than entries the next line would
      // read past its end. Too few rows are caught after the loops.
      ASSERT_LT(Next, std::size(Rows)) << Row.Id;
      const Expected& E = Rows[Next++];
      EXPECT_EQ(Section.Id, E.Section);
      EXPECT_EQ(Row.Id, E.Id);
      EXPECT_EQ(Row.Kind, E.Kind) << E.Id;
      EXPECT_EQ(Row.Label(), LocalText(E.LabelKey)) << E.Id;
      // Both sides of the comparison above go through the string table, so a missing key would
      // match itself. A leading bracket is what gives such a key away.
      EXPECT_NE(Row.Label().front(), '[') << E.Id << ": the string table lacks " << E.LabelKey;
    }
  }
  EXPECT_EQ(Next, std::size(Rows));
  EXPECT_EQ(Sections[0].Title(), LocalText("sectionAccount"));
  EXPECT_EQ(Sections[3].Title(), LocalText("sectionAbout"));

  const auto* Eye = FindRow(Sections, "eyeHeight");
  // Smallest value, largest value and step. The value is stored under EyeHeightMm, so the row runs
  // from 900 to 2200 millimetres.
  EXPECT_EQ((std::tuple(Eye->Min, Eye->Max, Eye->Step)), std::tuple(900, 2200, 50));
  const auto* Pace = FindRow(Sections, "walkPace");
  EXPECT_EQ((std::tuple(Pace->Min, Pace->Max, Pace->Step)), std::tuple(500, 12000, 250));
  const auto* SignOut = FindRow(Sections, "signOut");
  EXPECT_TRUE(SignOut->bDanger);
  EXPECT_EQ(SignOut->ValueText(), LocalText("signOut"));
  const auto* Quality = FindRow(Sections, "quality");
  ASSERT_EQ(Quality->ChoiceLabels.size(), 4u);
  // The position of an option is its quality level, so index 3 is the best one. Labels are called
  // and not stored as text.
  EXPECT_EQ(Quality->ChoiceLabels[3](), LocalText("qualityBest"));
  const auto* Window = FindRow(Sections, "window");
  ASSERT_EQ(Window->ChoiceLabels.size(), 2u);
  EXPECT_EQ(Window->ChoiceLabels[1](), LocalText("choiceFullScreen"));
}

TEST(SettingsRowsTest, RowsShowOnlyWhileTheHostHasSomethingToShowAndReadItWhenAsked) {
  FTestHome Home;
  FSettingsHost Host;
  const auto Sections = FLumivaleSettings::BuildRows(Host);
  // No organisation, no server name, the upscaler off, no web site, no newer version.
  EXPECT_EQ(ShownIds(Sections), "account: name email keepSignedIn signOut; walking: eyeHeight walkPace solidWalls; "
                                "pictureAndWindow: window quality; about: version; ");

  // The same model, asked again after the host's answers changed.
  Host.Organization = "Sample Studio";
  Host.ServerName = "Production";
  Host.Website = "HTTPS://www.korvix.example/lumivale";
  Host.AvailableVersion = "1.3.0";
  EXPECT_EQ(ShownIds(Sections), "account: name email company server keepSignedIn signOut; walking: eyeHeight walkPace solidWalls; "
                                "pictureAndWindow: window quality; about: version website newVersion; ");
  EXPECT_EQ(FindRow(Sections, "company")->ValueText(), "Sample Studio");
  EXPECT_EQ(FindRow(Sections, "newVersion")->ValueText(), "1.3.0");

  // The caption drops a leading http or https scheme whatever its case, and drops both when two
  // follow each other. Another scheme such as ftp stays as it is.
  struct Case {
    const char* Address;
    const char* Caption;
  } Websites[] = {
      {"HTTPS://www.korvix.example/lumivale", "www.korvix.example/lumivale"},
      {"http://korvix.example", "korvix.example"},
      {"ftp://korvix.example", "ftp://korvix.example"},
      {"https://http://odd.example", "odd.example"},
  };
  for (const Case& C : Websites) {
    Host.Website = C.Address;
    EXPECT_EQ(FindRow(Sections, "website")->ValueText(), C.Caption) << C.Address;
  }

  const std::string Version = FindRow(Sections, "version")->ValueText();
  const std::time_t Now = std::time(nullptr);
  std::tm Local{};
  localtime_r(&Now, &Local);
  EXPECT_NE(Version.find("1.2.3"), std::string::npos) << Version;
  // The version text also carries the current year. tm_year counts from 1900, so 125 stands for
  // 2025.
  EXPECT_NE(Version.find(std::to_string(Local.tm_year + 1900)), std::string::npos) << Version;
}

TEST(SettingsRowsTest, ChangingARowStoresAndAppliesItThroughTheSettingsAndTheHost) {
  FTestHome Home;
  FSettingsHost Host;
  const auto Sections = FLumivaleSettings::BuildRows(Host);
  FConfigCache& Config = FConfigCache::Get();
  const auto File = EConfigFile::GameUserSettings;

  // Both numbers lie on their row's steps: 1800 is 900 plus 18 times 50, and 6500 is 500 plus 24
  // times 250.
  FindRow(Sections, "eyeHeight")->SetNumber(1800);
  FindRow(Sections, "walkPace")->SetNumber(6500);
  FindRow(Sections, "solidWalls")->SetBool(true);
  ASSERT_EQ(Host.Applied.size(), 3u);
  // Each change hands the host the complete walk settings and not just the changed value, so the
  // last of the three holds all of them. 350 is the step height, which has no row and keeps its
  // value.
  EXPECT_EQ(Host.Applied.back(), (FLumivaleWalkSettings{1800, 350, 6500, true}));
  EXPECT_EQ(FindRow(Sections, "eyeHeight")->GetNumber(), 1800);
  EXPECT_EQ(FindRow(Sections, "walkPace")->GetNumber(), 6500);
  EXPECT_TRUE(FindRow(Sections, "solidWalls")->GetBool());
  Config.Reload();  // what reached the disk
  EXPECT_EQ(Config.GetInt(File, "Lumivale", "EyeHeightMm"), 1800);
  // Stored along with the rest although no row changed it.
  EXPECT_EQ(Config.GetInt(File, "Lumivale", "StepHeightMm"), 350);

  FindRow(Sections, "keepSignedIn")->SetBool(true);
  EXPECT_TRUE(FindRow(Sections, "keepSignedIn")->GetBool());
  FindRow(Sections, "signOut")->OnPress();
  FindRow(Sections, "website")->OnPress();
  FindRow(Sections, "newVersion")->OnPress();

  const auto* Quality = FindRow(Sections, "quality");
  Quality->SetChoice(1);
  EXPECT_EQ(Quality->GetChoice(), 1);
  // One word for each call above, in call order; "surroundings" comes from the change of quality.
  EXPECT_EQ(Host.Commands, (std::vector<std::string>{"keep", "signOut", "website", "install", "surroundings"}));
  Config.Reload();
  // Picking an option in the row counts as the user's choice, not just as a change of level.
  EXPECT_EQ(Config.GetBool(File, "Lumivale", "bQualityChosen"), true);
  EXPECT_EQ(Config.GetInt(File, "ScalabilityGroups", "sg.ShadowQuality"), 1);

  // Groups at mixed levels fit no option.
  Scalability::FQualityLevels Mixed;
  // Starts from 2 in all groups and lowers a single one to 0. The row fetched earlier reads the
  // levels anew and answers -1, meaning that no option is selected.
  Mixed.SetFromSingleQualityLevel(2);
  Mixed.Levels[4] = 0;
  Scalability::SetQualityLevels(Mixed);
  EXPECT_EQ(Quality->GetChoice(), -1);

  EXPECT_EQ(FindRow(Sections, "window")->GetChoice(), 0) << "windowed unless the engine's setting says otherwise";
}

}  // namespace
