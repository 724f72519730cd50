// The sun panel in the flows: opening and closing it, its time and date texts, and the steps of
// the date. The panel only reports; the hour and date live here, and every change turns the
// surroundings' sun at once. Game thread only.
#include "Shell/LumivaleGameMode.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "Core/Printf.h"
#include "Scene/LumivaleSunSky.h"
#include "Screens/LumivaleSunPanel.h"
#include "Toolkit/LumivaleLayers.h"

namespace {
using LumivaleTicks::CivilDateOf;
using LumivaleTicks::TicksOfCivilDate;
}  // namespace

std::string ALumivaleGameMode::SunTimeTextOf(double Hour) {
  // Halves round up, so 13.999 shows 14:00; the whole day's end shows as 00:00.
  const int64_t Minutes = static_cast<int64_t>(std::floor(Hour * 60.0 + 0.5));
  const int64_t InDay = ((Minutes / 60) % 24 + 24) % 24;
  const int64_t InHour = (Minutes % 60 + 60) % 60;
  return Printf("%02d:%02d", static_cast<int>(InDay), static_cast<int>(InHour));
}

std::string ALumivaleGameMode::SunDateTextOf(int64_t Date) {
  const std::chrono::year_month_day Civil = CivilDateOf(Date);
  return Printf("%04d-%02u-%02u", static_cast<int>(Civil.year()), static_cast<unsigned>(Civil.month()), static_cast<unsigned>(Civil.day()));
}

int64_t ALumivaleGameMode::SteppedSunDate(int64_t Date, int32_t Days, int32_t Months) {
  const std::chrono::year_month_day Civil = CivilDateOf(Date);
  // Month arithmetic carries into the year both ways; a day past the new month's end falls back
  // to its last day, so 31 January plus a month is the end of February.
  const std::chrono::year_month Target = Civil.year() / Civil.month() + std::chrono::months(Months);
  const std::chrono::day Day = std::min(Civil.day(), (Target / std::chrono::last).day());
  return TicksOfCivilDate(Target / Day) + static_cast<int64_t>(Days) * LumivaleTicks::PerDay;
}

std::string ALumivaleGameMode::SunTimeText() const { return SunTimeTextOf(SunHour); }

std::string ALumivaleGameMode::SunDateText() const { return SunDateTextOf(SunDate); }

std::string ALumivaleGameMode::SunPlaceText() const {
  return Printf("%.2f\u00B0, %.2f\u00B0 \u00B7 %s", SunSettings.Latitude, SunSettings.Longitude, SunSettings.TimeZone.c_str());
}

void ALumivaleGameMode::StepSunDate(int32_t Days, int32_t Months) {
  SunDate = SteppedSunDate(SunDate, Days, Months);
  SetSunHour(true);
}

bool ALumivaleGameMode::IsSunPanelOpen() const { return IsPanelShown(SunPanel); }

void ALumivaleGameMode::ToggleSunPanel() {
  CloseMenu();
  if (IsSunPanelOpen()) {
    CloseSunPanel();
    return;
  }
  if (!bHasSun || !Layers) return;
  TWeakObjectPtr<ALumivaleGameMode> Weak(this);
  // Every hour the panel gives is kept within the whole day.
  const auto ChangeHour = [Weak](auto Change) {
    if (auto* Mode = Weak.Get()) {
      Mode->SunHour = Change(Mode->SunHour);
      Mode->SetSunHour(true);
    }
  };
  SunPanel = SNew(SLumivaleSunPanel)
                 .TimeOfDay(TAttribute<float>::Create([Weak] {
                   const auto* Mode = Weak.Get();
                   return Mode ? static_cast<float>(Mode->SunHour) : 12.0f;
                 }))
                 .TimeText(TAttribute<std::string>::Create([Weak] {
                   const auto* Mode = Weak.Get();
                   return Mode ? Mode->SunTimeText() : SunTimeTextOf(12.0);
                 }))
                 .DateText(TAttribute<std::string>::Create([Weak] {
                   const auto* Mode = Weak.Get();
                   return Mode ? Mode->SunDateText() : std::string();
                 }))
                 .PlaceText(SunPlaceText())
                 .OnTimeChanged([ChangeHour](float Hours) { ChangeHour([Hours](double) { return static_cast<double>(Hours); }); })
                 .OnTimeStep([ChangeHour](int32_t D) { ChangeHour([D](double Hour) { return Hour + D * 0.25; }); })
                 .OnTimeBigStep([ChangeHour](int32_t D) { ChangeHour([D](double Hour) { return Hour + D; }); })
                 .OnDateStep([Weak](int32_t D) {
                   if (auto* Mode = Weak.Get()) Mode->StepSunDate(D, 0);
                 })
                 .OnDateBigStep([Weak](int32_t D) {
                   if (auto* Mode = Weak.Get()) Mode->StepSunDate(0, D);
                 });
  ShowClosablePanel(SunPanel, &ALumivaleGameMode::CloseSunPanel, 0, -1);
}

void ALumivaleGameMode::CloseSunPanel() { ClosePanel(SunPanel); }
