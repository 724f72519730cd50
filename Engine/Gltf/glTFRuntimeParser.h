#pragma once
// The glTF kit's parser: reads a whole model from bytes (binary glTF, JSON glTF with data URIs,
// or gzip of either) and answers its nodes, lights, meshes, materials and textures in the
// world's conventions (centimetres, z up; a glTF point (x, y, z) becomes (-z, x, y)).
//
// Safe for untrusted bytes: only self-contained files are read (every outside file or address is
// refused), and every size taken from the file is checked before use: chunk lengths, buffer
// views, accessor ranges, vertex indices, picture sizes and unpacked sizes. After FromData
// succeeds, building meshes and textures cannot fail on the file's account.
//
// Threads: FromData runs on any thread (it decodes the pictures on the process-wide pool, the
// calling thread helping, partly while tinygltf reads the document).
// A made parser answers the same from then on; every const function may be called from several
// threads at once.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Gltf/glTFRuntimeTypes.h"
#include "Scene/StaticMeshData.h"

class FCollisionMesh;

struct FglTFRuntimeTextureRef {
  int32_t TextureIndex = -1;  // -1: none
  int32_t TexCoord = 0;
};

// What a glTF material asks for; the asset turns it into a material instance.
struct FglTFRuntimeMaterialDesc {
  std::string Name;
  EglTFRuntimeMaterialType Type = EglTFRuntimeMaterialType::Opaque;
  bool bTransmission = false;  // "KHR_materials_transmission"
  FLinearColor BaseColorFactor = FLinearColor::White();
  float MetallicFactor = 1.0f;
  float RoughnessFactor = 1.0f;
  float NormalScale = 1.0f;
  float OcclusionStrength = 1.0f;
  float AlphaCutoff = 0.5f;
  FLinearColor EmissiveFactor = FLinearColor::Black();
  float TransmissionFactor = 0.0f;
  bool bHasSpecular = false;  // "KHR_materials_specular"
  float SpecularFactor = 1.0f;
  FLinearColor SpecularColorFactor = FLinearColor::White();
  FglTFRuntimeTextureRef BaseColorTexture, MetallicRoughnessTexture, NormalTexture, OcclusionTexture, EmissiveTexture;
};

// A texture a material shows, and whether it holds colour (sRGB) or data.
struct FglTFRuntimeTextureNeed {
  int32_t TextureIndex = -1;
  bool bSRGB = true;
  auto operator<=>(const FglTFRuntimeTextureNeed&) const = default;
};

// A material's texture slots: where its description keeps each, and whether it holds colour.
struct FglTFRuntimeTextureSlot {
  FglTFRuntimeTextureRef FglTFRuntimeMaterialDesc::*Ref;
  bool bSRGB;
};
inline constexpr FglTFRuntimeTextureSlot MaterialTextureSlots[] = {
    {&FglTFRuntimeMaterialDesc::BaseColorTexture, true}, {&FglTFRuntimeMaterialDesc::MetallicRoughnessTexture, false},
    {&FglTFRuntimeMaterialDesc::NormalTexture, false},   {&FglTFRuntimeMaterialDesc::OcclusionTexture, false},
    {&FglTFRuntimeMaterialDesc::EmissiveTexture, true},
};

// A mesh ready for a UStaticMesh: the geometry and, per material slot, the glTF material index
// (-1: the default material) and the slot's name.
struct FglTFRuntimeMeshBuild {
  std::shared_ptr<FStaticMeshData> Data;
  // Made with the geometry when the configuration asks for complex collision.
  std::shared_ptr<const FCollisionMesh> Collision;
  std::vector<int32_t> SlotMaterials;
  std::vector<std::string> SlotNames;
};

// A texture ready for a UTexture2D.
struct FglTFRuntimeTextureBuild {
  std::vector<FglTFRuntimeMipMap> Mips;
  bool bSRGB = true;
  ETextureAddress AddressX = ETextureAddress::Wrap;
  ETextureAddress AddressY = ETextureAddress::Wrap;
};

class FglTFRuntimeParser {
 public:
  struct FResult {
    std::shared_ptr<FglTFRuntimeParser> Parser;  // null on failure
    EglTFRuntimeLoadError Error = EglTFRuntimeLoadError::None;
    std::string Detail;  // a reason for the journal, never shown to the person
  };
  // Takes the file's bytes: the model keeps them as its binary buffer rather than a copy.
  static FResult FromData(std::vector<uint8_t> Bytes, const FglTFRuntimeConfig& Config);
  ~FglTFRuntimeParser();

  // The document as written (glTF's own member names are case-sensitive).
  const nlohmann::json& GetJsonRoot() const { return Root; }
  const FglTFRuntimeConfig& GetConfig() const { return Config; }

  int32_t NumScenes() const;
  int32_t NumNodes() const;
  int32_t NumMeshes() const;
  int32_t NumMaterials() const;
  int32_t NumTextures() const;
  // The root nodes of a scene; empty for an index out of range.
  std::vector<int32_t> GetSceneNodes(int32_t SceneIndex) const;
  [[nodiscard]] bool LoadNode(int32_t Index, FglTFRuntimeNode& Out) const;
  [[nodiscard]] bool LoadLight(int32_t Index, FglTFRuntimeLight& Out) const;
  [[nodiscard]] bool DescribeMaterial(int32_t Index, FglTFRuntimeMaterialDesc& Out) const;

  // One section per triangle primitive, vertices and indices in file order; triangles touching a
  // vertex that is not finite are left out, normals that are missing or not unit length are
  // made from the faces. False for an index out of range.
  [[nodiscard]] bool BuildStaticMeshData(int32_t MeshIndex, FglTFRuntimeMeshBuild& Out) const;
  // Told a mesh's geometry (on the building thread) while its collision is still being built, so
  // it can be shown meanwhile.
  using FOnGeometry = std::function<void(const FglTFRuntimeMeshBuild& Geometry)>;
  // The same with the mesh's collision (null when no triangle can block), started on the pool as
  // soon as the positions and triangles are final and built beside the rest; OnGeometry (may be
  // empty) is told the geometry before the collision is waited for.
  [[nodiscard]] bool BuildStaticMeshDataWithCollision(int32_t MeshIndex, FglTFRuntimeMeshBuild& Out, const FOnGeometry& OnGeometry) const;
  // A mesh the early jobs build (see FglTFRuntimeConfig::EarlyMeshBuilders): waited for while a
  // job builds it, built here when none has started it; given once. False for any other mesh
  // and for one given already. When its collision is still to be built once its geometry is
  // there, OnGeometry is told the geometry first (on this thread).
  [[nodiscard]] bool TakeEarlyMeshBuild(int32_t MeshIndex, FglTFRuntimeMeshBuild& Out, const FOnGeometry& OnGeometry = {}) const;
  // The picture of a texture as one BGRA level, passed through the image event (hooks may turn
  // it into a mip chain). False when the texture has no decodable picture.
  [[nodiscard]] bool BuildTexture(int32_t TextureIndex, const FglTFRuntimeMaterialsConfig& MaterialsConfig, bool bSRGB, FglTFRuntimeTextureBuild& Out) const;
  // The textures material MaterialIndex shows, in slot order; empty for one that is not there.
  std::vector<FglTFRuntimeTextureNeed> TextureNeedsOfMaterial(int32_t MaterialIndex) const;
  // A texture the early jobs build (see FglTFRuntimeConfig::EarlyTextureBuilders) for levels
  // made as MaterialsConfig asks: its BuildTexture answer, waited for while a job builds it, or
  // built here when none has started it. From the first call on the early jobs start no further
  // texture; a build here waits for a free place among theirs, and nothing (for the caller to
  // build it) comes only once none of them builds any more, so that no more textures build at
  // once than the early jobs are. Each is given once.
  [[nodiscard]] std::optional<bool> TakeEarlyTextureBuild(const FglTFRuntimeTextureNeed& Need, const FglTFRuntimeMaterialsConfig& MaterialsConfig,
                                                         FglTFRuntimeTextureBuild& Out) const;
  // The picture of glTF image ImageIndex (also one no texture shows), the same pixels its
  // textures start from: one BGRA level, rows from the image's first. False for an index out of
  // range or a picture in a format the kit does not decode. Decodes the picture again once the
  // textures showing it are built (the parser holds a decoded picture only until then), so call
  // it off the game thread.
  [[nodiscard]] bool LoadImage(int32_t ImageIndex, FglTFRuntimeMipMap& Out) const;
  // The bytes of decoded pictures the parser holds now.
  std::size_t HeldPictureBytes() const;

  // The process-wide image event: called (on the building thread) with the parser, the levels of
  // a texture for change in place, and the images configuration. Registration is thread-safe;
  // the answer removes the hook again.
  using FImageMipsHook = std::function<void(const FglTFRuntimeParser&, std::vector<FglTFRuntimeMipMap>&, const FglTFRuntimeImagesConfig&)>;
  static uint64_t AddImageMipsHook(FImageMipsHook Hook);
  static void RemoveImageMipsHook(uint64_t Handle);

 private:
  FglTFRuntimeParser();
  static void StartEarlyMeshBuilds(const std::shared_ptr<FglTFRuntimeParser>& Parser);
  FglTFRuntimeMeshBuild BuildEarlyMesh(int32_t MeshIndex, const FOnGeometry& OnGeometry) const;
  // WithCollision: null for the geometry alone, else what to tell of the geometry meanwhile.
  bool BuildMesh(int32_t MeshIndex, FglTFRuntimeMeshBuild& Out, const FOnGeometry* WithCollision) const;
  static void StartEarlyTextureBuilds(const std::shared_ptr<FglTFRuntimeParser>& Parser);
  struct FModel;
  std::unique_ptr<FModel> Model;
  nlohmann::json Root;
  FglTFRuntimeConfig Config;
};
