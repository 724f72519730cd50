// The room in the flows: fitting it to the placed model, limiting the walking area to it and
// bringing a walking person inside. Game thread only.
#include "Shell/LumivaleGameMode.h"

#include <algorithm>

#include "Scene/LumivaleRoom.h"
#include "Scene/LumivaleScene.h"
#include "Viewing/LumivalePerson.h"
#include "Viewing/LumivaleSettings.h"

// Refits the room to the scene, then gives the person the area to walk in. An unset RoomChoice
// counts as wanting the room. Without a valid room the person gets default bounds, which replace
// those of an earlier room.
void ALumivaleGameMode::ApplyPersonBounds() {
  ALumivaleRoom* TheRoom = Room.Get();
  ALumivaleScene* Live = Scene.Get();
  if (!TheRoom || !Live) return;
  // Millimetres to centimetres: 1600 becomes 160.
  const float EyeHeight = static_cast<float>(FLumivaleSettings::GetWalkSettings().EyeHeightMm * 0.1);
  const FRoomBox Box = TheRoom->FitToScene(Live, RoomChoice.value_or(true), EyeHeight);
  ALumivalePerson* Person = GetPerson(this);
  if (!Person) return;
  FLumivalePersonBounds Bounds;
  if (Box.bIsValid && TheRoom->HasRoom()) {
    // Keeps the capsule clear of the walls, but never takes more than 45% of the shorter side, so
    // Min stays below Max: a side of 100 with a radius of 60 gives 45 and leaves 10 to walk in.
    const double Inset = std::min(0.45 * std::min(Box.Max.X - Box.Min.X, Box.Max.Y - Box.Min.Y), double(Person->GetCapsuleRadius()));
    Bounds.Min = {Box.Min.X + Inset, Box.Min.Y + Inset};
    Bounds.Max = {Box.Max.X - Inset, Box.Max.Y - Inset};
    Bounds.bEnabled = 1;
  }
  Person->SetBounds(Bounds);
}

// False when the person, room, scene or placed bounds are missing; otherwise the room's own
// answer.
bool ALumivaleGameMode::UpdateRoom() {
  ALumivalePerson* Person = GetPerson(this);
  ALumivaleRoom* TheRoom = Room.Get();
  const ALumivaleScene* Live = Scene.Get();
  FVector Centre, HalfSize;
  if (!Person || !TheRoom || !Live || !Live->PlacedBounds(Centre, HalfSize)) return false;
  return TheRoom->PlacePersonInRoom(Person, FBox(Centre - HalfSize, Centre + HalfSize));
}

ALumivaleRoom* ALumivaleGameMode::GetRoom() const { return Room.Get(); }
