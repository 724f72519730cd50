/*
 * Places a building's file like a model's scene and, as mesh components are created, picks out the
 * entrance wall by its node name to hide it.
 */
#include "Scene/LumivaleBuildingParts.h"

#include "Json/Json.h"
#include "Scene/StaticMeshComponent.h"

ALumivaleBuildingParts::ALumivaleBuildingParts(FLumivalePlacedSceneSetup Setup) : ALumivalePlacedScene(std::move(Setup)) {}

void ALumivaleBuildingParts::ReceiveOnStaticMeshComponentCreated_Implementation(UStaticMeshComponent* Component, const FglTFRuntimeNode& Node) {
  // The base goes first, so that nothing it sets on the component here can undo the hiding below.
  ALumivalePlacedScene::ReceiveOnStaticMeshComponentCreated_Implementation(Component, Node);
  if (!Component || !FJson::EqualsIgnoreCase(Node.Name, EntranceWallName)) return;
  // If several nodes bear the name, each is hidden and the last one is remembered.
  EntranceWall.Reset(Component);
  Component->SetVisibility(false, true);
  Component->SetCollisionEnabled(ECollisionEnabled::NoCollision);
}
