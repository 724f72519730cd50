/*
 * Pairs a shared mesh with this component's own material overrides.
 */
#include "Scene/StaticMeshComponent.h"

// Compares the pointer and not the content: a mesh altered in place and set again answers false
// and marks nothing dirty.
bool UStaticMeshComponent::SetStaticMesh(std::shared_ptr<UStaticMesh> NewMesh) {
  if (NewMesh == StaticMesh) return false;
  StaticMesh = std::move(NewMesh);
  MarkRenderStateDirty();
  return true;
}

// Overrides may reach past the mesh's slots: two slots and an override at index 4 give 5.
int32_t UStaticMeshComponent::GetNumMaterials() const {
  const std::size_t FromMesh = StaticMesh ? StaticMesh->StaticMaterials.size() : 0;
  return static_cast<int32_t>(std::max(FromMesh, OverrideMaterials.size()));
}

std::shared_ptr<UMaterialInterface> UStaticMeshComponent::GetMaterial(int32_t Index) const {
  if (Index >= 0 && static_cast<std::size_t>(Index) < OverrideMaterials.size() && OverrideMaterials[Index])
    return OverrideMaterials[Index];
  return StaticMesh ? StaticMesh->GetMaterial(Index) : nullptr;
}

void UStaticMeshComponent::SetMaterial(int32_t Index, std::shared_ptr<UMaterialInterface> Material) {
  if (Index < 0) return;
  // Slots skipped by growing hold null, and for a null override GetMaterial falls back to the
  // mesh.
  if (static_cast<std::size_t>(Index) >= OverrideMaterials.size()) OverrideMaterials.resize(Index + 1);
  OverrideMaterials[Index] = std::move(Material);
  MarkRenderStateDirty();
}

FBox UStaticMeshComponent::GetWorldBounds() const {
  if (!StaticMesh) return FBox();
  return StaticMesh->GetBoundingBox().TransformBy(GetComponentTransform());
}
