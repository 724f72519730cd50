#pragma once
// The placed copy of a neighbouring building's file: placed as a model's parts are (tags,
// lights, distance fields, part counts), with one difference: the file's own entrance wall (the
// node "korvix_entrance_wall") is hidden and left without collision, since the building rebuilds
// it around the product. Game thread only.
#include "Scene/LumivalePlacedScene.h"

class ALumivaleBuildingParts : public ALumivalePlacedScene {
 public:
  explicit ALumivaleBuildingParts(FLumivalePlacedSceneSetup Setup = {});

  static constexpr const char* EntranceWallName = "korvix_entrance_wall";
  // The modelled entrance wall's component; empty when the file has none.
  TWeakObjectPtr<UStaticMeshComponent> EntranceWall;

 protected:
  void ReceiveOnStaticMeshComponentCreated_Implementation(UStaticMeshComponent* Component, const FglTFRuntimeNode& Node) override;
};
