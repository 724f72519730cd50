/*
 * Builds the sky, sun, fog, exposure and ground components of the outdoor scene and adjusts them
 * to the sun's position, the weather and the view. The constructor creates the components and
 * records engine defaults that later changes scale from; BeginPlay adds the exposure meter mask.
 * Sun and weather changes share the stored sun elevation and intensity factor, and both end by
 * recalculating the white balance, so those two values have to be up to date before that step.
 * Exposure limits are set separately and do not affect the colour.
 */
#include "Scene/LumivaleSurroundings.h"

#include <cmath>

#include "Core/Class.h"
#include "Physics/BoxComponent.h"
#include "Scene/ExponentialHeightFogComponent.h"
#include "Scene/InstancedStaticMeshComponent.h"
#include "Scene/LightComponent.h"
#include "Scene/Material.h"
#include "Scene/PostProcessComponent.h"
#include "Scene/ProceduralMeshComponent.h"
#include "Scene/SkyAtmosphereComponent.h"
#include "Scene/SkyLightComponent.h"
#include "Scene/StaticMeshComponent.h"
#include "Scene/Texture2D.h"
#include "Scene/VolumetricCloudComponent.h"

namespace {

const FClassRegistrar<ALumivaleSurroundings, AActor> SurroundingsClass("LumivaleSurroundings", "/Script/Lumivale");

// Pitch -45 means a sun 45 degrees high; SetDefaultSun stores that same elevation, so the two must
// change together.
const FRotator DefaultSunRotation(-45, 30, 0);

// The working colour space (linear sRGB, D65): its luminance weights and RGB to XYZ.
constexpr double RgbToXyz[9] = {0.4123908, 0.3575843, 0.1804808, 0.2126390, 0.7151687, 0.0721923, 0.0193308, 0.1191948, 0.9505322};

}  // namespace

ALumivaleSurroundings::ALumivaleSurroundings() {
  auto* Root = CreateComponent<USceneComponent>("Root");
  SetRootComponent(Root);
  auto Attach = [&](USceneComponent* C) { C->AttachToComponent(Root); };

  Atmosphere = CreateComponent<USkyAtmosphereComponent>("Atmosphere");
  Attach(Atmosphere);
  DefaultGroundAlbedo = Atmosphere->GroundAlbedo;

  Sun = CreateComponent<UDirectionalLightComponent>("Sun");
  Attach(Sun);
  Sun->SetRelativeRotation(DefaultSunRotation);
  Sun->SetIntensity(SunLux);
  Sun->bAtmosphereSunLight = true;
  Sun->ContactShadowLength = 0.05f;
  // The length above is therefore a share of the screen, not a world distance.
  Sun->ContactShadowLengthInWS = false;

  SkyLight = CreateComponent<USkyLightComponent>("SkyLight");
  Attach(SkyLight);
  // The sky is captured continuously, so sun and weather changes reach the ambient light without
  // an explicit recapture.
  SkyLight->bRealTimeCapture = true;
  SkyLight->bLowerHemisphereIsBlack = false;

  Clouds = CreateComponent<UVolumetricCloudComponent>("Clouds");
  Attach(Clouds);
  if (auto Material = FMaterialLibrary::Find(EngineContentPaths::SimpleCloudMaterial)) Clouds->SetMaterial(Material);

  Fog = CreateComponent<UExponentialHeightFogComponent>("Fog");
  Attach(Fog);
  // ApplyWeather multiplies this recorded value, so repeated weather changes do not build on each
  // other.
  DefaultFogDensity = Fog->FogDensity;

  Exposure = CreateComponent<UPostProcessComponent>("Exposure");
  Attach(Exposure);
  FPostProcessSettings& P = Exposure->Settings;
  // A post-process setting takes effect only with its bOverride flag set, hence the pairs from
  // here on.
  P.bOverride_AutoExposureSpeedUp = P.bOverride_AutoExposureSpeedDown = true;
  P.AutoExposureSpeedUp = P.AutoExposureSpeedDown = 6.0f;
  P.bOverride_AutoExposureMinBrightness = P.bOverride_AutoExposureMaxBrightness = true;
  // SetExposureRange falls back to this same range of -5 to 15.
  P.AutoExposureMinBrightness = -5.0f;
  P.AutoExposureMaxBrightness = 15.0f;
  P.bOverride_TemperatureType = true;
  P.TemperatureType = ETemperatureMethod::TEMP_WhiteBalance;
  P.bOverride_WhiteTemp = true;
  P.WhiteTemp = 6500.0f;
  P.bOverride_ColorSaturation = true;
  P.ColorSaturation = {0.86, 0.86, 0.86, 1.0};
  P.bOverride_ColorContrast = true;
  P.ColorContrast = {1.06, 1.06, 1.06, 1.0};
  P.bOverride_ColorGammaHighlights = true;
  // Slightly more red and less blue warms the highlights only.
  P.ColorGammaHighlights = {1.02, 1.0, 0.97, 1.0};
  P.bOverride_VignetteIntensity = true;
  P.VignetteIntensity = 0.32f;
  P.bOverride_BloomIntensity = true;
  P.BloomIntensity = 0.35f;

  Ground = CreateComponent<UStaticMeshComponent>("Ground");
  Attach(Ground);
  Ground->SetStaticMesh(FStaticMeshLibrary::Find(FStaticMeshLibrary::PlanePath));
  GroundGrey = FMaterialLibrary::Find(EngineContentPaths::BasicShapeMaterial);
  Ground->SetMaterial(0, GroundGrey);
  Ground->CastShadow = false;
  // The plane is only for show; GroundBody below carries the collision.
  Ground->SetCollisionEnabled(ECollisionEnabled::NoCollision);

  GroundBody = CreateComponent<UBoxComponent>("GroundBody");
  Attach(GroundBody);
  GroundBody->SetCollisionEnabled(ECollisionEnabled::QueryAndPhysics);
}

// A Gaussian around the image centre with a sigma of 0.2 image widths, on a base of a tenth of
// full weight. The constants 1/64 and 1/128 place the sample at the texel's centre. Texel (32, 32)
// gives 255 and the corner (0, 0) gives 26.
uint8_t ALumivaleSurroundings::MeterMaskValue(int32_t I, int32_t J) {
  const float A = static_cast<float>(I) * 0.015625f + 0.0078125f, B = static_cast<float>(J) * 0.015625f + 0.0078125f;
  const double U = 0.5 - A, V = 0.5 - B;
  const float R2 = static_cast<float>(U * U + V * V);
  const float Factor = -12.499999f;
  const double Value = std::exp(static_cast<double>(Factor * R2)) * 229.5 + 25.5;
  return static_cast<uint8_t>(std::clamp(std::floor(Value + 0.5), 0.0, 255.0));
}

void ALumivaleSurroundings::BeginPlay() {
  AActor::BeginPlay();
  std::vector<uint8_t> Pixels(64 * 64 * 4);
  for (int32_t I = 0; I < 64; ++I)
    for (int32_t J = 0; J < 64; ++J) {
      uint8_t* P = &Pixels[(I * 64 + J) * 4];
      P[0] = P[1] = P[2] = MeterMaskValue(I, J);
      P[3] = 255;
    }
  MeterMask = UTexture2D::CreateTransient(64, 64, std::move(Pixels));
  // Without a mask the override flag stays unset, and exposure works with the settings from the
  // constructor.
  if (!MeterMask || !Exposure) return;
  // The bytes are weights, not colours, so they must be read without sRGB decoding. This is set
  // before UpdateResource, which builds the texture's render data from the current settings.
  MeterMask->SRGB = false;
  MeterMask->UpdateResource();
  Exposure->Settings.AutoExposureMeterMask = MeterMask;
  Exposure->Settings.bOverride_AutoExposureMeterMask = true;
}

void ALumivaleSurroundings::SetDefaultSun() {
  if (Sun) {
    Sun->SetRelativeRotation(DefaultSunRotation);
    Sun->SetIntensity(SunIntensityFactor * SunLux);
  }
  SunElevation = 45.0f;
  UpdateWhiteBalance();
}

// Direction points towards the sun and need not be of unit length. A near-zero vector has no
// direction and leaves the sun as it was.
void ALumivaleSurroundings::SetSunDirection(const FVector& Direction) {
  FVector D = Direction;
  const double Squared = D.SizeSquared();
  if (Squared != 1.0) D = Squared >= 1e-8 ? D / std::sqrt(Squared) : FVector::Zero();
  if (std::abs(D.X) <= 0.0001 && std::abs(D.Y) <= 0.0001 && std::abs(D.Z) <= 0.0001) return;
  if (Sun) {
    // The light shines away from the sun, so the vector is reversed: a sun 45 degrees up gives
    // pitch -45.
    const FVector Away = -D;
    Sun->SetWorldRotation(FRotator(RadiansToDegrees(std::atan2(Away.Z, Away.Size2D())), RadiansToDegrees(std::atan2(Away.Y, Away.X)), 0));
    Sun->SetIntensity(SunIntensityFactor * SunLux);
  }
  // Rounding can push D.Z just past 1, where asin would return NaN, hence the clamp.
  SunElevation = static_cast<float>(std::asin(std::clamp(D.Z, -1.0, 1.0)) * 57.29577951308232);
  UpdateWhiteBalance();
}

// Values follow the field order of FWeatherValues. The default case differs from Clear only in its
// coverage, -0.2 against -0.6.
FWeatherValues ALumivaleSurroundings::WeatherPreset(ESkyWeather Weather) {
  switch (Weather) {
    case ESkyWeather::Clear: return {-0.6f, 0.008f, 0, 1.0f, 1.0f, 0.5357f, 1.0f};
    case ESkyWeather::Cloudy: return {0.1f, 0.012f, 0, 1.5f, 0.6f, 2.0f, 1.5f};
    case ESkyWeather::Overcast: return {0.2f, 0.02f, 0, 3.0f, 0.3f, 20.0f, 3.0f};
    default: return {-0.2f, 0.008f, 0, 1.0f, 1.0f, 0.5357f, 1.0f};
  }
}

void ALumivaleSurroundings::ApplyWeather(ESkyWeather Weather) {
  const FWeatherValues W = WeatherPreset(Weather);
  // The dynamic material is made once, from the material the clouds have at that time, and reused
  // for later weather.
  if (Clouds && !CloudWeather && Clouds->GetMaterial()) {
    CloudWeather = UMaterialInstanceDynamic::Create(Clouds->GetMaterial(), this);
    Clouds->SetMaterial(CloudWeather);
  }
  if (CloudWeather) {
    CloudWeather->SetScalarParameterValue(UVolumetricCloudComponent::CoverageParameter, W.Coverage);
    CloudWeather->SetScalarParameterValue(UVolumetricCloudComponent::DensityParameter, W.Density);
    CloudWeather->SetScalarParameterValue(UVolumetricCloudComponent::StormParameter, W.StormClouds);
  }
  if (Fog) Fog->SetFogDensity(W.FogFactor * DefaultFogDensity);
  if (Sun) Sun->SetLightSourceAngle(W.SourceAngle);
  if (SkyLight) SkyLight->SetIntensity(W.SkyLightIntensity);
  const float Old = SunIntensityFactor;
  SunIntensityFactor = W.LightFactor;
  // Swaps the old factor for the new one within the current intensity: from Cloudy to Overcast,
  // 76,500 becomes 0.3 * 76,500 / 0.6 = 38,250. The test on Old prevents a division by zero.
  if (Sun && Old > 0) Sun->SetIntensity(W.LightFactor * Sun->Intensity / Old);
  UpdateWhiteBalance();
}

// Converts to XYZ, then to chromaticity, and puts that into McCamy's cubic. White (1, 1, 1) comes
// out near 6500.
float ALumivaleSurroundings::ColourTemperatureOf(const FLinearColor& C) {
  const double X = RgbToXyz[0] * C.R + RgbToXyz[1] * C.G + RgbToXyz[2] * C.B;
  const double Y = RgbToXyz[3] * C.R + RgbToXyz[4] * C.G + RgbToXyz[5] * C.B;
  const double Z = RgbToXyz[6] * C.R + RgbToXyz[7] * C.G + RgbToXyz[8] * C.B;
  const double S = X + Y + Z;
  // Black has no chromaticity and counts as neutral; written this way, the test catches NaN too.
  if (!(S > 1e-8)) return 6500.0f;
  const double D = 0.1858 - Y / S;
  if (std::abs(D) < 1e-8) return 12500.0f;
  const double N = (X / S - 0.332) / D;
  const float K = static_cast<float>(((449 * N + 3525) * N + 6823.3) * N + 5520.33);
  return std::clamp(K, 2000.0f, 12500.0f);
}

// Takes the sun's colour after its path through the atmosphere, mixes it with white by the sun's
// weight W, and turns the mix into a white balance temperature. It reads the light's rotation as
// well as SunElevation, so callers set both first.
void ALumivaleSurroundings::UpdateWhiteBalance() {
  if (!Atmosphere || !Sun || !Exposure) return;
  const FLinearColor T = Atmosphere->GetTransmittanceOnGround(-Sun->GetForwardVector());
  const double Y = RgbToXyz[3] * T.R + RgbToXyz[4] * T.G + RgbToXyz[5] * T.B;
  const double S = std::sin(std::clamp(static_cast<double>(SunElevation), 0.0, 90.0) * 0.017453292);
  double W = 0;
  // At or below the horizon W stays 0, and the target remains the neutral 6500.
  if (S > 1e-8) {
    const double F = std::clamp(static_cast<double>(SunIntensityFactor), 0.0, 1.0) * S * (std::max(Y, 0.0) * 127.5);
    // W nears 1 as direct sun outweighs the other terms. At 45 degrees with factor 1 and Y 0.8, F
    // is about 72.1 and W about 0.84.
    W = F / (std::sqrt(S) * 15.5 + 0.8 + F);
  }
  W = std::clamp(W, 0.0, 1.0);
  float Target = 6500.0f;
  if (W > 0 && Y > 1e-8) {
    // Dividing by Y removes the brightness and leaves the tint, so the mix with white depends on W
    // alone.
    auto Mixed = [&](float Channel) { return static_cast<float>(Channel / Y * W + (1 - W)); };
    const float K = ColourTemperatureOf({Mixed(T.R), Mixed(T.G), Mixed(T.B), Mixed(T.A)});
    // Works on the reciprocal of the temperature and moves it part of the way to neutral: 6500
    // stays 6500, while 5000 becomes about 5135.
    Target = static_cast<float>(1000000.0 / (886077.6424407959 / K + 17.526516547569855));
  }
  if (std::abs(Target - Exposure->Settings.WhiteTemp) > 1.0f) Exposure->Settings.WhiteTemp = Target;
}

void ALumivaleSurroundings::SetExposureRange(bool bInside, bool bViewOpen, std::optional<float> MeteredEv) {
  if (!Exposure) return;
  float Min = -5.0f, Max = 15.0f;
  if (bInside && !bViewOpen && MeteredEv) {
    // Clamping the reading first keeps Min below Max: a reading of 4 gives 3 to 5, and one of 40
    // gives 14 to 15.
    const float E = std::clamp(*MeteredEv, -5.0f, 15.0f);
    Min = std::max(E - 1.0f, -5.0f);
    Max = std::min(E + 1.0f, 15.0f);
  }
  FPostProcessSettings& P = Exposure->Settings;
  if (std::abs(P.AutoExposureMinBrightness - Min) > 0.01f || std::abs(P.AutoExposureMaxBrightness - Max) > 0.01f) {
    P.AutoExposureMinBrightness = Min;
    P.AutoExposureMaxBrightness = Max;
  }
}
