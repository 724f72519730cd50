/*
 * Keeps instance transforms relative to the component, so the instances follow when it moves, and
 * marks the render state dirty after each change made through these methods.
 */
#include "Scene/InstancedStaticMeshComponent.h"

int32_t UHierarchicalInstancedStaticMeshComponent::AddInstance(const FTransform& Transform, bool bWorldSpace) {
  // A world transform is converted against the component's transform at the time of this call.
  Instances.push_back(bWorldSpace ? Transform.GetRelativeTransform(GetComponentTransform()) : Transform);
  MarkRenderStateDirty();
  return static_cast<int32_t>(Instances.size()) - 1;
}

void UHierarchicalInstancedStaticMeshComponent::ClearInstances() {
  Instances.clear();
  MarkRenderStateDirty();
}

void UHierarchicalInstancedStaticMeshComponent::SetCullDistances(int32_t StartCullDistance, int32_t EndCullDistance) {
  InstanceStartCullDistance = StartCullDistance;
  InstanceEndCullDistance = EndCullDistance;
  MarkRenderStateDirty();
}

void UHierarchicalInstancedStaticMeshComponent::SetEvaluateWorldPositionOffset(bool bEvaluate) {
  bEvaluateWorldPositionOffset = bEvaluate;
  MarkRenderStateDirty();
}

FBox UHierarchicalInstancedStaticMeshComponent::GetWorldBounds() const {
  const UStaticMesh* Mesh = GetStaticMesh();
  if (!Mesh) return FBox();
  FBox Bounds;
  // Composing with the component's transform takes each instance to world space before its box is
  // merged. Without instances the result is a default FBox, as without a mesh.
  for (const FTransform& Instance : Instances) Bounds += Mesh->GetBoundingBox().TransformBy(Instance * GetComponentTransform());
  return Bounds;
}
