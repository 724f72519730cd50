/*
 * Reads optional fields of view and f-stops from camera records, merges them by priority, and
 * converts between vertical and horizontal angles for a frame's shape. A record is taken whole or
 * not at all, while merging treats its two values separately. The lens formulas keep no state; the
 * source of the viewport's size is the one shared value, guarded by a mutex. Aspects that serve as
 * factors or divisors are raised to at least 0.0001.
 */
#include "Scene/LumivaleCameraSettings.h"

#include <cmath>
#include <mutex>

namespace {
// An absent member leaves Value unset and succeeds; a finite number within the range sets it;
// anything else fails.
bool ReadOptionalNumber(const FJsonValue& Object, const char* Key, float Min, float Max, std::optional<float>& Value) {
  const FJsonValue* Member = FJson::Find(Object, Key);
  if (!Member) return true;
  if (!Member->is_number()) return false;
  const double V = Member->get<double>();
  // The limits widen to double here. 1.4f is slightly below 1.4, so a written 1.4 passes.
  if (!std::isfinite(V) || V < Min || V > Max) return false;
  Value = static_cast<float>(V);
  return true;
}

bool ReadSettings(const FJsonValue& Object, FCameraSettings& Out) {
  // A bad f-stop can leave the field of view already set in Out, so callers drop Out on failure.
  return ReadOptionalNumber(Object, "fov", 2.0f, 120.0f, Out.Fov) && ReadOptionalNumber(Object, "fstop", 1.4f, 22.0f, Out.FStop);
}

// Converts a full angle in degrees straight to half of it in radians; the constant below does the
// reverse.
constexpr float HalfDegreesToRadians = static_cast<float>(PiValue / 360.0);
constexpr float RadiansToFullDegrees = static_cast<float>(360.0 / PiValue);
}  // namespace

FCameraLook ReadCameraLook(const FJsonValue& Record) {
  FCameraLook Look;
  if (!Record.is_object()) return Look;
  // Filled apart from Look, which stays empty and is returned whenever a part turns out bad.
  FCameraLook Read;
  if (!ReadSettings(Record, Read.Own)) return Look;
  if (const FJsonValue* Programs = FJson::Find(Record, "programs")) {
    if (!Programs->is_object()) return Look;
    // The entries of other programs are checked although their values are dropped, so a bad number
    // under "web" invalidates the whole record.
    for (const char* Program : {"web", "blender", "lumivale"}) {
      const FJsonValue* Entry = FJson::Find(*Programs, Program);
      if (!Entry) continue;
      FCameraSettings Settings;
      if (!Entry->is_object() || !ReadSettings(*Entry, Settings)) return Look;
      if (std::string_view(Program) == "lumivale") Read.App = Settings;
    }
  }
  Read.bValid = Read.Own.Fov || Read.Own.FStop || Read.App.Fov || Read.App.FStop;
  return Read;
}

FCameraExtras ReadCameraExtras(const FJsonValue& Extras) {
  FCameraExtras Out;
  if (const FJsonValue* Camera = FJson::GetObject(Extras, "korvix_camera")) {
    if (const FJsonValue* Code = FJson::GetObject(*Camera, "code")) Out.CodeLook = ReadCameraLook(*Code);
    if (const FJsonValue* Scene = FJson::GetObject(*Camera, "scene")) Out.SceneLook = ReadCameraLook(*Scene);
  }
  return Out;
}

FCameraSettings MergeCameraSettings(const FCameraExtras& Extras, const FCameraLook& First) {
  FCameraSettings Out;
  // Each value is filled once, so the field of view can come from First and the f-stop from the
  // code's record.
  for (const FCameraLook* Source : {&First, &Extras.SceneLook, &Extras.CodeLook}) {
    if (!Source->bValid) continue;
    if (!Out.Fov) Out.Fov = Source->App.Fov ? Source->App.Fov : Source->Own.Fov;
    if (!Out.FStop) Out.FStop = Source->App.FStop ? Source->App.FStop : Source->Own.FStop;
  }
  return Out;
}

FCameraSettings WithoutFieldOfView(const FCameraSettings& Settings) { return {std::nullopt, Settings.FStop}; }

namespace {
std::mutex ViewportMutex;
std::function<FIntPoint()>& ViewportSource() {
  static std::function<FIntPoint()> Source;
  return Source;
}
}  // namespace

void FLumivaleLens::SetViewportSizeSource(std::function<FIntPoint()> Source) {
  std::lock_guard Lock(ViewportMutex);
  ViewportSource() = std::move(Source);
}

float FLumivaleLens::ViewportAspect() {
  std::function<FIntPoint()> Source;
  {
    std::lock_guard Lock(ViewportMutex);
    // Copied under the lock but called after its release, so a source that sets a new source does
    // not deadlock.
    Source = ViewportSource();
  }
  if (!Source) return Aspect169;
  const FIntPoint Size = Source();
  return Size.X > 0 && Size.Y > 0 ? static_cast<float>(Size.X) / static_cast<float>(Size.Y) : Aspect169;
}

float FLumivaleLens::HalfHorizontalFov(const FCameraSettings& Settings, float Aspect) {
  if (!Settings.Fov) return static_cast<float>(PiValue / 4.0);
  const float T = std::tan(*Settings.Fov * HalfDegreesToRadians);
  const float A = std::max(Aspect, 0.0001f);
  // From 16:9 upwards the vertical angle is kept and the width grows; below it the horizontal
  // angle of the 16:9 frame is kept. A field of view of 60 gives a half angle of about 49.1
  // degrees at aspect 2, and about 45.7 at aspect 1.
  return A >= Aspect169 ? std::atan(A * T) : std::atan(T * Aspect169);
}

float FLumivaleLens::HorizontalFov169(const FCameraSettings& Settings) {
  if (!Settings.Fov) return 90.0f;
  return std::atan(std::tan(*Settings.Fov * HalfDegreesToRadians) * Aspect169) * RadiansToFullDegrees;
}

float FLumivaleLens::HorizontalFovFromTan(float TanHalfVertical, float Aspect) {
  return std::atan(std::max(Aspect, 0.0001f) * TanHalfVertical) * RadiansToFullDegrees;
}

float FLumivaleLens::TanHalfVerticalFromHorizontal(float HorizontalDegrees, float Aspect1, bool bUseFirst, float Aspect2) {
  // The inverse of HorizontalFovFromTan for the chosen aspect: 90 degrees at 16:9 gives 0.5625.
  return std::tan(HorizontalDegrees * HalfDegreesToRadians) / std::max(bUseFirst ? Aspect1 : Aspect2, 0.0001f);
}

float FLumivaleLens::TanHalfVerticalFor169Frame(float VerticalDegrees, float Aspect) {
  const float C = std::tan(VerticalDegrees * HalfDegreesToRadians);
  const float A = std::max(Aspect, 0.0001f);
  // A narrower frame gets a larger vertical angle, so that its width still shows what a 16:9 frame
  // would. At aspect 1 the tangent grows by 16/9.
  return A >= Aspect169 ? C : C * Aspect169 / A;
}

float FLumivaleLens::LerpLog(float A, float B, float T) {
  // Equal steps of T multiply by equal factors: halfway from 2 to 8 is 4, not 5. The lower limit
  // keeps the logarithm finite.
  const float La = std::log(std::max(A, 0.0001f)), Lb = std::log(std::max(B, 0.0001f));
  return std::exp(La + (Lb - La) * std::clamp(T, 0.0f, 1.0f));
}

float FLumivaleLens::SensorWidthMm(bool bFit, float Aspect) {
  const float A = std::max(Aspect, 0.0001f);
  // Fitting matters just below 16:9, where the width stays at 36: aspect 1 gives 36 with it and
  // 20.25 without. Aspect 2 gives 40.5 either way.
  return bFit ? std::max(A * 0.5625f, 1.0f) * 36.0f : A * 20.25f;
}

// A zero, tiny or negative divisor gives the neutral factor 1.
float FLumivaleLens::SafeRatio(float A, float B) { return B > 0.0001f ? A / B : 1.0f; }
