#pragma once
// A person possessed by the player's controller in a world with the generated house, stepped
// frame by frame by a headless engine loop that takes injected input events.
#include <SDL2/SDL_keycode.h>

#include "Character/PlayerControlComponent.h"
#include "Loop/EngineLoop.h"
#include "TestGeometry.h"
#include "Viewing/LumivalePerson.h"
#include "World/Controller.h"
#include "World/World.h"

struct FPersonFixture {
  FEngineLoop Loop;
  TObjectPtr<UWorld> World = NewObject<UWorld>(nullptr);
  APlayerController* Controller = nullptr;
  ALumivalePerson* Person = nullptr;
  std::vector<bool> Ended;  // TransitionEnded, in order

  // The house's middle and a radius around it; the ground body is the floor of last resort.
  static constexpr double SceneRadius = 500;
  static inline const FVector SceneCentre{400, 300, 150};

  explicit FPersonFixture(bool bSolidWalls = false, bool bHouse = true) {
    Loop.SetWorld(World.get());
    if (bHouse) TestHouse::Spawn(*World);
    Controller = World->SpawnActor<APlayerController>();
    Person = World->SpawnActor<ALumivalePerson>(FVector(-800, 0, 90));
    Controller->Possess(Person);
    World->BeginPlay();
    FLumivaleWalkSettings Walk;
    Walk.bSolidWalls = bSolidWalls;
    Person->ApplyWalkSettings(Walk);
    Person->SetScene(SceneCentre, float(SceneRadius), float(TestHouse::GroundZ));
    Person->TransitionEnded.Add([this](bool bCompleted) { Ended.push_back(bCompleted); });
  }
  ~FPersonFixture() { Loop.SetWorld(nullptr); }

  UPlayerControlComponent* Control() const { return UPlayerControlComponent::Find(Controller); }
  double Feet() const { return Person->GetActorLocation().Z - 88; }

  void Frames(double Seconds, double Dt = 1.0 / 60) {
    const int Count = int(std::lround(Seconds / Dt));
    for (int I = 0; I < Count; ++I) Loop.Tick(float(Dt));
  }
  void Key(int32_t KeyCode, bool bDown) {
    FInputEvent E;
    E.Kind = bDown ? EInputEventKind::KeyDown : EInputEventKind::KeyUp;
    E.KeyCode = KeyCode;
    Loop.InjectEvent(E);
  }
  // Holds a key for Seconds, then lets it go (the release is heard in the next frame).
  void Hold(int32_t KeyCode, double Seconds, double Dt = 1.0 / 60) {
    Key(KeyCode, true);
    Frames(Seconds, Dt);
    Key(KeyCode, false);
  }
  void MouseMotion(double Dx, double Dy) {
    FInputEvent E;
    E.Kind = EInputEventKind::MouseMove;
    E.DeltaX = Dx;
    E.DeltaY = Dy;
    Loop.InjectEvent(E);
  }
  void Wheel(double Steps) {
    FInputEvent E;
    E.Kind = EInputEventKind::MouseWheel;
    E.DeltaY = Steps;
    Loop.InjectEvent(E);
  }
};
