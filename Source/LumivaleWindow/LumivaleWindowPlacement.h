#pragma once
// Window placement: the window reopens on the monitor where it was left, at the same size in
// monitor-independent units (pixels divided by the monitor's scale, position relative to its work
// area), never off-screen. The module "LumivaleWindow" turns the saved placement into window
// options on the command line before the window is made; the settings' placement memory uses the
// same operations while the program runs. Pure functions except Collect/Load/Store.
#include <optional>
#include <string>
#include <vector>

#include "Core/ModuleManager.h"
#include "Window/GameWindow.h"

struct FLumivaleIntRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
};

struct FLumivaleMonitor {
  std::string Name;
  FLumivaleIntRect DisplayRect;
  FLumivaleIntRect WorkArea;
  float DpiScale = 1.0f;
  bool bPrimary = false;
};

struct FLumivaleWindowPlacement {
  std::string Screen;
  int ScreenWidth = 0, ScreenHeight = 0;
  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool bMaximized = false;
  bool HasSize() const { return Width >= 1 && Height >= 1; }
};

struct FLumivaleWindowRect {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool operator==(const FLumivaleWindowRect&) const = default;
};

class FLumivaleWindowModule : public IModuleInterface {
 public:
  void StartupModule() override;
};

// The engine's window mode as the user settings store it ("FullscreenMode"); any stored value other
// than Windowed counts as full screen.
enum class EWindowMode : int32_t {
  WindowedFullScreen = 1,  // full screen on the desktop
  Windowed = 2,            // a window at the saved placement (the default)
};

// The window options for the engine command line (" -WinX=.. -WinY=.." and, windowed,
// " -ResX=.. -ResY=.. -Windowed"); empty when the command line already places the window or no
// monitor is known.
std::string WindowPlacementOptions(const std::string& CommandLine, const std::vector<FLumivaleMonitor>& Monitors,
                                   const FLumivaleWindowPlacement& Placement, EWindowMode FullscreenMode);

std::vector<FLumivaleMonitor> CollectMonitors();
// The monitors of the engine's displays: only those with a positive area and work area; when none
// is left and the primary display has a width, one made-up primary monitor from it.
std::vector<FLumivaleMonitor> MonitorsFromDisplays(const std::vector<FDisplayInfo>& Displays);
FLumivaleWindowPlacement LoadWindowPlacement();
// Saves only a placement with a size; writes the user settings to disk at once. Answers whether
// they were written (nothing to save counts as written).
[[nodiscard]] bool StoreWindowPlacement(const FLumivaleWindowPlacement& Placement);
std::optional<FLumivaleWindowRect> ComputeWindowRect(const std::vector<FLumivaleMonitor>& Monitors,
                                                     const FLumivaleWindowPlacement& Placement);
FLumivaleWindowPlacement MakeWindowPlacement(const std::vector<FLumivaleMonitor>& Monitors, const FLumivaleWindowRect& Window,
                                             bool bMaximized, const FLumivaleWindowPlacement& Previous);
int FindPlacementMonitor(const std::vector<FLumivaleMonitor>& Monitors, const FLumivaleWindowPlacement& Placement);
bool IsSameMonitorPlacement(const FLumivaleMonitor& Monitor, const FLumivaleWindowPlacement& Placement);
int PrimaryMonitorIndex(const std::vector<FLumivaleMonitor>& Monitors);
bool WindowPlacementEquals(const FLumivaleWindowPlacement& A, const FLumivaleWindowPlacement& B);
// The engine's window mode in the user settings, Windowed when absent.
EWindowMode GetFullscreenModeSetting();
[[nodiscard]] bool SetFullscreenModeSetting(EWindowMode Mode);
