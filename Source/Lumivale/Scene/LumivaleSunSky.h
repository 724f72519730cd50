#pragma once
// The maker's sun and sky extras ("korvix_sun", "korvix_sky" in the scene extras), as read into
// the scene description, and the sun calculations of a model's place: local time to UTC, the
// local date, the sun's direction and the clamp of the chosen hour to the part of the day in
// which the sun stands high enough. Date-times count 100 ns ticks from 0001-01-01 00:00 UTC.
// Pure functions (the full-sun elevation of "sun.json" is read once); safe for untrusted JSON: a
// malformed extra reads as unset.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Core/Math.h"
#include "Json/Json.h"

struct FUtcOffsetChange {
  int64_t FromUtc = 0;  // ticks: the instant from which the offset holds
  int32_t Minutes = 0;  // local time minus UTC
};

struct FSunSettings {
  double Latitude = 0;
  double Longitude = 0;
  double NorthOffsetDeg = 0;
  int64_t Date = 0;  // ticks at the start of the day
  bool bHasDate = false;
  double Hour = 12.0;
  std::string TimeZone;
  std::vector<FUtcOffsetChange> UtcOffsets;
};

enum class ESkyWeather : uint8_t { None = 0, Clear = 1, Cloudy = 2, Overcast = 3 };

struct FSkySettings {
  std::string Name;
  ESkyWeather Weather = ESkyWeather::None;
  bool bSunLit = false;
};

namespace LumivaleTicks {
inline constexpr int64_t PerSecond = 10'000'000;
inline constexpr int64_t PerMinute = 60 * PerSecond;
inline constexpr int64_t PerDay = 24 * 60 * PerMinute;
// Ticks count from 0001-01-01, which lies this many days before 1970-01-01.
inline constexpr int64_t DaysBeforeUnixEpoch = 719162;
// The civil (proleptic Gregorian) date of the day Ticks falls in, and that day's first tick. A
// date past its month's end counts on into the next month, as <chrono> does.
std::chrono::year_month_day CivilDateOf(int64_t Ticks);
int64_t TicksOfCivilDate(const std::chrono::year_month_day& Date);
}  // namespace LumivaleTicks

// An ISO 8601 date or date-time ("2024-06-21", "2024-06-21T14:30:00Z", "...+02:00") as UTC ticks.
std::optional<int64_t> ParseIso8601(const std::string& Text);
std::optional<FSunSettings> ReadSun(const FJsonValue& Extras);
std::optional<FSkySettings> ReadSky(const FJsonValue& Extras);

// The offset (minutes) in effect at Instant: the last row before the first row that starts later;
// the first row's before every row; 0 without rows.
int32_t UtcOffsetMinutesAt(const FSunSettings& Settings, int64_t Instant);
// The UTC instant of the local Hour on Date's day.
int64_t LocalToUtc(const FSunSettings& Settings, int64_t Date, double Hour);
// The local date (at 00:00) to show: the model's own date when it has one, else Instant's.
int64_t LocalDate(const FSunSettings& Settings, int64_t Instant);
// A unit vector from the ground towards the sun (x north turned by NorthOffsetDeg, z up); the
// elevation in degrees when asked.
FVector SunDirection(const FSunSettings& Settings, int64_t UtcInstant, double* OutElevation = nullptr);
// The hour to use: within 0..24 when free; otherwise within the part of Date in which the sun
// stands at least "fullSunDegrees" high, or the hour of the highest sun when it never does.
double ClampSunHour(const FSunSettings& Settings, int64_t Date, double Hour, bool bFree);
// "fullSunDegrees" of Platform/sun.json; 10 when missing, unreadable or not above 0.
double LoadFullSunDegrees();
double ParseFullSunDegrees(const std::optional<std::string>& Text);
