/*
 * Keeps a tree of components whose world transforms are cached, not computed on reading. Each
 * setter, relative or world, ends in UpdateWorldTransform, which recomputes this component and
 * then its whole subtree. The links between parent and child are raw pointers held on both sides,
 * so attaching and destroying must change both.
 */
#include "World/SceneComponent.h"

#include <algorithm>

#include "World/Actor.h"

USceneComponent::~USceneComponent() {
  // Children outlive a parent only when their owner keeps them; they then stand on their own.
  for (USceneComponent* Child : Children) Child->Parent = nullptr;
  // Otherwise the parent would keep a dangling child and call it on its next move.
  if (Parent) std::erase(Parent->Children, this);
}

void USceneComponent::SetRelativeTransform(const FTransform& T) {
  RelativeTransform = T;
  UpdateWorldTransform();
}
void USceneComponent::SetRelativeLocation(const FVector& L) {
  RelativeTransform.Translation = L;
  UpdateWorldTransform();
}
void USceneComponent::SetRelativeRotation(const FRotator& R) {
  RelativeTransform.Rotation = R.Quaternion();
  UpdateWorldTransform();
}
void USceneComponent::SetRelativeScale3D(const FVector& S) {
  RelativeTransform.Scale3D = S;
  UpdateWorldTransform();
}

void USceneComponent::SetWorldTransform(const FTransform& T) {
  // Only the relative transform is set; the world one follows from it. Under a parent at X 100,
  // unrotated and unscaled, a world X of 130 is stored as relative X 30.
  SetRelativeTransform(Parent ? T.GetRelativeTransform(Parent->WorldTransform) : T);
}
void USceneComponent::SetWorldLocation(const FVector& L) {
  FTransform T = WorldTransform;
  T.Translation = L;
  SetWorldTransform(T);
}
void USceneComponent::SetWorldRotation(const FRotator& R) {
  FTransform T = WorldTransform;
  T.Rotation = R.Quaternion();
  SetWorldTransform(T);
}
void USceneComponent::SetWorldLocationAndRotation(const FVector& L, const FRotator& R) {
  FTransform T = WorldTransform;
  T.Translation = L;
  T.Rotation = R.Quaternion();
  SetWorldTransform(T);
}

bool USceneComponent::AttachToComponent(USceneComponent* NewParent, EAttachmentRule Rule) {
  // Walks from the new parent to the root, before anything is changed. Meeting this component
  // there, or as the new parent itself, would close a loop in which UpdateWorldTransform never
  // ends.
  for (USceneComponent* Up = NewParent; Up; Up = Up->Parent)
    if (Up == this) return false;
  const FTransform World = WorldTransform;
  if (Parent) std::erase(Parent->Children, this);
  Parent = NewParent;
  if (Parent) Parent->Children.push_back(this);
  // Take a detached component at X 10 and a new parent at X 100, with no rotation or scale.
  // KeepRelative moves it to world X 110, KeepWorld leaves it at 10 with relative X -90, and
  // SnapToTarget puts it at 100.
  switch (Rule) {
    case EAttachmentRule::KeepRelative: UpdateWorldTransform(); break;
    case EAttachmentRule::KeepWorld: SetWorldTransform(World); break;
    case EAttachmentRule::SnapToTarget: SetRelativeTransform(FTransform()); break;
  }
  return true;
}

void USceneComponent::GetChildrenComponents(bool bIncludeAllDescendants, std::vector<USceneComponent*>& Out) const {
  for (USceneComponent* Child : Children) {
    Out.push_back(Child);
    if (bIncludeAllDescendants) Child->GetChildrenComponents(true, Out);
  }
}

void USceneComponent::SetVisibility(bool bNewVisibility, bool bPropagateToChildren) {
  bVisible = bNewVisibility;
  MarkRenderStateDirty();
  if (bPropagateToChildren)
    for (USceneComponent* Child : Children) Child->SetVisibility(bNewVisibility, true);
}

void USceneComponent::SetHiddenInGame(bool bNewHidden, bool bPropagateToChildren) {
  bHiddenInGame = bNewHidden;
  MarkRenderStateDirty();
  if (bPropagateToChildren)
    for (USceneComponent* Child : Children) Child->SetHiddenInGame(bNewHidden, true);
}

bool USceneComponent::IsVisibleInWorld() const {
  if (GetOwner() && GetOwner()->IsHidden()) return false;
  // One invisible ancestor is enough: a visible child below a parent hidden in game answers false,
  // though its own flags are unchanged.
  for (const USceneComponent* C = this; C; C = C->Parent)
    if (!C->IsVisible()) return false;
  return true;
}

void USceneComponent::MarkRenderStateDirty() { ++Revision; }

void USceneComponent::UpdateWorldTransform() {
  WorldTransform = Parent ? RelativeTransform * Parent->WorldTransform : RelativeTransform;
  ++Revision;
  // Runs before the children are updated, so an override sees this component's new transform but
  // still the old ones below it.
  OnTransformChanged();
  for (USceneComponent* Child : Children) Child->UpdateWorldTransform();
}
