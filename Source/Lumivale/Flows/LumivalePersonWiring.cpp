// The game mode and the person: finding the person, binding its events, the handlers of its
// back, hold-mouse and mode keys, and the single-key commands of the action table.
// Game thread only; bindings hold the game mode weakly.
#include "Shell/LumivaleGameMode.h"

#include "Scene/LumivaleCameraSettings.h"
#include "Scene/LumivaleBuilding.h"
#include "Scene/LumivaleRoom.h"
#include "Scene/LumivaleScene.h"
#include "Scene/LumivaleShot.h"
#include "Screens/LumivaleOverlayScreen.h"
#include "Toolkit/LumivaleActions.h"
#include "Toolkit/LumivaleLayers.h"
#include "Viewing/LumivalePerson.h"
#include "World/Controller.h"
#include "World/World.h"

ALumivalePerson* GetPerson(const UObject* WorldContext) {
  const auto* Actor = dynamic_cast<const AActor*>(WorldContext);
  UWorld* World = Actor ? Actor->GetWorld() : nullptr;
  APlayerController* Player = World ? World->GetFirstPlayerController() : nullptr;
  return Player ? dynamic_cast<ALumivalePerson*>(Player->GetPawn()) : nullptr;
}

void ALumivaleGameMode::BindPersonEvents(ALumivalePerson* Person) {
  if (!Person || bPersonEventsBound) return;
  TWeakObjectPtr<ALumivaleGameMode> Weak(this);
  Person->BackPressed.AddWeak(this, [Weak] {
    if (auto* Mode = Weak.Get()) Mode->OnPersonBack();
  });
  Person->TransitionEnded.AddWeak(this, [Weak](bool bCompleted) {
    if (auto* Mode = Weak.Get()) Mode->OnPersonArrived(bCompleted);
  });
  Person->ModeChanged.AddWeak(this, [Weak](uint8_t /*NewMode*/) {
    if (auto* Mode = Weak.Get()) Mode->OnPersonModeChanged();
  });
  Person->HoldMousePressed.AddWeak(this, [Weak] {
    if (auto* Mode = Weak.Get()) Mode->OnHoldMouse();
  });
  bPersonEventsBound = true;
}

void ALumivaleGameMode::RegisterKeyActions() {
  ALumivalePerson* Person = GetPerson(this);
  if (!Person || bKeyActionsRegistered) return;
  bKeyActionsRegistered = true;
  FLumivaleActions Actions = MakeKeyActions(*this);
  TWeakObjectPtr<ALumivaleGameMode> Weak(this);
  // Only the ids live on: each press asks the table again, so it acts on the state of that moment.
  for (const FLumivaleAction& Action : Actions)
    Person->AddKeyAction(Action.Shortcut, [Weak, Id = Action.Id] {
      if (auto* Mode = Weak.Get()) Mode->RunKeyAction(Id);
    });
  DestroyActions(Actions);
}

void ALumivaleGameMode::RunKeyAction(const std::string& Id) {
  FLumivaleActions Actions = MakeKeyActions(*this);
  for (const FLumivaleAction& Action : Actions)
    if (Action.Id == Id && Action.IsAvailable() && Action.Execute) Action.Execute();
  DestroyActions(Actions);
}

void ALumivaleGameMode::OnPersonModeChanged() {
  // Landing from a flight outside the room brings the person back in; the pill says the new mode.
  UpdateRoom();
  if (Overlay) Overlay->FlashMode();
}

void ALumivaleGameMode::OnPersonBack() {
  if (!Layers) return;
  if (!Layers->HasBase()) {
    CloseModel();
  } else if (Layers->IsGameOnly() && Layers->IsViewingFree()) {
    Layers->SetGameOnly(false);
  } else {
    Layers->DismissTop();
  }
}

void ALumivaleGameMode::OnHoldMouse() {
  if (!Layers) return;
  const bool bGameOnly = Layers->IsGameOnly() && Layers->IsViewingFree();
  Layers->SetGameOnly(!bGameOnly);
  if (Layers->IsGameOnly() && Overlay) Overlay->FlashHeldNote();
}

bool ALumivaleGameMode::IsFlying() const {
  const ALumivalePerson* Person = GetPerson(this);
  return Person && Person->GetMode() == ELumivaleMoveMode::Fly;
}

void ALumivaleGameMode::ToggleWalkFly() {
  CloseMenu();
  if (ALumivalePerson* Person = GetPerson(this)) Person->ToggleMode();
}

void ALumivaleGameMode::ApplyWalkSettings(const FLumivaleWalkSettings& Settings) {
  if (ALumivalePerson* Person = GetPerson(this)) Person->ApplyWalkSettings(Settings);
}

void ALumivaleGameMode::PlacePersonAtStart() {
  ALumivalePerson* Person = GetPerson(this);
  if (!Person) return;
  const ALumivaleScene* Live = GetScene();
  Person->SetSceneLens(Live ? MergeCameraSettings(Live->Description.Camera, FCameraLook{}) : EmptyCameraSettings(), true);
  FVector Centre, HalfSize;
  if (const ALumivaleRoom* TheRoom = Room.Get(); TheRoom && TheRoom->HasRoom() && Live && Live->PlacedBounds(Centre, HalfSize)) {
    const FLumivaleShot Shot = RoomCornerShot(TheRoom->GetRoomBox(), FBox(Centre - HalfSize, Centre + HalfSize));
    Person->StandAt(Shot.Position, Shot.Rotation);
    Person->HoldLens(EmptyCameraSettings(), FLumivaleLookTarget{Shot.Target, Shot.bHasTarget});
    return;
  }
  // With a neighbouring building standing, the first shot: the model's own, else the building's.
  if (const ALumivaleBuilding* Neighbour = Building.Get(); Neighbour && Neighbour->IsStood()) {
    const std::vector<FLumivaleShot> Shots = GetShots(false);
    if (!Shots.empty()) {
      Person->StandAt(Shots[0].Position, Shots[0].Rotation);
      Person->HoldLens(Shots[0].Look, FLumivaleLookTarget{Shots[0].Target, Shots[0].bHasTarget});
      return;
    }
  }
  // Without a room or a neighbouring building to stand in, the corner view on the sunlit side.
  Person->StandInFront(PickCornerYaw(CurrentSunDirection()));
}
