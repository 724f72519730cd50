#pragma once
// Lights. A light shines along its component's +x axis. Every change moves GetRevision().
// Game thread only.
#include "Core/Math.h"
#include "World/SceneComponent.h"

enum class ELightUnits : uint8_t { Candelas, Lux };

class ULightComponent : public USceneComponent {
 public:
  // Candelas for point and spot lights, lux for directional ones.
  float Intensity = 1.0f;
  ELightUnits IntensityUnits = ELightUnits::Candelas;
  FLinearColor LightColor = FLinearColor::White();
  bool CastShadows = true;

  void SetIntensity(float NewIntensity);
  void SetLightColor(const FLinearColor& NewColor);
};

class UDirectionalLightComponent : public ULightComponent {
 public:
  UDirectionalLightComponent() { IntensityUnits = ELightUnits::Lux; }
  // Degrees the light's disc spans: wider softens its shadows.
  float LightSourceAngle = 0.5357f;
  // The sky atmosphere colours this light by its transmittance.
  bool bAtmosphereSunLight = false;
  // Length of the screen-space contact shadows; in world units when ContactShadowLengthInWS.
  float ContactShadowLength = 0.0f;
  bool ContactShadowLengthInWS = false;
  void SetLightSourceAngle(float Degrees);
};

// A light with a reach: point, spot.
class ULocalLightComponent : public ULightComponent {
 public:
  // Centimetres beyond which the light adds nothing.
  float AttenuationRadius = 1000.0f;
  // Length of the screen-space contact shadows; in world units when ContactShadowLengthInWS.
  float ContactShadowLength = 0.0f;
  bool ContactShadowLengthInWS = false;

  void SetAttenuationRadius(float NewRadius);
};

class UPointLightComponent : public ULocalLightComponent {
 public:
  // Centimetres: the radius of the glowing sphere (softens shadows).
  float SourceRadius = 0.0f;
  void SetSourceRadius(float NewRadius);
};

class USpotLightComponent : public UPointLightComponent {
 public:
  float InnerConeAngle = 0.0f;   // degrees
  float OuterConeAngle = 44.0f;  // degrees
};
