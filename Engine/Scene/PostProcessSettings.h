#pragma once
// The post-process values the renderer honours, each with its override flag: a post-process
// component lays only the values whose flag is set over what the view already has. Exposure
// values are EV100.
#include <memory>

#include "Core/Math.h"

class UTexture2D;

enum class ETemperatureMethod : uint8_t { TEMP_WhiteBalance, TEMP_ColorTemperature };

struct FPostProcessSettings {
  bool bOverride_AutoExposureMinBrightness = false;
  bool bOverride_AutoExposureMaxBrightness = false;
  bool bOverride_AutoExposureSpeedUp = false;
  bool bOverride_AutoExposureSpeedDown = false;
  bool bOverride_AutoExposureMeterMask = false;
  bool bOverride_TemperatureType = false;
  bool bOverride_WhiteTemp = false;
  bool bOverride_ColorSaturation = false;
  bool bOverride_ColorContrast = false;
  bool bOverride_ColorGammaHighlights = false;
  bool bOverride_VignetteIntensity = false;
  bool bOverride_BloomIntensity = false;
  bool bOverride_DepthOfFieldFocalDistance = false;
  bool bOverride_DepthOfFieldFstop = false;
  bool bOverride_DepthOfFieldSensorWidth = false;

  float AutoExposureMinBrightness = -5.0f;
  float AutoExposureMaxBrightness = 15.0f;
  float AutoExposureSpeedUp = 6.0f;    // exposure values per second, towards a brighter scene
  float AutoExposureSpeedDown = 6.0f;  // exposure values per second, towards a darker scene
  // Weights of the picture's parts in the metering (red channel, 0..255 over the picture);
  // none: the middle of the picture counts most.
  std::shared_ptr<UTexture2D> AutoExposureMeterMask;
  // White balance: WhiteTemp is the colour temperature (K) of the light that shows white.
  ETemperatureMethod TemperatureType = ETemperatureMethod::TEMP_WhiteBalance;
  float WhiteTemp = 6500.0f;
  // Grading per channel (x, y, z: red, green, blue; w: all three).
  FVector4 ColorSaturation{1, 1, 1, 1};
  FVector4 ColorContrast{1, 1, 1, 1};
  FVector4 ColorGammaHighlights{1, 1, 1, 1};  // gamma of the bright parts of the picture
  float VignetteIntensity = 0.0f;  // 0..1, darkening towards the corners
  float BloomIntensity = 0.0f;     // glow around the brightest parts; 0 = none
  // Depth of field as a lens has it: what lies at the focal distance (cm) is sharp, and the
  // blur elsewhere grows with a wider aperture (a smaller f-stop) and a wider sensor (mm).
  // A focal distance of 0 leaves the picture sharp everywhere.
  float DepthOfFieldFocalDistance = 0.0f;
  float DepthOfFieldFstop = 4.0f;
  float DepthOfFieldSensorWidth = 24.576f;

  // Lays the values of Other whose override flag is set over these (and sets their flags).
  void OverrideWith(const FPostProcessSettings& Other);
};
