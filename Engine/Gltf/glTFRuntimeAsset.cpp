/*
 * Turns what the parser describes and builds into engine textures, materials and static meshes,
 * keeping the textures and materials so that a second request gets the same object. MakeStaticMesh
 * calls LoadMaterial for each slot, which calls LoadTexture, which builds on the spot a texture
 * not in the map. To avoid that wait, a caller asks TexturesToBuildFor what is missing and hands
 * the results to AddBuiltTexture before making the mesh. A null entry in the texture map marks a
 * failed texture, which is not tried again.
 */
#include "Gltf/glTFRuntimeAsset.h"

#include "Gltf/glTFRuntimeAssetUserData.h"

namespace Names = MaterialParameterNames;

bool UglTFRuntimeAsset::SetParser(std::shared_ptr<const FglTFRuntimeParser> InParser) {
  if (!InParser) return false;
  Parser = std::move(InParser);
  return true;
}

namespace {
EBaseMaterialKind KindOf(EglTFRuntimeMaterialType Type) {
  switch (Type) {
    case EglTFRuntimeMaterialType::Opaque: return EBaseMaterialKind::Opaque;
    case EglTFRuntimeMaterialType::Translucent: return EBaseMaterialKind::Translucent;
    case EglTFRuntimeMaterialType::TwoSided: return EBaseMaterialKind::TwoSided;
    case EglTFRuntimeMaterialType::TwoSidedTranslucent: return EBaseMaterialKind::TwoSidedTranslucent;
    case EglTFRuntimeMaterialType::Masked: return EBaseMaterialKind::Masked;
    case EglTFRuntimeMaterialType::TwoSidedMasked: return EBaseMaterialKind::TwoSidedMasked;
  }
  return EBaseMaterialKind::Opaque;
}

// The material parameter of each of the parser's texture slots, in its order.
constexpr const char* SlotParameters[] = {Names::BaseColorTexture, Names::MetallicRoughnessTexture, Names::NormalTexture, Names::OcclusionTexture,
                                          Names::EmissiveTexture};
// LoadMaterial walks both tables with one counter, so their lengths must agree. The order is not
// checked here: a new slot must go to the same place in both.
static_assert(std::size(SlotParameters) == std::size(MaterialTextureSlots));
}  // namespace

std::vector<UglTFRuntimeAsset::FTextureNeed> UglTFRuntimeAsset::TexturesToBuildFor(const std::vector<int32_t>& MaterialIndices) const {
  std::vector<FTextureNeed> Needs;
  if (!Parser) return Needs;
  for (int32_t Index : MaterialIndices) {
    if (Materials.count(Index)) continue;
    // Needs keeps the order of first use, without duplicates. Textures marked missing are in the
    // map too, so they are not listed again.
    for (const FTextureNeed& Need : Parser->TextureNeedsOfMaterial(Index))
      if (!Textures.count(Need) && std::find(Needs.begin(), Needs.end(), Need) == Needs.end()) Needs.push_back(Need);
  }
  return Needs;
}

void UglTFRuntimeAsset::AddBuiltTexture(const FTextureNeed& Need, FglTFRuntimeTextureBuild Build, const FglTFRuntimeMaterialsConfig& Config) {
  // The first result stays, even a null one: a later build for the same need is dropped.
  if (Textures.count(Need)) return;
  if (Build.Mips.empty()) {
    MarkTextureMissing(Need);
    return;
  }
  auto Texture = NewObject<UTexture2D>(this);
  Texture->SRGB = Build.bSRGB;
  Texture->LODGroup = Config.ImagesConfig.Group;
  Texture->AddressX = Build.AddressX;
  Texture->AddressY = Build.AddressY;
  for (FglTFRuntimeMipMap& Mip : Build.Mips) Texture->Mips.push_back({Mip.Width, Mip.Height, std::move(Mip.Pixels)});
  if (!Texture->HasValidMips()) {
    MarkTextureMissing(Need);
    return;
  }
  Textures[Need] = Texture;
  // What follows needs the parser; without one the texture simply keeps its levels.
  if (!Parser) return;
  // The parser keeps the picture's bytes, so once the renderer has the levels they need not stay
  // here too: the same build makes the same levels again when asked.
  FglTFRuntimeMaterialsConfig Levels;
  // Only these settings are copied, so the callback does not keep the rest of Config alive, such
  // as its override materials.
  Levels.bGeneratesMipMaps = Config.bGeneratesMipMaps;
  Levels.bLoadMipMaps = Config.bLoadMipMaps;
  Levels.ImagesConfig = Config.ImagesConfig;
  // The callback shares ownership of the parser and captures neither the asset nor the texture;
  // holding the texture would be a cycle that never frees it. A failed build returns no levels.
  Texture->RemakeMips = [Parser = Parser, Need, Levels] {
    std::vector<FTexture2DMipMap> Mips;
    FglTFRuntimeTextureBuild Again;
    if (Parser->BuildTexture(Need.TextureIndex, Levels, Need.bSRGB, Again))
      for (FglTFRuntimeMipMap& Mip : Again.Mips) Mips.push_back({Mip.Width, Mip.Height, std::move(Mip.Pixels)});
    return Mips;
  };
  for (const auto& MakeUserData : Parser->GetConfig().AssetUserDataClasses) {
    std::shared_ptr<UglTFRuntimeAssetUserData> UserData = MakeUserData ? MakeUserData() : nullptr;
    if (!UserData) continue;
    // The texture owns its user data, so the way back is weak. Both fields are set before the
    // event below, which may read them.
    UserData->OwningAsset = TWeakObjectPtr<UObject>(Texture.get());
    UserData->Parser = Parser;
    Texture->AssetUserData.push_back(UserData);
    UserData->ReceiveFillAssetUserData_Implementation(Need.TextureIndex);
  }
}

std::shared_ptr<UTexture2D> UglTFRuntimeAsset::LoadTexture(const FTextureNeed& Need, const FglTFRuntimeMaterialsConfig& Config) {
  if (Need.TextureIndex < 0 || !Parser) return nullptr;
  if (auto It = Textures.find(Need); It != Textures.end()) return It->second;
  FglTFRuntimeTextureBuild Build;
  if (!Parser->BuildTexture(Need.TextureIndex, Config, Need.bSRGB, Build)) {
    MarkTextureMissing(Need);
    return nullptr;
  }
  AddBuiltTexture(Need, std::move(Build), Config);
  // Looked up again because AddBuiltTexture may have stored null for levels it did not accept.
  auto It = Textures.find(Need);
  return It == Textures.end() ? nullptr : It->second;
}

std::shared_ptr<UMaterialInterface> UglTFRuntimeAsset::LoadMaterial(int32_t Index, const FglTFRuntimeMaterialsConfig& Config) {
  if (!Parser) return nullptr;
  // Config is not part of the key: the first call's settings stay with the material.
  if (auto It = Materials.find(Index); It != Materials.end()) return It->second;
  FglTFRuntimeMaterialDesc Desc;
  // A negative index skips the parser and uses the description's default values. A failed
  // description is not remembered, so a later call asks again.
  if (Index >= 0 && !Parser->DescribeMaterial(Index, Desc)) return nullptr;
  std::shared_ptr<UMaterialInterface> Base = GetBaseMaterial(KindOf(Desc.Type));
  // An override replaces the base only for a transmissive material, and only if the map has a
  // non-null entry for its type.
  if (Desc.bTransmission)
    if (auto It = Config.TransmissionOverrideMap.find(Desc.Type); It != Config.TransmissionOverrideMap.end() && It->second) Base = It->second;
  auto Material = UMaterialInstanceDynamic::Create(Base, this);
  Material->SetName(Desc.Name);
  Material->SetVectorParameterValue(Names::BaseColorFactor, Desc.BaseColorFactor);
  Material->SetScalarParameterValue(Names::MetallicFactor, Desc.MetallicFactor);
  Material->SetScalarParameterValue(Names::RoughnessFactor, Desc.RoughnessFactor);
  Material->SetScalarParameterValue(Names::NormalScale, Desc.NormalScale);
  Material->SetScalarParameterValue(Names::OcclusionStrength, Desc.OcclusionStrength);
  Material->SetScalarParameterValue(Names::AlphaCutoff, Desc.AlphaCutoff);
  Material->SetVectorParameterValue(Names::EmissiveFactor, Desc.EmissiveFactor);
  if (Config.SpecularFactor > 0) Material->SetScalarParameterValue(Names::SpecularFactor, Config.SpecularFactor);
  if (Desc.bHasSpecular) Material->SetVectorParameterValue(Names::SpecularColorFactor, Desc.SpecularColorFactor);
  if (Desc.bTransmission) Material->SetScalarParameterValue(Names::TransmissionFactor, Desc.TransmissionFactor);
  // S picks the texture reference in Desc, its colour space and its parameter name: S = 2 sets
  // NormalTexture. A slot without a usable texture leaves its parameter unset.
  for (std::size_t S = 0; S < std::size(MaterialTextureSlots); ++S)
    if (auto Texture = LoadTexture({(Desc.*MaterialTextureSlots[S].Ref).TextureIndex, MaterialTextureSlots[S].bSRGB}, Config))
      Material->SetTextureParameterValue(SlotParameters[S], Texture);
  Materials[Index] = Material;
  return Material;
}

// The mesh is not recorded here; the caller does that with KeepStaticMesh.
std::shared_ptr<UStaticMesh> UglTFRuntimeAsset::MakeStaticMesh(FglTFRuntimeMeshBuild Build, const FglTFRuntimeStaticMeshConfig& Config) {
  if (!Build.Data) return nullptr;
  auto Mesh = NewObject<UStaticMesh>(this);
  // SlotNames is read with the same index, so it must be at least as long as SlotMaterials.
  for (std::size_t Slot = 0; Slot < Build.SlotMaterials.size(); ++Slot)
    Mesh->StaticMaterials.push_back({LoadMaterial(Build.SlotMaterials[Slot], Config.MaterialsConfig), Build.SlotNames[Slot]});
  Mesh->CollisionTraceFlag = Config.CollisionComplexity;
  Mesh->bAllowCPUAccess = Config.bAllowCPUAccess;
  if (!Mesh->SetRenderData(std::move(Build.Data))) return nullptr;
  // The collision may still be null: a mesh shown early gets its collision through a later
  // SetCollisionMesh.
  Mesh->SetCollisionMesh(std::move(Build.Collision));
  return Mesh;
}

std::shared_ptr<UStaticMesh> UglTFRuntimeAsset::FindStaticMesh(int32_t MeshIndex) const {
  auto It = StaticMeshes.find(MeshIndex);
  return It == StaticMeshes.end() ? nullptr : It->second;
}
