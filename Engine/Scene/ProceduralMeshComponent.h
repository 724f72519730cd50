#pragma once
// A mesh built at run time from numbered sections: each section has its own vertices,
// triangles, normals, first texture coordinates and tangents, is drawn with the material slot of
// its number, can be hidden, and collides (with the collision scene) when it was created with
// collision. The component is a static-mesh component whose mesh it owns and rebuilds on every
// change, so the renderer and the collision scene see it as they see any placed mesh; its
// collision is always the triangles themselves (complex as simple). Game thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "Scene/StaticMeshComponent.h"

struct FProcMeshTangent {
  FVector TangentX{1, 0, 0};
  bool bFlipTangentY = false;  // the bitangent is -(normal x tangent) instead of normal x tangent
};

struct FProcMeshSection {
  std::vector<FVector> Vertices;
  std::vector<uint32_t> Triangles;  // three per triangle
  std::vector<FVector> Normals;     // empty, or one per vertex
  std::vector<FVector2D> UV0;       // empty, or one per vertex
  std::vector<FProcMeshTangent> Tangents;  // empty, or one per vertex
  bool bEnableCollision = false;
  bool bSectionVisible = true;
};

// Sections merged ahead into the meshes the component draws and collides with. Made on any
// thread, so that a large mesh arrives on the game thread without being merged there.
struct FProcMeshPrepared {
  std::vector<FProcMeshSection> Sections;
  std::shared_ptr<const FStaticMeshData> RenderData;
  std::shared_ptr<const FStaticMeshData> CollisionData;  // null without colliding sections
};

class UProceduralMeshComponent : public UStaticMeshComponent {
 public:
  // Any thread: merges the sections as CreateMeshSection would, one by one; a section that
  // CreateMeshSection would refuse stays empty.
  static FProcMeshPrepared PrepareMeshSections(std::vector<FProcMeshSection> Sections);
  // Game thread: replaces every section with the prepared ones at once.
  void SetPreparedMeshSections(FProcMeshPrepared Prepared);

  // Creates (or replaces) section Index. Answers false, and leaves the section as it was, when
  // an array that is not empty has another length than Vertices, an index names no vertex, the
  // triangle list is not a multiple of three, or a vertex is not finite.
  bool CreateMeshSection(int32_t SectionIndex, const std::vector<FVector>& Vertices, const std::vector<uint32_t>& Triangles,
                         const std::vector<FVector>& Normals, const std::vector<FVector2D>& UV0,
                         const std::vector<FProcMeshTangent>& Tangents, bool bCreateCollision);
  void ClearMeshSection(int32_t SectionIndex);
  void ClearAllMeshSections();
  void SetMeshSectionVisible(int32_t SectionIndex, bool bNewVisibility);
  bool IsMeshSectionVisible(int32_t SectionIndex) const;
  // Sections up to the highest created one (cleared ones in between count, empty).
  int32_t GetNumSections() const { return static_cast<int32_t>(Sections.size()); }
  const FProcMeshSection* GetProcMeshSection(int32_t SectionIndex) const;

  // Kept for the engine's interface: the collision scene always traces the triangles.
  bool bUseComplexAsSimpleCollision = true;

  std::shared_ptr<const FStaticMeshData> GetCollisionData() const override { return CollisionData; }

 private:
  void Rebuild();
  void UseMeshes(std::shared_ptr<const FStaticMeshData> RenderData, std::shared_ptr<const FStaticMeshData> Collision);
  std::vector<FProcMeshSection> Sections;
  std::shared_ptr<const FStaticMeshData> CollisionData;
};
