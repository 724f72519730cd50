/*
 * Manages an actor's components and passes its placement on to the root component. Components are
 * registered while the actor is in a world and not being destroyed, and each one's bRegistered
 * flag pairs its register and unregister calls. Destroy ends play and unregisters the components
 * but keeps them owned; they are released on removal or with the actor.
 */
#include "World/Actor.h"

#include <algorithm>

#include "World/World.h"

AActor::~AActor() {
  // Children first, so no component is left pointing at a freed parent.
  RootComponent = nullptr;
  while (!Components.empty()) Components.pop_back();
}

void AActor::Destroy() {
  if (bPendingDestroy) return;
  // Set before EndPlay, so a Destroy call from inside it returns at once.
  bPendingDestroy = true;
  if (bHasBegunPlay) {
    bHasBegunPlay = false;
    EndPlay(EEndPlayReason::Destroyed);
  }
  for (auto& C : Components)
    if (C->bRegistered) {
      // Cleared before the call, so removing the component later does not unregister it again.
      C->bRegistered = false;
      C->OnUnregister();
    }
}

void AActor::AddOwnedComponent(std::shared_ptr<UActorComponent> Component) {
  // The owner is set and the component stored before OnRegister runs, so it can already reach its
  // actor and be found there.
  Component->Owner = this;
  UActorComponent* Raw = Component.get();
  Components.push_back(std::move(Component));
  // Outside a world, or once destruction has begun, the component is owned but not registered
  // here.
  if (World && !bPendingDestroy) {
    Raw->bRegistered = true;
    Raw->OnRegister();
  }
}

void AActor::RemoveOwnedComponent(UActorComponent* Component) {
  auto It = std::find_if(Components.begin(), Components.end(), [&](const auto& C) { return C.get() == Component; });
  if (It == Components.end()) return;
  auto Keep = *It;  // alive until unregistered and detached
  Components.erase(It);
  if (Keep->bRegistered) {
    Keep->bRegistered = false;
    Keep->OnUnregister();
  }
  if (RootComponent == Component) RootComponent = nullptr;
  if (auto* Scene = dynamic_cast<USceneComponent*>(Component)) {
    // A copy, so attaching the children elsewhere may change the original list during the loop.
    // They move up to the removed component's parent and keep their place in the world.
    std::vector<USceneComponent*> Children = Scene->GetAttachChildren();
    for (USceneComponent* Child : Children) Child->AttachToComponent(Scene->GetAttachParent(), EAttachmentRule::KeepWorld);
    Scene->DetachFromComponent();
  }
  Keep->Owner = nullptr;
}

// Without a root the getters answer default values and the setters below do nothing.
FVector AActor::GetActorLocation() const { return RootComponent ? RootComponent->GetComponentLocation() : FVector(); }
FRotator AActor::GetActorRotation() const { return RootComponent ? RootComponent->GetComponentRotation() : FRotator(); }
FTransform AActor::GetActorTransform() const { return RootComponent ? RootComponent->GetComponentTransform() : FTransform(); }
FVector AActor::GetActorForwardVector() const { return RootComponent ? RootComponent->GetForwardVector() : FVector(1, 0, 0); }
void AActor::SetActorLocation(const FVector& L) {
  if (RootComponent) RootComponent->SetWorldLocation(L);
}
void AActor::SetActorRotation(const FRotator& R) {
  if (RootComponent) RootComponent->SetWorldRotation(R);
}
void AActor::SetActorLocationAndRotation(const FVector& L, const FRotator& R) {
  if (RootComponent) RootComponent->SetWorldLocationAndRotation(L, R);
}
void AActor::SetActorTransform(const FTransform& T) {
  if (RootComponent) RootComponent->SetWorldTransform(T);
}

void AActor::SetActorHiddenInGame(bool bNewHidden) {
  bHidden = bNewHidden;
  // Every scene component is marked, even when the hidden flag has not changed.
  for (auto& C : Components)
    if (auto* Scene = dynamic_cast<USceneComponent*>(C.get())) Scene->MarkRenderStateDirty();
}

// Components that are not scene components have no bounds and are skipped; if none qualifies, the
// result is a default box.
FBox AActor::GetComponentsBoundingBox(bool bIncludeHidden) const {
  FBox Box;
  for (const auto& C : Components)
    if (auto* Scene = dynamic_cast<USceneComponent*>(C.get()); Scene && (bIncludeHidden || Scene->IsVisibleInWorld()))
      Box += Scene->GetWorldBounds();
  return Box;
}
