#pragma once
// The window-placement memory: while the program runs the game window is watched twice a second
// and its placement stored once it has held still for one more look (not while it is dragged);
// a window saved maximised is maximised again at play start; the engine's window-mode setting
// follows the real window; the settings switch between window and full screen. Also the
// one-time flag of the keys help. Game thread only.
#include <functional>
#include <vector>

#include "LumivaleWindowPlacement.h"
#include "Viewing/LumivaleSettings.h"

struct FLumivaleWindowFrame {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool bMaximized = false;
  bool bMinimized = false;
  bool bFullScreen = false;
  bool operator==(const FLumivaleWindowFrame&) const = default;
};

// Where the memory reads the window and the monitors: the game window and the system's displays,
// unless a test hands in its own (null functions restore the real ones).
using FWindowFrameSource = std::function<bool(FLumivaleWindowFrame&)>;
using FMonitorSource = std::function<std::vector<FLumivaleMonitor>()>;
void SetWindowSourcesForTests(FWindowFrameSource Frames, FMonitorSource Monitors);
