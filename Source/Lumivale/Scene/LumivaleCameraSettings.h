#pragma once
// The lens a model asks to be looked at with ("korvix_camera" in the scene extras and the "look"
// of each shot), how the records are read and merged, and the small lens formulas shared by the
// person's camera, the room, the shots and the flows. Fields of view are the vertical angle of a
// 16:9 frame, in degrees. Pure functions, game thread (ViewportAspect reads the viewport).
// The readers are safe for untrusted JSON: a bad value invalidates its record, nothing more.
#include <functional>
#include <optional>

#include "Core/Math.h"
#include "Json/Json.h"

struct FCameraSettings {
  std::optional<float> Fov;    // degrees, 2 to 120
  std::optional<float> FStop;  // 1.4 to 22
  bool operator==(const FCameraSettings&) const = default;
};

// One record as the maker's tools write it.
struct FCameraLook {
  FCameraSettings Own;  // the record's own "fov" and "fstop"
  FCameraSettings App;  // those of its "programs" entry "lumivale"
  bool bValid = false;  // read without error and sets at least one value
};

struct FCameraExtras {
  FCameraLook CodeLook;   // "code": the lower priority
  FCameraLook SceneLook;  // "scene": the higher priority
};

FCameraLook ReadCameraLook(const FJsonValue& Record);
// From the scene's extras object.
FCameraExtras ReadCameraExtras(const FJsonValue& Extras);
// Each value from the first source that has it, in the order First, scene, code; within a
// source this application's entry wins over the record's own value.
FCameraSettings MergeCameraSettings(const FCameraExtras& Extras, const FCameraLook& First);
FCameraSettings WithoutFieldOfView(const FCameraSettings& Settings);
inline FCameraSettings EmptyCameraSettings() { return {}; }

// The lens formulas (single precision, aspect = width / height).
class FLumivaleLens {
 public:
  static constexpr float Aspect169 = 16.0f / 9.0f;
  // The game viewport's width / height; 16/9 while there is no viewport or it has no size.
  static float ViewportAspect();
  // Where the viewport's size in pixels comes from; set by whoever owns the game viewport.
  static void SetViewportSizeSource(std::function<FIntPoint()> Source);

  // Half the horizontal angle, in radians, for that aspect, keeping a 16:9 framing; pi/4 without
  // a field of view.
  static float HalfHorizontalFov(const FCameraSettings& Settings, float Aspect);
  // The horizontal field of view of a 16:9 frame, degrees; 90 without a field of view.
  static float HorizontalFov169(const FCameraSettings& Settings);
  static float HorizontalFovFromTan(float TanHalfVertical, float Aspect);
  static float TanHalfVerticalFromHorizontal(float HorizontalDegrees, float Aspect1, bool bUseFirst, float Aspect2);
  static float TanHalfVerticalFor169Frame(float VerticalDegrees, float Aspect);
  // Interpolation in the logarithm: for focal lengths and f-stops.
  static float LerpLog(float A, float B, float T);
  // A 36 mm full-frame sensor in a 16:9 frame (20.25 mm high), in millimetres.
  static float SensorWidthMm(bool bFit, float Aspect);
  static float SafeRatio(float A, float B);
};
