#include "Physics/BoxComponent.h"

namespace {
std::shared_ptr<const FStaticMeshData> BoxTriangles(const FVector& E) {
  auto Data = std::make_shared<FStaticMeshData>();
  for (int Corner = 0; Corner < 8; ++Corner)
    Data->Positions.push_back({static_cast<float>((Corner & 1) ? E.X : -E.X), static_cast<float>((Corner & 2) ? E.Y : -E.Y),
                               static_cast<float>((Corner & 4) ? E.Z : -E.Z)});
  // Two triangles on each face (the collision scene traces both sides).
  Data->Indices.Assign({0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1, 2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3});
  Data->Sections.push_back({0, 0, 12, 0, 7});
  Data->UpdateBounds();
  return Data;
}
}  // namespace

UBoxComponent::UBoxComponent() : Triangles(BoxTriangles(BoxExtent)) {}

void UBoxComponent::SetBoxExtent(const FVector& Extent, bool /*bUpdateOverlaps: the collision scene rebuilds on the next query*/) {
  BoxExtent = Extent;
  Triangles = BoxTriangles(Extent);
  MarkRenderStateDirty();
}

FBox UBoxComponent::GetWorldBounds() const { return FBox(-BoxExtent, BoxExtent).TransformBy(GetComponentTransform()); }
