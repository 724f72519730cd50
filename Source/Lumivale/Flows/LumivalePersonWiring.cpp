// The game mode and the person: finding the person, binding its events, and the handlers of its
// back and hold-mouse keys. Game thread only; bindings hold the game mode weakly.
#include "Shell/LumivaleGameMode.h"

#include "Scene/LumivaleCameraSettings.h"
#include "Scene/LumivaleRoom.h"
#include "Scene/LumivaleScene.h"
#include "Scene/LumivaleShot.h"
#include "Screens/LumivaleOverlayScreen.h"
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
  Person->HoldMousePressed.AddWeak(this, [Weak] {
    if (auto* Mode = Weak.Get()) Mode->OnHoldMouse();
  });
  // Landing from a flight outside the room brings the person back in.
  Person->ModeChanged.AddWeak(this, [Weak](uint8_t) {
    if (auto* Mode = Weak.Get()) Mode->UpdateRoom();
  });
  bPersonEventsBound = true;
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
  // Without a room or a neighbouring building to stand in, the corner view on the sunlit side;
  // no sun is placed in this build, which PickCornerYaw answers with its default corner.
  Person->StandInFront(PickCornerYaw(FVector::Zero()));
}
