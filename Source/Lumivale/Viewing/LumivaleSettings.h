#pragma once
// The settings module: static functions over the user settings (GameUserSettings.ini, section
// "Lumivale") and the data files of the content folder "Platform". Each settings topic keeps its
// functions in a file of its own. Game thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Json/Json.h"

#include "Viewing/LumivaleWalkSettings.h"

class ILumivaleScreenHost;
struct FLumivaleWindowFrame;
struct FLumivaleSettingsSection;

// One line the server's quality object adds to the scalability configuration.
struct FLumivaleQualityEntry {
  std::string Section;
  std::string Key;
  std::string Value;
  bool operator==(const FLumivaleQualityEntry&) const = default;
};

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

  // Graphics quality (LumivaleQuality.cpp): one level 0..3 for every scalability group.

  // The common level of the groups, or -1 when they differ.
  static int32_t GetUniformQualityLevel();
  // The uniform level, or 3 when the groups differ.
  static int32_t GetQualityLevelOrBest();
  // Every group to the level (clamped to 0..3), applied and stored in the engine's settings.
  static void ApplyQualityLevel(int32_t Level);
  // Once per user: the level from the renderer's speed test against the score limits. The test
  // draws on a tracked thread of its own, so no frame waits for it; its level is applied, stored and
  // journalled on the game thread when it ends, unless the user chose a level meanwhile.
  static void PickQualityAutomatically();
  // Whether the speed test of a pick is under way.
  static bool IsQualityPickRunning();
  // The pick under way is given up (play ends): its result changes nothing, so the next start
  // picks again. Waits (at most 15 s) until no speed test draws any more, so that the program
  // never tears the graphics driver down under one.
  static void CancelQualityPick();
  // Re-applies the level once under the current render-scale rule.
  static void MigrateRenderScaleRule();
  // The one step-down after a slow first minute of walking; true when it stepped.
  static bool StepQualityDown(float PicturesPerSecond);
  // A new server quality object (other text than the stored one) is stored and applied.
  static void StoreServerQuality(const std::shared_ptr<const FJsonValue>& Quality);
  static void ApplyServerQuality(const FJsonValue& Quality);
  // The lines of the server's "sections" object that may be applied: sections named after a
  // group and level, "r." keys of letters, digits, "." and "_", numeric values. Safe for
  // untrusted JSON: anything else is passed over.
  static std::vector<FLumivaleQualityEntry> FilterQualitySections(const FJsonValue& Sections);
  // The user's choice in the settings: applied, and no automatic change ever again.
  static void OnQualityRowChanged(ILumivaleScreenHost& Host, int32_t Level);
  // Whether the renderer's feature level can show models (or the check is forced).
  static bool IsGraphicsCapable(bool bForce, int32_t FeatureLevel);
  static float GetPlantDensityFactor(int32_t Level);
  // The score limits in use: the server's when it sent three valid ones, else the built-in.
  static std::vector<float> GetScoreLimits();
  // The level a speed-test score reaches: 0 on built-in graphics, else the number of leading
  // limits at most the score (at most 3).
  static int32_t QualityLevelForScore(float Score, bool bIntegrated, const std::vector<float>& Limits);

  // Settings rows (LumivaleSettingsRows.cpp): the model the settings screen lays out.
  static std::vector<FLumivaleSettingsSection> BuildRows(ILumivaleScreenHost& Host);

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
 private:
  // The level the speed test's score reaches, applied, stored and journalled.
  static void ApplyPickedQuality(float Score);
};
