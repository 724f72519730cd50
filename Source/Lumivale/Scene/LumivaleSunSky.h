#pragma once
// The maker's sun and sky extras ("korvix_sun", "korvix_sky" in the scene extras), as read into
// the scene description. Date-times count 100 ns ticks from 0001-01-01 00:00 UTC. Pure functions;
// safe for untrusted JSON: a malformed extra reads as unset.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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
}  // namespace LumivaleTicks

// An ISO 8601 date or date-time ("2024-06-21", "2024-06-21T14:30:00Z", "...+02:00") as UTC ticks.
std::optional<int64_t> ParseIso8601(const std::string& Text);
std::optional<FSunSettings> ReadSun(const FJsonValue& Extras);
std::optional<FSkySettings> ReadSky(const FJsonValue& Extras);
