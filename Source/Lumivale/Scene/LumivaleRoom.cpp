/*
 * Turns the tagged wall, ceiling and window parts of an interior model into a room: a plan
 * rectangle with floor and ceiling, plus one part box per part. MakeRoomBox makes a first box from
 * the model and the ground slab, FitRoomToWalls moves it onto the walls, and SetRoom stores the
 * result and hides what stands between camera and inside. The actor keeps its parts and their
 * boxes in two lists paired by index, and the cut-away set refers to both by that index. Every new
 * room goes through ClearRoom first, so that parts of the previous one do not stay on the player's
 * hidden list. The shot functions are pure and need only a fitted box and the model's bounds.
 */
#include "Scene/LumivaleRoom.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "Character/PlayerControlComponent.h"
#include "Core/Class.h"
#include "Core/Utf8.h"
#include "Scene/LumivalePlanRect.h"
#include "Scene/LumivaleScene.h"
#include "Scene/PrimitiveComponent.h"
#include "Shell/LumivaleStrings.h"
#include "Viewing/LumivalePerson.h"
#include "World/Controller.h"
#include "World/World.h"

namespace {

const FClassRegistrar<ALumivaleRoom, AActor> RoomClass("LumivaleRoom", "/Script/Lumivale");

// Distance from a wall to an eye point as a share of the eye height: at an eye height of 160 the
// eye stands 56 cm off the wall.
constexpr double ShotInsetOfEyeHeight = 0.35;

// The coordinate of a side of the rectangle (x for MinX and MaxX, y for MinY and MaxY).
double SideCoordinate(const FRoomBox& Box, ERoomSide Side) {
  switch (Side) {
    case ERoomSide::MinX: return Box.Min.X;
    case ERoomSide::MaxX: return Box.Max.X;
    case ERoomSide::MinY: return Box.Min.Y;
    case ERoomSide::MaxY: return Box.Max.Y;
  }
  // Reached only by a value outside the enumeration; the switch covers all four sides.
  return 0;
}

bool IsXSide(ERoomSide Side) { return Side == ERoomSide::MinX || Side == ERoomSide::MaxX; }
bool IsMinSide(ERoomSide Side) { return Side == ERoomSide::MinX || Side == ERoomSide::MinY; }

// The side's coordinate moved Inset into the room.
double InsetCoordinate(const FRoomBox& Box, ERoomSide Side, double Inset) {
  // Inward means adding on a Min side and subtracting on a Max side: with x from 0 to 400 and an
  // inset of 56, MinX gives 56 and MaxX gives 344.
  return SideCoordinate(Box, Side) + (IsMinSide(Side) ? Inset : -Inset);
}

// An eye point on side A: with bCorner in the corner it makes with side M (a quarter turn from
// A), else in the middle of A.
FVector RoomShotPoint(const FRoomBox& Box, ERoomSide A, ERoomSide M, bool bCorner) {
  const double Inset = ShotInsetOfEyeHeight * Box.EyeHeight;
  const double Across = InsetCoordinate(Box, A, Inset);
  double Along;
  if (bCorner) {
    Along = InsetCoordinate(Box, M, Inset);
  } else {
    // M is ignored here, which lets a caller pass A twice for the middle of a wall.
    Along = IsXSide(A) ? (Box.Min.Y + Box.Max.Y) * 0.5 : (Box.Min.X + Box.Max.X) * 0.5;
  }
  const double Z = double(Box.Floor) + Box.EyeHeight;
  // Across is measured along the axis A is named after and Along is the other one, so the two swap
  // places for a Y side.
  return IsXSide(A) ? FVector(Across, Along, Z) : FVector(Along, Across, Z);
}

// Brings an angle into -pi..pi. A difference of two atan2 results can be almost a full turn off:
// 170 degrees minus -170 degrees gives 340, which becomes -20.
double WrapAngle(double Angle) {
  while (Angle > PiValue) Angle -= 2 * PiValue;
  while (Angle < -PiValue) Angle += 2 * PiValue;
  return Angle;
}

// A shot at Eye turned to the middle of the model's plan as seen from there.
FLumivaleShot MakeRoomShotAt(const std::string& Name, const FVector& Eye, const FBox& ModelBounds) {
  const FVector Centre = ModelBounds.GetCenter();
  const double CentreAngle = std::atan2(Centre.Y - Eye.Y, Centre.X - Eye.X);
  // Both extremes start at 0, the direction of the centre, and the corners are measured relative
  // to it. Raw angles would break for a model lying across the ±180 degree line, where
  // neighbouring corners differ by nearly a full turn.
  double Largest = 0, Smallest = 0;
  for (int Corner = 0; Corner < 4; ++Corner) {
    const double X = (Corner & 1) ? ModelBounds.Max.X : ModelBounds.Min.X;
    const double Y = (Corner & 2) ? ModelBounds.Max.Y : ModelBounds.Min.Y;
    const double Relative = WrapAngle(std::atan2(Y - Eye.Y, X - Eye.X) - CentreAngle);
    Largest = std::max(Largest, Relative);
    Smallest = std::min(Smallest, Relative);
  }
  FLumivaleShot Shot;
  Shot.Name = Name;
  Shot.Position = Eye;
  // Aims at the middle of the angle the model covers, which differs from its centre because near
  // corners spread wider: corners reaching from -10 to +30 degrees turn the view 10 degrees past
  // the centre. Pitch stays 0, so the view is level.
  Shot.Rotation = FRotator(0, RadiansToDegrees(CentreAngle + (Largest + Smallest) * 0.5), 0);
  return Shot;
}

// The flank the corner and side shots use: a wall a quarter turn from the front. A window wall
// parallel to the back wall cannot be one, so the back side's quarter turn stands in for it.
ERoomSide ShotFlank(const FRoomBox& Box) {
  return IsXSide(Box.FlankSide) == IsXSide(Box.BackSide) ? QuarterTurn(Box.BackSide) : Box.FlankSide;
}

APlayerController* FirstPlayer(const UWorld* World) { return World ? World->GetFirstPlayerController() : nullptr; }

// Compares the objects behind the weak entries. Pass a live component: a null one would match
// every entry whose object is gone.
void RemoveAll(std::vector<TWeakObjectPtr<UPrimitiveComponent>>& List, const UPrimitiveComponent* Component) {
  std::erase_if(List, [Component](const TWeakObjectPtr<UPrimitiveComponent>& Entry) { return Entry.Get() == Component; });
}

// Switches a part fully on or off, shadow and collision included. Cutting away is separate: it
// works through the player's hidden list and leaves these settings alone.
void ShowRoomPart(UPrimitiveComponent& Part, bool bOn) {
  Part.SetHiddenInGame(!bOn, true);
  Part.SetCastShadow(bOn);
  Part.SetCollisionEnabled(bOn ? ECollisionEnabled::QueryAndPhysics : ECollisionEnabled::NoCollision);
}

}  // namespace

ERoomSide OppositeSide(ERoomSide Side) {
  switch (Side) {
    case ERoomSide::MinX: return ERoomSide::MaxX;
    case ERoomSide::MaxX: return ERoomSide::MinX;
    case ERoomSide::MinY: return ERoomSide::MaxY;
    case ERoomSide::MaxY: return ERoomSide::MinY;
  }
  return Side;
}

// Four turns run through all the sides (MinX, MaxY, MaxX, MinY and back), and two turns give the
// opposite side. The result is therefore always perpendicular to the input, which the corner shots
// rely on.
ERoomSide QuarterTurn(ERoomSide Side) {
  switch (Side) {
    case ERoomSide::MinX: return ERoomSide::MaxY;
    case ERoomSide::MaxX: return ERoomSide::MinY;
    case ERoomSide::MinY: return ERoomSide::MinX;
    case ERoomSide::MaxY: return ERoomSide::MaxX;
  }
  return Side;
}

FRoomBox MakeRoomBox(const FBox& ModelBox, const FPlanRect& Slab, float EyeHeight) {
  FRoomBox Box;
  // Written as a negated comparison so that a NaN eye height is refused too. The returned box
  // keeps bIsValid false, which the later steps pass on.
  if (!ModelBox.bIsValid || !(EyeHeight > 0)) return Box;
  Box.EyeHeight = EyeHeight;
  Box.Min = {ModelBox.Min.X, ModelBox.Min.Y};
  Box.Max = {ModelBox.Max.X, ModelBox.Max.Y};
  if (Slab.bValid) {
    // The slab can only enlarge the rectangle, so none of the clearances below is negative.
    Box.Min = {std::min(Box.Min.X, Slab.MinX), std::min(Box.Min.Y, Slab.MinY)};
    Box.Max = {std::max(Box.Max.X, Slab.MaxX), std::max(Box.Max.Y, Slab.MaxY)};
  }
  Box.bIsValid = true;
  Box.Floor = Slab.bValid ? Slab.TopHeight : static_cast<float>(ModelBox.Min.Z);

  // One percent of the longer plan side, used both for sides that count as equally close and for
  // lengths that count as equal.
  const double Tolerance = 0.01 * std::max(Box.Max.X - Box.Min.X, Box.Max.Y - Box.Min.Y);
  double Clearance[4];
  Clearance[int(ERoomSide::MinX)] = ModelBox.Min.X - Box.Min.X;
  Clearance[int(ERoomSide::MaxX)] = Box.Max.X - ModelBox.Max.X;
  Clearance[int(ERoomSide::MinY)] = ModelBox.Min.Y - Box.Min.Y;
  Clearance[int(ERoomSide::MaxY)] = Box.Max.Y - ModelBox.Max.Y;
  const double Nearest = *std::min_element(std::begin(Clearance), std::end(Clearance)) + Tolerance;
  // The model's length measured along a wall: a wall on an X side runs in y, so it is compared
  // with the model's y extent.
  const double LengthAlongX = ModelBox.Max.Y - ModelBox.Min.Y, LengthAlongY = ModelBox.Max.X - ModelBox.Min.X;
  double BestLength = -1;
  // Among the sides within tolerance of the nearest, the one the model is longest along wins; near
  // ties keep the earlier side in this list. Example: a model x 0..200, y 0..80 on a slab x
  // -100..200, y -100..80 touches MaxX and MaxY, with a tolerance of 3. MaxX scores 80, then MaxY
  // scores 200 and becomes the back. Without a slab all clearances are 0 and length alone decides.
  for (ERoomSide Side : {ERoomSide::MaxX, ERoomSide::MinX, ERoomSide::MaxY, ERoomSide::MinY}) {
    const double Length = IsXSide(Side) ? LengthAlongX : LengthAlongY;
    if (Clearance[int(Side)] <= Nearest && Length > BestLength + Tolerance) {
      Box.BackSide = Side;
      BestLength = Length;
    }
  }
  Box.FlankSide = QuarterTurn(Box.BackSide);
  return Box;
}

// Works in two passes because a window may come before its wall in the list: the first pass finds
// the faces from the plain parts, the second gives every part the side of the face it names.
FRoomBox FitRoomToWalls(const FRoomBox& Start, const std::vector<FRoomPart>& Parts, std::vector<FRoomPartBox>& OutPartBoxes) {
  OutPartBoxes.clear();
  if (!Start.bIsValid || Parts.empty()) return FRoomBox();
  FRoomBox Box = Start;

  // Faces by name (ignoring case), in order of first appearance; a later part of a face wins.
  struct FFace {
    ERoomSide Side = ERoomSide::MinX;
    FBox WallBox;
  };
  std::vector<std::string> FaceOrder;
  std::map<std::string, FFace> Faces;
  const auto Key = [](const std::string& Name) { return ToLowerAscii(Name); };
  bool bHasPlainTop = false;
  float PlainTop = 0;
  for (const FRoomPart& Part : Parts) {
    if (Part.Piece != ERoomPiece::Other || !Part.Box.bIsValid) continue;
    const float Top = static_cast<float>(Part.Box.Max.Z);
    PlainTop = bHasPlainTop ? std::max(PlainTop, Top) : Top;
    bHasPlainTop = true;
    const FVector Centre = Part.Box.GetCenter();
    // How far the wall's centre lies beyond each side of the starting box, negative when inside;
    // the largest value names the side. For a box x 0..400, y 0..300 and a wall centred at (405,
    // 150) the values are -405, 5, -150, -150, so it belongs to MaxX. The order must match the
    // numbers of ERoomSide, since the index is cast to it.
    const double Beyond[4] = {Start.Min.X - Centre.X, Centre.X - Start.Max.X, Start.Min.Y - Centre.Y, Centre.Y - Start.Max.Y};
    int Side = 0;
    for (int S = 1; S < 4; ++S)
      if (Beyond[S] > Beyond[Side]) Side = S;
    const std::string Name = Key(Part.FaceName);
    if (!Faces.count(Name)) FaceOrder.push_back(Name);
    Faces[Name] = {static_cast<ERoomSide>(Side), Part.Box};
  }
  // Follows the order of appearance, as the map would sort by name. When two faces fall on one
  // side the later one sets it, and the last face of all sets the wall thickness.
  for (const std::string& Name : FaceOrder) {
    const FFace& Face = Faces[Name];
    switch (Face.Side) {
      // The inner face of a wall on a Min side is the Max of its own box, and the reverse on a Max
      // side.
      case ERoomSide::MinX: Box.Min.X = Face.WallBox.Max.X; break;
      case ERoomSide::MaxX: Box.Max.X = Face.WallBox.Min.X; break;
      case ERoomSide::MinY: Box.Min.Y = Face.WallBox.Max.Y; break;
      case ERoomSide::MaxY: Box.Max.Y = Face.WallBox.Min.Y; break;
    }
    const FVector Size = Face.WallBox.Max - Face.WallBox.Min;
    Box.WallThickness = static_cast<float>(IsXSide(Face.Side) ? Size.X : Size.Y);
  }

  bool bHasCeiling = false;
  float CeilingBottom = 0;
  for (const FRoomPart& Part : Parts) {
    // Added before the validity check, so that even a part without a valid box gets an entry and
    // the output stays paired with Parts by index.
    FRoomPartBox& Out = OutPartBoxes.emplace_back();
    Out.Role = Part.Piece;
    Out.Box = Part.Box;
    if (const auto Face = Faces.find(Key(Part.FaceName)); Face != Faces.end()) {
      Out.Side = Face->second.Side;
      Out.bHasSide = true;
    }
    if (!Part.Box.bIsValid) continue;
    if (Part.Piece == ERoomPiece::Ceiling) {
      const float Bottom = static_cast<float>(Part.Box.Min.Z);
      // The lowest underside counts, so the room's height stays below every ceiling part.
      CeilingBottom = bHasCeiling ? std::min(CeilingBottom, Bottom) : Bottom;
      bHasCeiling = true;
    }
    // With windows in several walls, the last such part in the list decides the flank.
    if ((Part.Piece == ERoomPiece::Window || Part.Piece == ERoomPiece::Glass) && Out.bHasSide) Box.FlankSide = Out.Side;
  }
  // Without a ceiling part the highest top of the plain parts closes the room. With neither, the
  // ceiling equals the floor and no point counts as inside.
  Box.Ceiling = bHasCeiling ? CeilingBottom : bHasPlainTop ? PlainTop : Box.Floor;
  return Box;
}

std::vector<FLumivaleShot> MakeRoomShots(const FRoomBox& Box, const FBox& ModelBounds, float ViewAngle, float Aspect) {
  std::vector<FLumivaleShot> Shots;
  if (!Box.bIsValid) return Shots;
  const ERoomSide Front = OppositeSide(Box.BackSide);
  const ERoomSide Flank = ShotFlank(Box);
  // The corner away from the flank, so that a window wall beside the back wall lies across the
  // room; the side shot takes the corner next to the flank instead.
  Shots.push_back(MakeRoomShotAt(LocalText("shotCorner"), RoomShotPoint(Box, Front, OppositeSide(Flank), true), ModelBounds));
  Shots.push_back(MakeRoomShotAt(LocalText("shotFront"), RoomShotPoint(Box, Front, Front, false), ModelBounds));
  Shots.push_back(MakeRoomShotAt(LocalText("shotSide"), RoomShotPoint(Box, Front, Flank, true), ModelBounds));

  const double X = (Box.Max.X - Box.Min.X) + 2.0 * Box.WallThickness;
  const double Y = (Box.Max.Y - Box.Min.Y) + 2.0 * Box.WallThickness;
  // Half the diagonal of the plan including its walls: an inner plan of 400 by 300 with walls of
  // 10 gives 420 by 320, a diagonal of 528 and a radius of 264.
  const float Radius = static_cast<float>(0.5 * std::sqrt(X * X + Y * Y));
  const float Distance = FitDistance(Radius, ViewAngle, Aspect);
  FLumivaleShot Above;
  Above.Name = LocalText("shotAbove");
  Above.Rotation = FRotator(-89, 0, 0);
  const FVector Forward = Above.Rotation.Vector();
  // Steps back from the middle of the floor against the view direction, so the line of sight still
  // goes through that middle although the pitch is one degree short of vertical.
  Above.Position = FVector((Box.Min.X + Box.Max.X) * 0.5 - Distance * Forward.X, (Box.Min.Y + Box.Max.Y) * 0.5 - Distance * Forward.Y,
                           double(Box.Floor) - Distance * Forward.Z);
  Shots.push_back(Above);
  return Shots;
}

// The same view as the first of MakeRoomShots, so change both together. It does not test the box;
// the caller must have a valid room.
FLumivaleShot RoomCornerShot(const FRoomBox& Box, const FBox& ModelBounds) {
  const ERoomSide Front = OppositeSide(Box.BackSide);
  return MakeRoomShotAt(LocalText("shotCorner"), RoomShotPoint(Box, Front, OppositeSide(ShotFlank(Box)), true), ModelBounds);
}

bool IsInsideRoom(const FRoomBox& Box, const FVector& P) {
  return Box.bIsValid && P.X > Box.Min.X && P.X < Box.Max.X && P.Y > Box.Min.Y && P.Y < Box.Max.Y && P.Z > Box.Floor && P.Z < Box.Ceiling;
}

// Answers yes or no, not a number.
bool CountRoomParts(const ALumivaleScene& Scene) { return Scene.Description.bInterior && !Scene.CollectRoomParts().empty(); }

ALumivaleRoom::ALumivaleRoom() {
  SetRootComponent(CreateComponent<USceneComponent>("Root"));
  bCanEverTick = true;
}

// The metering runs before the exposure step, which works from the metered value.
void ALumivaleRoom::Tick(float DeltaSeconds) {
  AActor::Tick(DeltaSeconds);
  UpdateCutAway(false);
  UpdateLightMeter(DeltaSeconds);
  UpdateIndoorExposure();
}

FRoomBox ALumivaleRoom::FitToScene(ALumivaleScene* Scene, bool bRoomOn, float EyeHeight) {
  // Rebinds only when the scene changes or no binding exists. The old binding has to go first, or
  // clearing a scene no longer followed would remove the room of the present one.
  if (Scene != BoundScene.Get() || !ClearedBinding.IsValid()) {
    if (ALumivaleScene* Previous = BoundScene.Get(); Previous && ClearedBinding.IsValid()) Previous->OnCleared.Remove(ClearedBinding);
    BoundScene.Reset(Scene);
    ClearedBinding = FDelegateHandle();
    if (Scene) {
      // The callback holds the room weakly, so it does not keep the actor alive or reach one that
      // is gone.
      TWeakObjectPtr<ALumivaleRoom> Weak(this);
      ClearedBinding = Scene->OnCleared.AddWeak(this, [Weak] {
        if (ALumivaleRoom* Room = Weak.Get()) Room->ClearRoom();
      });
    }
  }
  const std::vector<FRoomPart> RoomParts = Scene && Scene->Description.bInterior ? Scene->CollectRoomParts() : std::vector<FRoomPart>();
  if (RoomParts.empty()) {
    // ClearRoom leaves RoomBox as it was, so the answer may still describe the last room; callers
    // must ask HasRoom before using it.
    ClearRoom();
    return RoomBox;
  }
  // Done before any early return below, so the parts follow bRoomOn even when no room gets built.
  for (const FRoomPart& Part : RoomParts) {
    if (UStaticMeshComponent* Component = Part.Component.Get()) ShowRoomPart(*Component, bRoomOn);
  }
  FVector Centre, HalfSize;
  if (!bRoomOn || !Scene->PlacedBounds(Centre, HalfSize)) {
    ClearRoom();
    return RoomBox;
  }
  const FBox ModelBox(Centre - HalfSize, Centre + HalfSize);
  std::vector<FRoomPartBox> Boxes;
  // An invalid starting box, from an eye height of 0 for example, stays invalid through the
  // fitting, and SetRoom then leaves no room.
  const FRoomBox Fitted = FitRoomToWalls(MakeRoomBox(ModelBox, Scene->GroundSlabRect(), EyeHeight), RoomParts, Boxes);
  SetRoom(Fitted, RoomParts, Boxes);
  return RoomBox;
}

void ALumivaleRoom::SetRoom(const FRoomBox& Box, const std::vector<FRoomPart>& RoomParts, const std::vector<FRoomPartBox>& Boxes) {
  ClearRoom();
  if (!Box.bIsValid) return;
  RoomBox = Box;
  bHasRoom = true;
  for (std::size_t I = 0; I < std::min(RoomParts.size(), Boxes.size()); ++I) {
    UStaticMeshComponent* Component = RoomParts[I].Component.Get();
    // A part whose component is gone is left out of both lists, which keeps Parts and PartBoxes
    // paired.
    if (!Component) continue;
    Parts.emplace_back(static_cast<UPrimitiveComponent*>(Component));
    PartBoxes.push_back(Boxes[I]);
  }
  for (const auto& Part : Parts) {
    if (UPrimitiveComponent* Component = Part.Get()) ShowRoomPart(*Component, true);
  }
  // Forced, because the set is empty after ClearRoom: if nothing is to be cut away, the comparison
  // would see no change and a new part already on the hidden list would stay there.
  UpdateCutAway(true);
}

void ALumivaleRoom::ClearRoom() {
  // Must come before Parts is emptied, since that list is the only record of which hidden entries
  // belong to the room.
  if (APlayerController* Player = FirstPlayer(GetWorld())) {
    for (const auto& Part : Parts) {
      if (const UPrimitiveComponent* Component = Part.Get()) RemoveAll(Player->HiddenPrimitiveComponents, Component);
    }
  }
  Parts.clear();
  PartBoxes.clear();
  CutAwaySet.clear();
  bHasRoom = false;
  ResetLightMeter();
}

// A part on a side is cut away once P is beyond that side's inner face; with Max.X at 390, a
// camera at x 450 hides the wall on MaxX together with its windows. A camera beyond a corner cuts
// two sides. Height matters only for a ceiling part without a side, and a point exactly on a limit
// cuts nothing.
bool ALumivaleRoom::IsCutAwayFrom(std::size_t Index, const FVector& P) const {
  if (!RoomBox.bIsValid || Index >= PartBoxes.size()) return false;
  const FRoomPartBox& Part = PartBoxes[Index];
  if (Part.bHasSide) {
    switch (Part.Side) {
      case ERoomSide::MinX: return P.X < RoomBox.Min.X;
      case ERoomSide::MaxX: return P.X > RoomBox.Max.X;
      case ERoomSide::MinY: return P.Y < RoomBox.Min.Y;
      case ERoomSide::MaxY: return P.Y > RoomBox.Max.Y;
    }
  }
  return Part.Role == ERoomPiece::Ceiling && P.Z > RoomBox.Ceiling;
}

std::vector<UPrimitiveComponent*> ALumivaleRoom::CutAwayPartsFrom(const FVector& Point) const {
  std::vector<UPrimitiveComponent*> Out;
  for (std::size_t I = 0; I < Parts.size(); ++I) {
    UPrimitiveComponent* Component = Parts[I].Get();
    if (Component && IsCutAwayFrom(I, Point)) Out.push_back(Component);
  }
  return Out;
}

void ALumivaleRoom::UpdateCutAway(bool bForce) {
  APlayerController* Player = FirstPlayer(GetWorld());
  const UPlayerControlComponent* Control = Player ? UPlayerControlComponent::Find(Player) : nullptr;
  if (!Control || !bHasRoom) return;
  FVector Camera;
  FRotator Rotation;
  Control->GetPlayerViewPoint(Camera, Rotation);
  std::set<int32_t> Now;
  for (std::size_t I = 0; I < Parts.size(); ++I) {
    if (Parts[I].Get() && IsCutAwayFrom(I, Camera)) Now.insert(static_cast<int32_t>(I));
  }
  // Called every frame, so the hidden list is left alone while the camera stays on the same side
  // of every limit.
  if (!bForce && Now == CutAwaySet) return;
  // The list may hold entries from elsewhere. Only the room's own components are added or removed,
  // and one already present is not added twice.
  auto& Hidden = Player->HiddenPrimitiveComponents;
  for (std::size_t I = 0; I < Parts.size(); ++I) {
    UPrimitiveComponent* Component = Parts[I].Get();
    if (!Component) continue;
    if (Now.count(static_cast<int32_t>(I))) {
      if (std::none_of(Hidden.begin(), Hidden.end(), [&](const auto& Entry) { return Entry.Get() == Component; })) Hidden.emplace_back(Component);
    } else {
      RemoveAll(Hidden, Component);
    }
  }
  CutAwaySet = std::move(Now);
}

bool ALumivaleRoom::PlacePersonInRoom(ALumivalePerson* Person, const FBox& ModelBounds) {
  // False means the person was not moved: there is no room, they are not walking, or their eye is
  // already inside.
  if (!bHasRoom || !Person || Person->GetMode() != ELumivaleMoveMode::Walk) return false;
  // The test uses the eye, not the actor's location, because the shot's position is an eye point
  // as well.
  const FVector Eye = Person->GetActorLocation() + FVector(0, 0, Person->BaseEyeHeight);
  if (IsInsideRoom(RoomBox, Eye)) return false;
  const FLumivaleShot Shot = RoomCornerShot(RoomBox, ModelBounds);
  Person->StandAt(Shot.Position, Shot.Rotation);
  Person->HoldLens(WithoutFieldOfView(Person->GetLens().Current), FLumivaleLookTarget{});
  return true;
}
