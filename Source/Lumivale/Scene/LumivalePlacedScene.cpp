/*
 * Turns the glTF kit's placing callbacks into tagged components, adjusted lights and a count of
 * finished parts. Each mesh component is recorded as it is created and tagged from its node and
 * the ancestors above it; the tick then polls the recorded parts until their mesh and collision
 * are there, and requests bounce light and terrain relief for them once. When the kit reports the
 * scenes loaded, the remaining parts are settled, the specular values are set, and the owner is
 * called last. The count of meshes being built is the one piece of state shared with the builder's
 * thread, held through a shared atomic.
 */
#include "Scene/LumivalePlacedScene.h"

#include <cmath>

#include "Json/Json.h"
#include "Scene/LumivaleBounceLight.h"
#include "Scene/LightComponent.h"
#include "Scene/LumivaleImageHook.h"
#include "Scene/LumivalePlanRect.h"
#include "Scene/LumivaleSceneTasks.h"
#include "Scene/LumivaleTerrainRelief.h"

namespace {
// Must equal the path under which the glass material registers itself; if the lookup finds
// nothing, the transmission overrides stay empty.
constexpr const char* GlassMaterialPath = "/Game/Glass/M_LumivaleGlass.M_LumivaleGlass";

// A tag can be met on several ancestors of one component, so it is added only when absent.
void AddTag(UActorComponent& Component, const std::string& Tag) {
  if (!Component.ComponentHasTag(Tag)) Component.ComponentTags.push_back(Tag);
}

// The node's JSON object in the document, or null.
const FJsonValue* NodeJson(const FglTFRuntimeParser& Parser, int32_t Index) {
  // Indices come from the document and from parent links, so the range and the entry's type are
  // checked before use.
  const FJsonValue* Nodes = FJson::GetArray(Parser.GetJsonRoot(), "nodes");
  if (!Nodes || Index < 0 || static_cast<std::size_t>(Index) >= Nodes->size() || !(*Nodes)[Index].is_object()) return nullptr;
  return &(*Nodes)[Index];
}

// The material's "extensions" object, or null.
const FJsonValue* MaterialExtensions(const FJsonValue& Material) { return FJson::GetObject(Material, "extensions"); }
}  // namespace

// Only the asset and the mesh configuration are moved into the base, so the two flags of Setup can
// still be read in the body.
ALumivalePlacedScene::ALumivalePlacedScene(FLumivalePlacedSceneSetup Setup)
    : AglTFRuntimeAssetActorAsync(std::move(Setup.Asset), std::move(Setup.StaticMeshConfig)) {
  bDeferBeginPlay = Setup.bDeferred;
  if (Setup.bHidden) {
    SetActorHiddenInGame(true);
    SetActorEnableCollision(false);
  }
}

void ALumivalePlacedScene::StartPlacing() {
  // The count belongs to this scene; the kit's builder lowers it from its own thread, never
  // below zero, and never touches the actor.
  StaticMeshBuiltHook = [Counter = InFlight] {
    // A failed exchange reloads Current, so the loop tries again with the fresh count and stops at
    // zero. A plain decrement could reach -1 when a build ends after
    // ReceiveOnScenesLoaded_Implementation has stored 0.
    int32_t Current = Counter->load();
    while (Current > 0 && !Counter->compare_exchange_weak(Current, Current - 1)) {
    }
  };
  // The hook is set before this call, so it is in place for the first mesh the base starts to
  // build.
  AglTFRuntimeAssetActorAsync::StartPlacing();
  // A file without static-mesh nodes never reaches the kit's end of placing.
  if (ReportedParts.empty()) ReceiveOnScenesLoaded_Implementation();
}

void ALumivalePlacedScene::Tick(float DeltaSeconds) {
  AglTFRuntimeAssetActorAsync::Tick(DeltaSeconds);
  FinishMeshComponents();
}

void ALumivalePlacedScene::FinishMeshComponents() {
  for (auto& [Component, bFinished] : ReportedParts) {
    // A part shown before its collision is finished when that comes, as the placing counts it.
    if (bFinished || !Component || !Component->GetStaticMesh() || IsAwaitingCollision(Component.Get())) continue;
    // Marked before the requests below, so later ticks pass over this part and it is counted once.
    bFinished = true;
    ++PartsFinished;
    RequestBounceLight(Component.Get());
    if (!Asset) continue;
    // Relief needs the glTF mesh index, which only TerrainParts keeps beside the component; parts
    // that are not terrain match nothing here.
    for (const auto& [Terrain, MeshIndex] : TerrainParts)
      if (Terrain == Component) ApplyRelief(Component.Get(), *Asset, MeshIndex);
  }
}

FglTFRuntimeStaticMeshConfig ALumivalePlacedScene::OverrideStaticMeshConfig_Implementation(int32_t NodeIndex) {
  // Several meshes build at once, so the count is only raised here (the builder lowers it).
  FglTFRuntimeNode Node;
  // Nodes sharing a mesh raise the count once: if nodes 3 and 7 both use mesh 2, only the first
  // insertion succeeds and adds 1.
  if (Asset && Asset->LoadNode(NodeIndex, Node) && SeenMeshIndices.insert(Node.MeshIndex).second) InFlight->fetch_add(1);
  return StaticMeshConfig;
}

void ALumivalePlacedScene::ReceiveOnStaticMeshComponentCreated_Implementation(UStaticMeshComponent* Component, const FglTFRuntimeNode& Node) {
  if (!Asset || !Component || !Asset->GetParser()) return;
  // Recorded before the node's JSON is looked up, so a component whose node cannot be read still
  // counts as a part and gets finished.
  ReportedParts.emplace_back(TWeakObjectPtr<UStaticMeshComponent>(Component), false);
  const FglTFRuntimeParser& Parser = *Asset->GetParser();
  const FJsonValue* Own = NodeJson(Parser, Node.Index);
  if (!Own) return;
  const int32_t NumNodes = Parser.NumNodes();
  bool bRoomFound = false;
  int32_t Current = Node.Index;
  // Climbs from the node to its root. The node count bounds the steps, so parent links that form a
  // loop cannot keep it going.
  for (int32_t Step = 0; Step < NumNodes; ++Step) {
    const FJsonValue* Json = NodeJson(Parser, Current);
    const FJsonValue* Extras = Json ? FJson::GetObject(*Json, "extras") : nullptr;
    if (Extras) {
      // The nearest room entry wins; those further up are ignored. A missing face or piece leaves
      // the bare prefix as the tag.
      if (const FJsonValue* Room = FJson::GetObject(*Extras, "korvix_room"); Room && !bRoomFound) {
        AddTag(*Component, LumivaleTags::Room);
        AddTag(*Component, LumivaleTags::RoomFacePrefix + FJson::GetString(*Room, "face").value_or(""));
        AddTag(*Component, LumivaleTags::RoomPiecePrefix + FJson::GetString(*Room, "piece").value_or(""));
        bRoomFound = true;
      }
      if (FJson::GetBool(*Extras, "excludeFromBounds").value_or(false)) AddTag(*Component, LumivaleTags::ExcludeFromBounds);
      // A node with a type id is the last one read: its own extras still apply to the component,
      // but an excludeFromBounds on its parent does not.
      if (FJson::Find(*Extras, "korvix_type_id")) break;
    }
    FglTFRuntimeNode Up;
    if (!Asset->LoadNode(Current, Up) || Up.ParentIndex == -1) break;
    Current = Up.ParentIndex;
  }
  const FJsonValue* OwnExtras = FJson::GetObject(*Own, "extras");
  // Unlike the room tags, the type is taken from the component's own node and not inherited. An
  // absent id equals neither type below.
  const auto TypeId = OwnExtras ? FJson::GetNumber(*OwnExtras, "korvix_type_id") : std::nullopt;
  if (TypeId == static_cast<double>(ELumivalePartType::Terrain)) {
    AddTag(*Component, LumivaleTags::Terrain);
    TerrainParts.emplace_back(TWeakObjectPtr<UStaticMeshComponent>(Component), Node.MeshIndex);
  } else if (TypeId == static_cast<double>(ELumivalePartType::Slab)) {
    AddTag(*Component, LumivaleTags::Slab);
  }
}

void ALumivalePlacedScene::ReceiveOnNodeProcessed_Implementation(int32_t NodeIndex, USceneComponent* NodeComponent) {
  if (!NodeComponent) return;
  bool bHasLightExtra = false;
  std::optional<double> Reach;
  double SourceRadius = 0;
  if (Asset && Asset->GetParser()) {
    const FJsonValue* Json = NodeJson(*Asset->GetParser(), NodeIndex);
    const FJsonValue* Extras = Json ? FJson::GetObject(*Json, "extras") : nullptr;
    if (const FJsonValue* Light = Extras ? FJson::GetObject(*Extras, "korvix_light") : nullptr) {
      bHasLightExtra = true;
      // A reach of zero or less is ignored, which leaves the light's attenuation radius as the kit
      // set it.
      if (auto R = FJson::GetNumber(*Light, "reachMetres"); R && *R > 0) Reach = *R;
      if (const FJsonValue* Source = FJson::GetObject(*Light, "source"))
        if (auto Radius = FJson::GetNumber(*Source, "sourceRadiusMm")) SourceRadius = std::max(*Radius, 0.0) * 0.1;
    }
  }
  // Works on a copy of the child list, so a change to the attachments during the loop cannot
  // invalidate the iteration.
  for (USceneComponent* Child : std::vector<USceneComponent*>(NodeComponent->GetAttachChildren())) {
    if (dynamic_cast<UDirectionalLightComponent*>(Child)) {
      // The second argument hides whatever is attached below the light as well.
      Child->SetVisibility(false, true);
      continue;
    }
    auto* Local = dynamic_cast<ULocalLightComponent*>(Child);
    if (!Local) continue;
    Local->ContactShadowLengthInWS = false;
    Local->ContactShadowLength = 0.05f;
    // The contact shadow fields are written directly, without a setter, so the renderer has to be
    // told of the change.
    Local->MarkRenderStateDirty();
    if (!bHasLightExtra) continue;
    // Metres become centimetres, the engine's unit: a reach of 2.5 gives 250. The source radius
    // above came in millimetres, so 35 became 3.5.
    if (Reach) Local->SetAttenuationRadius(static_cast<float>(*Reach * 100.0));
    // Spot lights derive from point lights and are reached too. A light entry without a source
    // radius sets it to 0.
    if (auto* Point = dynamic_cast<UPointLightComponent*>(Local)) Point->SetSourceRadius(static_cast<float>(SourceRadius));
  }
}

void ALumivalePlacedScene::ReceiveOnScenesLoaded_Implementation() {
  // Done first, so MeshesInFlight reads 0 by the time the owner is called; a build reporting later
  // leaves it there.
  InFlight->store(0);
  FinishMeshComponents();
  if (Asset) {
    ApplySpecularColor();
    ApplySpecularFactor();
  }
  // Parts that never received a mesh are counted as well, so the owner sees the full number. This
  // and bPlacingDone are set before OnPlaced, which may read both.
  PartsFinished = NumReportedParts();
  bPlacingDone = true;
  if (OnPlaced) OnPlaced();
}

void ALumivalePlacedScene::ApplySpecularColor() {
  const FJsonValue* Materials = Asset->GetParser() ? FJson::GetArray(Asset->GetParser()->GetJsonRoot(), "materials") : nullptr;
  if (!Materials) return;
  for (std::size_t I = 0; I < Materials->size(); ++I) {
    const FJsonValue* Extensions = MaterialExtensions((*Materials)[I]);
    // Transmissive materials are handled here and the others in ApplySpecularFactor, so no
    // material is changed by both.
    if (!Extensions || !FJson::Find(*Extensions, "KHR_materials_transmission")) continue;
    const FJsonValue* Specular = FJson::GetObject(*Extensions, "KHR_materials_specular");
    const FJsonValue* Factor = Specular ? FJson::GetArray(*Specular, "specularColorFactor") : nullptr;
    // A factor with fewer than three entries, or with one of the first three not a number, leaves
    // the material as loaded.
    if (!Factor || Factor->size() < 3 || !(*Factor)[0].is_number() || !(*Factor)[1].is_number() || !(*Factor)[2].is_number()) continue;
    const FLinearColor Colour{(*Factor)[0].get<float>(), (*Factor)[1].get<float>(), (*Factor)[2].get<float>(), 1.0f};
    if (auto* Instance = dynamic_cast<UMaterialInstanceDynamic*>(Asset->LoadMaterial(static_cast<int32_t>(I), MakeGlassMaterialConfig()).get()))
      Instance->SetVectorParameterValue(MaterialParameterNames::SpecularColorFactor, Colour);
  }
}

void ALumivalePlacedScene::ApplySpecularFactor() {
  const FJsonValue* Materials = Asset->GetParser() ? FJson::GetArray(Asset->GetParser()->GetJsonRoot(), "materials") : nullptr;
  if (!Materials) return;
  for (std::size_t I = 0; I < Materials->size(); ++I) {
    const FJsonValue* Extensions = MaterialExtensions((*Materials)[I]);
    if (!Extensions || FJson::Find(*Extensions, "KHR_materials_transmission")) continue;
    const FJsonValue* Specular = FJson::GetObject(*Extensions, "KHR_materials_specular");
    if (!Specular) continue;
    // The file's scale is halved to suit the base material, where 0.5 is the ordinary value: 1.0
    // or a missing factor gives 0.5, and 0.4 gives 0.2. Materials without the specular extension
    // were skipped above.
    const float Value = static_cast<float>(FJson::GetNumber(*Specular, "specularFactor").value_or(1.0) * 0.5);
    if (auto* Instance = dynamic_cast<UMaterialInstanceDynamic*>(Asset->LoadMaterial(static_cast<int32_t>(I), MakeGlassMaterialConfig()).get()))
      Instance->SetScalarParameterValue(MaterialParameterNames::SpecularFactor, Value);
  }
}

void ALumivalePlacedScene::PostUnregisterAllComponents() {
  // Torn down while meshes may still be built: the builds hold only the parser and find this
  // actor gone, so nothing needs waiting for.
  if (!bPlacingDone) MarkAsGarbage();
  AglTFRuntimeAssetActorAsync::PostUnregisterAllComponents();
}

FLumivalePlacedSceneSetup ALumivalePlacedScene::MakeSetup(std::shared_ptr<UglTFRuntimeAsset> Asset) {
  FLumivalePlacedSceneSetup Setup;
  Setup.Asset = std::move(Asset);
  // Simple queries are answered by the mesh's triangles too, so the complex collision requested
  // below is what all collision with these parts rests on.
  Setup.StaticMeshConfig.CollisionComplexity = ECollisionTraceFlag::CTF_UseComplexAsSimple;
  Setup.StaticMeshConfig.bAllowCPUAccess = true;
  Setup.StaticMeshConfig.bBuildComplexCollision = true;
  Setup.StaticMeshConfig.bBuildLumenCards = IsBounceLightEnabled();
  Setup.StaticMeshConfig.MaterialsConfig = MakeGlassMaterialConfig();
  return Setup;
}

void ALumivalePlacedScene::DestroyLater(ALumivalePlacedScene* Scene) {
  if (!Scene) return;
  // Unbound before the destruction is handed over, so a placing that ends in between no longer
  // calls the owner.
  Scene->OnPlaced = nullptr;
  Scene->SetActorHiddenInGame(true);
  Scene->SetActorEnableCollision(false);
  TWeakObjectPtr<ALumivalePlacedScene> Weak(Scene);
  FLumivaleSceneTasks::RunOrPostOnGameThread([Weak] {
    if (ALumivalePlacedScene* S = Weak.Get()) S->Destroy();
  });
}

FglTFRuntimeMaterialsConfig ALumivalePlacedScene::MakeGlassMaterialConfig() {
  FglTFRuntimeMaterialsConfig Config;
  Config.bGeneratesMipMaps = true;
  Config.bLoadMipMaps = true;
  Config.SpecularFactor = 0.5f;
  Config.ImagesConfig.Group = ETextureGroup::TEXTUREGROUP_Project02;
  // Looked up once, on the first call, and kept for the process. The glass material must be
  // registered by then, since an empty result would be kept too.
  static const std::shared_ptr<UMaterialInterface> Glass = FMaterialLibrary::Find(GlassMaterialPath);
  if (Glass)
    for (EglTFRuntimeMaterialType Type : {EglTFRuntimeMaterialType::Opaque, EglTFRuntimeMaterialType::Translucent, EglTFRuntimeMaterialType::TwoSided,
                                          EglTFRuntimeMaterialType::TwoSidedTranslucent, EglTFRuntimeMaterialType::Masked, EglTFRuntimeMaterialType::TwoSidedMasked})
      Config.TransmissionOverrideMap[Type] = Glass;
  return Config;
}

// Uses the same triplanar test as FitImageToLimit, so a texture whose mip chain was cut to the
// triplanar limit also ends up in that group.
void ULumivaleRealSizePicture::ReceiveFillAssetUserData_Implementation(int32_t Index) {
  auto* Texture = dynamic_cast<UTexture2D*>(GetOwningAsset());
  if (Texture && Texture->LODGroup == ETextureGroup::TEXTUREGROUP_Project02 && Parser &&
      FLumivaleImageHook::IsTriplanarImage(Parser->GetJsonRoot(), Index)) {
    Texture->LODGroup = ETextureGroup::TEXTUREGROUP_Project01;
    // The group was changed on an existing texture, so its resource is rebuilt to take it up.
    Texture->UpdateResource();
  }
  // Let go on every path, so the texture's user data does not keep the parsed document alive.
  Parser.reset();
}
