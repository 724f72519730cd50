/*
 * Checks how scene settings are read from a glTF scene's extras, and how ISO dates become ticks.
 * Most cases hand JSON text straight to ReadSceneDescriptionFromExtras; the first-scene test
 * builds a whole file instead, parses it into an asset and goes through ReadSceneDescription. Both
 * ways yield an FSceneDescription whose optional parts stay unset when their input does not
 * qualify. ParseIso8601 supplies expected dates in the first test and is itself checked in the
 * last one.
 */
#include <gtest/gtest.h>

#include "Gltf/glTFRuntimeAsset.h"
#include "Scene/LumivaleSceneDescription.h"
#include "TestGltf.h"

namespace {
// Text that does not parse becomes a default value instead of a failure, so a typo in a test's
// JSON shows up as unset fields.
FJsonValue Json(const char* Text) { return FJson::Parse(Text).value_or(FJsonValue()); }

// Serialises G as it stands at the call, so a later edit of G.Doc needs a new asset to be seen.
std::shared_ptr<UglTFRuntimeAsset> AssetOf(const FTestGltf& G) {
  auto Result = FglTFRuntimeParser::FromData(G.Glb(), {});
  auto Asset = NewObject<UglTFRuntimeAsset>(nullptr);
  // A file that does not parse leaves the asset without a parser, which is what those cases read.
  static_cast<void>(Asset->SetParser(Result.Parser));
  return Asset;
}
}  // namespace

TEST(SceneDescriptionTest, ReadsEveryMakerKeyOfTheSceneExtras) {
  const FSceneDescription D = ReadSceneDescriptionFromExtras(Json(R"({
    "korvix_display_unit": "cm",
    "korvix_sun": {"latitude": 47.4, "longitude": 8.5, "hour": 15.5, "timeZone": "Europe/Zurich", "northOffsetDeg": 12,
                   "date": "2024-06-21T18:30:00Z",
                   "utcOffsets": [{"fromUtc": "2024-03-31T01:00:00Z", "minutes": 119.5}, {"fromUtc": "nonsense", "minutes": 60},
                                  {"fromUtc": "2024-10-27T01:00:00Z", "minutes": -30.5}]},
    "korvix_sky": {"name": "", "sunLit": true, "weather": "Overcast"},
    "korvix_shots": [{"name": "Door", "position": [0, 0, 0], "target": [0, 0, -1000]}],
    "korvix_follow": {"source": {"kind": "Scene", "resourceId": 42}, "version": "7"},
    "korvix_indoors": {"version": "1"},
    "korvix_camera": {"scene": {"fov": 40}},
    "korvix_picture_logo": {"logo_url": "https://example.com/logo.png",
                            "look": {"width_share": 0.2, "max_height_share": 0.1, "margin_share": 0.02, "opacity": 0.9}},
    "korvix_surroundings": {"version": 1}
  })"));
  EXPECT_EQ(D.DisplayUnit, "cm");
  ASSERT_TRUE(D.Sun.has_value());
  EXPECT_DOUBLE_EQ(D.Sun->Latitude, 47.4);
  EXPECT_DOUBLE_EQ(D.Sun->Hour, 15.5);
  EXPECT_DOUBLE_EQ(D.Sun->NorthOffsetDeg, 12);
  EXPECT_EQ(D.Sun->TimeZone, "Europe/Zurich");
  EXPECT_TRUE(D.Sun->bHasDate);
  // The input says 18:30 UTC on that day; the time of day is cut off.
  EXPECT_EQ(D.Sun->Date, *ParseIso8601("2024-06-21"));  // the day only
  // Three rows go in. The one whose fromUtc is no date is dropped by itself, and its neighbours
  // keep their order.
  ASSERT_EQ(D.Sun->UtcOffsets.size(), 2u);
  // Minutes are rounded to whole numbers, and a half does not go away from zero: 119.5 becomes
  // 120, but -30.5 becomes -30.
  EXPECT_EQ(D.Sun->UtcOffsets[0].Minutes, 120);
  EXPECT_EQ(D.Sun->UtcOffsets[1].Minutes, -30);
  ASSERT_TRUE(D.Sky.has_value());
  EXPECT_EQ(D.Sky->Weather, ESkyWeather::Overcast);
  EXPECT_TRUE(D.Sky->bSunLit);
  ASSERT_EQ(D.Shots.size(), 1u);
  // The shot states no fov of its own; 40 is the value given under korvix_camera's scene.
  EXPECT_EQ(D.Shots[0].Look.Fov, 40.0f);
  ASSERT_TRUE(D.Follow.has_value());
  EXPECT_EQ(D.Follow->ResourceId, 42);
  EXPECT_EQ(D.Follow->Version, "7");
  // The source object is written back as compact JSON, without the spaces of the input.
  EXPECT_EQ(D.Follow->SourceJson, R"({"kind":"Scene","resourceId":42})");
  // The version is the string "1" here, so a numeric string counts like the number.
  EXPECT_TRUE(D.bInterior);
  EXPECT_TRUE(D.PictureLogo.bValid);
  EXPECT_EQ(D.PictureLogo.LogoUrl, "https://example.com/logo.png");
  EXPECT_TRUE(D.Camera.SceneLook.bValid);
  EXPECT_NE(D.SunSkyText.find("Europe/Zurich"), std::string::npos);
  EXPECT_NE(D.SunSkyText.find("Overcast"), std::string::npos);
}

TEST(SceneDescriptionTest, MalformedExtrasStayUnsetOnTheirOwn) {
  struct Case {
    const char* Extras;
    bool bSun, bSky, bFollow, bInterior;
    const char* Unit;
  };
  // Each row lists the extras, then which parts must be set, then the unit. The sun rows show that
  // a sun needs at least one usable offset row: a missing list, an empty list and a row without
  // minutes all leave it unset, even with latitude, longitude and hour present.
  const Case Cases[] = {
      {R"({"korvix_display_unit": ""})", false, false, false, false, ""},
      {R"({"korvix_display_unit": 5, "korvix_sun": {"latitude": 1, "longitude": 2, "hour": 3}})", false, false, false, false, "mm"},
      {R"({"korvix_sun": {"latitude": 1, "longitude": 2, "hour": 3, "utcOffsets": []}})", false, false, false, false, "mm"},
      {R"({"korvix_sun": {"latitude": 1, "longitude": 2, "hour": 3, "utcOffsets": [{"fromUtc": "2024-01-01"}]}})", false, false, false, false, "mm"},
      {R"({"korvix_sky": {"weather": "clear"}, "korvix_indoors": {"version": 2}})", false, false, false, false, "mm"},
      {R"({"korvix_sky": {"name": "x", "weather": "hail"}, "korvix_indoors": {"version": true}})", false, true, false, true, "mm"},
      {R"({"korvix_follow": {"source": {"kind": "file"}, "version": ""}, "korvix_indoors": {"version": 1.2}})", false, false, false, true, "mm"},
      {R"({"korvix_follow": {"source": "nope", "version": "3"}, "korvix_indoors": {"version": "one"}})", false, false, false, false, "mm"},
  };
  for (const Case& C : Cases) {
    const FSceneDescription D = ReadSceneDescriptionFromExtras(Json(C.Extras));
    EXPECT_EQ(D.Sun.has_value(), C.bSun) << C.Extras;
    // A sky without a name is dropped, while an unknown weather such as "hail" costs just the
    // weather and the sky stays.
    EXPECT_EQ(D.Sky.has_value(), C.bSky) << C.Extras;
    EXPECT_EQ(D.Follow.has_value(), C.bFollow) << C.Extras;
    // The version counts as 1 after conversion to a whole number: true and 1.2 pass, 2 and "one"
    // do not.
    EXPECT_EQ(D.bInterior, C.bInterior) << C.Extras;
    // A unit of the wrong type, such as the number 5, falls back to "mm" just as a missing one
    // does.
    EXPECT_EQ(D.DisplayUnit, C.Unit) << C.Extras;
  }
  // Weather names are matched without regard to case.
  EXPECT_EQ(ReadSceneDescriptionFromExtras(Json(R"({"korvix_sky": {"name": "x", "weather": "CLEAR"}})")).Sky->Weather, ESkyWeather::Clear);
}

TEST(SceneDescriptionTest, ReadsOnlyTheFirstSceneOfTheFile) {
  FTestGltf G;
  // Index 1 makes the scene added below the file's default scene. Its "m" must still be ignored,
  // so the first reading gives the fallback "mm".
  G.Doc["scene"] = 1;
  G.Doc["scenes"].push_back({{"nodes", nlohmann::json::array()}, {"extras", {{"korvix_display_unit", "m"}}}});
  EXPECT_EQ(ReadSceneDescription(AssetOf(G).get()).DisplayUnit, "mm");
  // The shots are a number instead of a list, which must not stop the unit beside them from being
  // read.
  G.Doc["scenes"][0]["extras"] = {{"korvix_display_unit", "in"}, {"korvix_sky", {{"name", "a"}}}, {"korvix_shots", 3}};
  EXPECT_EQ(ReadSceneDescription(AssetOf(G).get()).DisplayUnit, "in");
  // A null asset is allowed and gives the defaults.
  EXPECT_EQ(ReadSceneDescription(nullptr).DisplayUnit, "mm");

  // Equal sun and sky objects give equal text whatever else differs; the sky alone counts.
  const auto A = ReadSceneDescriptionFromExtras(Json(R"({"korvix_sky": {"name": "a", "weather": "clear"}, "korvix_display_unit": "cm"})"));
  // The sky's keys stand in the opposite order here, so the text cannot depend on the order in
  // which the file wrote them.
  const auto B = ReadSceneDescriptionFromExtras(Json(R"({"korvix_display_unit": "m", "korvix_sky": {"weather": "clear", "name": "a"}})"));
  EXPECT_FALSE(A.SunSkyText.empty());
  EXPECT_EQ(A.SunSkyText, B.SunSkyText);
}

TEST(SceneDescriptionTest, ParsesIsoDates) {
  struct Case {
    const char* Text;
    // No value means that the text must be refused.
    std::optional<int64_t> TicksAfterDay;  // after 2024-06-21 00:00 UTC
  };
  const int64_t Day = *ParseIso8601("2024-06-21");
  const int64_t Second = LumivaleTicks::PerSecond;
  // Offsets are subtracted to reach UTC: 02:00 at +02:00 is midnight, and 22:00 at -02:00 on the
  // 20th is midnight of the 21st, so both give 0. A month of 13, a day-first date and letters
  // after the Z are refused outright, not read in part.
  const Case Cases[] = {{"2024-06-21T00:00:01Z", Second},      {"2024-06-21T02:00:00+02:00", 0}, {"2024-06-20T22:00:00-02:00", 0},
                        {"2024-06-21T00:00:00.5Z", Second / 2}, {"2024-13-01", std::nullopt},    {"21.06.2024", std::nullopt},
                        {"2024-06-21T10:00:00Zulu", std::nullopt}};
  for (const Case& C : Cases) {
    const auto Ticks = ParseIso8601(C.Text);
    // Stops here on a mismatch, because the comparison below dereferences both optionals.
    ASSERT_EQ(Ticks.has_value(), C.TicksAfterDay.has_value()) << C.Text;
    if (Ticks) {
      EXPECT_EQ(*Ticks - Day, *C.TicksAfterDay) << C.Text;
    }
  }
  // Days count from 0001-01-01: 1970-01-01 lies 719162 days on.
  EXPECT_EQ(*ParseIso8601("1970-01-01"), 719162LL * LumivaleTicks::PerDay);
}
