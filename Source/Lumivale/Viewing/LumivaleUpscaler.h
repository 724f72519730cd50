#pragma once
// The upscaler: where the graphics vendor's upscaler runs, the scene is drawn at the share of
// the window that the vendor recommends and scaled up. Chosen once at play start; while on, the
// engine's screen percentage follows the game viewport's size. Game thread only.
#include <cstdint>
#include <string>

#include "DLSS/DLSSLibrary.h"

class FLumivaleUpscaler {
 public:
  // Switches the upscaler on when the vendor's support test passes; nothing otherwise.
  static void Choose();
  static bool IsOn();
  // The upscaler's display name, never translated.
  static std::string GetName();
  // Sets "r.ScreenPercentage" to the vendor's recommendation for the size (Auto, else Quality,
  // else 100; within 33..100), when it changed.
  static void ApplyScreenPercentage(int32_t Width, int32_t Height);
  static float GetOptimalScreenPercentage(UDLSSMode Mode, int32_t Width, int32_t Height);
};
