/*
 * Reads a model's sun and sky extras from JSON and works out where the sun stands over its place.
 * Times are 64-bit tick counts, and date strings become ticks through one parser that returns
 * nothing on malformed input. To limit a chosen hour, trial hours are turned into UTC instants
 * with the offset rows, and the sun's elevation is calculated for each. The full-sun threshold is
 * the only state kept between calls: it is loaded on first need and then stays for the life of the
 * process.
 */
#include "Scene/LumivaleSunSky.h"

#include <cmath>
#include <cstdio>
#include <mutex>

#include "Core/FileHelper.h"
#include "Paths/Paths.h"
#include "SunPosition/SunPosition.h"

namespace {
// Reads exactly N decimal digits. The length is tested first, so At may lie past the end. After a
// non-digit, Out holds a partial number and must not be used.
bool Digits(const std::string& T, std::size_t At, std::size_t N, int& Out) {
  if (At + N > T.size()) return false;
  Out = 0;
  for (std::size_t I = At; I < At + N; ++I) {
    if (T[I] < '0' || T[I] > '9') return false;
    Out = Out * 10 + (T[I] - '0');
  }
  return true;
}

// Hours beyond this are no hour of a day the sun calculations could mean.
constexpr double MostHour = 1e6;

// Rounds down before year 1 too, where plain division would round towards zero: tick -1 gives
// -PerDay, the start of the day before, not 0.
int64_t StartOfDay(int64_t Ticks) {
  const int64_t Days = Ticks >= 0 ? Ticks / LumivaleTicks::PerDay : -((-Ticks + LumivaleTicks::PerDay - 1) / LumivaleTicks::PerDay);
  return Days * LumivaleTicks::PerDay;
}
}  // namespace

std::chrono::year_month_day LumivaleTicks::CivilDateOf(int64_t Ticks) {
  return std::chrono::year_month_day(std::chrono::sys_days(std::chrono::days(StartOfDay(Ticks) / PerDay - DaysBeforeUnixEpoch)));
}

int64_t LumivaleTicks::TicksOfCivilDate(const std::chrono::year_month_day& Date) {
  return (static_cast<int64_t>(std::chrono::sys_days(Date).time_since_epoch().count()) + DaysBeforeUnixEpoch) * PerDay;
}

// Moves At from left to right over the date, then the optional time, seconds, fraction and zone. A
// text without a zone counts as UTC, and characters left over at the end make it invalid.
std::optional<int64_t> ParseIso8601(const std::string& T) {
  int Year, Month, Day;
  // The size test stands before the first direct index, so T[4] and T[7] exist when they are read.
  if (!Digits(T, 0, 4, Year) || T.size() < 10 || T[4] != '-' || !Digits(T, 5, 2, Month) || T[7] != '-' || !Digits(T, 8, 2, Day)) return std::nullopt;
  if (Month < 1 || Month > 12 || Day < 1 || Day > 31) return std::nullopt;
  using namespace std::chrono;
  int64_t Ticks = LumivaleTicks::TicksOfCivilDate(year(Year) / month(static_cast<unsigned>(Month)) / day(static_cast<unsigned>(Day)));
  std::size_t At = 10;
  if (At == T.size()) return Ticks;
  if (T[At] != 'T' && T[At] != ' ') return std::nullopt;
  int Hour, Minute, Second = 0;
  if (!Digits(T, At + 1, 2, Hour) || T.size() < At + 6 || T[At + 3] != ':' || !Digits(T, At + 4, 2, Minute)) return std::nullopt;
  At += 6;
  if (At < T.size() && T[At] == ':') {
    if (!Digits(T, At + 1, 2, Second)) return std::nullopt;
    At += 3;
    if (At < T.size() && T[At] == '.') {
      ++At;
      int64_t Fraction = 0, Scale = LumivaleTicks::PerSecond;
      while (At < T.size() && T[At] >= '0' && T[At] <= '9') {
        // Scale falls to a tenth with each digit, so ".5" adds 5,000,000 ticks. It reaches 1, a
        // single tick, at the seventh digit; later digits are passed over without effect.
        if (Scale > 1) Fraction += (T[At] - '0') * (Scale /= 10);
        ++At;
      }
      Ticks += Fraction;
    }
  }
  // Hour 24 and second 60 are let through and count on, so 24:00 becomes the first tick of the
  // next day.
  if (Hour > 24 || Minute > 59 || Second > 60) return std::nullopt;
  Ticks += (Hour * 3600LL + Minute * 60LL + Second) * LumivaleTicks::PerSecond;
  if (At == T.size()) return Ticks;
  if (T[At] == 'Z' && At + 1 == T.size()) return Ticks;
  if (T[At] == '+' || T[At] == '-') {
    int ZoneHours, ZoneMinutes = 0;
    if (!Digits(T, At + 1, 2, ZoneHours)) return std::nullopt;
    std::size_t Next = At + 3;
    if (Next < T.size() && T[Next] == ':') ++Next;
    if (Next < T.size() && !Digits(T, Next, 2, ZoneMinutes)) return std::nullopt;
    if (Next + (Next < T.size() ? 2 : 0) != T.size()) return std::nullopt;
    const int64_t Offset = (ZoneHours * 60LL + ZoneMinutes) * LumivaleTicks::PerMinute;
    // The zone is local time minus UTC, so it is taken off to reach UTC: 14:30+02:00 becomes
    // 12:30.
    return T[At] == '+' ? Ticks - Offset : Ticks + Offset;
  }
  return std::nullopt;
}

std::optional<FSunSettings> ReadSun(const FJsonValue& Extras) {
  const FJsonValue* S = FJson::GetObject(Extras, "korvix_sun");
  if (!S) return std::nullopt;
  const auto Latitude = FJson::GetNumber(*S, "latitude"), Longitude = FJson::GetNumber(*S, "longitude"), Hour = FJson::GetNumber(*S, "hour");
  const FJsonValue* Offsets = FJson::GetArray(*S, "utcOffsets");
  if (!Latitude || !Longitude || !Hour || !Offsets || Offsets->empty()) return std::nullopt;
  // Keeps the tick arithmetic of LocalToUtc within 64 bits: 1e6 hours are 3.6e16 ticks, against a
  // limit of about 9.2e18.
  if (!std::isfinite(*Hour) || std::abs(*Hour) > MostHour) return std::nullopt;
  FSunSettings Sun;
  Sun.Latitude = *Latitude;
  Sun.Longitude = *Longitude;
  Sun.Hour = *Hour;
  Sun.NorthOffsetDeg = FJson::GetNumber(*S, "northOffsetDeg").value_or(0.0);
  Sun.TimeZone = FJson::GetString(*S, "timeZone").value_or("");
  if (auto Date = FJson::GetString(*S, "date"))
    if (auto Ticks = ParseIso8601(*Date)) {
      // The time of day is cut off here because LocalDate returns this value as it is. If the date
      // cannot be parsed, bHasDate stays false and the date follows the instant instead.
      Sun.Date = StartOfDay(*Ticks);
      Sun.bHasDate = true;
    }
  for (const FJsonValue& Row : *Offsets) {
    const auto From = FJson::GetString(Row, "fromUtc");
    const auto Minutes = FJson::GetNumber(Row, "minutes");
    const auto Ticks = From ? ParseIso8601(*From) : std::nullopt;
    // Local time lies at most two days from UTC; anything else (or a count that overflows) is no
    // offset of any zone.
    if (!Ticks || !Minutes || !std::isfinite(*Minutes) || std::abs(*Minutes) > 2 * 24 * 60) continue;
    // Adding a half and rounding down sends halves upwards: -90.5 becomes -90.
    Sun.UtcOffsets.push_back({*Ticks, static_cast<int32_t>(std::floor(*Minutes + 0.5))});
  }
  if (Sun.UtcOffsets.empty()) return std::nullopt;
  return Sun;
}

std::optional<FSkySettings> ReadSky(const FJsonValue& Extras) {
  const FJsonValue* K = FJson::GetObject(Extras, "korvix_sky");
  // Name has a value only when K is not null, so the test below also guards the later uses of K.
  // An unknown weather word leaves Weather at None.
  const auto Name = K ? FJson::GetString(*K, "name") : std::nullopt;
  if (!Name) return std::nullopt;
  FSkySettings Sky;
  Sky.Name = *Name;
  Sky.bSunLit = FJson::GetBool(*K, "sunLit").value_or(false);
  const std::string Weather = FJson::GetString(*K, "weather").value_or("");
  if (FJson::EqualsIgnoreCase(Weather, "clear")) Sky.Weather = ESkyWeather::Clear;
  else if (FJson::EqualsIgnoreCase(Weather, "cloudy")) Sky.Weather = ESkyWeather::Cloudy;
  else if (FJson::EqualsIgnoreCase(Weather, "overcast")) Sky.Weather = ESkyWeather::Overcast;
  return Sky;
}

// Needs the rows in ascending FromUtc, since the scan stops at the first row that starts later.
int32_t UtcOffsetMinutesAt(const FSunSettings& Settings, int64_t Instant) {
  const std::vector<FUtcOffsetChange>& Rows = Settings.UtcOffsets;
  if (Rows.empty()) return 0;
  int32_t Minutes = Rows.front().Minutes;
  for (const FUtcOffsetChange& Row : Rows) {
    if (Row.FromUtc > Instant) break;
    Minutes = Row.Minutes;
  }
  return Minutes;
}

// The offset depends on the UTC instant being sought, so it is looked up twice: first as if local
// time were UTC, then at the resulting guess. Say the offset goes from 60 to 120 at 01:00 UTC:
// local 01:30 first finds 120, which gives 23:30 the day before; there the offset is 60, so the
// result is 00:30 UTC.
int64_t LocalToUtc(const FSunSettings& Settings, int64_t Date, double Hour) {
  const int64_t Local = StartOfDay(Date) + static_cast<int64_t>(std::llround(Hour * 3600.0)) * LumivaleTicks::PerSecond;
  const int64_t Guess = Local - int64_t{UtcOffsetMinutesAt(Settings, Local)} * LumivaleTicks::PerMinute;
  return Local - int64_t{UtcOffsetMinutesAt(Settings, Guess)} * LumivaleTicks::PerMinute;
}

int64_t LocalDate(const FSunSettings& Settings, int64_t Instant) {
  if (Settings.bHasDate) return Settings.Date;
  // The offset is added before cutting to the day: 23:30 UTC at +120 minutes already belongs to
  // the next local date.
  return StartOfDay(Instant + int64_t{UtcOffsetMinutesAt(Settings, Instant)} * LumivaleTicks::PerMinute);
}

FVector SunDirection(const FSunSettings& Settings, int64_t UtcInstant, double* OutElevation) {
  const int64_t Day = StartOfDay(UtcInstant);
  const int64_t SecondOfDay = (UtcInstant - Day) / LumivaleTicks::PerSecond;
  const std::chrono::year_month_day Civil = LumivaleTicks::CivilDateOf(Day);
  const int32_t Year = static_cast<int>(Civil.year()), Month = static_cast<int32_t>(static_cast<unsigned>(Civil.month())),
                DayOfMonth = static_cast<int32_t>(static_cast<unsigned>(Civil.day()));
  FSunPositionData Position;
  // The instant is already UTC, hence time zone 0 and no daylight saving; parts of a second are
  // dropped.
  USunPositionFunctionLibrary::GetSunPosition(static_cast<float>(Settings.Latitude), static_cast<float>(Settings.Longitude), 0.0f, false, Year,
                                              Month, DayOfMonth, static_cast<int32_t>(SecondOfDay / 3600),
                                              static_cast<int32_t>(SecondOfDay / 60 % 60), static_cast<int32_t>(SecondOfDay % 60), Position);
  // Taking off 180 puts the horizon at 0, with positive values above it, as the sine below and the
  // threshold in ClampSunHour expect.
  const double Elevation = Position.Elevation - 180.0;
  if (OutElevation) *OutElevation = Elevation;
  // With no north offset, azimuth 0 gives Alpha -180 and so +x, and azimuth 90 gives Alpha -90 and
  // so +y.
  const double Alpha = DegreesToRadians(Position.Azimuth + Settings.NorthOffsetDeg - 180.0);
  const double Epsilon = DegreesToRadians(Elevation);
  FVector V(-std::cos(Alpha) * std::cos(Epsilon), -std::sin(Alpha) * std::cos(Epsilon), std::sin(Epsilon));
  const double Squared = V.SizeSquared();
  if (Squared != 1.0) V = Squared < 1e-8 ? FVector::Zero() : V / std::sqrt(Squared);
  return V;
}

double ParseFullSunDegrees(const std::optional<std::string>& Text) {
  constexpr double Default = 10.0;
  if (!Text) return Default;
  const std::optional<FJsonValue> Root = FJson::ParseObject(*Text);
  if (!Root) return Default;
  const std::optional<double> Degrees = FJson::GetNumber(*Root, "fullSunDegrees");
  return Degrees && std::isfinite(*Degrees) && *Degrees > 0 ? *Degrees : Default;
}

double LoadFullSunDegrees() {
  return ParseFullSunDegrees(FFileHelper::LoadFileToString(FPaths::Combine(FPaths::ProjectContentDir(), "Platform/sun.json")));
}

// Finds the hour of the highest sun first, then searches from it towards both ends of the day for
// the hours where the elevation crosses the threshold.
double ClampSunHour(const FSunSettings& Settings, int64_t Date, double Hour, bool bFree) {
  if (bFree) return std::clamp(Hour, 0.0, 24.0);
  static std::once_flag Once;
  static double FullSun = 10.0;
  std::call_once(Once, [] { FullSun = LoadFullSunDegrees(); });
  auto ElevationAt = [&](double H) {
    double Elevation = 0;
    SunDirection(Settings, LocalToUtc(Settings, Date, H), &Elevation);
    return Elevation;
  };
  double Lo = 0, Hi = 24;
  // Each round drops the third of the range beyond the lower of two trial hours. This relies on
  // the elevation having a single peak between Lo and Hi.
  for (int Round = 0; Round < 60; ++Round) {
    const double A = Lo + (Hi - Lo) / 3, B = Hi - (Hi - Lo) / 3;
    if (ElevationAt(A) < ElevationAt(B)) Lo = A;
    else Hi = B;
  }
  const double Peak = (Lo + Hi) / 2;
  // Without an hour above the threshold the search below would have no valid starting point, so
  // Hour is ignored.
  if (ElevationAt(Peak) < FullSun) return Peak;
  auto FindFullSunHour = [&](double Start) {
    if (ElevationAt(Start) >= FullSun) return Start;
    // Good stays at or above the threshold throughout, and it is the end returned, so the limit
    // itself meets the threshold.
    double Good = Peak, Bad = Start;
    for (int Round = 0; Round < 40; ++Round) {
      const double Mid = (Good + Bad) / 2;
      (ElevationAt(Mid) >= FullSun ? Good : Bad) = Mid;
    }
    return Good;
  };
  const double Earliest = FindFullSunHour(0), Latest = FindFullSunHour(24);
  // Earliest is at most Peak and Latest at least Peak, so the limits cannot cross. With limits 7.5
  // and 17.2, hour 20 gives 17.2 and hour 5 gives 7.5.
  return std::max(std::min(Hour, Latest), Earliest);
}
