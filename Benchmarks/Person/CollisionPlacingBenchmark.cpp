// What the game thread pays when a model of a million triangles (20 parts of 50,000) joins a
// world that already holds another million, and when it leaves: the first floor trace after
// each change, beside the whole-world rebuild over copied triangles that the same change would
// cost without parts of their own (both in this run). Also how long the model's collision takes
// to build on the thread pool, all parts at once, as the glTF kit builds them with the meshes,
// and how long a model that is one mesh of a million triangles takes from its geometry being
// done to the world's first trace that finds it (goal: 150 ms).
// Run: build/bin/benchmarks/collision-placing
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "Loop/ThreadPool.h"
#include "Physics/CollisionMesh.h"
#include "Physics/PhysicsScene.h"
#include "Scene/StaticMesh.h"
#include "Scene/StaticMeshComponent.h"
#include "TestGeometry.h"
#include "World/World.h"

namespace {

using FClock = std::chrono::steady_clock;
double Since(FClock::time_point Start) { return std::chrono::duration<double, std::milli>(FClock::now() - Start).count(); }

constexpr int Parts = 20, CellsPerPart = 158;  // 158² × 2 = 49,928 triangles a part

// The new model's parts as the kit hands them over: geometry and its prepared collision.
std::vector<std::shared_ptr<UStaticMesh>> MakeModelMeshes(bool bPrepare, double& PoolMs) {
  std::vector<std::shared_ptr<UStaticMesh>> Meshes(Parts);
  auto World = NewObject<UWorld>(nullptr);
  for (int P = 0; P < Parts; ++P) Meshes[P] = SpawnGrid(*World, 2000, CellsPerPart, 10.0 + P)->FindComponentByClass<UStaticMeshComponent>()->GetStaticMeshPtr();
  const auto Start = FClock::now();
  if (bPrepare) ParallelFor(Parts, [&](int P) { Meshes[P]->SetCollisionMesh(FCollisionMesh::Build(Meshes[P]->GetRenderData())); });
  PoolMs = Since(Start);
  return Meshes;
}

void PlaceAndRemove(benchmark::State& State, bool bParts) {
  auto World = NewObject<UWorld>(nullptr);
  SpawnGrid(*World, 4000, 707, 0);  // the model already shown: 999,698 triangles
  FPhysicsScene& Physics = FPhysicsScene::Get(*World);
  FHitResult Hit;
  auto Trace = [&] { return Physics.LineTraceSingleByChannel(Hit, {1, 1, 500}, {1, 1, -500}, ECollisionChannel::Visibility, {}); };
  (void)Trace();
  double PoolMs = 0;
  const std::vector<std::shared_ptr<UStaticMesh>> Meshes = MakeModelMeshes(true, PoolMs);
  double PlaceMs = 0, RemoveMs = 0, WholeMs = 0;
  int Rounds = 0;
  for (auto _ : State) {
    AActor* Model = World->SpawnActor<AActor>();
    for (int P = 0; P < Parts; ++P) {
      auto* Part = Model->CreateComponent<UStaticMeshComponent>("Part" + std::to_string(P));
      Part->AttachToComponent(Model->GetRootComponent());
      Part->SetStaticMesh(Meshes[P]);
    }
    auto Start = FClock::now();
    if (bParts) {
      benchmark::DoNotOptimize(Trace());
      PlaceMs += Since(Start);
    } else {
      // The same change as one scene over every triangle, copied into the world's place.
      std::vector<FCollisionBody> Bodies;
      for (const auto& A : World->GetActors())
        for (const auto& C : A->GetComponents())
          if (const auto* Mesh = dynamic_cast<const UStaticMeshComponent*>(C.get()); Mesh && Mesh->GetCollisionData()) {
            const FStaticMeshData& Data = *Mesh->GetCollisionData();
            FCollisionBody& Body = Bodies.emplace_back();
            for (const FVector3f& V : Data.Positions) {
              const FVector W = Mesh->GetComponentTransform().TransformPosition(V.ToVector());
              Body.Positions.insert(Body.Positions.end(), {float(W.X), float(W.Y), float(W.Z)});
            }
            for (size_t I = 0; I < Data.Indices.Num(); ++I) Body.Indices.push_back(Data.Indices.Get(I));
          }
      FCollisionScene Whole;
      Whole.Build(std::move(Bodies));
      benchmark::DoNotOptimize(Whole.LineTrace({1, 1, 500}, {1, 1, -500}, {}, Hit));
      WholeMs += Since(Start);
    }
    Model->Destroy();
    World->RemovePendingActors();
    Start = FClock::now();
    if (bParts) benchmark::DoNotOptimize(Trace());
    RemoveMs += Since(Start);
    ++Rounds;
  }
  State.counters["model_triangles"] = double(Meshes.size() * Meshes[0]->GetRenderData()->NumTriangles());
  State.counters["pool_build_ms"] = PoolMs;
  if (bParts) {
    State.counters["place_ms"] = PlaceMs / Rounds;
    State.counters["remove_ms"] = RemoveMs / Rounds;
    State.counters["world_builds"] = double(Physics.GetMeshBuildCount());
  } else {
    State.counters["whole_rebuild_ms"] = WholeMs / Rounds;
  }
}

// The worst shape for being ready soon after the last mesh: all the triangles in one mesh, so no
// part's build can overlap another's. The clock runs on a pool thread from the finished geometry
// (as in the kit's mesh job) to the game thread's first trace hitting the model.
void BM_OneMillionTriangleMeshReady(benchmark::State& State) {
  auto World = NewObject<UWorld>(nullptr);
  SpawnGrid(*World, 4000, 707, 0);  // the model already shown
  FPhysicsScene& Physics = FPhysicsScene::Get(*World);
  FHitResult Hit;
  (void)Physics.LineTraceSingleByChannel(Hit, {1, 1, 500}, {1, 1, -500}, ECollisionChannel::Visibility, {});
  auto Source = NewObject<UWorld>(nullptr);
  const std::shared_ptr<UStaticMesh> Mesh = SpawnGrid(*Source, 2000, 707, 100)->FindComponentByClass<UStaticMeshComponent>()->GetStaticMeshPtr();
  double ReadyMs = 0, WorstMs = 0;
  int Rounds = 0;
  for (auto _ : State) {
    const auto Start = FClock::now();
    ParallelFor(1, [&](int) { Mesh->SetCollisionMesh(FCollisionMesh::Build(Mesh->GetRenderData())); });
    AActor* Model = World->SpawnActor<AActor>();
    auto* Part = Model->CreateComponent<UStaticMeshComponent>("Part");
    Part->AttachToComponent(Model->GetRootComponent());
    Part->SetStaticMesh(Mesh);
    const bool bFound = Physics.LineTraceSingleByChannel(Hit, {1, 1, 500}, {1, 1, -500}, ECollisionChannel::Visibility, {});
    const double Ms = Since(Start);
    if (!bFound || Hit.ImpactPoint.Z < 99) State.SkipWithError("the trace did not find the new model");
    ReadyMs += Ms, WorstMs = std::max(WorstMs, Ms), ++Rounds;
    Model->Destroy();
    World->RemovePendingActors();
  }
  State.counters["triangles"] = double(Mesh->GetRenderData()->NumTriangles());
  State.counters["ready_ms"] = ReadyMs / Rounds;
  State.counters["worst_ready_ms"] = WorstMs;
  State.counters["goal_ms"] = 150;
}

void BM_PlaceModelAsParts(benchmark::State& State) { PlaceAndRemove(State, true); }
void BM_RebuildWholeWorld(benchmark::State& State) { PlaceAndRemove(State, false); }

}  // namespace

BENCHMARK(BM_PlaceModelAsParts)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildWholeWorld)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneMillionTriangleMeshReady)->Iterations(10)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
