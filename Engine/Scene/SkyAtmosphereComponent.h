#pragma once
// The sky's atmosphere: an earth-sized planet under a Rayleigh and Mie atmosphere whose optical
// depth along a ray gives the transmittance of sunlight, and the ground's albedo that the sky
// reflects below the horizon. The renderer colours the atmosphere's sun with the transmittance
// toward it. Game thread only.
#include "Core/Math.h"
#include "World/SceneComponent.h"

class USkyAtmosphereComponent : public USceneComponent {
 public:
  static constexpr double BottomRadiusKm = 6360.0, TopRadiusKm = 6420.0;

  FColor GroundAlbedo{170, 170, 170, 255};
  void SetGroundAlbedo(const FColor& Albedo);

  // The transmittance (linear RGB) of the atmosphere from the ground, at the planet's top, along
  // Direction (toward the light); black when the planet is in the way.
  FLinearColor GetTransmittanceOnGround(const FVector& Direction) const;
};
