#include "Physics/PhysicsScene.h"

#include <map>
#include <memory>

#include "Scene/StaticMeshComponent.h"
#include "World/World.h"

struct FPhysicsSceneRegistry {
  struct FEntry {
    std::weak_ptr<const UObject> Alive;
    bool bTracked = false;  // the world is shared-owned, so its end can be seen
    std::unique_ptr<FPhysicsScene> Scene;
  };
  static std::map<const UWorld*, FEntry>& Entries() {
    static std::map<const UWorld*, FEntry> Map;
    return Map;
  }
};

FPhysicsScene& FPhysicsScene::Get(const UWorld& World) {
  auto& Entries = FPhysicsSceneRegistry::Entries();
  std::erase_if(Entries, [](const auto& E) { return E.second.bTracked && E.second.Alive.expired(); });
  auto& Entry = Entries[&World];
  if (!Entry.Scene) {
    Entry.Alive = World.weak_from_this();
    Entry.bTracked = !Entry.Alive.expired();
    Entry.Scene.reset(new FPhysicsScene(World));
  }
  return *Entry.Scene;
}

namespace {

template <class F>
void ForEachCollidingMesh(const UWorld& World, F&& Visit) {
  for (const auto& Actor : World.GetActors()) {
    if (Actor->IsPendingDestroy()) continue;
    for (const auto& Component : Actor->GetComponents()) {
      const auto* Mesh = dynamic_cast<const UStaticMeshComponent*>(Component.get());
      if (!Mesh || !Mesh->IsRegistered()) continue;
      const std::shared_ptr<const FStaticMeshData> Data = Mesh->GetCollisionData();
      Visit(*Actor, *Mesh, Data.get());
    }
  }
}

FCollisionBody MakeBody(const AActor& Owner, const UStaticMeshComponent& Mesh, const FStaticMeshData& Data) {
  FCollisionBody Body;
  Body.Owner = &Owner;
  Body.Component = &Mesh;
  const FTransform& T = Mesh.GetComponentTransform();
  Body.Positions.reserve(Data.Positions.size() * 3 + 1);
  for (const FVector3f& P : Data.Positions) {
    const FVector W = T.TransformPosition(P.ToVector());
    Body.Positions.insert(Body.Positions.end(), {float(W.X), float(W.Y), float(W.Z)});
  }
  Body.Indices.resize(Data.Indices.Num());
  for (size_t I = 0; I < Body.Indices.size(); ++I) Body.Indices[I] = Data.Indices.Get(I);
  return Body;
}

const void* GeometryOf(const UStaticMeshComponent& Mesh) { return Mesh.GetCollisionData().get(); }

}  // namespace

bool FPhysicsScene::IsUpToDate() const {
  if (!bBuilt) return false;
  const auto& WorldActors = World->GetActors();
  if (WorldActors.size() != Actors.size()) return false;
  for (size_t I = 0; I < Actors.size(); ++I) {
    const AActor& A = *WorldActors[I];
    if (!(Actors[I] == FActorState{&A, A.GetComponents().size(), A.IsPendingDestroy()})) return false;
  }
  for (const FSourceState& Source : Sources) {
    const UStaticMeshComponent* Mesh = Source.Component.Get();
    if (!Mesh || !Mesh->IsRegistered() || Mesh->GetRevision() != Source.Revision || GeometryOf(*Mesh) != Source.Geometry ||
        Mesh->IsCollisionEnabled() != Source.bCollides)
      return false;
  }
  return true;
}

void FPhysicsScene::Refresh() {
  if (IsUpToDate()) return;
  Actors.clear();
  for (const auto& A : World->GetActors()) Actors.push_back({A.get(), A->GetComponents().size(), A->IsPendingDestroy()});
  Sources.clear();
  std::vector<FCollisionBody> Bodies;
  ForEachCollidingMesh(*World, [&](const AActor& Owner, const UStaticMeshComponent& Mesh, const FStaticMeshData* Data) {
    auto* Component = const_cast<UStaticMeshComponent*>(&Mesh);
    Sources.push_back({TWeakObjectPtr<UStaticMeshComponent>(Component), Mesh.GetRevision(), Data, Mesh.IsCollisionEnabled()});
    if (Data && Mesh.IsCollisionEnabled()) Bodies.push_back(MakeBody(Owner, Mesh, *Data));
  });
  Scene.Build(std::move(Bodies));
  bBuilt = true;
}

const FCollisionScene& FPhysicsScene::GetCollisionScene() {
  Refresh();
  return Scene;
}

bool FPhysicsScene::LineTraceSingleByChannel(FHitResult& OutHit, const FVector& Start, const FVector& End,
                                             ECollisionChannel, const FCollisionQueryParams& Params) {
  return GetCollisionScene().LineTrace(Start, End, Params, OutHit);
}

bool FPhysicsScene::SweepSingleByChannel(FHitResult& OutHit, const FVector& Start, const FVector& End, ECollisionChannel,
                                         const FCollisionShape& Shape, const FCollisionQueryParams& Params) {
  return GetCollisionScene().SweepCapsule(Start, End, Shape, Params, OutHit);
}

bool FPhysicsScene::OverlapBlockingTestByChannel(const FVector& Center, ECollisionChannel, const FCollisionShape& Shape,
                                                 const FCollisionQueryParams& Params) {
  return GetCollisionScene().OverlapCapsule(Center, Shape, Params);
}

bool FPhysicsScene::FindTeleportSpot(const AActor* Actor, FVector& Location, const FCollisionShape& Shape) {
  return GetCollisionScene().FindTeleportSpot(Location, Shape, FCollisionQueryParams("TeleportSpot", true, Actor));
}
