/*
 * Turns a saved window placement into a rectangle on the monitors present now, and a live window
 * back into a placement. At startup the module loads the saved values, computes the rectangle and
 * appends it as window options to the command line. Placements hold sizes and offsets divided by
 * the monitor's DPI scale, with the offset counted from the work area; rectangles are in pixels.
 * FindPlacementMonitor and IsSameMonitorPlacement must agree on what makes a monitor the same one,
 * since ComputeWindowRect uses both.
 */
#include "LumivaleWindowPlacement.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdint>

#include "Config/Config.h"
#include "Core/Utf8.h"
#include "Platform/CommandLine.h"
#include "Window/GameWindow.h"

namespace {
// The early phase matters: the options have to be on the command line before the window is created
// from them.
const FModuleRegistrar<FLumivaleWindowModule> Registrar("LumivaleWindow", ELoadingPhase::PreDefault);

const char* const Section = "Lumivale";
const char* const EngineSettingsSection = "/Script/Engine.GameUserSettings";

// Rounds and saturates to the int range (a hand-edited settings file can hold any number; a value
// outside the range must never reach the conversion). Not-a-number counts as 0.
int RoundHalfUp(double Value) {
  if (std::isnan(Value)) return 0;
  // Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2.
  const double Rounded = std::floor(Value + 0.5);
  return static_cast<int>(std::clamp(Rounded, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}
// The floor of 0.1 keeps divisions by the scale away from zero; a not-a-number scale also ends as
// 0.1, as the comparison in std::max fails.
double ScaleOf(const FLumivaleMonitor& Monitor) { return std::max(0.1, static_cast<double>(Monitor.DpiScale)); }

// 80 % of the work area, centred in it.
FLumivaleWindowRect DefaultRect(const FLumivaleMonitor& Monitor) {
  // A work area of 1920 x 1040 at 0, 0 gives 1536 x 832 at 192, 104.
  const FLumivaleIntRect& Work = Monitor.WorkArea;
  const int Width = std::min(RoundHalfUp(Work.Width() * 0.8), Work.Width());
  const int Height = std::min(RoundHalfUp(Work.Height() * 0.8), Work.Height());
  return {Work.Left + (Work.Width() - Width) / 2, Work.Top + (Work.Height() - Height) / 2, Width, Height};
}

// Divides pixels by the scale, so the placement still fits after the scale changes: at 1.5, a
// window 300 pixels into the work area and 1200 wide is kept as 200 and 800.
FLumivaleWindowPlacement PlacementOf(const FLumivaleMonitor& Monitor, const FLumivaleWindowRect& Window) {
  const double Scale = ScaleOf(Monitor);
  FLumivaleWindowPlacement P;
  P.Screen = Monitor.Name;
  P.ScreenWidth = RoundHalfUp(Monitor.DisplayRect.Width() / Scale);
  P.ScreenHeight = RoundHalfUp(Monitor.DisplayRect.Height() / Scale);
  P.Left = RoundHalfUp((Window.Left - Monitor.WorkArea.Left) / Scale);
  P.Top = RoundHalfUp((Window.Top - Monitor.WorkArea.Top) / Scale);
  P.Width = RoundHalfUp(Window.Width / Scale);
  P.Height = RoundHalfUp(Window.Height / Scale);
  P.bMaximized = false;
  return P;
}

struct FPlacementKey {
  const char* Name;
  int FLumivaleWindowPlacement::*Field;
};
// Loading and storing share this table, so the two cannot use different key names. A new
// whole-number field needs a row here and a test in WindowPlacementEquals, or a change to it alone
// would not be stored.
const FPlacementKey IntegerKeys[] = {
    {"WindowPlaceScreenWidth", &FLumivaleWindowPlacement::ScreenWidth},
    {"WindowPlaceScreenHeight", &FLumivaleWindowPlacement::ScreenHeight},
    {"WindowPlaceLeft", &FLumivaleWindowPlacement::Left},
    {"WindowPlaceTop", &FLumivaleWindowPlacement::Top},
    {"WindowPlaceWidth", &FLumivaleWindowPlacement::Width},
    {"WindowPlaceHeight", &FLumivaleWindowPlacement::Height},
};
}  // namespace

void FLumivaleWindowModule::StartupModule() {
  FCommandLine::Append(
      WindowPlacementOptions(FCommandLine::Get(), CollectMonitors(), LoadWindowPlacement(), GetFullscreenModeSetting()));
}

std::string WindowPlacementOptions(const std::string& CommandLine, const std::vector<FLumivaleMonitor>& Monitors,
                                   const FLumivaleWindowPlacement& Placement, EWindowMode FullscreenMode) {
  // A size or position already on the command line wins, and nothing is added.
  if (FParse::Contains(CommandLine, "ResX=") || FParse::Contains(CommandLine, "WinX=")) return {};
  const auto Rect = ComputeWindowRect(Monitors, Placement);
  if (!Rect) return {};
  std::string Options = " -WinX=" + std::to_string(Rect->Left) + " -WinY=" + std::to_string(Rect->Top);
  // In full screen only the position is passed, which still picks the monitor. A windowed 1536 x
  // 832 at 192, 104 adds -WinX=192 -WinY=104 -ResX=1536 -ResY=832 -Windowed.
  if (FullscreenMode == EWindowMode::Windowed)
    Options += " -ResX=" + std::to_string(Rect->Width) + " -ResY=" + std::to_string(Rect->Height) + " -Windowed";
  return Options;
}

EWindowMode GetFullscreenModeSetting() {
  const std::optional<int> Stored = FConfigCache::Get().GetInt(EConfigFile::GameUserSettings, EngineSettingsSection, "FullscreenMode");
  // The stored number is not checked against the known modes; a caller that compares with Windowed
  // takes any other as full screen.
  return Stored ? static_cast<EWindowMode>(*Stored) : EWindowMode::Windowed;
}

bool SetFullscreenModeSetting(EWindowMode Mode) {
  auto& Config = FConfigCache::Get();
  Config.SetInt(EConfigFile::GameUserSettings, EngineSettingsSection, "FullscreenMode", static_cast<int>(Mode));
  return Config.Flush(EConfigFile::GameUserSettings);
}

std::vector<FLumivaleMonitor> CollectMonitors() { return MonitorsFromDisplays(FGameWindow::GetDisplays()); }

std::vector<FLumivaleMonitor> MonitorsFromDisplays(const std::vector<FDisplayInfo>& Displays) {
  std::vector<FLumivaleMonitor> Monitors;
  for (const FDisplayInfo& D : Displays) {
    FLumivaleMonitor M;
    M.Name = D.Name;
    M.DisplayRect = {D.DisplayLeft, D.DisplayTop, D.DisplayRight, D.DisplayBottom};
    M.WorkArea = {D.WorkLeft, D.WorkTop, D.WorkRight, D.WorkBottom};
    M.DpiScale = D.DpiScale;
    M.bPrimary = D.bPrimary;
    // Multiplied in 64 bits against overflow; the widths are tested as well because two negative
    // sides give a positive area.
    const auto Area = static_cast<int64_t>(M.DisplayRect.Width()) * M.DisplayRect.Height();
    const auto WorkArea = static_cast<int64_t>(M.WorkArea.Width()) * M.WorkArea.Height();
    if (Area > 0 && WorkArea > 0 && M.DisplayRect.Width() > 0 && M.WorkArea.Width() > 0) Monitors.push_back(M);
  }
  if (!Monitors.empty()) return Monitors;
  // No usable monitor, but a primary display with a width: one is made up from it, so the window
  // still gets a place on it.
  for (const FDisplayInfo& D : Displays) {
    if (!D.bPrimary || D.DisplayRight - D.DisplayLeft <= 0) continue;
    FLumivaleMonitor M;
    // Name stays empty here, so a placement can match this monitor only by its size.
    M.DisplayRect = {0, 0, D.DisplayRight - D.DisplayLeft, D.DisplayBottom - D.DisplayTop};
    M.WorkArea = {D.WorkLeft, D.WorkTop, D.WorkRight, D.WorkBottom};
    M.DpiScale = D.DpiScale;
    M.bPrimary = true;
    Monitors.push_back(M);
    break;
  }
  return Monitors;
}

FLumivaleWindowPlacement LoadWindowPlacement() {
  auto& Config = FConfigCache::Get();
  FLumivaleWindowPlacement P;
  P.Screen = Config.GetString(EConfigFile::GameUserSettings, Section, "WindowPlaceScreen").value_or("");
  for (const auto& Key : IntegerKeys)
    if (auto V = Config.GetInt(EConfigFile::GameUserSettings, Section, Key.Name)) P.*Key.Field = *V;
  P.bMaximized = Config.GetBool(EConfigFile::GameUserSettings, Section, "bWindowPlaceMaximized").value_or(false);
  return P;
}

bool StoreWindowPlacement(const FLumivaleWindowPlacement& Placement) {
  // Counts as success: there is nothing to write, and what was saved before stays.
  if (!Placement.HasSize()) return true;
  auto& Config = FConfigCache::Get();
  Config.SetString(EConfigFile::GameUserSettings, Section, "WindowPlaceScreen", Placement.Screen);
  for (const auto& Key : IntegerKeys) Config.SetInt(EConfigFile::GameUserSettings, Section, Key.Name, Placement.*Key.Field);
  Config.SetBool(EConfigFile::GameUserSettings, Section, "bWindowPlaceMaximized", Placement.bMaximized);
  for (const char* Old : {"WindowWidth", "WindowHeight", "bWindowInPixels"}) Config.RemoveKey(EConfigFile::GameUserSettings, Section, Old);
  return Config.Flush(EConfigFile::GameUserSettings);
}

// -1 means no monitor at all; without a primary one the first stands in.
int PrimaryMonitorIndex(const std::vector<FLumivaleMonitor>& Monitors) {
  if (Monitors.empty()) return -1;
  for (std::size_t I = 0; I < Monitors.size(); ++I)
    if (Monitors[I].bPrimary) return static_cast<int>(I);
  return 0;
}

bool IsSameMonitorPlacement(const FLumivaleMonitor& Monitor, const FLumivaleWindowPlacement& Placement) {
  // The name is enough even when the resolution has changed; otherwise the size divided by the
  // scale has to match.
  if (!Placement.Screen.empty() && EqualsIgnoreCaseAscii(Placement.Screen, Monitor.Name)) return true;
  const double Scale = ScaleOf(Monitor);
  return RoundHalfUp(Monitor.DisplayRect.Width() / Scale) == Placement.ScreenWidth &&
         RoundHalfUp(Monitor.DisplayRect.Height() / Scale) == Placement.ScreenHeight;
}

int FindPlacementMonitor(const std::vector<FLumivaleMonitor>& Monitors, const FLumivaleWindowPlacement& Placement) {
  // Names are tried on all monitors before any size: with two of equal size, a size test alone
  // would pick the first even if the window was on the second.
  if (!Placement.Screen.empty())
    for (std::size_t I = 0; I < Monitors.size(); ++I)
      if (EqualsIgnoreCaseAscii(Monitors[I].Name, Placement.Screen)) return static_cast<int>(I);
  for (std::size_t I = 0; I < Monitors.size(); ++I) {
    const double Scale = ScaleOf(Monitors[I]);
    if (RoundHalfUp(Monitors[I].DisplayRect.Width() / Scale) == Placement.ScreenWidth &&
        RoundHalfUp(Monitors[I].DisplayRect.Height() / Scale) == Placement.ScreenHeight)
      return static_cast<int>(I);
  }
  return PrimaryMonitorIndex(Monitors);
}

std::optional<FLumivaleWindowRect> ComputeWindowRect(const std::vector<FLumivaleMonitor>& Monitors,
                                                     const FLumivaleWindowPlacement& Placement) {
  const int Index = Placement.HasSize() ? FindPlacementMonitor(Monitors, Placement) : PrimaryMonitorIndex(Monitors);
  if (Index < 0) return std::nullopt;
  const FLumivaleMonitor& Monitor = Monitors[static_cast<std::size_t>(Index)];
  if (!Placement.HasSize()) return DefaultRect(Monitor);
  const FLumivaleIntRect& Work = Monitor.WorkArea;
  const double Scale = ScaleOf(Monitor);
  // Computed in double and capped to the work area before any conversion to int.
  const int Width = RoundHalfUp(std::min(Placement.Width * Scale, static_cast<double>(Work.Width())));
  const int Height = RoundHalfUp(std::min(Placement.Height * Scale, static_cast<double>(Work.Height())));
  // The saved monitor was not found and another stands in, so the offsets mean nothing there: the
  // window is centred instead.
  if (!IsSameMonitorPlacement(Monitor, Placement))
    return FLumivaleWindowRect{Work.Left + (Work.Width() - Width) / 2, Work.Top + (Work.Height() - Height) / 2, Width, Height};
  // At least Margin pixels of the window stay inside the work area; its top never above it.
  const int Margin = std::min(RoundHalfUp(Monitor.DpiScale * 120.0), Width);
  const int MarginV = std::min(Margin, Height);
  // With a work area from 0 to 1920, a width of 800 and a margin of 120, Left may run from -680 to
  // 1800: a wanted 2500 becomes 1800.
  const double MinLeft = Work.Left - Width + Margin;
  // std::clamp needs a lower bound that is not above the upper one, which std::max ensures here
  // and for MaxTop.
  const double MaxLeft = std::max(MinLeft, static_cast<double>(Work.Right - Margin));
  const double MaxTop = std::max(static_cast<double>(Work.Bottom - MarginV), static_cast<double>(Work.Top));
  const int Left = RoundHalfUp(std::clamp(Work.Left + Placement.Left * Scale, MinLeft, MaxLeft));
  const int Top = RoundHalfUp(std::clamp(Work.Top + Placement.Top * Scale, static_cast<double>(Work.Top), MaxTop));
  return FLumivaleWindowRect{Left, Top, Width, Height};
}

FLumivaleWindowPlacement MakeWindowPlacement(const std::vector<FLumivaleMonitor>& Monitors, const FLumivaleWindowRect& Window,
                                             bool bMaximized, const FLumivaleWindowPlacement& Previous) {
  if (Monitors.empty()) return Previous;
  const int CentreX = Window.Left + Window.Width / 2;
  const int CentreY = Window.Top + Window.Height / 2;
  std::size_t Nearest = 0;
  int64_t Best = INT64_MAX;
  for (std::size_t I = 0; I < Monitors.size(); ++I) {
    const FLumivaleIntRect& Area = Monitors[I].DisplayRect;
    // Distance from the window's centre to the display, 0 when inside: a centre at 2000 is 80 from
    // a display that ends at 1920. This finds a monitor even for a window whose centre is outside
    // all of them.
    const int64_t Dx = std::max({CentreX - Area.Right, 0, Area.Left - CentreX});
    const int64_t Dy = std::max({CentreY - Area.Bottom, 0, Area.Top - CentreY});
    // Strictly less, so on a tie the earlier monitor stays; the squares are 64-bit, since 50000
    // squared already exceeds an int.
    if (Dx * Dx + Dy * Dy < Best) {
      Best = Dx * Dx + Dy * Dy;
      Nearest = I;
    }
  }
  const FLumivaleMonitor& Monitor = Monitors[Nearest];
  if (!bMaximized) return PlacementOf(Monitor, Window);
  // The rectangle of a maximised window is not its normal size. The earlier one is kept if it
  // belongs to this monitor, so there is a size to return to; otherwise the default rectangle
  // stands in.
  if (Previous.HasSize() && IsSameMonitorPlacement(Monitor, Previous)) {
    FLumivaleWindowPlacement Kept = Previous;
    Kept.bMaximized = true;
    return Kept;
  }
  FLumivaleWindowPlacement Default = PlacementOf(Monitor, DefaultRect(Monitor));
  Default.bMaximized = true;
  return Default;
}

bool WindowPlacementEquals(const FLumivaleWindowPlacement& A, const FLumivaleWindowPlacement& B) {
  // Names compare without case, as in the monitor match, so a difference in case alone does not
  // cause a write.
  return EqualsIgnoreCaseAscii(A.Screen, B.Screen) && A.ScreenWidth == B.ScreenWidth && A.ScreenHeight == B.ScreenHeight &&
         A.Left == B.Left && A.Top == B.Top && A.Width == B.Width && A.Height == B.Height && A.bMaximized == B.bMaximized;
}
