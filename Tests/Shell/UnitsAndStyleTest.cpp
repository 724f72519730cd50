#include <gtest/gtest.h>

#include "../Support/TestHome.h"
#include "Shell/LumivaleStyleNames.h"
#include "Shell/LumivaleUnits.h"
#include "Slate/SlateColor.h"
#include "Text/NumberFormat.h"

namespace {

TEST(UnitsTest, LengthsInEveryUnitWithTheUnitsDecimals) {
  FTestHome Home;
  const std::string Path = Home.Write("units.json", R"({"MM": {"mm": 1}, "cm": {"mm": 10, "decimals": 1},
      "km": {"mm": 1000000, "decimals": 3}, "m": {"mm": 1000, "decimals": 2}, "in": {"mm": 25.4, "decimals": 1},
      "zero": {"mm": 0, "decimals": 1}, "broken": 5, "half": {"decimals": 2.9}})");
  FLumivaleUnits Units;
  Units.LoadFrom(Path);
  FCulture::SetCurrentLanguage("en");
  struct FCase { double Mm; const char* Unit; const char* Text; };
  const FCase Cases[] = {
      {1234567, "m", "1234.57"},  // no thousands separator
      {12345, "mm", "12345"},     // "MM" in the file answers "mm"
      {12345, "CM", "1234.5"},
      {25, "in", "1.0"},          // 0.984 rounds up and keeps its decimal
      {1234567, "km", "1.235"},
      {0.125, "half", "0.12"},    // a true tie rounds to even; decimals read as a whole number
      {-0.4, "mm", "0"},          // no negative zero
      {7, "unknown", "7"},        // an unknown unit formats like "mm"
      {7, "broken", "7"},         // so does a member that is no object
      {15, "zero", "15.0"},       // a unit of 0 mm counts as millimetres
  };
  for (const auto& Case : Cases) EXPECT_EQ(Units.FormatLength(Case.Mm, Case.Unit), Case.Text) << Case.Mm << " " << Case.Unit;
  FCulture::SetCurrentLanguage("de");
  EXPECT_EQ(Units.FormatLength(1234567, "m"), "1234,57");
  FCulture::SetCurrentLanguage("en");

  FLumivaleUnits Empty;  // a missing file: every length in whole millimetres
  Empty.LoadFrom(Home.Path() + "/missing.json");
  EXPECT_EQ(Empty.FormatLength(1234.6, "m"), "1235");
  EXPECT_EQ(DisplayUnitOrDefault(""), "mm");
  EXPECT_EQ(DisplayUnitOrDefault("cm"), "cm");
}

TEST(UnitsTest, ShippedTableHasTheUsualUnits) {
  for (const char* Unit : {"mm", "cm", "m"}) EXPECT_NE(FLumivaleUnits::Get().FindUnit(Unit), nullptr) << Unit;
}

TEST(NumberFormatTest, GroupingAndMinimumDigits) {
  FCulture::SetCurrentLanguage("en");
  FNumberFormattingOptions Options;
  Options.MaximumFractionalDigits = 2;
  EXPECT_EQ(FormatNumber(1234567.891, Options), "1,234,567.89");
  EXPECT_EQ(FormatNumber(2.5, Options), "2.5");
  Options.MinimumFractionalDigits = 2;
  EXPECT_EQ(FormatNumber(2.5, Options), "2.50");
  FCulture::SetCurrentLanguage("fr-FR");
  EXPECT_EQ(FormatNumber(1234.5, Options), "1.234,50");
  FCulture::SetCurrentLanguage("en");
}

TEST(StyleTest, PaletteIsLinearLightOfTheSrgbDigits) {
  const FLinearColor Text = LumivalePalette::ColourText;
  EXPECT_NEAR(Text.R, 0.7454, 5e-5);
  EXPECT_NEAR(Text.G, 0.7454, 5e-5);
  EXPECT_NEAR(Text.B, 0.7454, 5e-5);
  EXPECT_EQ(Text.A, 1.0f);
  const FLinearColor Ground = LumivalePalette::ColourGround;
  EXPECT_NEAR(Ground.R, 0.0027, 5e-5);
  EXPECT_NEAR(Ground.B, 0.0033, 5e-5);
  // Copies are made after their sources.
  EXPECT_EQ(LumivalePalette::ColourBorder, LumivalePalette::ColourLine);
  EXPECT_EQ(LumivalePalette::ColourDangerKit, LumivalePalette::ColourDanger);
  EXPECT_EQ(LinearFromHex("zz0000"), FLinearColor::Black());
}

TEST(StyleTest, FortyThreeNamesComparedIgnoringCase) {
  const auto& Names = LumivaleStyle::AllNames();
  EXPECT_EQ(Names.size(), 43u);
  for (const auto& Name : Names) EXPECT_EQ(Name.rfind("Lumivale.", 0), 0u) << Name;
  EXPECT_TRUE(LumivaleStyle::SameStyleName("lumivale.button.PRIMARY", LumivaleStyle::ButtonPrimary));
}

}  // namespace
