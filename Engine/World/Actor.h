#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Core/Math.h"
#include "Core/Object.h"
#include "World/SceneComponent.h"

class UWorld;

enum class EEndPlayReason { Destroyed, LevelTransition, EndPlayInEditor, RemovedFromWorld, Quit };

// An actor owns its components; the root component gives it its place in the world.
class AActor : public UObject {
 public:
  ~AActor() override;

  UWorld* GetWorld() const { return World; }

  virtual void BeginPlay() {}
  virtual void EndPlay(EEndPlayReason /*Reason*/) {}
  virtual void Tick(float /*DeltaSeconds*/) {}
  bool bCanEverTick = false;
  bool HasActorBegunPlay() const { return bHasBegunPlay; }

  // Ends play, then removes the actor from its world at the end of the frame. Safe to call twice.
  void Destroy();
  bool IsPendingDestroy() const { return bPendingDestroy; }

  // Components: made and owned by the actor, registered with the world while the actor is in one.
  template <class T, class... Args>
  T* CreateComponent(const std::string& Name, Args&&... args) {
    auto Component = NewObject<T>(this, std::forward<Args>(args)...);
    Component->SetName(Name);
    T* Raw = Component.get();
    AddOwnedComponent(std::move(Component));
    return Raw;
  }
  void AddOwnedComponent(std::shared_ptr<UActorComponent> Component);
  void RemoveOwnedComponent(UActorComponent* Component);
  const std::vector<std::shared_ptr<UActorComponent>>& GetComponents() const { return Components; }
  template <class T>
  void GetComponents(std::vector<T*>& Out) const {
    for (const auto& C : Components)
      if (auto* Typed = dynamic_cast<T*>(C.get())) Out.push_back(Typed);
  }
  template <class T>
  T* FindComponentByClass() const {
    for (const auto& C : Components)
      if (auto* Typed = dynamic_cast<T*>(C.get())) return Typed;
    return nullptr;
  }

  USceneComponent* GetRootComponent() const { return RootComponent; }
  void SetRootComponent(USceneComponent* Component) { RootComponent = Component; }

  FVector GetActorLocation() const;
  FRotator GetActorRotation() const;
  FTransform GetActorTransform() const;
  FVector GetActorForwardVector() const;
  void SetActorLocation(const FVector& L);
  void SetActorRotation(const FRotator& R);
  void SetActorLocationAndRotation(const FVector& L, const FRotator& R);
  void SetActorTransform(const FTransform& T);

  void SetActorHiddenInGame(bool bHidden);
  bool IsHidden() const { return bHidden; }

  std::vector<std::string> Tags;
  bool ActorHasTag(const std::string& Tag) const { return HasTag(Tags, Tag); }

  // The box around every visible component's bounds (all components when bNonColliding is true).
  FBox GetComponentsBoundingBox(bool bIncludeHidden = false) const;

 private:
  friend class UWorld;
  UWorld* World = nullptr;
  USceneComponent* RootComponent = nullptr;
  std::vector<std::shared_ptr<UActorComponent>> Components;
  bool bHasBegunPlay = false;
  bool bPendingDestroy = false;
  bool bHidden = false;
};
