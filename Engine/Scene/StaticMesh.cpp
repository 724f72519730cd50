#include "Scene/StaticMesh.h"

bool UStaticMesh::SetRenderData(std::shared_ptr<const FStaticMeshData> Data) {
  const std::size_t Slots = std::max<std::size_t>(StaticMaterials.size(), 1);
  if (!Data || !Data->IsConsistent(Slots)) return false;
  RenderData = std::move(Data);
  return true;
}

std::shared_ptr<UMaterialInterface> UStaticMesh::GetMaterial(int32_t Index) const {
  if (Index < 0 || static_cast<std::size_t>(Index) >= StaticMaterials.size()) return nullptr;
  return StaticMaterials[Index].MaterialInterface;
}
