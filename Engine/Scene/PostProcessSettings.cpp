/*
 * Folds one set of post-process values into another field by field, so applying several sets in
 * turn leaves the last flagged value of each field.
 */
#include "Scene/PostProcessSettings.h"

void FPostProcessSettings::OverrideWith(const FPostProcessSettings& O) {
// The field's name also forms its flag's name, so a new setting needs both members and a line
// below; without that line its override is ignored.
#define LUMIVALE_OVERRIDE(Field)        \
  if (O.bOverride_##Field) {            \
    Field = O.Field;                    \
    bOverride_##Field = true;           \
  }
  LUMIVALE_OVERRIDE(AutoExposureMinBrightness)
  LUMIVALE_OVERRIDE(AutoExposureMaxBrightness)
  LUMIVALE_OVERRIDE(AutoExposureSpeedUp)
  LUMIVALE_OVERRIDE(AutoExposureSpeedDown)
  LUMIVALE_OVERRIDE(AutoExposureMeterMask)
  LUMIVALE_OVERRIDE(TemperatureType)
  LUMIVALE_OVERRIDE(WhiteTemp)
  LUMIVALE_OVERRIDE(ColorSaturation)
  LUMIVALE_OVERRIDE(ColorContrast)
  LUMIVALE_OVERRIDE(ColorGammaHighlights)
  LUMIVALE_OVERRIDE(VignetteIntensity)
  LUMIVALE_OVERRIDE(BloomIntensity)
  LUMIVALE_OVERRIDE(DepthOfFieldFocalDistance)
  LUMIVALE_OVERRIDE(DepthOfFieldFstop)
  LUMIVALE_OVERRIDE(DepthOfFieldSensorWidth)
#undef LUMIVALE_OVERRIDE
}
