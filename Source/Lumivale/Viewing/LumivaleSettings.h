#pragma once
// The settings module: static functions over the user settings (GameUserSettings.ini, section
// "Lumivale") and the data files of the content folder "Platform". Each settings topic keeps its
// functions in a file of its own. Game thread only.
#include <functional>
#include <string>

#include "Viewing/LumivaleWalkSettings.h"

class ILumivaleScreenHost;
struct FLumivaleWindowFrame;

class FLumivaleSettings {
 public:
  // Walk settings (LumivaleWalkSettings.cpp).

  // The built-in values with "walk.json" applied; the file is read once per process, the first
  // time (a missing or broken file is not read again).
  static FLumivaleWalkSettings LoadWalkDefaults();
  // The defaults overridden by the user's stored keys, read at every call.
  static FLumivaleWalkSettings GetWalkSettings();
  // Applies Edit to the effective settings, stores all four keys and flushes the user settings,
  // then hands the result to the host (which gives it to the person).
  static void ChangeWalkSettings(ILumivaleScreenHost& Host, const std::function<void(FLumivaleWalkSettings&)>& Edit);
  // The built-in values with the walk file at Path applied, member by member. Safe for
  // untrusted text: a missing file, broken JSON, a member of another type or out of range
  // leaves that value built-in.
  static FLumivaleWalkSettings ReadWalkDefaults(const std::string& Path);

  // Window placement memory and display mode (LumivaleWindowMemory.cpp).

  static void StartWindowPlacementMemory();
  static void StopWindowPlacementMemory();
  static bool IsFullScreen();
  // 1: full screen on the desktop; any other value: windowed at the saved placement.
  static void SetDisplayMode(int Mode);
  static bool GetKeysHelpSeen();
  static void SetKeysHelpSeen();
  // The game window's frame; false without a window (headless).
  static bool CaptureWindowPlacement(FLumivaleWindowFrame& Out);
  static void SaveWindowPlacement(const FLumivaleWindowFrame& Frame);
  static void SaveWindowPlacementNow();
  static bool TickWindowPlacement();
  static bool IsWindowPlacementMemoryRunning();
};
