/*
 * Turns numbered sections into one mesh for drawing and a second set of triangles for collision.
 * Each accepted edit changes the section list and then merges all of it again through Rebuild, so
 * the cost follows the whole mesh and not the section touched. PrepareMeshSections does the checks
 * and merges without touching a component, and SetPreparedMeshSections only moves the results in.
 * Both ways end in UseMeshes, which sizes the material slots from the section list, so that list
 * must be in place first.
 */
#include "Scene/ProceduralMeshComponent.h"

namespace {

// Merge relies on this check: it reads the optional arrays by vertex number without testing their
// length. A section with nothing in it passes.
bool IsUsable(const FProcMeshSection& S) {
  const size_t N = S.Vertices.size();
  if ((!S.Normals.empty() && S.Normals.size() != N) || (!S.UV0.empty() && S.UV0.size() != N) ||
      (!S.Tangents.empty() && S.Tangents.size() != N) || S.Triangles.size() % 3 != 0)
    return false;
  for (const FVector& V : S.Vertices)
    if (!V.IsFinite()) return false;
  // Without vertices N is 0 and any index fails. A section with triangles therefore has at least
  // one vertex, which keeps the "- 1" of MaxVertexIndex in Merge from falling below Base.
  for (uint32_t I : S.Triangles)
    if (I >= N) return false;
  return true;
}

// One mesh of the chosen sections, each a mesh section with the material slot of its number.
// Every vertex array is filled (defaults where a section gave none) so sections can share them.
std::shared_ptr<FStaticMeshData> Merge(const std::vector<FProcMeshSection>& Sections, bool (*bTake)(const FProcMeshSection&)) {
  auto Data = std::make_shared<FStaticMeshData>();
  Data->UVChannels.resize(1);
  std::vector<uint32_t> Indices;
  for (size_t Index = 0; Index < Sections.size(); ++Index) {
    const FProcMeshSection& S = Sections[Index];
    // A section left out adds no vertices, yet the others keep their slot because it comes from
    // Index: with only 0 and 2 taken, the mesh sections use slots 0 and 2.
    if (!bTake(S) || S.Triangles.empty()) continue;
    // A section's indices count from its own first vertex, so they are shifted by the vertices
    // merged so far: after a section of 4 vertices, index 2 of the next becomes 6.
    const uint32_t Base = static_cast<uint32_t>(Data->Positions.size());
    for (size_t V = 0; V < S.Vertices.size(); ++V) {
      const FVector& P = S.Vertices[V];
      Data->Positions.push_back({float(P.X), float(P.Y), float(P.Z)});
      const FVector N = S.Normals.empty() ? FVector(0, 0, 1) : S.Normals[V].GetSafeNormal();
      Data->Normals.push_back({float(N.X), float(N.Y), float(N.Z)});
      const FProcMeshTangent T = S.Tangents.empty() ? FProcMeshTangent() : S.Tangents[V];
      Data->Tangents.push_back({float(T.TangentX.X), float(T.TangentX.Y), float(T.TangentX.Z), T.bFlipTangentY ? -1.0f : 1.0f});
      const FVector2D UV = S.UV0.empty() ? FVector2D() : S.UV0[V];
      Data->UVChannels[0].push_back({float(UV.X), float(UV.Y)});
    }
    FStaticMeshSection Section;
    Section.MaterialIndex = static_cast<int32_t>(Index);
    // Taken before this section's indices are appended below, so it points at the first of them.
    Section.FirstIndex = static_cast<uint32_t>(Indices.size());
    Section.NumTriangles = static_cast<uint32_t>(S.Triangles.size() / 3);
    Section.MinVertexIndex = Base;
    Section.MaxVertexIndex = Base + static_cast<uint32_t>(S.Vertices.size()) - 1;
    for (uint32_t I : S.Triangles) Indices.push_back(Base + I);
    Data->Sections.push_back(Section);
  }
  Data->Indices.Assign(Indices);
  Data->UpdateBounds();
  return Data;
}

}  // namespace

bool UProceduralMeshComponent::CreateMeshSection(int32_t SectionIndex, const std::vector<FVector>& Vertices,
                                                 const std::vector<uint32_t>& Triangles, const std::vector<FVector>& Normals,
                                                 const std::vector<FVector2D>& UV0, const std::vector<FProcMeshTangent>& Tangents,
                                                 bool bCreateCollision) {
  if (SectionIndex < 0) return false;
  // Built and checked apart from the list, so a refusal changes nothing. A replaced section is
  // visible again even if the old one was hidden.
  FProcMeshSection Section{Vertices, Triangles, Normals, UV0, Tangents, bCreateCollision, true};
  if (!IsUsable(Section)) return false;
  // Growing fills the gap with empty sections: creating section 5 first gives six sections, of
  // which 0 to 4 draw nothing.
  if (static_cast<size_t>(SectionIndex) >= Sections.size()) Sections.resize(SectionIndex + 1);
  Sections[SectionIndex] = std::move(Section);
  Rebuild();
  return true;
}

void UProceduralMeshComponent::ClearMeshSection(int32_t SectionIndex) {
  if (SectionIndex < 0 || static_cast<size_t>(SectionIndex) >= Sections.size()) return;
  // Emptied and not erased, because erasing would shift the numbers, and with them the material
  // slots, of the sections behind it.
  Sections[SectionIndex] = FProcMeshSection();
  Rebuild();
}

void UProceduralMeshComponent::ClearAllMeshSections() {
  Sections.clear();
  Rebuild();
}

void UProceduralMeshComponent::SetMeshSectionVisible(int32_t SectionIndex, bool bNewVisibility) {
  if (SectionIndex < 0 || static_cast<size_t>(SectionIndex) >= Sections.size()) return;
  if (Sections[SectionIndex].bSectionVisible == bNewVisibility) return;
  Sections[SectionIndex].bSectionVisible = bNewVisibility;
  Rebuild();
}

bool UProceduralMeshComponent::IsMeshSectionVisible(int32_t SectionIndex) const {
  const FProcMeshSection* Section = GetProcMeshSection(SectionIndex);
  return Section && Section->bSectionVisible;
}

const FProcMeshSection* UProceduralMeshComponent::GetProcMeshSection(int32_t SectionIndex) const {
  if (SectionIndex < 0 || static_cast<size_t>(SectionIndex) >= Sections.size()) return nullptr;
  return &Sections[SectionIndex];
}

FProcMeshPrepared UProceduralMeshComponent::PrepareMeshSections(std::vector<FProcMeshSection> Sections) {
  // An unusable section is emptied in its place, so the others keep their numbers.
  for (FProcMeshSection& Section : Sections)
    if (!IsUsable(Section)) Section = FProcMeshSection();
  FProcMeshPrepared Prepared;
  Prepared.RenderData = Merge(Sections, [](const FProcMeshSection& S) { return S.bSectionVisible; });
  // Chosen apart from visibility: a hidden section is no longer drawn but still collides.
  std::shared_ptr<FStaticMeshData> Collision = Merge(Sections, [](const FProcMeshSection& S) { return S.bEnableCollision; });
  if (Collision->Indices.Num()) Prepared.CollisionData = std::move(Collision);
  Prepared.Sections = std::move(Sections);
  return Prepared;
}

void UProceduralMeshComponent::SetPreparedMeshSections(FProcMeshPrepared Prepared) {
  Sections = std::move(Prepared.Sections);
  UseMeshes(std::move(Prepared.RenderData), std::move(Prepared.CollisionData));
}

void UProceduralMeshComponent::Rebuild() {
  std::shared_ptr<FStaticMeshData> Collision = Merge(Sections, [](const FProcMeshSection& S) { return S.bEnableCollision; });
  UseMeshes(Merge(Sections, [](const FProcMeshSection& S) { return S.bSectionVisible; }), Collision->Indices.Num() ? std::move(Collision) : nullptr);
}

void UProceduralMeshComponent::UseMeshes(std::shared_ptr<const FStaticMeshData> RenderData, std::shared_ptr<const FStaticMeshData> Collision) {
  // A fresh mesh object each time: the renderer's and the collision scene's caches follow the
  // geometry by identity.
  auto Mesh = NewObject<UStaticMesh>(nullptr);
  // The slots must exist before SetRenderData, which refuses a section whose material index has no
  // slot. Sections left out of the merge get one too, since slots go by section number.
  Mesh->StaticMaterials.resize(std::max<size_t>(Sections.size(), 1));
  Mesh->CollisionTraceFlag = ECollisionTraceFlag::CTF_UseComplexAsSimple;
  Mesh->SetRenderData(std::move(RenderData));
  CollisionData = std::move(Collision);
  if (!SetStaticMesh(std::move(Mesh))) MarkRenderStateDirty();
}
