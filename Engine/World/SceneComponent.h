#pragma once
#include <vector>

#include "Core/Math.h"
#include "World/ActorComponent.h"

enum class EAttachmentRule { KeepRelative, KeepWorld, SnapToTarget };

// A component with a place in the world. Its world transform is its relative transform composed
// with its parent's; changes propagate to the children at once.
class USceneComponent : public UActorComponent {
 public:
  ~USceneComponent() override;

  const FTransform& GetRelativeTransform() const { return RelativeTransform; }
  const FTransform& GetComponentTransform() const { return WorldTransform; }
  FVector GetComponentLocation() const { return WorldTransform.Translation; }
  FRotator GetComponentRotation() const { return WorldTransform.Rotator(); }
  FQuat GetComponentQuat() const { return WorldTransform.Rotation; }
  FVector GetComponentScale() const { return WorldTransform.Scale3D; }
  FVector GetForwardVector() const { return WorldTransform.Rotation.RotateVector({1, 0, 0}); }
  FVector GetRightVector() const { return WorldTransform.Rotation.RotateVector({0, 1, 0}); }
  FVector GetUpVector() const { return WorldTransform.Rotation.RotateVector({0, 0, 1}); }

  void SetRelativeTransform(const FTransform& T);
  void SetRelativeLocation(const FVector& L);
  void SetRelativeRotation(const FRotator& R);
  void SetRelativeScale3D(const FVector& S);
  void SetWorldTransform(const FTransform& T);
  void SetWorldLocation(const FVector& L);
  void SetWorldRotation(const FRotator& R);
  void SetWorldLocationAndRotation(const FVector& L, const FRotator& R);

  // Attaches below Parent (null detaches). Refuses an attachment that would make a cycle.
  bool AttachToComponent(USceneComponent* Parent, EAttachmentRule Rule = EAttachmentRule::KeepRelative);
  void DetachFromComponent(EAttachmentRule Rule = EAttachmentRule::KeepWorld) { AttachToComponent(nullptr, Rule); }
  USceneComponent* GetAttachParent() const { return Parent; }
  const std::vector<USceneComponent*>& GetAttachChildren() const { return Children; }
  // This component's children, their children and so on, depth first.
  void GetChildrenComponents(bool bIncludeAllDescendants, std::vector<USceneComponent*>& Out) const;

  // Visibility: a component is drawn when it and all its parents are visible and none is hidden
  // in game, and its owner is not hidden.
  void SetVisibility(bool bNewVisibility, bool bPropagateToChildren = false);
  void SetHiddenInGame(bool bNewHidden, bool bPropagateToChildren = false);
  bool IsVisible() const { return bVisible && !bHiddenInGame; }
  bool GetVisibleFlag() const { return bVisible; }
  bool IsHiddenInGame() const { return bHiddenInGame; }
  // Visible and not hidden here and in every parent and the owning actor.
  bool IsVisibleInWorld() const;

  // The world bounds of what this component draws or collides with; invalid when nothing.
  virtual FBox GetWorldBounds() const { return FBox(); }
  // Bumped on every change of transform, visibility or geometry, so that caches (the renderer's,
  // the collision scene) know when to rebuild.
  uint64_t GetRevision() const { return Revision; }
  void MarkRenderStateDirty();

 protected:
  // Subclasses hear about a moved world transform here.
  virtual void OnTransformChanged() {}

 private:
  void UpdateWorldTransform();
  FTransform RelativeTransform;
  FTransform WorldTransform;
  USceneComponent* Parent = nullptr;
  std::vector<USceneComponent*> Children;
  bool bVisible = true;
  bool bHiddenInGame = false;
  uint64_t Revision = 1;
};
