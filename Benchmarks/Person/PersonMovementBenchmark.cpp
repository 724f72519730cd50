// The cost of one frame of the walking person's movement and traces, with solid walls, in a
// model of a million triangles: a finely cut floor and ceiling and a forest of pillars. The
// person walks a wide circle for 10,000 frames, sliding along whatever pillar it meets.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

#include "Character/CharacterMovementComponent.h"
#include "Physics/CapsuleComponent.h"
#include "Physics/PhysicsScene.h"
#include "TestGeometry.h"
#include "World/World.h"

namespace {

class AWalker : public AActor {
 public:
  AWalker() {
    Capsule = CreateComponent<UCapsuleComponent>("Capsule");
    SetRootComponent(Capsule);
    Movement = CreateComponent<UCharacterMovementComponent>("Movement");
    Movement->SetUpdatedComponent(Capsule);
    Movement->MaxWalkSpeed = 400;
    Movement->MaxStepHeight = 35;
  }
  UCapsuleComponent* Capsule;
  UCharacterMovementComponent* Movement;
};

struct FMillionTriangleModel {
  TObjectPtr<UWorld> World = NewObject<UWorld>(nullptr);
  size_t Triangles = 0;
  FMillionTriangleModel() {
    SpawnGrid(*World, 4000, 316, 0);    // 199,712 triangles, 12.7 cm cells
    SpawnGrid(*World, 4000, 500, 300);  // 500,000 triangles overhead
    std::vector<FBox> Pillars;
    for (int I = 0; Pillars.size() < 25000; ++I) {
      const double X = -1900 + (I % 160) * 24.0, Y = -1900 + (I / 160) * 24.0;
      if (std::hypot(X, Y) < 400) continue;  // a clearing where the walk starts
      Pillars.push_back(FBox({X, Y, 0}, {X + 6, Y + 6, 300}));
    }
    SpawnBoxes(*World, Pillars);  // 300,000 triangles
    Triangles = FPhysicsScene::Get(*World).GetCollisionScene().GetTriangleCount();
  }
};

void BM_WalkingFrameWithSolidWalls(benchmark::State& State) {
  FMillionTriangleModel Model;
  AWalker* Walker = Model.World->SpawnActor<AWalker>(FVector(0, 0, 88.2));
  constexpr int Frames = 10000;
  constexpr float Dt = 1.0f / 60;
  double Seconds = 0;
  int Frame = 0;
  for (auto _ : State) {
    const double Angle = Frame * 0.002;
    Walker->Movement->AddInputVector({std::cos(Angle), std::sin(Angle), 0});
    const auto Start = std::chrono::steady_clock::now();
    Walker->Movement->TickComponent(Dt);
    Seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    ++Frame;
  }
  State.counters["triangles"] = double(Model.Triangles);
  State.counters["us_per_frame"] = Seconds * 1e6 / std::max(Frame, 1);
  State.counters["final_x"] = Walker->GetActorLocation().X;
  (void)Frames;
}
BENCHMARK(BM_WalkingFrameWithSolidWalls)->Iterations(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
