#include "SunPosition/SunPosition.h"

#include <cmath>

namespace {

constexpr double Pi = 3.14159265358979323846;
double Radians(double Degrees) { return Degrees * (Pi / 180.0); }
double Degrees(double Radians) { return Radians * (180.0 / Pi); }
double Wrap360(double Degrees) {
  const double W = std::fmod(Degrees, 360.0);
  return W < 0 ? W + 360.0 : W;
}

// Julian day of a proleptic Gregorian date and a fractional day (Meeus, chapter 7).
double JulianDay(int32_t Year, int32_t Month, double Day) {
  if (Month <= 2) {
    Year -= 1;
    Month += 12;
  }
  const int32_t A = static_cast<int32_t>(std::floor(Year / 100.0));
  const int32_t B = 2 - A + static_cast<int32_t>(std::floor(A / 4.0));
  return std::floor(365.25 * (Year + 4716)) + std::floor(30.6001 * (Month + 1)) + Day + B - 1524.5;
}

// Terrestrial minus universal time in seconds (Espenak and Meeus' polynomials). The sun moves so
// slowly along the ecliptic that a few seconds here change its place by far less than 0.001°.
double DeltaTSeconds(double Year) {
  if (Year >= 2050) {
    const double U = (Year - 1820) / 100;
    return -20 + 32 * U * U - 0.5628 * (2150 - Year);
  }
  if (Year >= 2005) {
    const double T = Year - 2000;
    return 62.92 + 0.32217 * T + 0.005589 * T * T;
  }
  if (Year >= 1986) {
    const double T = Year - 2000;
    return 63.86 + T * (0.3345 + T * (-0.060374 + T * (0.0017275 + T * (0.000651814 + T * 0.00002373599))));
  }
  if (Year >= 1961) {
    const double T = Year - 1975;
    return 45.45 + 1.067 * T - T * T / 260 - T * T * T / 718;
  }
  if (Year >= 1941) {
    const double T = Year - 1950;
    return 29.07 + 0.407 * T - T * T / 233 + T * T * T / 2547;
  }
  const double U = (Year - 1820) / 100;
  return -20 + 32 * U * U;
}

}  // namespace

void USunPositionFunctionLibrary::GetSunPosition(float Latitude, float Longitude, float TimeZone, bool bIsDaylightSavingTime,
                                                 int32_t Year, int32_t Month, int32_t Day, int32_t Hours, int32_t Minutes,
                                                 int32_t Seconds, FSunPositionData& Out) {
  const double ZoneHours = TimeZone + (bIsDaylightSavingTime ? 1.0 : 0.0);
  const double DayFraction = (Hours - ZoneHours + Minutes / 60.0 + Seconds / 3600.0) / 24.0;
  const double JD = JulianDay(Year, Month, Day + DayFraction);
  const double JDE = JD + DeltaTSeconds(Year + (Month - 0.5) / 12.0) / 86400.0;
  const double T = (JDE - 2451545.0) / 36525.0;  // centuries of terrestrial time
  const double TU = (JD - 2451545.0) / 36525.0;  // centuries of universal time

  // The sun's geometric longitude and distance (chapter 25).
  const double L0 = 280.46646 + T * (36000.76983 + T * 0.0003032);
  const double M = Radians(357.52911 + T * (35999.05029 - T * 0.0001537));
  const double E = 0.016708634 - T * (0.000042037 + T * 0.0000001267);
  const double C = (1.914602 - T * (0.004817 + T * 0.000014)) * std::sin(M) + (0.019993 - T * 0.000101) * std::sin(2 * M) +
                   0.000289 * std::sin(3 * M);
  const double TrueLongitude = L0 + C;
  const double TrueAnomaly = M + Radians(C);
  const double Distance = 1.000001018 * (1 - E * E) / (1 + E * std::cos(TrueAnomaly));  // astronomical units

  // Nutation (chapter 22, the four largest terms) and the obliquity of the ecliptic.
  const double Omega = Radians(125.04452 - T * (1934.136261 - T * (0.0020708 + T / 450000)));
  const double SunMean = Radians(280.4665 + 36000.7698 * T), MoonMean = Radians(218.3165 + 481267.8813 * T);
  const double NutationLongitude =
      (-17.20 * std::sin(Omega) - 1.32 * std::sin(2 * SunMean) - 0.23 * std::sin(2 * MoonMean) + 0.21 * std::sin(2 * Omega)) / 3600;
  const double NutationObliquity =
      (9.20 * std::cos(Omega) + 0.57 * std::cos(2 * SunMean) + 0.10 * std::cos(2 * MoonMean) - 0.09 * std::cos(2 * Omega)) / 3600;
  const double MeanObliquity = 23.43929111 + T * (-46.8150 + T * (-0.00059 + T * 0.001813)) / 3600;
  const double Obliquity = Radians(MeanObliquity + NutationObliquity);

  // Apparent longitude: nutation and aberration; then right ascension and declination.
  const double Lambda = Radians(TrueLongitude + NutationLongitude - 20.4898 / 3600 / Distance);
  const double RightAscension = std::atan2(std::cos(Obliquity) * std::sin(Lambda), std::cos(Lambda));
  const double Declination = std::asin(std::sin(Obliquity) * std::sin(Lambda));

  // Apparent sidereal time at Greenwich (chapter 12) and the local hour angle.
  const double MeanSidereal = 280.46061837 + 360.98564736629 * (JD - 2451545.0) + TU * TU * (0.000387933 - TU / 38710000);
  const double Sidereal = MeanSidereal + NutationLongitude * std::cos(Obliquity);
  const double HourAngle = Radians(Wrap360(Sidereal + Longitude - Degrees(RightAscension)));

  // Seen from the surface instead of the earth's centre (chapter 40, at sea level).
  const double Phi = Radians(Latitude);
  const double U = std::atan(0.99664719 * std::tan(Phi));
  const double RhoSin = 0.99664719 * std::sin(U), RhoCos = std::cos(U);
  const double SinParallax = std::sin(Radians(8.794 / 3600)) / Distance;
  const double DeltaA = std::atan2(-RhoCos * SinParallax * std::sin(HourAngle), std::cos(Declination) - RhoCos * SinParallax * std::cos(HourAngle));
  const double TopoDeclination = std::atan2((std::sin(Declination) - RhoSin * SinParallax) * std::cos(DeltaA),
                                            std::cos(Declination) - RhoCos * SinParallax * std::cos(HourAngle));
  const double TopoHourAngle = HourAngle - DeltaA;

  const double SinElevation = std::sin(Phi) * std::sin(TopoDeclination) + std::cos(Phi) * std::cos(TopoDeclination) * std::cos(TopoHourAngle);
  const double Elevation = Degrees(std::asin(std::fmax(-1.0, std::fmin(1.0, SinElevation))));
  const double Azimuth = Degrees(std::atan2(std::sin(TopoHourAngle), std::cos(TopoHourAngle) * std::sin(Phi) - std::tan(TopoDeclination) * std::cos(Phi))) + 180.0;
  Out.Elevation = Elevation + 180.0;
  Out.Azimuth = Wrap360(Azimuth);
}
