#pragma once
// The stand-in of the graphics vendor's upscaler plug-in: its support test, its switch and the
// optimal screen percentage of a mode at a resolution. The vendor's runtime exists for other
// graphics interfaces only, so on this platform the support test fails and the switch is never
// thrown. A back end that reports support can be put in its place (for tests of the callers).
// Game thread only.
#include <memory>

enum class UDLSSMode { Off, Auto, DLAA, UltraQuality, Quality, Balanced, Performance, UltraPerformance };

class IDLSSBackEnd {
 public:
  virtual ~IDLSSBackEnd() = default;
  virtual bool IsSupported() const = 0;
  virtual void Enable(bool bEnabled) = 0;
  // The optimal screen percentage of the mode at the resolution; 0 when the mode is not offered.
  virtual float OptimalScreenPercentage(UDLSSMode Mode, double Width, double Height) const = 0;
};

class UDLSSLibrary {
 public:
  static bool IsDLSSSupported();
  static void EnableDLSS(bool bEnabled);
  static bool IsDLSSEnabled();
  // Fills whether the mode is supported and its optimal screen percentage (0 when it is not).
  static void GetDLSSModeInformation(UDLSSMode Mode, double Width, double Height, bool& bOutSupported, float& OutOptimalScreenPercentage);
  // Null puts the platform's own back end (no support) back.
  static void SetBackEnd(std::unique_ptr<IDLSSBackEnd> BackEnd);
};
