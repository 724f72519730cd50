#pragma once
// A static mesh: shared, read-only geometry (FStaticMeshData) and its material slots. Several
// components may show one mesh. Game thread, except the geometry itself (see StaticMeshData.h).
#include <memory>
#include <string>
#include <vector>

#include "Core/Object.h"
#include "Scene/DistanceFieldVolumeData.h"
#include "Scene/Material.h"
#include "Scene/StaticMeshData.h"

class FCollisionMesh;

enum class ECollisionTraceFlag : uint8_t { CTF_UseDefault, CTF_UseSimpleAndComplex, CTF_UseSimpleAsComplex, CTF_UseComplexAsSimple };

struct FStaticMaterial {
  std::shared_ptr<UMaterialInterface> MaterialInterface;
  std::string MaterialSlotName;
};

class UStaticMesh : public UObject {
 public:
  // Sets the geometry; answers false (and keeps the old) when it is missing or inconsistent
  // with the material slots already set.
  bool SetRenderData(std::shared_ptr<const FStaticMeshData> Data);
  const std::shared_ptr<const FStaticMeshData>& GetRenderData() const { return RenderData; }

  std::vector<FStaticMaterial> StaticMaterials;
  std::shared_ptr<UMaterialInterface> GetMaterial(int32_t Index) const;

  // Traces against the triangles themselves (the collision scene builds from the CPU copy).
  ECollisionTraceFlag CollisionTraceFlag = ECollisionTraceFlag::CTF_UseDefault;
  // The CPU-readable copy stays available after the renderer has uploaded the geometry.
  bool bAllowCPUAccess = true;

  // The signed distance field of the geometry (level of detail 0), built at run time and given
  // once; the renderer's distance-field lighting reads it. Null until then.
  const std::shared_ptr<const FDistanceFieldVolumeData>& GetDistanceField() const { return DistanceField; }
  void SetDistanceField(std::shared_ptr<const FDistanceFieldVolumeData> Field) { DistanceField = std::move(Field); }

  // The geometry made ready for tracing by the physics facility, when the mesh's builder
  // prepared it off the game thread (the glTF kit does); null otherwise. Dropped with the
  // geometry it was made from.
  const std::shared_ptr<const FCollisionMesh>& GetCollisionMesh() const { return CollisionMesh; }
  void SetCollisionMesh(std::shared_ptr<const FCollisionMesh> Mesh) { CollisionMesh = std::move(Mesh); }

  FBox GetBoundingBox() const { return RenderData ? RenderData->LocalBounds : FBox(); }

 private:
  std::shared_ptr<const FStaticMeshData> RenderData;
  std::shared_ptr<const FDistanceFieldVolumeData> DistanceField;
  std::shared_ptr<const FCollisionMesh> CollisionMesh;
};

// The engine's meshes addressed by object path; the basic 100 x 100 cm plane
// ("/Engine/BasicShapes/Plane.Plane", facing up, centred at the origin) comes with it.
class FStaticMeshLibrary {
 public:
  static constexpr const char* PlanePath = "/Engine/BasicShapes/Plane.Plane";
  static void Register(const std::string& Path, std::shared_ptr<UStaticMesh> Mesh);
  // The mesh registered at Path (case ignored), or null.
  static std::shared_ptr<UStaticMesh> Find(const std::string& Path);
};
