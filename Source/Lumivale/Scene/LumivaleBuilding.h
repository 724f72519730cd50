#pragma once
// The neighbouring building a model can stand in: the model's surroundings name a building file
// on the platform, which is fetched once into the cache folder "Buildings", read on a tracked
// task, and placed so that the product stands in its entrance; the entrance wall is rebuilt
// around an opening of the product's size, and the plants the file marks grow around it. A
// product too large for the entrance is refused and the building removed.
//
// Game thread only, except reading and parsing the file, which owns its path and bytes. Every
// completion carries the load generation it started with and is dropped when that moved on.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/Delegate.h"
#include "Core/Math.h"
#include "Gltf/glTFRuntimeAsset.h"
#include "Scene/LumivaleBuildingFacts.h"
#include "Scene/LumivalePlanRect.h"
#include "Scene/LumivalePlantScatter.h"
#include "Scene/LumivaleShot.h"
#include "Scene/LumivaleSurroundingsCatalogue.h"
#include "World/Actor.h"

class ALumivaleBuildingParts;
class ALumivaleSurroundings;
class ULumivalePlatform;
class UMaterialInterface;
class UProceduralMeshComponent;
struct FLumivaleRequestHandle;

enum class EBuildingFailure : uint8_t {
  None = 0,
  TooLarge = 1,   // the product does not fit through the entrance
  NotLoaded = 2,  // no server, the download failed, the file is unreadable or has no valid facts
};

class ALumivaleBuilding : public AActor {
 public:
  ALumivaleBuilding();
  ~ALumivaleBuilding() override;
  void EndPlay(EEndPlayReason Reason) override;

  void SetPlatformAndSurroundings(ULumivalePlatform* InPlatform, ALumivaleSurroundings* InSurroundings);
  // Shows the requested building around a product with these world bounds; the building's file
  // path is appended to Server. No request removes the building.
  void SetBuilding(const std::optional<FSurroundingsBuilding>& InRequest, const FBox& InProductBox, const std::string& Server);
  // Removes the building and everything made for it; raises no event.
  void ClearBuilding();
  // The plot in the world while the building stands; otherwise all zero, not valid.
  FPlanRect BuildingPlotRect() const;
  // The building's views as shots while it stands; otherwise none.
  std::vector<FLumivaleShot> BuildingViewShots() const;

  // Raised when the building stood, was placed anew, was refused or could not be loaded, and when
  // a request for none removed a requested or failed one.
  TMulticastDelegate<> OnBuildingChanged;

  const std::optional<FSurroundingsBuilding>& GetRequest() const { return Request; }
  const std::optional<FBuildingFacts>& GetFacts() const { return Facts; }
  bool IsStood() const { return bStood; }
  EBuildingFailure GetFailure() const { return Failure; }
  // Requested, not standing and not failed: the file is being read, fetched or placed.
  bool IsLoading() const { return Request && !bStood && Failure == EBuildingFailure::None; }
  // The building's name in the current language; empty unless it stands.
  std::string BuildingName() const;
  const FTransform& GetPlacement() const { return Placement; }
  ALumivaleBuildingParts* GetParts() const;
  UProceduralMeshComponent* GetPieces() const { return Pieces; }
  const std::shared_ptr<UMaterialInterface>& GetWallMaterial() const { return WallMaterial; }
  const std::vector<FPlantMarker>& GetPlantMarkers() const { return PlantMarkers; }
  int32_t GetGeneration() const { return Generation; }

 private:
  void OnBuildingDownloaded(bool bOk, int32_t InGeneration, const std::string& PartPath, const std::string& Path, const std::string& Id);
  void StartBuildingLoad(const std::string& Path, int32_t InGeneration);
  void OnBuildingParsed(std::shared_ptr<FglTFRuntimeParser> Parser, int32_t InGeneration, const std::string& Path);
  void PlaceBuildingParts(const std::shared_ptr<UglTFRuntimeAsset>& Asset);
  void CollectPlantMarkers(const UglTFRuntimeAsset& Asset);
  void OnPartsPlaced();
  void PlaceBuilding();
  void RefuseTooLargeProduct();
  void FailNotLoaded();

  TWeakObjectPtr<ULumivalePlatform> Platform;
  TWeakObjectPtr<ALumivaleSurroundings> Surroundings;
  TWeakObjectPtr<ALumivaleBuildingParts> Parts;
  UProceduralMeshComponent* Pieces = nullptr;
  std::shared_ptr<UMaterialInterface> WallMaterial;

  std::optional<FSurroundingsBuilding> Request;
  std::optional<FBuildingFacts> Facts;
  FBox ProductBox;
  FTransform Placement;
  std::vector<FPlantMarker> PlantMarkers;
  bool bStood = false;
  EBuildingFailure Failure = EBuildingFailure::None;
  int32_t Generation = 0;
  std::shared_ptr<FLumivaleRequestHandle> Download;
};
