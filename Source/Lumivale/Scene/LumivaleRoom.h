#pragma once
// The room of an interior model: the model brings its walls, ceiling, windows, glass and trims as
// tagged parts, and the room actor turns them into a room a person can stand in. It works out the
// free inner space (plan rectangle, floor, ceiling, the wall the model stands against), hides from
// the player's view the walls and the ceiling between the camera and the inside (they keep their
// shadows and collision), proposes shots inside and moves a walking person who stands outside in.
// It also meters the room's light and holds the indoor exposure near it. One room actor lives for
// the whole run. Game thread only.
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "Core/Delegate.h"
#include "Scene/LumivaleRoomPiece.h"
#include "Scene/LumivaleShot.h"
#include "World/Actor.h"

class ALumivalePerson;
class ALumivaleScene;
class ALumivaleSurroundings;
class UPrimitiveComponent;
class USceneCaptureComponent2D;
class UTextureRenderTarget2D;
struct FPlanRect;
struct FRoomPart;

// A side of the room's plan rectangle.
enum class ERoomSide : uint8_t { MinX = 0, MaxX = 1, MinY = 2, MaxY = 3 };
ERoomSide OppositeSide(ERoomSide Side);
// The quarter turn: MinX to MaxY, MaxX to MinY, MinY to MinX, MaxY to MaxX.
ERoomSide QuarterTurn(ERoomSide Side);

struct FRoomBox {
  FVector2D Min, Max;  // inner plan rectangle, cm
  bool bIsValid = false;
  float Floor = 0, Ceiling = 0;
  float WallThickness = 0;
  ERoomSide BackSide = ERoomSide::MaxX;   // the wall the model stands against
  ERoomSide FlankSide = ERoomSide::MinY;  // a wall beside it, the window wall when there is one
  float EyeHeight = 0;
};

struct FRoomPartBox {
  ERoomPiece Role = ERoomPiece::Other;
  ERoomSide Side = ERoomSide::MinX;
  bool bHasSide = false;
  FBox Box;
};

// The starting box: the model's plan grown over the ground slab, its back wall the side it stands
// closest to and longest along. Invalid for an invalid model box or an eye height not above 0.
FRoomBox MakeRoomBox(const FBox& ModelBox, const FPlanRect& Slab, float EyeHeight);
// Moves the box's sides onto the walls' inner faces, the ceiling down to the ceiling parts, the
// flank to the window wall; one part box per part. Invalid without a valid box or parts.
FRoomBox FitRoomToWalls(const FRoomBox& Box, const std::vector<FRoomPart>& Parts, std::vector<FRoomPartBox>& OutPartBoxes);
// "shotCorner", "shotFront", "shotSide", "shotAbove" inside the room; none for an invalid box.
// ViewAngle is the horizontal half angle in radians, as FitDistance takes it.
std::vector<FLumivaleShot> MakeRoomShots(const FRoomBox& Box, const FBox& ModelBounds, float ViewAngle, float Aspect);
FLumivaleShot RoomCornerShot(const FRoomBox& Box, const FBox& ModelBounds);
// Whether a point lies strictly inside: plan strictly within the rectangle, z strictly between
// floor and ceiling.
bool IsInsideRoom(const FRoomBox& Box, const FVector& Point);

// The shown model is an interior and has at least one room part.
bool CountRoomParts(const ALumivaleScene& Scene);

// Exposure helpers of the light meter. An average luminance (cd/m2) through a lens attenuation
// as EV100; none for a luminance not above 0.
std::optional<float> LuminanceToEv100(float Luminance, float LensAttenuation);
// New, when both readings exist and lie within half an exposure value of each other.
std::optional<float> KeepCloseEv(std::optional<float> Previous, std::optional<float> New);
// Whether the median distance (a missing one counting as Length) reaches 0.35 (wide) or 0.25 of
// Length; true without distances or length.
bool MedianAtLeastShare(const std::vector<std::optional<float>>& Distances, float Length, bool bWide);

class ALumivaleRoom : public AActor {
 public:
  ALumivaleRoom();
  void Tick(float DeltaSeconds) override;

  // Follows Scene: builds the room from its parts when the model is an interior and the room is
  // on, else removes it. The flows limit the walking area to the answer while HasRoom().
  FRoomBox FitToScene(ALumivaleScene* Scene, bool bRoomOn, float EyeHeight);
  void ClearRoom();
  // The parts that count as cut away for a camera at Point, in part order.
  std::vector<UPrimitiveComponent*> CutAwayPartsFrom(const FVector& Point) const;
  // Moves a walking person whose eye is outside the room to the room's corner view.
  bool PlacePersonInRoom(ALumivalePerson* Person, const FBox& ModelBounds);

  bool HasRoom() const { return bHasRoom; }
  const FRoomBox& GetRoomBox() const { return RoomBox; }
  const std::vector<FRoomPartBox>& GetPartBoxes() const { return PartBoxes; }
  const std::set<int32_t>& GetCutAwaySet() const { return CutAwaySet; }

  // Keeps the player's view free of the parts cut away for the camera's place; only edits the
  // player's hidden list when the set changed, or when forced.
  void UpdateCutAway(bool bForce);

  // The light meter: a 64 x 36 capture from the room's middle at eye height, every 0.25 s; the
  // metered EV exists while two readings in a row agree within half an exposure value.
  void UpdateLightMeter(float DeltaSeconds);
  void ResetLightMeter();
  std::optional<float> GetMeteredEv() const { return MeteredEv; }
  const USceneCaptureComponent2D* GetLightMeter() const { return LightMeter; }
  // Whether the view from inside reaches far compared with the room (glass counts as absent);
  // bPreviousClosedIn asks more reach to count as open again.
  bool MeasureRoom(const FVector& Camera, const FRotator& Rotation, float FieldOfView, const AActor* Pawn, bool bPreviousClosedIn) const;
  // This frame's indoor verdict: the camera inside and the view closed in; then the world's
  // surroundings hold their automatic exposure within one EV of the metered one, else -5..15.
  void UpdateIndoorExposure();
  bool IsIndoorsVerdict() const { return bIndoorsVerdict; }

 private:
  void SetRoom(const FRoomBox& Box, const std::vector<FRoomPart>& Parts, const std::vector<FRoomPartBox>& Boxes);
  bool IsCutAwayFrom(std::size_t Index, const FVector& Point) const;

  USceneCaptureComponent2D* LightMeter = nullptr;  // owned as a component of the room
  std::shared_ptr<UTextureRenderTarget2D> LightMeterPicture;
  float MeterCountdown = 0;
  std::optional<float> MeteredEv;
  std::optional<float> LastReading;
  bool bIndoorsVerdict = false;
  TWeakObjectPtr<ALumivaleSurroundings> Surroundings;  // looked up while empty
  TWeakObjectPtr<ALumivaleScene> BoundScene;
  FDelegateHandle ClearedBinding;
  FRoomBox RoomBox;
  bool bHasRoom = false;
  std::vector<FRoomPartBox> PartBoxes;
  std::vector<TWeakObjectPtr<UPrimitiveComponent>> Parts;
  std::set<int32_t> CutAwaySet;
};
