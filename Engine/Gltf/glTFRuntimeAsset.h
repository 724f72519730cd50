#pragma once
// A parsed glTF file as an engine object: the parser, and the materials, textures and static
// meshes made from it, each made once and kept. Game thread only; the parser inside may be
// handed to other threads (it is immutable).
#include <cstdint>
#include <map>
#include <memory>
#include <tuple>

#include "Core/Object.h"
#include "Gltf/glTFRuntimeParser.h"
#include "Scene/Material.h"
#include "Scene/StaticMesh.h"

class UglTFRuntimeAsset : public UObject {
 public:
  // Accepts any parser that exists; answers false for null.
  [[nodiscard]] bool SetParser(std::shared_ptr<const FglTFRuntimeParser> InParser);
  const std::shared_ptr<const FglTFRuntimeParser>& GetParser() const { return Parser; }
  [[nodiscard]] bool LoadNode(int32_t Index, FglTFRuntimeNode& Out) const { return Parser && Parser->LoadNode(Index, Out); }

  // The material instance of glTF material Index (-1: the default material), made on the first
  // call and kept. Textures that were not prepared are built here, on the game thread.
  std::shared_ptr<UMaterialInterface> LoadMaterial(int32_t Index, const FglTFRuntimeMaterialsConfig& Config);
  // A static mesh from a mesh built on another thread, with its slots' materials.
  std::shared_ptr<UStaticMesh> MakeStaticMesh(FglTFRuntimeMeshBuild Build, const FglTFRuntimeStaticMeshConfig& Config);
  std::shared_ptr<UStaticMesh> FindStaticMesh(int32_t MeshIndex) const;
  void KeepStaticMesh(int32_t MeshIndex, std::shared_ptr<UStaticMesh> Mesh) { StaticMeshes[MeshIndex] = std::move(Mesh); }

  // Textures: which ones the materials of a mesh need and their colour space, and handing in
  // textures built on another thread.
  using FTextureNeed = FglTFRuntimeTextureNeed;
  std::vector<FTextureNeed> TexturesToBuildFor(const std::vector<int32_t>& MaterialIndices) const;
  void AddBuiltTexture(const FTextureNeed& Need, FglTFRuntimeTextureBuild Build, const FglTFRuntimeMaterialsConfig& Config);
  // A texture that could not be built: materials go without it rather than try again.
  void MarkTextureMissing(const FTextureNeed& Need) { Textures[Need] = nullptr; }

 private:
  std::shared_ptr<UTexture2D> LoadTexture(const FTextureNeed& Need, const FglTFRuntimeMaterialsConfig& Config);
  std::shared_ptr<const FglTFRuntimeParser> Parser;
  std::map<int32_t, std::shared_ptr<UMaterialInterface>> Materials;
  std::map<FTextureNeed, std::shared_ptr<UTexture2D>> Textures;
  std::map<int32_t, std::shared_ptr<UStaticMesh>> StaticMeshes;
};
