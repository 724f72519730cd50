#pragma once
// Shows a static mesh at the component's place. Material slots come from the mesh unless
// overridden here. Every change moves GetRevision(). Game thread only.
#include <memory>
#include <vector>

#include "Scene/PrimitiveComponent.h"
#include "Scene/StaticMesh.h"

class UStaticMeshComponent : public UPrimitiveComponent {
 public:
  // Answers false when the mesh is already set.
  bool SetStaticMesh(std::shared_ptr<UStaticMesh> NewMesh);
  UStaticMesh* GetStaticMesh() const { return StaticMesh.get(); }
  const std::shared_ptr<UStaticMesh>& GetStaticMeshPtr() const { return StaticMesh; }

  int32_t GetNumMaterials() const;
  // The override of slot Index when set, else the mesh's material of that slot (may be null).
  std::shared_ptr<UMaterialInterface> GetMaterial(int32_t Index) const;
  void SetMaterial(int32_t Index, std::shared_ptr<UMaterialInterface> Material);

  // The mesh's local box moved to the world; invalid without a mesh.
  FBox GetWorldBounds() const override;

  // The triangles the collision scene traces, in the component's space: the mesh's own unless
  // a kind of component collides with less than it draws.
  virtual std::shared_ptr<const FStaticMeshData> GetCollisionData() const {
    return StaticMesh ? StaticMesh->GetRenderData() : nullptr;
  }

 private:
  std::shared_ptr<UStaticMesh> StaticMesh;
  std::vector<std::shared_ptr<UMaterialInterface>> OverrideMaterials;
};
