#pragma once
// Places a parsed glTF file in the world: at BeginPlay (or FinishSpawning) it makes a component
// for every node of the file's scenes (static-mesh components for nodes with a mesh, lights for
// "KHR_lights_punctual"), starts building every texture the meshes need in parallel on the
// engine's thread pool (a few at a time: each holds a decoded picture and its mip chain while it
// builds, so their number sets the peak memory of placing), then builds the static meshes there,
// a few at a time, setting each on its component as its geometry arrives (a mesh whose textures
// are still being built waits for them); a part collides once its collision, built after the
// geometry, has come too, and the placing ends with the last collision. The game thread only
// ever takes the finished pieces, so loading never holds a frame up for long.
//
// Overridable events, in the order they come: ReceiveOnStaticMeshComponentCreated_Implementation
// and ReceiveOnNodeProcessed_Implementation while the components are made (inside BeginPlay),
// then OverrideStaticMeshConfig_Implementation before each mesh is started (in node order), then
// ReceiveOnScenesLoaded_Implementation after the last mesh. A file without static-mesh nodes never
// reaches ReceiveOnScenesLoaded_Implementation.
//
// Game thread only. Builds in flight hold the parser, not the actor: an actor destroyed while
// placing drops their results.
#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include "Gltf/glTFRuntimeAsset.h"
#include "Scene/StaticMeshComponent.h"
#include "World/Actor.h"

class AglTFRuntimeAssetActorAsync : public AActor {
 public:
  // The spawner hands the asset and the mesh configuration in at construction, so they are
  // there when play begins.
  AglTFRuntimeAssetActorAsync(std::shared_ptr<UglTFRuntimeAsset> InAsset = nullptr, FglTFRuntimeStaticMeshConfig InConfig = {});

  std::shared_ptr<UglTFRuntimeAsset> Asset;
  FglTFRuntimeStaticMeshConfig StaticMeshConfig;
  bool bShowWhileLoading = true;
  bool bAllowLights = true;

  void BeginPlay() override;
  void EndPlay(EEndPlayReason Reason) override;

  // A spawner that must finish setting the actor up after the world has made it (play begins at
  // spawn) sets bDeferBeginPlay in the constructor and calls FinishSpawning when ready; placing
  // then starts there instead of in BeginPlay.
  void FinishSpawning();

  // Collision of every primitive component, those made later included.
  void SetActorEnableCollision(bool bEnable);
  bool GetActorEnableCollision() const { return bCollisionEnabled; }

  // Called on the building thread each time a static mesh has been built. It must not touch the
  // actor (which may be gone); set it before play begins.
  std::function<void()> StaticMeshBuiltHook;

  // Meshes waiting or being built.
  bool IsLoadingMeshes() const { return bLoadingMeshes; }
  // The part shows its mesh, and its collision is still being built (it collides with nothing).
  bool IsAwaitingCollision(const UStaticMeshComponent* Component) const;

  // Textures built at once: enough to keep the pool busy beside the meshes and to make the last
  // pictures' levels side by side once the decoding ends. A build holds little beyond its picture
  // and levels, which stay anyway; what a resize borrows is bounded where it is made.
  static std::size_t MaxTextureBuildsInFlight();
  // Meshes built at once: the pool's threads beside the first few textures' builds. The further
  // textures build on threads the meshes leave, and a model without pictures (most parts of a
  // drawing) keeps the threads for its meshes.
  static std::size_t MaxMeshBuildsInFlight();

 protected:
  bool bDeferBeginPlay = false;
  // Where placing starts: BeginPlay, or FinishSpawning for a deferred spawn.
  virtual void StartPlacing();
  virtual FglTFRuntimeStaticMeshConfig OverrideStaticMeshConfig_Implementation(int32_t /*NodeIndex*/) { return StaticMeshConfig; }
  virtual void ReceiveOnStaticMeshComponentCreated_Implementation(UStaticMeshComponent* /*Component*/, const FglTFRuntimeNode& /*Node*/) {}
  virtual void ReceiveOnNodeProcessed_Implementation(int32_t /*NodeIndex*/, USceneComponent* /*NodeComponent*/) {}
  virtual void ReceiveOnScenesLoaded_Implementation() {}
  // After the actor left play: lets go of the asset and the meshes (on the thread pool).
  virtual void PostUnregisterAllComponents();

 private:
  struct FPendingMesh {
    TWeakObjectPtr<UStaticMeshComponent> Component;
    int32_t NodeIndex;
    int32_t MeshIndex;
  };
  void ProcessNode(int32_t NodeIndex, USceneComponent* Parent, std::vector<bool>& Visited, int Depth);
  void AddLight(int32_t LightIndex, USceneComponent* NodeComponent);
  void LoadNextMesh();
  void ShowGeometry(const FPendingMesh& Pending, FglTFRuntimeMeshBuild Geometry, const FglTFRuntimeStaticMeshConfig& Config);
  void FinishMesh(const FPendingMesh& Pending, FglTFRuntimeMeshBuild Build, const FglTFRuntimeStaticMeshConfig& Config);
  void MakeAndShowMesh(const FPendingMesh& Pending, FglTFRuntimeMeshBuild Build, const FglTFRuntimeStaticMeshConfig& Config);
  std::vector<int32_t> MaterialsOfMesh(int32_t MeshIndex) const;
  void StartTextureBuilds();
  void FinishTexture(const UglTFRuntimeAsset::FTextureNeed& Need, bool bBuilt, FglTFRuntimeTextureBuild Build, const FglTFRuntimeMaterialsConfig& Materials);
  bool WaitsForTextures(int32_t MeshIndex) const;
  struct FParkedMesh {
    FPendingMesh Pending;
    FglTFRuntimeMeshBuild Build;
    FglTFRuntimeStaticMeshConfig Config;
  };
  std::vector<FParkedMesh> Parked;  // built meshes waiting for their textures
  // By mesh: shown before its collision, with the collision setting it takes when that comes.
  struct FGeometryShown {
    TWeakObjectPtr<UStaticMeshComponent> Component;
    std::shared_ptr<UStaticMesh> Mesh;
    ECollisionEnabled Collision;
  };
  std::map<int32_t, FGeometryShown> AwaitingCollision;
  std::set<int32_t> MeshIndicesInFlight;
  std::set<UglTFRuntimeAsset::FTextureNeed> TexturesInFlight;  // not built yet: queued or building
  // The textures not started yet, shared with the building jobs: a job that has built one takes
  // the next itself, so the pool never waits for the game thread (a frame) between two pictures.
  struct FTextureQueue {
    std::mutex Lock;
    std::deque<UglTFRuntimeAsset::FTextureNeed> Waiting;  // in mesh order
  };
  std::shared_ptr<FTextureQueue> TextureQueue = std::make_shared<FTextureQueue>();
  // Sets the mesh now, or at the end when meshes are not shown while loading.
  void ShowMesh(const TWeakObjectPtr<UStaticMeshComponent>& Component, std::shared_ptr<UStaticMesh> Mesh);
  std::deque<FPendingMesh> PendingMeshes;
  std::vector<std::pair<TWeakObjectPtr<UStaticMeshComponent>, std::shared_ptr<UStaticMesh>>> HeldMeshes;
  bool bLoadingMeshes = false;
  bool bCollisionEnabled = true;
  bool bBeginPlayWaiting = false;
  bool bSpawnFinished = false;
};
