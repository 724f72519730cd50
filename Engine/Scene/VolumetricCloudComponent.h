#pragma once
// The cloud layer of the sky. Its material's scalar parameters say what is drawn:
// "Cloud_GlobalCoverage" (-1 clear .. 1 closed), "Cloud_GlobalDensity" (how thick a cloud is)
// and "StormClouds" (0..1, darker undersides). Game thread only.
#include <memory>

#include "Scene/Material.h"
#include "World/SceneComponent.h"

class UVolumetricCloudComponent : public USceneComponent {
 public:
  static constexpr const char* CoverageParameter = "Cloud_GlobalCoverage";
  static constexpr const char* DensityParameter = "Cloud_GlobalDensity";
  static constexpr const char* StormParameter = "StormClouds";

  const std::shared_ptr<UMaterialInterface>& GetMaterial() const { return Material; }
  void SetMaterial(std::shared_ptr<UMaterialInterface> NewMaterial) {
    Material = std::move(NewMaterial);
    MarkRenderStateDirty();
  }

 private:
  std::shared_ptr<UMaterialInterface> Material;
};
