#pragma once
// The outdoor world around the shown model: the sky atmosphere, the sun, the sky light, the
// clouds, the height fog, the automatic exposure with its meter mask, grading and white balance,
// the ground plane with its walkable body, the pad under the model, the scattered plants and the
// plants a neighbouring building marks, and the weather. Spawned once per play by the game mode
// and driven by the flows; never ticks. Centimetres, x and y in plan, z up. Game thread only.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/Math.h"
#include "Scene/LumivalePlantScatter.h"
#include "Scene/LumivaleSunSky.h"
#include "Scene/LumivaleSurroundingsCatalogue.h"
#include "World/Actor.h"

class UBoxComponent;
class UDirectionalLightComponent;
class UExponentialHeightFogComponent;
class UHierarchicalInstancedStaticMeshComponent;
class UMaterialInstanceDynamic;
class UMaterialInterface;
class UPostProcessComponent;
class UProceduralMeshComponent;
class USkyAtmosphereComponent;
class USkyLightComponent;
class UStaticMesh;
class UStaticMeshComponent;
class UTexture2D;
class UVolumetricCloudComponent;
class UglTFRuntimeAsset;

struct FWeatherValues {
  float Coverage, Density, StormClouds, FogFactor, LightFactor, SourceAngle, SkyLightIntensity;
};

class ALumivaleSurroundings : public AActor {
 public:
  static constexpr float SunLux = 127500.0f;

  ALumivaleSurroundings();
  void BeginPlay() override;

  // Sky, sun, weather and exposure.
  void SetDefaultSun();
  void SetSunDirection(const FVector& Direction);
  void ApplyWeather(ESkyWeather Weather);
  void SetExposureRange(bool bInside, bool bViewOpen, std::optional<float> MeteredEv);

  // Ground, pad and plants, in the order the flows call them after a model was placed.
  void ClearSurroundings();
  void SetPlotRect(const FPlanRect& Plot) { PlotRect = Plot; }
  // The model's terrain or a neighbouring building's plot gives the plot (no pad is laid then).
  bool HasPlotRect() const { return PlotRect.bValid; }
  void SetSlabRect(const FPlanRect& Slab) { SlabRect = Slab; }
  void SetObstacles(std::vector<FPlantObstacle> NewObstacles) { Obstacles = std::move(NewObstacles); }
  const std::vector<FPlantObstacle>& GetObstacles() const { return Obstacles; }
  void PlaceGround(const FVector2D& Centre, float Radius, float EyeHeight);
  void PlacePad(const std::optional<FSurroundingsPad>& Pad, const FPlanRect& Footprint);
  void ApplyGroundAndPlants(const std::optional<FSurroundingsSettings>& Settings, const FPlanRect& Footprint,
                            const std::vector<FPlanSegment>& ViewLines, const FVector2D& SunDirection);
  void PlaceMarkedPlants(const std::vector<FPlantMarker>& Markers);

  float GetGroundLevel() const { return GroundLevel; }
  int32_t GetPlantCount() const;  // instances of the scattered plants
  const std::vector<UHierarchicalInstancedStaticMeshComponent*>& GetPlants() const { return Plants; }
  const std::vector<UHierarchicalInstancedStaticMeshComponent*>& GetMarkedPlants() const { return MarkedPlants; }

  // The sky's pieces, for the flows and tests.
  USkyAtmosphereComponent* Atmosphere = nullptr;
  UDirectionalLightComponent* Sun = nullptr;
  USkyLightComponent* SkyLight = nullptr;
  UVolumetricCloudComponent* Clouds = nullptr;
  UExponentialHeightFogComponent* Fog = nullptr;
  std::shared_ptr<UMaterialInstanceDynamic> CloudWeather;
  UPostProcessComponent* Exposure = nullptr;
  std::shared_ptr<UTexture2D> MeterMask;
  UStaticMeshComponent* Ground = nullptr;
  std::shared_ptr<UMaterialInterface> GroundGrey;
  UProceduralMeshComponent* Pad = nullptr;
  UBoxComponent* GroundBody = nullptr;

  float GetSunElevation() const { return SunElevation; }
  float GetSunIntensityFactor() const { return SunIntensityFactor; }

  static FWeatherValues WeatherPreset(ESkyWeather Weather);
  // McCamy's correlated colour temperature of a linear sRGB colour.
  static float ColourTemperatureOf(const FLinearColor& Colour);
  // The 64 x 64 meter mask's value at row I, column J.
  static uint8_t MeterMaskValue(int32_t I, int32_t J);

 private:
  void UpdateWhiteBalance();
  void ApplyGroundLevel();
  void ApplyGroundTiling();
  std::shared_ptr<UMaterialInstanceDynamic> MakeGroundMaterial(const std::string& File);
  std::shared_ptr<UStaticMesh> LoadPlantMesh(const std::string& Shape);
  float PlantSizeOf(const std::string& Kind, std::map<std::string, float>& Sizes);
  UHierarchicalInstancedStaticMeshComponent* MakePlantComponent(std::shared_ptr<UStaticMesh> Mesh, float CullCm);
  UHierarchicalInstancedStaticMeshComponent* ComponentFor(const std::string& Kind, int32_t Shape, std::vector<UHierarchicalInstancedStaticMeshComponent*>& Into,
                                                          std::map<std::pair<std::string, int32_t>, UHierarchicalInstancedStaticMeshComponent*>& Made);

  float SunIntensityFactor = 1.0f;
  float SunElevation = 45.0f;
  float DefaultFogDensity = 0.02f;
  FColor DefaultGroundAlbedo;

  std::map<std::string, std::shared_ptr<UMaterialInstanceDynamic>> Surfaces;
  std::map<std::string, FLinearColor> SurfaceColours;
  std::map<std::string, std::shared_ptr<UStaticMesh>> PlantMeshes;
  std::map<std::string, std::shared_ptr<UglTFRuntimeAsset>> PlantFiles;
  std::vector<UHierarchicalInstancedStaticMeshComponent*> Plants;
  std::vector<UHierarchicalInstancedStaticMeshComponent*> MarkedPlants;
  FPlanRect PadRect, PlotRect, SlabRect;
  std::vector<FPlantObstacle> Obstacles;
  float GroundLevel = 0;
  float GroundTileCm = 0;
};
