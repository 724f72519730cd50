/*
 * Mirrors a world's static meshes into a collision scene and answers traces, sweeps and overlaps
 * from it. Queries enter through GetCollisionScene, which runs Refresh(true); Tick runs
 * Refresh(false) and then commits, so frames start mesh builds early and queries finish what is
 * left. Refresh returns at once while IsUpToDate holds; otherwise it rebuilds Sources, keeps the
 * parts that still match and asks MeshFor for the rest. MeshFor shares unfinished builds with the
 * thread pool through Builds and remembers finished ones in Built.
 */
#include "Physics/PhysicsScene.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "Loop/ThreadPool.h"
#include "Physics/CollisionMesh.h"

#include "Scene/StaticMeshComponent.h"
#include "World/World.h"

struct FPhysicsSceneRegistry {
  static std::map<const UWorld*, std::unique_ptr<FPhysicsScene>>& Entries() {
    static std::map<const UWorld*, std::unique_ptr<FPhysicsScene>> Map;
    return Map;
  }
};

// weak_from_this is expired for a world that no shared_ptr owns, which is what bWorldTracked
// records. It reads WorldAlive, so WorldAlive must stay declared before it.
FPhysicsScene::FPhysicsScene(const UWorld& InWorld) : World(&InWorld), WorldAlive(InWorld.weak_from_this()), bWorldTracked(!WorldAlive.expired()) {}

FPhysicsScene& FPhysicsScene::Get(const UWorld& World) {
  auto& Entries = FPhysicsSceneRegistry::Entries();
  // Dead worlds go before the lookup: the key is an address, and a new world at a dead one's
  // address would otherwise be given the old scene.
  std::erase_if(Entries, [](const auto& E) { return E.second->bWorldTracked && E.second->WorldAlive.expired(); });
  auto& Scene = Entries[&World];
  if (!Scene) Scene.reset(new FPhysicsScene(World));
  return *Scene;
}

namespace {

template <class F>
void ForEachCollidingMesh(const UWorld& World, F&& Visit) {
  for (const auto& Actor : World.GetActors()) {
    if (Actor->IsPendingDestroy()) continue;
    for (const auto& Component : Actor->GetComponents()) {
      const auto* Mesh = dynamic_cast<const UStaticMeshComponent*>(Component.get());
      if (!Mesh || !Mesh->IsRegistered()) continue;
      // Meshes with collision off or without data are visited too, so Refresh can record them and
      // IsUpToDate can notice when that changes.
      Visit(*Actor, *Mesh, Mesh->GetCollisionData());
    }
  }
}

const void* GeometryOf(const UStaticMeshComponent& Mesh) { return Mesh.GetCollisionData().get(); }

}  // namespace

// One collision mesh on its way: the pool and a query that cannot wait for the pool both go
// through Once, so it is built once, by whoever comes first, and the other waits for that.
struct FPhysicsScene::FMeshBuild {
  std::once_flag Once;
  std::shared_ptr<const FStaticMeshData> Data;
  std::shared_ptr<const FCollisionMesh> Mesh;
  std::atomic<bool> bDone = false;
  void Run() {
    std::call_once(Once, [this] {
      Mesh = FCollisionMesh::Build(std::move(Data));
      // Set after Mesh, also when Build gave null, so a thread that reads true may read Mesh
      // without entering Once.
      bDone = true;
    });
  }
};

bool FPhysicsScene::IsUpToDate() const {
  if (!bBuilt) return false;
  const auto& WorldActors = World->GetActors();
  if (WorldActors.size() != Actors.size()) return false;
  for (size_t I = 0; I < Actors.size(); ++I) {
    const AActor& A = *WorldActors[I];
    // Compares by position, so a mere reordering of actors also counts as a change. The stored
    // pointer is only compared, not followed, as its actor may be gone.
    if (!(Actors[I] == FActorState{&A, A.GetComponents().size(), A.IsPendingDestroy()})) return false;
  }
  for (const FSourceState& Source : Sources) {
    const UStaticMeshComponent* Mesh = Source.Component.Get();
    if (Source.bMeshPending || !Mesh || !Mesh->IsRegistered() || Mesh->GetRevision() != Source.Revision ||
        GeometryOf(*Mesh) != Source.Geometry || Mesh->IsCollisionEnabled() != Source.bCollides)
      return false;
  }
  return true;
}

// Null means one of two things: the build is not finished and its entry stays in Builds, or it
// ended without a mesh and its entry is gone. Refresh tells them apart by looking in Builds.
std::shared_ptr<const FCollisionMesh> FPhysicsScene::MeshFor(const UStaticMeshComponent& Mesh, const std::shared_ptr<const FStaticMeshData>& Data,
                                                              bool bWait) {
  if (const UStaticMesh* Static = Mesh.GetStaticMesh(); Static && Static->GetRenderData() == Data && Static->GetCollisionMesh())
    return Static->GetCollisionMesh();
  // A mesh alive holds its geometry, so the address names the same geometry.
  if (auto It = Built.find(Data.get()); It != Built.end()) {
    if (auto Ready = It->second.lock()) return Ready;
    Built.erase(It);
  }
  auto& Build = Builds[Data.get()];
  if (!Build) {
    Build = std::make_shared<FMeshBuild>();
    Build->Data = Data;
    ++MeshBuildCount;
    // The task holds its own reference, so dropping the entry from Builds does not pull the build
    // from under it.
    FThreadPool::Get().Post([Build] { Build->Run(); });
  }
  if (!Build->bDone) {
    if (!bWait) return nullptr;
    ++WaitedBuildCount;
    Build->Run();
  }
  // Copied first, since Build refers into the map entry that is erased next.
  std::shared_ptr<const FCollisionMesh> Ready = Build->Mesh;
  Builds.erase(Data.get());
  if (Ready) Built[Data.get()] = Ready;
  return Ready;
}

void FPhysicsScene::Refresh(bool bWait) {
  if (IsUpToDate()) return;
  Actors.clear();
  for (const auto& A : World->GetActors()) Actors.push_back({A.get(), A->GetComponents().size(), A->IsPendingDestroy()});
  // What was placed, by component; what the world still holds unchanged keeps its part.
  std::unordered_map<const UStaticMeshComponent*, FSourceState> Before;
  for (FSourceState& Source : Sources)
    if (const UStaticMeshComponent* Mesh = Source.Component.Get()) Before.emplace(Mesh, std::move(Source));
    else if (Source.Part) Scene.RemovePart(*Source.Part);
  Sources.clear();
  ForEachCollidingMesh(*World, [&](const AActor& Owner, const UStaticMeshComponent& Mesh, const std::shared_ptr<const FStaticMeshData>& Geometry) {
    const FStaticMeshData* Data = Geometry.get();
    const bool bCollides = Data && Mesh.IsCollisionEnabled();
    if (auto It = Before.find(&Mesh); It != Before.end()) {
      FSourceState Old = std::move(It->second);
      Before.erase(It);
      if (!Old.bMeshPending && Old.Revision == Mesh.GetRevision() && Old.Geometry == Data && Old.bCollides == Mesh.IsCollisionEnabled()) {
        Sources.push_back(std::move(Old));
        return;
      }
      if (Old.Part) Scene.RemovePart(*Old.Part);
    }
    auto* Component = const_cast<UStaticMeshComponent*>(&Mesh);
    FSourceState& Source = Sources.emplace_back(
        FSourceState{TWeakObjectPtr<UStaticMeshComponent>(Component), Mesh.GetRevision(), Data, Mesh.IsCollisionEnabled(), std::nullopt, false});
    if (!bCollides) return;
    // Two components may share geometry. If its build ends between their turns, the first is left
    // pending while the second gets the mesh; the next Refresh then looks in Built for the first.
    if (auto Collision = MeshFor(Mesh, Geometry, bWait))
      Source.Part = Scene.AddPart(std::move(Collision), Mesh.GetComponentTransform(), &Owner, &Mesh);
    else
      Source.bMeshPending = Builds.count(Data) > 0;
  });
  // Still here are components that live on but were not visited, such as unregistered ones or
  // those of an actor pending destroy.
  for (auto& [Mesh, Gone] : Before)
    if (Gone.Part) Scene.RemovePart(*Gone.Part);
  // Builds of geometry that left the world before it was placed are not waited for.
  std::erase_if(Builds, [&](const auto& Entry) {
    return std::none_of(Sources.begin(), Sources.end(), [&](const FSourceState& S) { return S.bMeshPending && S.Geometry == Entry.first; });
  });
  bBuilt = true;
}

void FPhysicsScene::Tick(float) {
  // Refresh follows the raw World pointer, so a world that may be gone has to be turned away
  // first.
  if (!bWorldTracked || WorldAlive.expired()) return;
  Refresh(false);
  Scene.Commit();
}

const FCollisionScene& FPhysicsScene::GetCollisionScene() {
  Refresh(true);
  return Scene;
}

// The channel is ignored here, in the sweep and in the overlap.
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
