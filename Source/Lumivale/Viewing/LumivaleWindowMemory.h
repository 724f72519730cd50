#pragma once
// The window-placement memory: while the program runs the game window is watched twice a second
// and its placement stored once it has held still for one more look (not while it is dragged);
// a window saved maximised is maximised again at play start; the engine's window-mode setting
// follows the real window; the settings switch between window and full screen. Also the
// one-time flag of the keys help. Game thread only.
//
// FLumivaleSettings is a namespace, not a class, so that the other settings files (walk, quality,
// rows) add their functions to it in files of their own: the call sites read the same.
#include "LumivaleWindowPlacement.h"

struct FLumivaleWindowFrame {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool bMaximized = false;
  bool bMinimized = false;
  bool bFullScreen = false;
  bool operator==(const FLumivaleWindowFrame&) const = default;
};

namespace FLumivaleSettings {
void StartWindowPlacementMemory();
void StopWindowPlacementMemory();
bool IsFullScreen();
// 1: full screen on the desktop; any other value: windowed at the saved placement.
void SetDisplayMode(int Mode);
bool GetKeysHelpSeen();
void SetKeysHelpSeen();

// The game window's frame; false without a window (headless).
bool CaptureWindowPlacement(FLumivaleWindowFrame& Out);
void SaveWindowPlacement(const FLumivaleWindowFrame& Frame);
void SaveWindowPlacementNow();
bool TickWindowPlacement();
bool IsWindowPlacementMemoryRunning();
}  // namespace FLumivaleSettings
