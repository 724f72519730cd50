#pragma once
// How tall the walking person is, how high a step it climbs, how fast it walks and whether
// walls stop it: built-in defaults, retuned by the installation's "walk.json", overridden by the
// user's own choices in the user settings (GameUserSettings.ini, section "Lumivale"). Read and changed through FLumivaleSettings
// (LumivaleSettings.h). Game thread only.
#include <cstdint>

struct FLumivaleWalkSettings {
  int32_t EyeHeightMm = 1650;
  int32_t StepHeightMm = 350;
  int32_t WalkPaceMmPerSecond = 4000;
  bool bSolidWalls = false;
  bool operator==(const FLumivaleWalkSettings&) const = default;
};

// The values a layer may set. A value outside its range is passed over, so the layer below
// stands: no eye below 10 cm or above 5 m, no step above 2 m, a pace of 1 mm/s to 100 m/s.
struct FLumivaleWalkLimits {
  static constexpr int32_t MinEyeHeightMm = 100, MaxEyeHeightMm = 5000;
  static constexpr int32_t MinStepHeightMm = 0, MaxStepHeightMm = 2000;
  static constexpr int32_t MinPaceMmPerSecond = 1, MaxPaceMmPerSecond = 100000;
};

