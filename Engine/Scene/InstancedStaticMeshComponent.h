#pragma once
// One static mesh drawn many times, each instance with its own transform (relative to the
// component), in one draw per section. Instances farther from the camera than the end cull
// distance are not drawn (0: never culled); world-position offset (the wind of plant materials)
// moves instances nearer than WorldPositionOffsetDisableDistance while evaluated. Instances do
// not collide. Game thread only.
#include <cstdint>
#include <vector>

#include "Scene/StaticMeshComponent.h"

class UHierarchicalInstancedStaticMeshComponent : public UStaticMeshComponent {
 public:
  // Answers the new instance's index. bWorldSpace: Transform is in world space.
  int32_t AddInstance(const FTransform& Transform, bool bWorldSpace = false);
  void ClearInstances();
  int32_t GetInstanceCount() const { return static_cast<int32_t>(Instances.size()); }
  const std::vector<FTransform>& GetInstances() const { return Instances; }

  void SetCullDistances(int32_t StartCullDistance, int32_t EndCullDistance);
  int32_t InstanceStartCullDistance = 0;
  int32_t InstanceEndCullDistance = 0;

  bool bEvaluateWorldPositionOffset = true;
  int32_t WorldPositionOffsetDisableDistance = 0;  // cm; 0: everywhere
  void SetEvaluateWorldPositionOffset(bool bEvaluate);

  FBox GetWorldBounds() const override;
  std::shared_ptr<const FStaticMeshData> GetCollisionData() const override { return nullptr; }

 private:
  std::vector<FTransform> Instances;
};
