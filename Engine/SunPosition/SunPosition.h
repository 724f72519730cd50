#pragma once
// The sun's place in the sky seen from a point on the earth at a date and time, as the engine's
// sun-position plug-in reports it. The calculation follows Meeus' "Astronomical Algorithms"
// (the sun's apparent longitude with nutation and aberration, apparent sidereal time, the
// observer's parallax); no atmospheric refraction. Pure functions, any thread.
#include <cstdint>

struct FSunPositionData {
  // The sun's elevation above the horizon plus 180 degrees: the plug-in's field carries that
  // shift, and callers take it off again.
  double Elevation = 0;
  // Degrees from north, clockwise seen from above (east 90), in [0, 360).
  double Azimuth = 0;
};

class USunPositionFunctionLibrary {
 public:
  // Latitude north and longitude east in degrees; TimeZone in hours east of UTC, one hour more
  // during daylight saving. The date and time are local to that zone.
  static void GetSunPosition(float Latitude, float Longitude, float TimeZone, bool bIsDaylightSavingTime, int32_t Year,
                             int32_t Month, int32_t Day, int32_t Hours, int32_t Minutes, int32_t Seconds,
                             FSunPositionData& SunPositionData);
};
