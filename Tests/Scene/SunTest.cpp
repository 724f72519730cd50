#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "Scene/LumivaleSunSky.h"
#include "SunPosition/SunPosition.h"

namespace {

int64_t At(const char* Iso) { return ParseIso8601(Iso).value(); }

FSunSettings Place(double Latitude, double Longitude, std::vector<FUtcOffsetChange> Offsets = {{0, 0}}) {
  FSunSettings S;
  S.Latitude = Latitude;
  S.Longitude = Longitude;
  S.UtcOffsets = std::move(Offsets);
  return S;
}

// Sixteen places on every continent, polar day and night, 1950 to 2100, against PyEphem's sun
// (Data/make-sun-reference.py wrote the table).
TEST(SunPositionTest, AgreesWithAnIndependentEphemerisWithinAHundredthOfADegree) {
  std::ifstream File(std::string(LUMIVALE_TEST_DATA_DIR) + "/sun-reference.csv");
  ASSERT_TRUE(File) << "the reference table is missing";
  std::string Line;
  std::getline(File, Line);
  int Rows = 0, Polar = 0, BelowHorizon = 0;
  double WorstElevation = 0, WorstAzimuth = 0;
  while (std::getline(File, Line)) {
    std::stringstream Fields(Line);
    std::string Name, Latitude, Longitude, Utc, Azimuth, Elevation;
    std::getline(Fields, Name, ',');
    std::getline(Fields, Latitude, ',');
    std::getline(Fields, Longitude, ',');
    std::getline(Fields, Utc, ',');
    std::getline(Fields, Azimuth, ',');
    std::getline(Fields, Elevation, ',');
    int Year, Month, Day, Hour, Minute, Second;
    ASSERT_EQ(std::sscanf(Utc.c_str(), "%d-%d-%dT%d:%d:%dZ", &Year, &Month, &Day, &Hour, &Minute, &Second), 6) << Line;
    FSunPositionData Sun;
    USunPositionFunctionLibrary::GetSunPosition(std::stof(Latitude), std::stof(Longitude), 0, false, Year, Month, Day, Hour, Minute, Second, Sun);
    const double ElevationError = std::abs(Sun.Elevation - 180.0 - std::stod(Elevation));
    // The azimuth's error as an angle on the sky: near the zenith (or the nadir) a shift far
    // below a hundredth of a degree turns the azimuth a lot.
    double AzimuthError = std::abs(Sun.Azimuth - std::stod(Azimuth));
    AzimuthError = std::min(AzimuthError, 360.0 - AzimuthError) * std::cos(DegreesToRadians(std::stod(Elevation)));
    EXPECT_LE(ElevationError, 0.01) << Line;
    EXPECT_LE(AzimuthError, 0.01) << Line;
    WorstElevation = std::max(WorstElevation, ElevationError);
    WorstAzimuth = std::max(WorstAzimuth, AzimuthError);
    Polar += std::abs(std::stod(Latitude)) > 66.6;
    BelowHorizon += std::stod(Elevation) < 0;
    ++Rows;
  }
  EXPECT_EQ(Rows, 176);
  EXPECT_GT(Polar, 0);
  EXPECT_GT(BelowHorizon, 0);
  std::printf("worst errors: elevation %.5f, azimuth %.5f degrees\n", WorstElevation, WorstAzimuth);
}

TEST(SunDirectionTest, PointsFromTheGroundToTheSunWithNorthTurnedByTheOffset) {
  // Berlin at a summer noon (UTC 11:00): the sun stands high in the south.
  FSunSettings Berlin = Place(52.52, 13.405);
  double Elevation = 0;
  const FVector Noon = SunDirection(Berlin, At("2024-06-21T11:08:00Z"), &Elevation);
  EXPECT_NEAR(Elevation, 60.9, 0.3);
  EXPECT_NEAR(Noon.Size(), 1.0, 1e-12);
  EXPECT_NEAR(Noon.Z, std::sin(DegreesToRadians(Elevation)), 1e-12);
  EXPECT_LT(Noon.X, -0.45) << "south is -x";
  EXPECT_NEAR(Noon.Y, 0, 0.02);
  // A north offset of 90 degrees turns the azimuth: south becomes west (-y).
  Berlin.NorthOffsetDeg = 90;
  const FVector Turned = SunDirection(Berlin, At("2024-06-21T11:08:00Z"));
  EXPECT_NEAR(Turned.Y, Noon.X, 1e-9);
  EXPECT_NEAR(Turned.Z, Noon.Z, 1e-12);
}

TEST(SunTimeTest, LocalHoursBecomeUtcThroughTheOffsetTable) {
  // 60 minutes, then 120 from 01:00 UTC on 2024-03-31.
  const FSunSettings S = Place(48, 11, {{At("2020-01-01"), 60}, {At("2024-03-31T01:00:00Z"), 120}});
  // 02:30 local reads first as 02:30 UTC (offset 120), which gives 00:30 UTC, where 60 holds.
  EXPECT_EQ(LocalToUtc(S, At("2024-03-31"), 2.5), At("2024-03-31T01:30:00Z"));
  EXPECT_EQ(LocalToUtc(S, At("2024-07-01T17:00:00Z"), 14.0), At("2024-07-01T12:00:00Z")) << "the date is cut to its day";
  EXPECT_EQ(UtcOffsetMinutesAt(S, At("1999-01-01")), 60) << "before every row: the first row's";
  EXPECT_EQ(UtcOffsetMinutesAt(Place(0, 0, {}), At("1999-01-01")), 0);
  EXPECT_EQ(LocalToUtc(S, At("2024-03-31"), 12.0 + 0.4 / 3600), At("2024-03-31T10:00:00Z")) << "whole seconds";

  // The local date: the model's own, else the instant's day in local time.
  EXPECT_EQ(LocalDate(S, At("2024-07-01T22:30:00Z")), At("2024-07-02"));
  FSunSettings Dated = S;
  Dated.Date = At("2023-05-05");
  Dated.bHasDate = true;
  EXPECT_EQ(LocalDate(Dated, At("2024-07-01T22:30:00Z")), At("2023-05-05"));
}

TEST(SunTimeTest, OffsetRowsAndHoursOutsideADayAreNotRead) {
  struct FCase {
    const char* Sun;
    size_t Rows;  // 0: no sun settings at all
  };
  const FCase Cases[] = {
      {R"({"latitude": 1, "longitude": 2, "hour": 9, "utcOffsets": [{"fromUtc": "2024-01-01", "minutes": 2880}]})", 1},
      {R"({"latitude": 1, "longitude": 2, "hour": 9, "utcOffsets": [{"fromUtc": "2024-01-01", "minutes": 2881}]})", 0},
      {R"({"latitude": 1, "longitude": 2, "hour": 9, "utcOffsets": [{"fromUtc": "2024-01-01", "minutes": -5e9}, {"fromUtc": "2024-01-01", "minutes": 1}]})", 1},
      {R"({"latitude": 1, "longitude": 2, "hour": 1e7, "utcOffsets": [{"fromUtc": "2024-01-01", "minutes": 60}]})", 0},
      {R"({"latitude": 1, "longitude": 2, "hour": -1e6, "utcOffsets": [{"fromUtc": "2024-01-01", "minutes": 60}]})", 1},
  };
  for (const FCase& Case : Cases) {
    const auto Extras = FJson::ParseObject(std::string(R"({"korvix_sun": )") + Case.Sun + "}");
    ASSERT_TRUE(Extras);
    const std::optional<FSunSettings> Sun = ReadSun(*Extras);
    EXPECT_EQ(Sun ? Sun->UtcOffsets.size() : 0u, Case.Rows) << Case.Sun;
  }
}

TEST(ClampSunHourTest, KeepsTheHourWhereTheSunStandsHighEnough) {
  const FSunSettings Berlin = Place(52.52, 13.405, {{At("2000-01-01"), 120}});
  EXPECT_EQ(ClampSunHour(Berlin, At("2024-06-21"), 25, true), 24);
  EXPECT_EQ(ClampSunHour(Berlin, At("2024-06-21"), -1, true), 0);
  EXPECT_EQ(ClampSunHour(Berlin, At("2024-06-21"), 15.25, false), 15.25);

  // Before sunrise: the first hour at which the sun reaches 10 degrees.
  const double Early = ClampSunHour(Berlin, At("2024-06-21"), 2, false);
  double Elevation = 0;
  SunDirection(Berlin, LocalToUtc(Berlin, At("2024-06-21"), Early), &Elevation);
  EXPECT_NEAR(Elevation, 10.0, 0.02);
  SunDirection(Berlin, LocalToUtc(Berlin, At("2024-06-21"), Early - 0.05), &Elevation);
  EXPECT_LT(Elevation, 10.0);
  EXPECT_GT(Early, 5.0);
  EXPECT_LT(Early, 7.0);
  const double Late = ClampSunHour(Berlin, At("2024-06-21"), 23, false);
  EXPECT_GT(Late, 19.5);
  EXPECT_LT(Late, 21.0);

  // Polar night: every hour becomes the hour of the highest sun, a little after local noon.
  const FSunSettings Tromso = Place(69.65, 18.96, {{At("2000-01-01"), 60}});
  const double Peak = ClampSunHour(Tromso, At("2024-12-21"), 3, false);
  EXPECT_NEAR(ClampSunHour(Tromso, At("2024-12-21"), 21, false), Peak, 1e-9);
  EXPECT_NEAR(Peak, 11.75, 0.25);
}

TEST(FullSunDegreesTest, ReadsTheNumberOrFallsBackToTen) {
  const std::pair<std::optional<std::string>, double> Cases[] = {
      {R"({"fullSunDegrees": 6.5})", 6.5}, {std::nullopt, 10},          {"not json", 10}, {"[6]", 10},
      {R"({"fullSunDegrees": 0})", 10},    {R"({"other": 3})", 10},     {R"({"FULLSUNDEGREES": 4})", 4},
  };
  for (const auto& [Text, Expected] : Cases) EXPECT_EQ(ParseFullSunDegrees(Text), Expected) << Text.value_or("(no file)");
  EXPECT_EQ(LoadFullSunDegrees(), 10.0) << "the shipped sun.json";
}

}  // namespace
