/*
 * Ties a mesh's geometry to its material slots and keeps one table of meshes by path. The slots
 * must be set before the geometry, because SetRenderData checks the sections against them. The
 * table is built on first use with the plane already in it, and Register and Find reach it under
 * one mutex.
 */
#include "Scene/StaticMesh.h"

#include <map>
#include <mutex>

bool UStaticMesh::SetRenderData(std::shared_ptr<const FStaticMeshData> Data) {
  // A mesh without slots counts as having one, so geometry that uses only slot 0 is accepted.
  const std::size_t Slots = std::max<std::size_t>(StaticMaterials.size(), 1);
  if (!Data || !Data->IsConsistent(Slots)) return false;
  // Setting the same geometry again keeps the prepared collision mesh.
  if (Data != RenderData) CollisionMesh.reset();
  RenderData = std::move(Data);
  return true;
}

std::shared_ptr<UMaterialInterface> UStaticMesh::GetMaterial(int32_t Index) const {
  if (Index < 0 || static_cast<std::size_t>(Index) >= StaticMaterials.size()) return nullptr;
  return StaticMaterials[Index].MaterialInterface;
}

namespace {
std::mutex MeshLibraryMutex;
std::map<std::string, std::shared_ptr<UStaticMesh>, FNameLess>& MeshLibrary() {
  static std::map<std::string, std::shared_ptr<UStaticMesh>, FNameLess> Meshes = [] {
    std::map<std::string, std::shared_ptr<UStaticMesh>, FNameLess> Engine;
    auto Data = std::make_shared<FStaticMeshData>();
    Data->Positions = {{-50, -50, 0}, {50, -50, 0}, {50, 50, 0}, {-50, 50, 0}};
    Data->Normals.assign(4, {0, 0, 1});
    Data->UVChannels = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
    Data->Indices.Assign({0, 2, 1, 0, 3, 2});  // (C - A) x (B - A) points up
    // One section: slot 0, first index 0, two triangles, vertices 0 to 3.
    Data->Sections = {{0, 0, 2, 0, 3}};
    Data->UpdateBounds();
    auto Plane = NewObject<UStaticMesh>(nullptr);
    Plane->StaticMaterials.push_back({FMaterialLibrary::Find(EngineContentPaths::BasicShapeMaterial), "Material"});
    Plane->SetRenderData(Data);
    Engine[FStaticMeshLibrary::PlanePath] = Plane;
    return Engine;
  }();
  return Meshes;
}
}  // namespace

// Registering a path again replaces its mesh in the table; holders of the old one keep it alive.
void FStaticMeshLibrary::Register(const std::string& Path, std::shared_ptr<UStaticMesh> Mesh) {
  std::lock_guard Lock(MeshLibraryMutex);
  MeshLibrary()[Path] = std::move(Mesh);
}

std::shared_ptr<UStaticMesh> FStaticMeshLibrary::Find(const std::string& Path) {
  std::lock_guard Lock(MeshLibraryMutex);
  const auto It = MeshLibrary().find(Path);
  return It == MeshLibrary().end() ? nullptr : It->second;
}
