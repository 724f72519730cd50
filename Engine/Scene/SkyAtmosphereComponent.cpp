#include "Scene/SkyAtmosphereComponent.h"

#include <cmath>

namespace {
// Scattering of air molecules (Rayleigh, per km at sea level, red green blue) and of aerosols
// (Mie, extinction per km), each thinning with its scale height.
constexpr double Rayleigh[3] = {5.802e-3, 13.558e-3, 33.1e-3};
constexpr double RayleighScaleKm = 8.0;
constexpr double MieExtinction = 4.40e-3 * 1.11;
constexpr double MieScaleKm = 1.2;
constexpr int Steps = 64;
}  // namespace

void USkyAtmosphereComponent::SetGroundAlbedo(const FColor& Albedo) {
  if (GroundAlbedo == Albedo) return;
  GroundAlbedo = Albedo;
  MarkRenderStateDirty();
}

FLinearColor USkyAtmosphereComponent::GetTransmittanceOnGround(const FVector& Direction) const {
  const FVector D = Direction.GetSafeNormal();
  if (D.IsNearlyZero()) return FLinearColor::Black();
  // From a point on the ground (radius BottomRadius, straight up is z) to where the ray leaves the
  // atmosphere: solve |P + t D| = Top.
  const double R0 = BottomRadiusKm, R1 = TopRadiusKm;
  const double Mu = D.Z;  // cosine of the zenith angle
  const double B = R0 * Mu, C = R0 * R0 - R1 * R1;
  const double Length = -B + std::sqrt(B * B - C);
  if (Mu < 0) return FLinearColor::Black();  // below the horizon the ray meets the planet again
  double RayleighDepth = 0, MieDepth = 0;
  const double Step = Length / Steps;
  for (int I = 0; I < Steps; ++I) {
    const double T = (I + 0.5) * Step;
    const double Height = std::sqrt(R0 * R0 + T * T + 2 * R0 * T * Mu) - R0;
    RayleighDepth += std::exp(-Height / RayleighScaleKm) * Step;
    MieDepth += std::exp(-Height / MieScaleKm) * Step;
  }
  FLinearColor Out;
  Out.R = static_cast<float>(std::exp(-(Rayleigh[0] * RayleighDepth + MieExtinction * MieDepth)));
  Out.G = static_cast<float>(std::exp(-(Rayleigh[1] * RayleighDepth + MieExtinction * MieDepth)));
  Out.B = static_cast<float>(std::exp(-(Rayleigh[2] * RayleighDepth + MieExtinction * MieDepth)));
  Out.A = 1;
  return Out;
}
