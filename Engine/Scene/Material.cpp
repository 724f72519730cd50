/*
 * Resolves material parameters along a parent chain, and provides the shared base materials and a
 * library of materials by path. An instance answers from its own maps and passes a miss to its
 * parent, until a base answers from its defaults or reports nothing. Changing an instance raises
 * its revision, by which a reader can notice the change. The bases and the library are built on
 * first use; the library's lock covers its map, not the parameters of the materials it hands out.
 */
#include "Scene/Material.h"

#include <array>
#include <cctype>
#include <mutex>
#include "Core/Utf8.h"

// Names that differ only in ASCII case are one key in the maps using this order, so setting
// "ROUGHNESSFACTOR" overwrites "roughnessFactor", and the spelling inserted first stays as the
// key.
bool FNameLess::operator()(const std::string& A, const std::string& B) const { return CompareIgnoreCaseAscii(A, B) < 0; }

EBlendMode UMaterialInterface::GetBlendMode() const {
  const UMaterial* Base = GetBaseMaterial();
  // An instance without a parent has no base; it counts as opaque here and as one-sided in
  // IsTwoSided.
  return Base ? Base->BlendMode : EBlendMode::Opaque;
}

bool UMaterialInterface::IsTwoSided() const {
  const UMaterial* Base = GetBaseMaterial();
  return Base && Base->bTwoSided;
}

namespace {
// Answers a copy of the value, or nullopt for an absent name, so a stored 0 stays distinct from a
// parameter that was never set.
template <class Map>
auto FindIn(const Map& M, const std::string& Name) -> std::optional<typename Map::mapped_type> {
  auto It = M.find(Name);
  if (It == M.end()) return std::nullopt;
  return It->second;
}
}  // namespace

std::optional<float> UMaterial::GetScalarParameterValue(const std::string& Name) const { return FindIn(DefaultScalars, Name); }
std::optional<FLinearColor> UMaterial::GetVectorParameterValue(const std::string& Name) const { return FindIn(DefaultVectors, Name); }

std::shared_ptr<UMaterial> GetBaseMaterial(EBaseMaterialKind Kind) {
  static const std::array<std::shared_ptr<UMaterial>, 6> Bases = [] {
    auto Make = [](EBlendMode Mode, bool bTwoSided, const char* Name) {
      auto M = NewObject<UMaterial>(nullptr, Mode, bTwoSided);
      M->SetName(Name);
      // These values end the lookup for an instance that overrides nothing. Textures have no
      // default: a base answers null for them.
      M->DefaultVectors[MaterialParameterNames::BaseColorFactor] = FLinearColor::White();
      M->DefaultVectors[MaterialParameterNames::EmissiveFactor] = FLinearColor::Black();
      M->DefaultScalars[MaterialParameterNames::MetallicFactor] = 1.0f;
      M->DefaultScalars[MaterialParameterNames::RoughnessFactor] = 1.0f;
      M->DefaultScalars[MaterialParameterNames::NormalScale] = 1.0f;
      M->DefaultScalars[MaterialParameterNames::OcclusionStrength] = 1.0f;
      M->DefaultScalars[MaterialParameterNames::AlphaCutoff] = 0.5f;
      M->DefaultScalars[MaterialParameterNames::SpecularFactor] = 0.5f;
      return M;
    };
    // The order must follow EBaseMaterialKind, whose value is the index below: TwoSidedMasked is 4
    // and picks "M_TwoSidedMasked". A new kind needs an entry here and a larger array size.
    return std::array<std::shared_ptr<UMaterial>, 6>{
        Make(EBlendMode::Opaque, false, "M_Opaque"),           Make(EBlendMode::Masked, false, "M_Masked"),
        Make(EBlendMode::Translucent, false, "M_Translucent"), Make(EBlendMode::Opaque, true, "M_TwoSided"),
        Make(EBlendMode::Masked, true, "M_TwoSidedMasked"),    Make(EBlendMode::Translucent, true, "M_TwoSidedTranslucent")};
  }();
  return Bases[static_cast<std::size_t>(Kind)];
}

namespace {
// Must be held around every call of Library() and for as long as the returned map is in use.
std::mutex LibraryMutex;
// The engine's own content comes with the library: the grey material of its basic shapes and the
// instance of its simple cloud material (the cloud layer's coverage and density).
std::map<std::string, std::shared_ptr<UMaterialInterface>, FNameLess>& Library() {
  // The first caller fills the map while holding LibraryMutex. The code in here must not go
  // through FMaterialLibrary, which would lock the same non-recursive mutex again.
  static std::map<std::string, std::shared_ptr<UMaterialInterface>, FNameLess> Materials = [] {
    std::map<std::string, std::shared_ptr<UMaterialInterface>, FNameLess> Engine;
    auto Grey = UMaterialInstanceDynamic::Create(GetBaseMaterial(EBaseMaterialKind::Opaque));
    Grey->SetVectorParameterValue(MaterialParameterNames::BaseColorFactor, {0.35f, 0.35f, 0.35f, 1.0f});
    Grey->SetScalarParameterValue(MaterialParameterNames::RoughnessFactor, 0.9f);
    Engine[EngineContentPaths::BasicShapeMaterial] = Grey;
    auto Clouds = UMaterialInstanceDynamic::Create(GetBaseMaterial(EBaseMaterialKind::Translucent));
    Clouds->SetScalarParameterValue("Cloud_GlobalCoverage", -0.2f);
    Clouds->SetScalarParameterValue("Cloud_GlobalDensity", 0.008f);
    Clouds->SetScalarParameterValue("StormClouds", 0.0f);
    Engine[EngineContentPaths::SimpleCloudMaterial] = Clouds;
    return Engine;
  }();
  return Materials;
}
}  // namespace

void FMaterialLibrary::Register(const std::string& Path, std::shared_ptr<UMaterialInterface> Material) {
  std::lock_guard Lock(LibraryMutex);
  // Registering a path again, in any case, replaces the entry, the engine's own included. Whoever
  // already holds the earlier material keeps it through their own pointer.
  Library()[Path] = std::move(Material);
}

std::shared_ptr<UMaterialInterface> FMaterialLibrary::Find(const std::string& Path) {
  std::lock_guard Lock(LibraryMutex);
  auto It = Library().find(Path);
  // The pointer is copied while the lock is held, so a later Register cannot invalidate what the
  // caller received.
  return It == Library().end() ? nullptr : It->second;
}

std::shared_ptr<UMaterialInstanceDynamic> UMaterialInstanceDynamic::Create(std::shared_ptr<UMaterialInterface> Parent, UObject* Outer) {
  return NewObject<UMaterialInstanceDynamic>(Outer, std::move(Parent));
}

void UMaterialInstanceDynamic::CopyParameterOverrides(const UMaterialInstanceDynamic& Other) {
  // Whole maps are replaced: an override that Other lacks disappears here, and its lookup falls
  // back to this instance's own parent, which stays as it was. Texture objects are shared, not
  // duplicated.
  Scalars = Other.Scalars;
  Vectors = Other.Vectors;
  Textures = Other.Textures;
  ++Revision;
}

void UMaterialInstanceDynamic::SetScalarParameterValue(const std::string& Name, float Value) {
  Scalars[Name] = Value;
  // Moves even when the value is equal. GetRevision adds the parent's number, so an instance at 3
  // on a base, which answers 1, reports 4, and a change in a parent instance raises the sum too.
  ++Revision;
}
void UMaterialInstanceDynamic::SetVectorParameterValue(const std::string& Name, const FLinearColor& Value) {
  Vectors[Name] = Value;
  ++Revision;
}
void UMaterialInstanceDynamic::SetTextureParameterValue(const std::string& Name, std::shared_ptr<UTexture2D> Value) {
  Textures[Name] = std::move(Value);
  ++Revision;
}

std::optional<float> UMaterialInstanceDynamic::GetScalarParameterValue(const std::string& Name) const {
  // The nearest override wins: with roughness 0.9 here and 1.0 in the base the answer is 0.9, and
  // without the override it is 1.0.
  if (auto V = FindIn(Scalars, Name)) return V;
  return Parent ? Parent->GetScalarParameterValue(Name) : std::nullopt;
}
std::optional<FLinearColor> UMaterialInstanceDynamic::GetVectorParameterValue(const std::string& Name) const {
  if (auto V = FindIn(Vectors, Name)) return V;
  return Parent ? Parent->GetVectorParameterValue(Name) : std::nullopt;
}
std::shared_ptr<UTexture2D> UMaterialInstanceDynamic::GetTextureParameterValue(const std::string& Name) const {
  // A texture stored as null still counts as found, so it hides the parent's texture; only an
  // absent name is passed on.
  if (auto It = Textures.find(Name); It != Textures.end()) return It->second;
  return Parent ? Parent->GetTextureParameterValue(Name) : nullptr;
}
