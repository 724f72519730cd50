// The room's light meter and the indoor exposure: a small capture from the middle of the room
// reads the room's light four times a second, and while the camera is inside a room that closes
// the view in, the automatic exposure is held within one exposure value of that reading.
// Game thread only.
#include "Scene/LumivaleRoom.h"

#include <algorithm>
#include <cmath>

#include "Character/PlayerControlComponent.h"
#include "Console/ConsoleVariables.h"
#include "Physics/PhysicsScene.h"
#include "Render/SceneCaptureComponent2D.h"
#include "Render/SceneViewport.h"
#include "Scene/LumivaleCameraSettings.h"
#include "Scene/LumivaleSurroundings.h"
#include "Scene/PrimitiveComponent.h"
#include "Viewing/LumivalePerson.h"
#include "World/Controller.h"
#include "World/World.h"

namespace {

// UpdateLightMeter sets the countdown back to this after a capture rather than adding it, so a
// long frame causes one capture and no catching up.
constexpr float MeterIntervalSeconds = 0.25f;
constexpr int32_t MeterWidth = 64, MeterHeight = 36;
constexpr float DefaultLensAttenuation = 0.78f;

}  // namespace

// Returns the base-2 logarithm of the scaled luminance plus a fixed offset: multiplying the
// natural logarithm by 1.442695 turns it into base 2. With a lens attenuation of 0.78 the two
// factors cancel, so a luminance of 0.18 gives about 0 and each doubling adds 1. Zero, negative
// and NaN luminances give no value, and the floor of 0.01 keeps the logarithm finite when the
// attenuation is set to zero.
std::optional<float> LuminanceToEv100(float Luminance, float LensAttenuation) {
  if (!(Luminance > 0)) return std::nullopt;
  return std::log(std::max(LensAttenuation, 0.01f) * Luminance * 1.2820513f) * 1.442695f + 2.473931f;
}

std::optional<float> KeepCloseEv(std::optional<float> Previous, std::optional<float> New) {
  if (!Previous || !New || std::abs(*New - *Previous) > 0.5f) return std::nullopt;
  return New;
}

bool MedianAtLeastShare(const std::vector<std::optional<float>>& Distances, float Length, bool bWide) {
  if (Distances.empty() || !(Length > 0)) return true;
  std::vector<float> Values;
  for (const std::optional<float>& D : Distances) Values.push_back(D.value_or(Length));
  std::sort(Values.begin(), Values.end());
  const std::size_t N = Values.size();
  const float Median = N % 2 ? Values[N / 2] : (Values[N / 2 - 1] + Values[N / 2]) * 0.5f;
  return Median >= (bWide ? 0.35f : 0.25f) * Length;
}

void ALumivaleRoom::ResetLightMeter() {
  if (LightMeter) LightMeter->DestroyComponent();
  LightMeter = nullptr;
  MeteredEv.reset();
  LastReading.reset();
  bIndoorsVerdict = false;
  // Zero makes the next update with a room and a renderer capture at once instead of waiting out
  // an interval.
  MeterCountdown = 0;
}

void ALumivaleRoom::UpdateLightMeter(float DeltaSeconds) {
  if (!bHasRoom) {
    ResetLightMeter();
    return;
  }
  if (!LightMeter) {
    LightMeterPicture = NewObject<UTextureRenderTarget2D>(this);
    LightMeterPicture->InitAutoFormat(MeterWidth, MeterHeight);
    auto* Meter = CreateComponent<USceneCaptureComponent2D>("LightMeter");
    Meter->AttachToComponent(GetRootComponent());
    // Both automatic triggers are off, so the picture is taken only by the CaptureScene call
    // below, at the meter's own pace.
    Meter->bCaptureEveryFrame = false;
    Meter->bCaptureOnMovement = false;
    // The luminance is read back from the view state after the capture, so that state has to
    // outlive the single capture.
    Meter->bAlwaysPersistRenderingState = true;
    Meter->CaptureSource = ESceneCaptureSource::SCS_FinalColorLDR;
    Meter->FOVAngle = 90.0f;
    Meter->TextureTarget = LightMeterPicture;
    Meter->PostProcessSettings.bOverride_AutoExposureMinBrightness = true;
    Meter->PostProcessSettings.AutoExposureMinBrightness = -5.0f;
    Meter->PostProcessSettings.bOverride_AutoExposureMaxBrightness = true;
    Meter->PostProcessSettings.AutoExposureMaxBrightness = 15.0f;
    Meter->PostProcessBlendWeight = 1.0f;
    LightMeter = Meter;
  }
  // Without a renderer there is nothing to read.
  if (!FSceneViewport::Get()) return;
  MeterCountdown -= DeltaSeconds;
  if (MeterCountdown > 0) return;
  MeterCountdown = MeterIntervalSeconds;

  const float Height = RoomBox.Ceiling - RoomBox.Floor;
  // The eye height counts only when it lies strictly between floor and ceiling. In a room 300
  // high, 160 is used as it is, while 0 or 320 falls back to 150.
  const float Above = RoomBox.EyeHeight > 0 && RoomBox.EyeHeight < Height ? RoomBox.EyeHeight : Height * 0.5f;
  double Yaw = 0;
  // Turns the capture towards the room's back side: yaw 0 looks along +X and 90 along +Y.
  switch (RoomBox.BackSide) {
    case ERoomSide::MinX: Yaw = 180; break;
    case ERoomSide::MaxX: Yaw = 0; break;
    case ERoomSide::MinY: Yaw = -90; break;
    case ERoomSide::MaxY: Yaw = 90; break;
  }
  LightMeter->SetWorldLocationAndRotation(
      {(RoomBox.Min.X + RoomBox.Max.X) * 0.5, (RoomBox.Min.Y + RoomBox.Max.Y) * 0.5, double(RoomBox.Floor) + Above}, FRotator(0, Yaw, 0));
  LightMeter->CaptureScene();

  std::optional<float> Reading;
  if (const FSceneViewState* State = LightMeter->GetViewState(0)) {
    const FConsoleVariable* Lens = FConsoleVariables::Get().Find("r.EyeAdaptation.LensAttenuation");
    if (const std::optional<float> Luminance = State->GetAverageLuminance())
      Reading = LuminanceToEv100(*Luminance, Lens ? Lens->GetFloat() : DefaultLensAttenuation);
  }
  // Two successive readings must agree before a value is published, so the first one after a reset
  // gives none. The raw reading is remembered even when it is refused; after a lasting jump in the
  // light, the next reading is compared with the new level and can be accepted.
  MeteredEv = KeepCloseEv(LastReading, Reading);
  LastReading = Reading;
}

// Returns true when the view is open. Five rays as long as the room's diagonal go out from the
// camera, and the median of their distances decides, so one near object in the way does not settle
// it alone.
bool ALumivaleRoom::MeasureRoom(const FVector& Camera, const FRotator& Rotation, float FieldOfView, const AActor* Pawn, bool bPreviousClosedIn) const {
  const double X = RoomBox.Max.X - RoomBox.Min.X, Y = RoomBox.Max.Y - RoomBox.Min.Y, Z = double(RoomBox.Ceiling) - RoomBox.Floor;
  const float Length = static_cast<float>(std::sqrt(X * X + Y * Y + Z * Z));
  UWorld* World = GetWorld();
  if (!World) return true;
  FCollisionQueryParams Params("LumivaleRoomMeter", true, Pawn);
  // Parts and PartBoxes run in parallel, so the index stops at the shorter one. Glass is ignored,
  // which lets a ray through a window measure what lies behind it.
  for (std::size_t I = 0; I < Parts.size() && I < PartBoxes.size(); ++I) {
    if (PartBoxes[I].Role == ERoomPiece::Glass)
      if (const UPrimitiveComponent* Glass = Parts[I].Get()) Params.AddIgnoredComponent(Glass);
  }
  // With a field of view of 90 degrees the four outer rays lean 22.5 degrees away from the centre.
  const float Quarter = FieldOfView / 4;
  const FRotator Offsets[5] = {{0, 0, 0}, {0, -Quarter, 0}, {0, Quarter, 0}, {-Quarter, 0, 0}, {Quarter, 0, 0}};
  std::vector<std::optional<float>> Distances;
  for (const FRotator& Offset : Offsets) {
    // The offset is applied first and the camera's rotation after it, so the rays keep their
    // places in the picture when the camera pitches or rolls.
    const FVector Direction = (Rotation.Quaternion() * Offset.Quaternion()).RotateVector({1, 0, 0});
    FHitResult Hit;
    if (FPhysicsScene::Get(*World).LineTraceSingleByChannel(Hit, Camera, Camera + Direction * Length, ECollisionChannel::Visibility, Params))
      Distances.push_back(static_cast<float>(Hit.Distance));
    else
      Distances.push_back(std::nullopt);
  }
  // The previous verdict picks the threshold, which stops flicker: a closed-in view opens at 35
  // percent of the diagonal, an open one closes below 25. A median of 30 percent keeps whichever
  // verdict stood.
  return MedianAtLeastShare(Distances, Length, bPreviousClosedIn);
}

void ALumivaleRoom::UpdateIndoorExposure() {
  UWorld* World = GetWorld();
  if (!Surroundings && World) {
    std::vector<ALumivaleSurroundings*> Found;
    World->GetActorsOfClass(Found);
    if (!Found.empty()) Surroundings.Reset(Found.front());
  }
  ALumivaleSurroundings* Exposure = Surroundings.Get();
  if (!Exposure) return;
  APlayerController* Player = World ? World->GetFirstPlayerController() : nullptr;
  const UPlayerControlComponent* Control = Player ? UPlayerControlComponent::Find(Player) : nullptr;
  // Without a player's control or a room the exposure is released and the verdict forgotten, so
  // the next room is judged by the lower threshold.
  if (!Control || !bHasRoom) {
    bIndoorsVerdict = false;
    Exposure->SetExposureRange(false, false, std::nullopt);
    return;
  }
  FVector Camera;
  FRotator Rotation;
  Control->GetPlayerViewPoint(Camera, Rotation);
  const bool bInside = IsInsideRoom(RoomBox, Camera);
  bool bOpen = false;
  if (bInside) {
    const auto* Person = dynamic_cast<const ALumivalePerson*>(Player->GetPawn());
    const float FieldOfView = Person ? Person->GetViewFov(FLumivaleLens::ViewportAspect()) : 90.0f;
    bOpen = MeasureRoom(Camera, Rotation, FieldOfView, Player->GetPawn(), bIndoorsVerdict);
  }
  // Fed back into MeasureRoom on the next update. Being outside also clears it.
  bIndoorsVerdict = bInside && !bOpen;
  Exposure->SetExposureRange(bInside, bOpen, MeteredEv);
}
