/*
 * Feeds small JSON texts to the reader of a picture's logo settings and checks what it accepts.
 * Most texts are put together from fragments: a look, with or without a plate, is wrapped with the
 * logo's address, then parsed and read. A faulty plate costs just the plate, while a fault in the
 * address or the rest of the look makes the whole logo invalid.
 */
#include <gtest/gtest.h>

#include "Viewing/LumivalePictureLogo.h"

namespace {

// Text that does not parse fails the test here and yields a default logo, so the caller can go on.
FLumivalePictureLogo Read(const std::string& Text) {
  const std::optional<FJsonValue> Extras = FJson::Parse(Text);
  EXPECT_TRUE(Extras) << Text;
  return Extras ? ReadPictureLogo(*Extras) : FLumivalePictureLogo();
}

const char* Plate = R"("plate": {"opacity": 0.4, "padding_share": 0.18, "radius_share": 0.25})";

// Both arguments are pasted in as raw JSON: Look is a list of members without braces, and Url
// brings its own quotes. A case can thus pass 5 to put a number where a string belongs.
std::string Extras(const std::string& Look, const std::string& Url = R"("https://x.invalid/l.png")") {
  return R"({"korvix_picture_logo": {"logo_url": )" + Url + R"(, "look": {)" + Look + "}}}";
}

TEST(PictureLogoTest, ReadsTheLookAndItsPlate) {
  const FLumivalePictureLogo Logo = Read(Extras(std::string(R"("width_share": 0.2, "max_height_share": 0.1, "margin_share": 0.02, "opacity": 0.9, )") + Plate));
  ASSERT_TRUE(Logo.bValid);
  EXPECT_EQ(Logo.LogoUrl, "https://x.invalid/l.png");
  EXPECT_FLOAT_EQ(Logo.WidthShare, 0.2f);
  EXPECT_FLOAT_EQ(Logo.HeightShare, 0.1f);
  EXPECT_FLOAT_EQ(Logo.MarginShare, 0.02f);
  EXPECT_FLOAT_EQ(Logo.Opacity, 0.9f);
  EXPECT_TRUE(Logo.bTinted);  // no tone given
  EXPECT_FLOAT_EQ(Logo.PlateOpacity, 0.4f);
  EXPECT_FLOAT_EQ(Logo.PlatePaddingShare, 0.18f);
  EXPECT_FLOAT_EQ(Logo.PlateRadiusShare, 0.25f);
}

TEST(PictureLogoTest, ToneAndPlateDecideTheTint) {
  const std::string Base = R"("width_share": 0.2, "max_height_share": 0.1, "margin_share": 0, "opacity": 1)";
  struct FCase { std::string Look; bool bTinted; float PlateOpacity; };
  // With a usable plate the logo is tinted unless the tone is OWN. A radius share of 0.6, or none,
  // drops the plate: its opacity reads 0 although 0.4 was given, and the tint goes with it.
  const FCase Cases[] = {
      {Base + R"(, "logo_tone": "OWN", )" + Plate, false, 0.4f},
      {Base + R"(, "logo_tone": "white", )" + Plate, true, 0.4f},
      {Base, false, 0},                                                    // no plate: own colours
      {Base + R"(, "plate": {"opacity": 0.4, "padding_share": 0.1, "radius_share": 0.6})", false, 0},
      {Base + R"(, "plate": {"opacity": 0.4, "padding_share": 0.1})", false, 0},
  };
  for (const FCase& Case : Cases) {
    const FLumivalePictureLogo Logo = Read(Extras(Case.Look));
    ASSERT_TRUE(Logo.bValid) << Case.Look;
    EXPECT_EQ(Logo.bTinted, Case.bTinted) << Case.Look;
    EXPECT_FLOAT_EQ(Logo.PlateOpacity, Case.PlateOpacity) << Case.Look;
  }
}

TEST(PictureLogoTest, AnythingMissingOrOutOfRangeIsNotValid) {
  // A width share of 0.2 passes elsewhere but 0 and 0.6 do not; a margin of 0 passes but 0.3 and
  // -0.1 do not. A number in quotes is not converted.
  const std::string Texts[] = {
      R"({})",
      R"({"korvix_picture_logo": "logo.png"})",
      Extras(R"("width_share": 0.2, "max_height_share": 0.1, "margin_share": 0, "opacity": 1)", R"("")"),
      Extras(R"("width_share": 0.2, "max_height_share": 0.1, "margin_share": 0, "opacity": 1)", "5"),
      Extras(R"("width_share": 0, "max_height_share": 0.1, "margin_share": 0, "opacity": 1)"),
      Extras(R"("width_share": 0.6, "max_height_share": 0.1, "margin_share": 0, "opacity": 1)"),
      Extras(R"("width_share": 0.2, "max_height_share": 0.1, "margin_share": 0.3, "opacity": 1)"),
      Extras(R"("width_share": 0.2, "max_height_share": 0.1, "margin_share": -0.1, "opacity": 1)"),
      Extras(R"("width_share": 0.2, "max_height_share": 0.1, "margin_share": 0, "opacity": 0)"),
      Extras(R"("width_share": 0.2, "max_height_share": 0.1, "margin_share": 0)"),
      Extras(R"("width_share": "0.2", "max_height_share": 0.1, "margin_share": 0, "opacity": 1)"),
      R"({"korvix_picture_logo": {"logo_url": "u"}})",
  };
  for (const std::string& Text : Texts) EXPECT_FALSE(Read(Text).bValid) << Text;
  // Member names match ignoring case, as everywhere in the maker's extras.
  EXPECT_TRUE(Read(R"({"Korvix_Picture_Logo": {"LOGO_URL": "u", "Look": {"Width_Share": 0.2, "max_height_share": 0.1, "margin_share": 0, "opacity": 1}}})").bValid);
}

}  // namespace
