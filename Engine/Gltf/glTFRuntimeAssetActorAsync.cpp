#include "Gltf/glTFRuntimeAssetActorAsync.h"

#include <algorithm>
#include <optional>

#include "Core/Class.h"
#include "Gltf/glTFRuntimeAssetUserData.h"
#include "Loop/GameThreadTasks.h"
#include "Loop/ThreadPool.h"
#include "Physics/CollisionMesh.h"
#include "Scene/LightComponent.h"

namespace {

const FClassRegistrar<AglTFRuntimeAssetActorAsync, AActor> ActorAsyncClass("glTFRuntimeAssetActorAsync", "/Script/glTFRuntime");
const FClassRegistrar<UglTFRuntimeAssetUserData, UObject> AssetUserDataClass("glTFRuntimeAssetUserData", "/Script/glTFRuntime");
// Deeper node chains than this are cut off (a file cannot make the placing recurse without end).
constexpr int MaxNodeDepth = 256;
}  // namespace

AglTFRuntimeAssetActorAsync::AglTFRuntimeAssetActorAsync(std::shared_ptr<UglTFRuntimeAsset> InAsset, FglTFRuntimeStaticMeshConfig InConfig)
    : Asset(std::move(InAsset)), StaticMeshConfig(std::move(InConfig)) {
  bCanEverTick = true;
}

void AglTFRuntimeAssetActorAsync::SetActorEnableCollision(bool bEnable) {
  bCollisionEnabled = bEnable;
  ::SetActorEnableCollision(*this, bEnable);
  // A part still waiting for its collision takes the setting when its collision comes.
  for (auto& [MeshIndex, Part] : AwaitingCollision) {
    Part.Collision = bEnable ? ECollisionEnabled::QueryAndPhysics : ECollisionEnabled::NoCollision;
    if (UStaticMeshComponent* Component = Part.Component.Get()) Component->SetCollisionEnabled(ECollisionEnabled::NoCollision);
  }
}

void AglTFRuntimeAssetActorAsync::BeginPlay() {
  AActor::BeginPlay();
  if (bDeferBeginPlay && !bSpawnFinished) {
    bBeginPlayWaiting = true;
    return;
  }
  StartPlacing();
}

void AglTFRuntimeAssetActorAsync::FinishSpawning() {
  if (bSpawnFinished) return;
  bSpawnFinished = true;
  if (bBeginPlayWaiting) {
    bBeginPlayWaiting = false;
    StartPlacing();
  }
}

void AglTFRuntimeAssetActorAsync::StartPlacing() {
  if (!Asset || !Asset->GetParser()) return;
  const FglTFRuntimeParser& Parser = *Asset->GetParser();
  std::vector<bool> Visited(Parser.NumNodes(), false);
  for (int32_t Scene = 0; Scene < Parser.NumScenes(); ++Scene)
    for (int32_t Node : Parser.GetSceneNodes(Scene)) ProcessNode(Node, GetRootComponent(), Visited, 0);
  if (!PendingMeshes.empty()) {
    bLoadingMeshes = true;
    StartTextureBuilds();
    LoadNextMesh();
  }
}

void AglTFRuntimeAssetActorAsync::ProcessNode(int32_t NodeIndex, USceneComponent* Parent, std::vector<bool>& Visited, int Depth) {
  FglTFRuntimeNode Node;
  if (Depth > MaxNodeDepth || !Asset->LoadNode(NodeIndex, Node) || Visited[NodeIndex]) return;
  Visited[NodeIndex] = true;
  USceneComponent* Component = nullptr;
  const std::string Name = Node.Name.empty() ? "Node" + std::to_string(NodeIndex) : Node.Name;
  if (Node.MeshIndex >= 0) {
    auto* MeshComponent = CreateComponent<UStaticMeshComponent>(Name);
    if (!bCollisionEnabled) MeshComponent->SetCollisionEnabled(ECollisionEnabled::NoCollision);
    Component = MeshComponent;
  } else {
    Component = CreateComponent<USceneComponent>(Name);
  }
  Component->AttachToComponent(Parent);
  Component->SetRelativeTransform(Node.Transform);
  if (auto* MeshComponent = dynamic_cast<UStaticMeshComponent*>(Component)) {
    ReceiveOnStaticMeshComponentCreated_Implementation(MeshComponent, Node);
    PendingMeshes.push_back({TWeakObjectPtr<UStaticMeshComponent>(MeshComponent), NodeIndex, Node.MeshIndex});
  }
  if (bAllowLights && Node.LightIndex >= 0) AddLight(Node.LightIndex, Component);
  ReceiveOnNodeProcessed_Implementation(NodeIndex, Component);
  for (int32_t Child : Node.ChildrenIndices) ProcessNode(Child, Component, Visited, Depth + 1);
}

void AglTFRuntimeAssetActorAsync::AddLight(int32_t LightIndex, USceneComponent* NodeComponent) {
  FglTFRuntimeLight Light;
  if (!Asset->GetParser()->LoadLight(LightIndex, Light)) return;
  const std::string Name = Light.Name.empty() ? "Light" + std::to_string(LightIndex) : Light.Name;
  ULightComponent* Component = nullptr;
  if (Light.Type == EglTFRuntimeLightType::Directional) {
    Component = CreateComponent<UDirectionalLightComponent>(Name);
  } else {
    UPointLightComponent* Point = nullptr;
    if (Light.Type == EglTFRuntimeLightType::Spot) {
      auto* Spot = CreateComponent<USpotLightComponent>(Name);
      Spot->InnerConeAngle = Light.InnerConeDegrees;
      Spot->OuterConeAngle = Light.OuterConeDegrees;
      Point = Spot;
    } else {
      Point = CreateComponent<UPointLightComponent>(Name);
    }
    if (Light.RangeCm > 0) Point->AttenuationRadius = Light.RangeCm;
    Component = Point;
  }
  Component->Intensity = Light.Intensity;
  Component->LightColor = Light.Color;
  // glTF lights shine along the node's -z, which the axis map turns into +x: no turn needed.
  Component->AttachToComponent(NodeComponent, EAttachmentRule::SnapToTarget);
}

std::vector<int32_t> AglTFRuntimeAssetActorAsync::MaterialsOfMesh(int32_t MeshIndex) const {
  std::vector<int32_t> MaterialIndices;
  const auto& Root = Asset->GetParser()->GetJsonRoot();
  auto Meshes = Root.find("meshes");
  if (Meshes == Root.end() || !Meshes->is_array() || MeshIndex < 0 || MeshIndex >= static_cast<int32_t>(Meshes->size())) return MaterialIndices;
  const auto& Mesh = (*Meshes)[MeshIndex];
  auto Primitives = Mesh.find("primitives");
  if (Primitives == Mesh.end() || !Primitives->is_array()) return MaterialIndices;
  for (const auto& P : *Primitives)
    if (P.is_object() && P.contains("material") && P["material"].is_number_integer()) MaterialIndices.push_back(P["material"].get<int32_t>());
  return MaterialIndices;
}

std::size_t AglTFRuntimeAssetActorAsync::MaxTextureBuildsInFlight() {
  return std::clamp<std::size_t>(FThreadPool::Get().NumThreads() / 2, 2, 8);
}

std::size_t AglTFRuntimeAssetActorAsync::MaxMeshBuildsInFlight() {
  constexpr std::size_t TextureBuildsBesideMeshes = 4;
  const std::size_t Threads = FThreadPool::Get().NumThreads();
  const std::size_t Beside = std::min<std::size_t>(MaxTextureBuildsInFlight(), TextureBuildsBesideMeshes);
  return std::max<std::size_t>(2, Threads > Beside ? Threads - Beside : 0);
}

void AglTFRuntimeAssetActorAsync::StartTextureBuilds() {
  // Pictures are the slow part of placing: they build on the pool from the start, in the order
  // the meshes need them, while the meshes follow one by one. A few jobs build them all, one
  // after another each.
  std::vector<int32_t> MaterialIndices;
  for (const FPendingMesh& Pending : PendingMeshes)
    for (int32_t M : MaterialsOfMesh(Pending.MeshIndex)) MaterialIndices.push_back(M);
  std::size_t Jobs = 0;
  {
    std::lock_guard Guard(TextureQueue->Lock);
    for (const auto& Need : Asset->TexturesToBuildFor(MaterialIndices))
      if (TexturesInFlight.insert(Need).second) TextureQueue->Waiting.push_back(Need);
    Jobs = std::min(TextureQueue->Waiting.size(), MaxTextureBuildsInFlight());
  }
  std::shared_ptr<const FglTFRuntimeParser> Parser = Asset->GetParser();
  TWeakObjectPtr<AglTFRuntimeAssetActorAsync> WeakThis(this);
  for (std::size_t Job = 0; Job < Jobs; ++Job)
    FThreadPool::Get().Post([Queue = TextureQueue, Parser, Materials = StaticMeshConfig.MaterialsConfig, WeakThis] {
      for (;;) {
        UglTFRuntimeAsset::FTextureNeed Need;
        {
          std::lock_guard Guard(Queue->Lock);
          if (Queue->Waiting.empty()) return;
          Need = Queue->Waiting.front();
          Queue->Waiting.pop_front();
        }
        auto Texture = std::make_shared<FglTFRuntimeTextureBuild>();
        const std::optional<bool> bEarly = Parser->TakeEarlyTextureBuild(Need, Materials, *Texture);
        const bool bBuilt = bEarly ? *bEarly : Parser->BuildTexture(Need.TextureIndex, Materials, Need.bSRGB, *Texture);
        FGameThreadTasks::Post([WeakThis, Need, Materials, Texture, bBuilt] {
          if (AglTFRuntimeAssetActorAsync* Self = WeakThis.Get(); Self && !Self->IsPendingDestroy()) Self->FinishTexture(Need, bBuilt, std::move(*Texture), Materials);
        });
      }
    });
}

void AglTFRuntimeAssetActorAsync::FinishTexture(const UglTFRuntimeAsset::FTextureNeed& Need, bool bBuilt, FglTFRuntimeTextureBuild Build,
                                                const FglTFRuntimeMaterialsConfig& Materials) {
  TexturesInFlight.erase(Need);
  if (!Asset) return;
  if (bBuilt) Asset->AddBuiltTexture(Need, std::move(Build), Materials);
  else Asset->MarkTextureMissing(Need);
  // Meshes that were waiting for this texture may be made now.
  std::vector<FParkedMesh> Ready;
  for (auto It = Parked.begin(); It != Parked.end();) {
    if (WaitsForTextures(It->Pending.MeshIndex)) {
      ++It;
      continue;
    }
    Ready.push_back(std::move(*It));
    It = Parked.erase(It);
  }
  for (FParkedMesh& Mesh : Ready) MakeAndShowMesh(Mesh.Pending, std::move(Mesh.Build), Mesh.Config);
  if (!Ready.empty()) LoadNextMesh();
}

bool AglTFRuntimeAssetActorAsync::WaitsForTextures(int32_t MeshIndex) const {
  if (TexturesInFlight.empty()) return false;
  for (const auto& Need : Asset->TexturesToBuildFor(MaterialsOfMesh(MeshIndex)))
    if (TexturesInFlight.count(Need)) return true;
  return false;
}

void AglTFRuntimeAssetActorAsync::LoadNextMesh() {
  // A few meshes build at once, leaving the pool's threads the textures take (placing waits for
  // the last picture; a texture queued behind mesh jobs would wait for them); a mesh whose glTF
  // mesh is already being built waits for it and then shares it.
  const std::size_t MaxInFlight = MaxMeshBuildsInFlight();
  for (auto It = PendingMeshes.begin(); It != PendingMeshes.end() && MeshIndicesInFlight.size() < MaxInFlight && Asset;) {
    if (MeshIndicesInFlight.count(It->MeshIndex)) {
      ++It;
      continue;
    }
    const FPendingMesh Pending = *It;
    It = PendingMeshes.erase(It);
    if (!Pending.Component) continue;
    const FglTFRuntimeStaticMeshConfig Config = OverrideStaticMeshConfig_Implementation(Pending.NodeIndex);
    if (auto Mesh = Asset->FindStaticMesh(Pending.MeshIndex)) {
      ShowMesh(Pending.Component, std::move(Mesh));
      continue;
    }
    MeshIndicesInFlight.insert(Pending.MeshIndex);
    std::shared_ptr<const FglTFRuntimeParser> Parser = Asset->GetParser();
    TWeakObjectPtr<AglTFRuntimeAssetActorAsync> WeakThis(this);
    FThreadPool::Get().Post([Parser, Pending, Config, Built = StaticMeshBuiltHook, WeakThis]() mutable {
      // The geometry goes to the game thread as soon as it is there: the part shows (and a view
      // takes it to the GPU) while its collision is built.
      bool bGeometryShown = false;
      auto ShowGeometry = [&](const FglTFRuntimeMeshBuild& Geometry) {
        bGeometryShown = true;
        FGameThreadTasks::Post([WeakThis, Pending, Config, Geometry] {
          if (AglTFRuntimeAssetActorAsync* Self = WeakThis.Get(); Self && !Self->IsPendingDestroy()) Self->ShowGeometry(Pending, Geometry, Config);
        });
      };
      FglTFRuntimeMeshBuild Build;
      // A mesh that cannot be built arrives empty, and nothing is placed for it.
      const FglTFRuntimeParser::FOnGeometry OnGeometry = Config.bBuildComplexCollision ? ShowGeometry : FglTFRuntimeParser::FOnGeometry{};
      bool bBuilt = Parser->TakeEarlyMeshBuild(Pending.MeshIndex, Build, OnGeometry);
      if (!bBuilt && Config.bBuildComplexCollision) bBuilt = Parser->BuildStaticMeshDataWithCollision(Pending.MeshIndex, Build, OnGeometry);
      else if (!bBuilt) bBuilt = Parser->BuildStaticMeshData(Pending.MeshIndex, Build);
      if (!bBuilt) Build = FglTFRuntimeMeshBuild{};
      if (!Config.bBuildComplexCollision) Build.Collision.reset();
      // The collision is made off the game thread, from the same buffers, so that placing the
      // part in the world's collision costs the game thread only an instance: here when an early
      // build came without it.
      if (Config.bBuildComplexCollision && Build.Data && !Build.Collision) {
        if (!bGeometryShown) ShowGeometry(Build);
        Build.Collision = FCollisionMesh::Build(Build.Data);
      }
      if (Built) Built();
      FGameThreadTasks::Post([WeakThis, Pending, Config, Build = std::move(Build)]() mutable {
        if (AglTFRuntimeAssetActorAsync* Self = WeakThis.Get(); Self && !Self->IsPendingDestroy()) Self->FinishMesh(Pending, std::move(Build), Config);
      });
    });
  }
  if (bLoadingMeshes && PendingMeshes.empty() && MeshIndicesInFlight.empty() && Parked.empty()) {
    bLoadingMeshes = false;
    for (auto& [Component, Mesh] : HeldMeshes)
      if (Component) Component->SetStaticMesh(std::move(Mesh));
    HeldMeshes.clear();
    ReceiveOnScenesLoaded_Implementation();
  }
}

void AglTFRuntimeAssetActorAsync::ShowGeometry(const FPendingMesh& Pending, FglTFRuntimeMeshBuild Geometry, const FglTFRuntimeStaticMeshConfig& Config) {
  UStaticMeshComponent* Component = Pending.Component.Get();
  // Held to the end, or its materials would build their pictures here: it shows when it is done.
  if (!Asset || !bShowWhileLoading || !Component || WaitsForTextures(Pending.MeshIndex)) return;
  auto Mesh = Asset->MakeStaticMesh(std::move(Geometry), Config);
  if (!Mesh) return;
  // Without its collision the world would build one of its own for the part: it collides once
  // the placing's own collision is there.
  AwaitingCollision[Pending.MeshIndex] = FGeometryShown{Pending.Component, Mesh, Component->GetCollisionEnabled()};
  Component->SetCollisionEnabled(ECollisionEnabled::NoCollision);
  Component->SetStaticMesh(std::move(Mesh));
}

bool AglTFRuntimeAssetActorAsync::IsAwaitingCollision(const UStaticMeshComponent* Component) const {
  return std::any_of(AwaitingCollision.begin(), AwaitingCollision.end(), [&](const auto& Entry) { return Entry.second.Component.Get() == Component; });
}

void AglTFRuntimeAssetActorAsync::FinishMesh(const FPendingMesh& Pending, FglTFRuntimeMeshBuild Build, const FglTFRuntimeStaticMeshConfig& Config) {
  MeshIndicesInFlight.erase(Pending.MeshIndex);
  if (!Asset) return;
  if (auto Shown = AwaitingCollision.find(Pending.MeshIndex); Shown != AwaitingCollision.end()) {
    const FGeometryShown Part = std::move(Shown->second);
    AwaitingCollision.erase(Shown);
    Part.Mesh->SetCollisionMesh(std::move(Build.Collision));
    Asset->KeepStaticMesh(Pending.MeshIndex, Part.Mesh);
    if (UStaticMeshComponent* Component = Part.Component.Get()) Component->SetCollisionEnabled(Part.Collision);
  } else if (WaitsForTextures(Pending.MeshIndex)) {
    // Made now, its materials would build their pictures here on the game thread: wait for them.
    Parked.push_back(FParkedMesh{Pending, std::move(Build), Config});
  } else {
    MakeAndShowMesh(Pending, std::move(Build), Config);
  }
  LoadNextMesh();
}

void AglTFRuntimeAssetActorAsync::MakeAndShowMesh(const FPendingMesh& Pending, FglTFRuntimeMeshBuild Build, const FglTFRuntimeStaticMeshConfig& Config) {
  if (auto Mesh = Asset->MakeStaticMesh(std::move(Build), Config)) {
    Asset->KeepStaticMesh(Pending.MeshIndex, Mesh);
    ShowMesh(Pending.Component, std::move(Mesh));
  }
}

void AglTFRuntimeAssetActorAsync::ShowMesh(const TWeakObjectPtr<UStaticMeshComponent>& Component, std::shared_ptr<UStaticMesh> Mesh) {
  if (!Component) return;
  if (bShowWhileLoading) Component->SetStaticMesh(std::move(Mesh));
  else HeldMeshes.emplace_back(Component, std::move(Mesh));
}

void AglTFRuntimeAssetActorAsync::EndPlay(EEndPlayReason Reason) {
  AActor::EndPlay(Reason);
  PendingMeshes.clear();
  HeldMeshes.clear();
  Parked.clear();
  AwaitingCollision.clear();
  MeshIndicesInFlight.clear();
  {
    std::lock_guard Guard(TextureQueue->Lock);
    TextureQueue->Waiting.clear();
  }
  bLoadingMeshes = false;
  PostUnregisterAllComponents();
}

void AglTFRuntimeAssetActorAsync::PostUnregisterAllComponents() {
  // A big model holds hundreds of megabytes of pixels and vertices; letting them go costs tens of
  // milliseconds, so the last references move to the thread pool and are dropped there. The
  // components keep no mesh; everything else refers to these objects weakly.
  struct FLeftovers {
    std::shared_ptr<UglTFRuntimeAsset> Asset;
    std::vector<std::shared_ptr<UStaticMesh>> Meshes;
  };
  auto Leftovers = std::make_shared<FLeftovers>();
  Leftovers->Asset = std::move(Asset);
  std::vector<UStaticMeshComponent*> Parts;
  GetComponents(Parts);
  for (UStaticMeshComponent* Part : Parts) {
    if (Part->GetStaticMeshPtr()) Leftovers->Meshes.push_back(Part->GetStaticMeshPtr());
    Part->SetStaticMesh(nullptr);
  }
  FThreadPool::Get().Post([Leftovers = std::move(Leftovers)]() mutable { Leftovers.reset(); });
}
