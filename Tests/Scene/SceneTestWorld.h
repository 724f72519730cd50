#pragma once
// A playing world with a scene actor, driven frame by frame the way the engine loop drives it:
// game-thread tasks, the core ticker, then the actors. Records the scene's events.
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "Loop/GameThreadTasks.h"
#include "PumpUntil.h"
#include "Loop/Ticker.h"
#include "Scene/LumivaleImageHook.h"
#include "Scene/LumivaleScene.h"
#include "Scene/LumivaleSceneTasks.h"
#include "World/World.h"

class FSceneTestWorld {
 public:
  struct FEvent {
    char Kind;  // 'L' loaded, 'R' replaced, 'C' cleared
    bool bOk;
    int32_t Ticket;
  };

  FSceneTestWorld() {
    FGameThreadTasks::MarkCurrentThreadAsGameThread();
    FLumivaleImageHook::RegisterImageHook();  // as the module's start does
    World.BeginPlay();
    Scene = World.SpawnActor<ALumivaleScene>();
    Scene->OnLoaded.Add([this](bool bOk, int32_t T) { Events.push_back({'L', bOk, T}); });
    Scene->OnReplaced.Add([this](bool bOk, int32_t T) { Events.push_back({'R', bOk, T}); });
    Scene->OnCleared.Add([this] { Events.push_back({'C', true, 0}); });
  }
  ~FSceneTestWorld() {
    Scene->ClearScene();
    FLumivaleSceneTasks::WaitForSceneTasks(30.0);
    Pump([] { return false; }, 0.05);
    World.EndPlay(EEndPlayReason::Quit);
  }

  void Step() {
    FGameThreadTasks::ProcessUntilIdle();
    FTSTicker::GetCoreTicker().Tick(0.01f);
    World.TickActors(0.01f);
  }
  // Steps frames until Done answers true or Seconds have passed; answers Done().
  bool Pump(const std::function<bool()>& Done, double Seconds = 60.0) {
    return StepUntil(Done, Seconds, [this] {
      Step();
      // Nothing queued: give the cores to the loading threads (and to other tests) for a moment.
      if (FGameThreadTasks::NumQueued() == 0) std::this_thread::sleep_for(std::chrono::microseconds(500));
    });
  }
  // Pumps until the scene has answered as many loads or replacements as asked.
  bool PumpUntilAnswers(std::size_t Count) {
    return Pump([&] {
      std::size_t N = 0;
      for (const FEvent& E : Events) N += E.Kind != 'C';
      return N >= Count;
    });
  }
  std::vector<FEvent> Answers() const {
    std::vector<FEvent> Out;
    for (const FEvent& E : Events)
      if (E.Kind != 'C') Out.push_back(E);
    return Out;
  }
  int NumPlacedSceneActors() const {
    std::vector<ALumivalePlacedScene*> Scenes;
    World.GetActorsOfClass(Scenes);
    return static_cast<int>(Scenes.size());
  }

  UWorld World;
  ALumivaleScene* Scene = nullptr;
  std::vector<FEvent> Events;
};
