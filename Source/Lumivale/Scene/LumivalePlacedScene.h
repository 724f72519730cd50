#pragma once
// One placed copy of a model: the glTF kit's placing actor with the program's reactions. It tags
// every static-mesh component from the node extras (terrain, slabs, room parts, parts left out of
// the bounds), applies the maker's light extras, counts its parts as their meshes arrive, corrects
// the specular values of the materials once every mesh is there, and tells its owner when placing
// is done. Game thread only.
#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "Gltf/glTFRuntimeAssetActorAsync.h"
#include "Gltf/glTFRuntimeAssetUserData.h"

namespace LumivaleTags {
inline constexpr const char* ExcludeFromBounds = "lumivale.excludeFromBounds";
inline constexpr const char* Room = "lumivale.room";
inline constexpr const char* RoomFacePrefix = "lumivale.room.face.";
inline constexpr const char* RoomPiecePrefix = "lumivale.room.piece.";
inline constexpr const char* Terrain = "lumivale.terrain";
inline constexpr const char* Slab = "lumivale.slab";
}  // namespace LumivaleTags

// What the spawner sets before play begins (the world begins play at spawn).
struct FLumivalePlacedSceneSetup {
  std::shared_ptr<UglTFRuntimeAsset> Asset;
  FglTFRuntimeStaticMeshConfig StaticMeshConfig;
  bool bHidden = false;  // hidden in game and without collision
  // Placing waits for FinishSpawning, so the spawner can bind OnPlaced first.
  bool bDeferred = true;
};

class ALumivalePlacedScene : public AglTFRuntimeAssetActorAsync {
 public:
  explicit ALumivalePlacedScene(FLumivalePlacedSceneSetup Setup = {});

  // Run once when placing has finished; the owner binds it holding itself weakly and unbinds it
  // before destroying the actor.
  std::function<void()> OnPlaced;
  bool bPlacingDone = false;
  int32_t PartsFinished = 0;
  int32_t NumReportedParts() const { return static_cast<int32_t>(ReportedParts.size()); }

  // Meshes of this scene still being built.
  int32_t MeshesInFlight() const { return InFlight->load(); }

  void Tick(float DeltaSeconds) override;

  // The kit's materials configuration for model and building files: mip chains, specular 0.5,
  // model texture group, and every transmissive material on the glass base material.
  static FglTFRuntimeMaterialsConfig MakeGlassMaterialConfig();
  // What model and building files are placed with: complex collision, meshes kept readable,
  // cards for the distance fields, the glass materials.
  static FLumivalePlacedSceneSetup MakeSetup(std::shared_ptr<UglTFRuntimeAsset> Asset);
  // Hides the scene and switches its collision off now, unbinds its callback, and destroys it
  // outside the game thread's task step (nothing when it is gone by then).
  static void DestroyLater(ALumivalePlacedScene* Scene);

 protected:
  void StartPlacing() override;
  void PostUnregisterAllComponents() override;
  FglTFRuntimeStaticMeshConfig OverrideStaticMeshConfig_Implementation(int32_t NodeIndex) override;
  void ReceiveOnStaticMeshComponentCreated_Implementation(UStaticMeshComponent* Component, const FglTFRuntimeNode& Node) override;
  void ReceiveOnNodeProcessed_Implementation(int32_t NodeIndex, USceneComponent* NodeComponent) override;
  void ReceiveOnScenesLoaded_Implementation() override;

 private:
  void FinishMeshComponents();
  void ApplySpecularColor();
  void ApplySpecularFactor();
  std::vector<std::pair<TWeakObjectPtr<UStaticMeshComponent>, bool>> ReportedParts;  // component, finished
  std::set<int32_t> SeenMeshIndices;
  std::vector<std::pair<TWeakObjectPtr<UStaticMeshComponent>, int32_t>> TerrainParts;  // with its glTF mesh index
  std::shared_ptr<std::atomic<int32_t>> InFlight = std::make_shared<std::atomic<int32_t>>(0);
};

// Attached to every texture of a model: moves the textures of triplanar materials into the
// triplanar texture group.
class ULumivaleRealSizePicture : public UglTFRuntimeAssetUserData {
 public:
  void ReceiveFillAssetUserData_Implementation(int32_t Index) override;
};
