// The arithmetic behind the sun and surroundings panels: the time and date texts, stepping the
// date by days and months, and stepping through a list of choices.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Scene/LumivaleSunSky.h"
#include "Shell/LumivaleGameMode.h"

namespace {

// The parse result is dereferenced unchecked, so the tables may hold only dates that parse.
int64_t Midnight(const char* Date) { return *ParseIso8601(Date); }

// Hours round to the nearest minute before they wrap at 24: 23.999 h is 1439.94 minutes, rounds to
// 1440 and shows as 00:00, while 9 h 29.5 min rounds up to 09:30.
TEST(SunAndSurroundingsChoices, TheTimeShowsWholeMinutesAndTheDaysEndAsMidnight) {
  const struct {
    double Hour;
    const char* Shown;
  } Cases[] = {{0.0, "00:00"}, {12.5, "12:30"}, {13.999, "14:00"}, {23.75, "23:45"}, {24.0, "00:00"},
               {9.0 + 29.5 / 60, "09:30"}, {9.0 + 29.4 / 60, "09:29"}, {23.999, "00:00"}};
  for (const auto& Case : Cases) EXPECT_EQ(ALumivaleGameMode::SunTimeTextOf(Case.Hour), Case.Shown) << Case.Hour;
}

// A month step keeps the day where it can and otherwise takes the target month's last day: January
// 31 plus one month is February 29 in 2024 but February 28 in 2023.
TEST(SunAndSurroundingsChoices, DatesStepByDaysAndMonthsWithinTheCalendar) {
  const struct {
    const char* From;
    int32_t Days, Months;
    const char* To;
  } Cases[] = {
      {"2024-01-31", 0, 1, "2024-02-29"},   {"2023-01-31", 0, 1, "2023-02-28"}, {"2023-12-15", 0, 1, "2024-01-15"},
      {"2024-01-15", 0, -1, "2023-12-15"},  {"2024-03-31", 0, -12, "2023-03-31"}, {"2024-02-29", 0, -12, "2023-02-28"},
      {"2024-01-15", 0, -13, "2022-12-15"}, {"2024-01-15", 0, 24, "2026-01-15"}, {"2024-12-31", 1, 0, "2025-01-01"},
      {"2024-03-01", -1, 0, "2024-02-29"},  {"2024-06-21", 0, 0, "2024-06-21"},
  };
  for (const auto& Case : Cases) {
    const int64_t Stepped = ALumivaleGameMode::SteppedSunDate(Midnight(Case.From), Case.Days, Case.Months);
    EXPECT_EQ(ALumivaleGameMode::SunDateTextOf(Stepped), Case.To) << Case.From << " " << Case.Days << " d " << Case.Months << " m";
    // The date text would hide a leftover time of day, so the remainder is checked too.
    EXPECT_EQ(Stepped % LumivaleTicks::PerDay, 0) << "a stepped date is a midnight";
  }
}

// Matching ignores case, and the index wraps both ways: "paving" is 1, and 1 - 6 = -5 wraps to 3,
// "gravel". An unknown value enters at the first entry going forward and at the last going back,
// so "moss" by 2 lands on index 1.
TEST(SunAndSurroundingsChoices, StepsThroughAListWrapAndStartFromTheEndsForAnUnknownValue) {
  const std::vector<std::string> Pads{"", "paving", "decking", "gravel"};
  const struct {
    const char* Current;
    int32_t Direction;
    const char* Expected;
  } Cases[] = {
      {"", 1, "paving"},        {"", -1, "gravel"},       {"gravel", 1, ""},   {"PAVING", -1, ""},
      {"decking", 2, ""},       {"paving", -6, "gravel"}, {"moss", 1, ""},     {"moss", -1, "gravel"},
      {"moss", 2, "paving"},    {"moss", 0, ""},
  };
  for (const auto& Case : Cases)
    EXPECT_EQ(ALumivaleGameMode::StepInList(Pads, Case.Current, Case.Direction), Case.Expected) << Case.Current << " " << Case.Direction;
  // Every pad surface once, then back to no pad.
  std::string Pad;
  std::vector<std::string> Seen;
  // The body runs before the test because the starting value is also the one that ends the loop;
  // the limit of 10 stops a walk that never returns to it.
  do {
    Pad = ALumivaleGameMode::StepInList(Pads, Pad, 1);
    Seen.push_back(Pad);
  } while (!Pad.empty() && Seen.size() < 10);
  EXPECT_EQ(Seen, (std::vector<std::string>{"paving", "decking", "gravel", ""}));
}

}  // namespace
