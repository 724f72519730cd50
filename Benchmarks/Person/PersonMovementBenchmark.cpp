// The cost of one frame of the walking person's movement and traces, with solid walls, in a
// model of a million triangles, and of four million: a finely cut floor and ceiling (and a
// second ceiling at four million) and a forest of pillars. The
// person walks (W held) a wide circle for 10,000 frames, sliding along whatever pillar it meets;
// each frame is the engine loop's step: input, the person's movement and its floor and wall
// traces. The counter us_per_frame must stay under 1000 (goal_us).
#include <benchmark/benchmark.h>

#include <SDL2/SDL_keycode.h>

#include <chrono>
#include <cmath>

#include "Character/PlayerControlComponent.h"
#include "Loop/EngineLoop.h"
#include "Physics/PhysicsScene.h"
#include "TestGeometry.h"
#include "Viewing/LumivalePerson.h"
#include "World/Controller.h"
#include "World/World.h"

namespace {

void SpawnModel(UWorld& World, int Millions) {
  if (Millions >= 4) {
    SpawnGrid(World, 4000, 632, 0);     // 798,848 triangles, 6.3 cm cells
    SpawnGrid(World, 4000, 1000, 300);  // 2,000,000 triangles overhead
    SpawnGrid(World, 4000, 707, 400);   // 999,698 more above
  } else {
    SpawnGrid(World, 4000, 316, 0);    // 199,712 triangles, 12.7 cm cells
    SpawnGrid(World, 4000, 500, 300);  // 500,000 triangles overhead
  }
  std::vector<FBox> Pillars;
  for (int I = 0; Pillars.size() < 25000; ++I) {
    const double X = -1900 + (I % 160) * 24.0, Y = -1900 + (I / 160) * 24.0;
    if (std::hypot(X, Y) < 400) continue;  // a clearing where the walk starts
    Pillars.push_back(FBox({X, Y, 0}, {X + 6, Y + 6, 300}));
  }
  SpawnBoxes(World, Pillars);  // 300,000 triangles
}

void BM_WalkingFrameWithSolidWalls(benchmark::State& State) {
  FEngineLoop Loop;
  auto World = NewObject<UWorld>(nullptr);
  Loop.SetWorld(World.get());
  SpawnModel(*World, int(State.range(0)));
  auto* Controller = World->SpawnActor<APlayerController>();
  auto* Person = World->SpawnActor<ALumivalePerson>();
  Controller->Possess(Person);
  World->BeginPlay();
  FLumivaleWalkSettings Walk;
  Walk.bSolidWalls = true;
  Person->ApplyWalkSettings(Walk);
  Person->SetScene({0, 0, 150}, 2000, 0);
  Person->StandAt({0, 0, 100}, FRotator::Zero());
  const size_t Triangles = FPhysicsScene::Get(*World).GetCollisionScene().GetTriangleCount();
  UPlayerControlComponent* Control = UPlayerControlComponent::Find(Controller);

  FInputEvent W;
  W.KeyCode = SDLK_w;
  Loop.InjectEvent(W);
  constexpr float Dt = 1.0f / 60;
  double Seconds = 0;
  int Frames = 0;
  double Walked = 0;
  for (auto _ : State) {
    Control->SetControlRotation({0, Frames * 0.1, 0});
    const FVector Before = Person->GetActorLocation();
    const auto Start = std::chrono::steady_clock::now();
    Loop.Tick(Dt);
    Seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    Walked += (Person->GetActorLocation() - Before).Size2D();
    ++Frames;
  }
  State.counters["triangles"] = double(Triangles);
  State.counters["us_per_frame"] = Seconds * 1e6 / std::max(Frames, 1);
  State.counters["walked_m"] = Walked / 100;
  State.counters["goal_us"] = 1000;
  Loop.SetWorld(nullptr);
}
BENCHMARK(BM_WalkingFrameWithSolidWalls)->ArgName("million_triangles")->Arg(1)->Arg(4)->Iterations(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
