// The surroundings in the flows: the model's sun and weather, the ground under the model, and
// placing the ground, pad and plants from the effective settings (the model's, with the panel's
// choices laid over them). Game thread only.
#include "Shell/LumivaleGameMode.h"

#include <algorithm>
#include <chrono>

#include "Scene/LumivaleBuilding.h"
#include "Scene/LumivaleRoom.h"
#include "Scene/LumivaleScene.h"
#include "Scene/LumivaleSurroundings.h"
#include "Viewing/LumivalePerson.h"
#include "Viewing/LumivaleSettings.h"
#include "World/World.h"

namespace {
// Counts in steps of 100 nanoseconds: microseconds times 10, moved from the Unix epoch to the
// ticks' own start by the whole days between them. One second after the epoch gives 1,000,000 * 10
// = 10,000,000 on top of that offset.
int64_t UtcNowTicks() {
  using namespace std::chrono;
  return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count() * 10 + LumivaleTicks::DaysBeforeUnixEpoch * LumivaleTicks::PerDay;
}
}  // namespace

void ALumivaleGameMode::SpawnSurroundings(UWorld& World) {
  if (ALumivaleSurroundings* Spawned = World.SpawnActor<ALumivaleSurroundings>()) {
    Surroundings = Spawned;
    // The eye height is turned from millimetres to centimetres, so 1700 is passed as 170.
    Spawned->PlaceGround({0, 0}, 0, static_cast<float>(FLumivaleSettings::GetWalkSettings().EyeHeightMm * 0.1));
  }
}

// A Date or Hour passed in wins over the model; without them the date is today at the model's
// place and the hour is the model's own. bHasSun and SunSettings are renewed first because
// SetSunHour and CurrentSunDirection both work from them.
void ALumivaleGameMode::ApplySceneSun(std::optional<int64_t> Date, std::optional<double> Hour) {
  const ALumivaleScene* Live = Scene.Get();
  if (!Live) return;
  ALumivaleSurroundings* Outdoors = Surroundings.Get();
  if (Outdoors) Outdoors->ApplyWeather(Live->Description.Sky ? Live->Description.Sky->Weather : ESkyWeather::None);
  bHasSun = Live->Description.Sun.has_value();
  SunSettings = Live->Description.Sun.value_or(FSunSettings());
  if (bHasSun) {
    SunDate = Date ? *Date : LocalDate(SunSettings, UtcNowTicks());
    SunHour = Hour ? *Hour : SunSettings.Hour;
    SetSunHour(Hour.has_value());
  } else if (Outdoors) {
    Outdoors->SetDefaultSun();
  }
}

// Works on the stored SunDate and SunHour, so callers write those first. The clamped hour goes
// back into SunHour, which means the sun panel shows the hour really used rather than the one
// asked for.
void ALumivaleGameMode::SetSunHour(bool bFree) {
  if (!bHasSun) return;
  SunHour = ClampSunHour(SunSettings, SunDate, SunHour, bFree);
  if (ALumivaleSurroundings* Outdoors = Surroundings.Get()) Outdoors->SetSunDirection(CurrentSunDirection());
}

FVector ALumivaleGameMode::CurrentSunDirection() const {
  return bHasSun ? SunDirection(SunSettings, LocalToUtc(SunSettings, SunDate, SunHour)) : FVector::Zero();
}

std::optional<FSurroundingsSettings> ALumivaleGameMode::GetModelSurroundings() const {
  const ALumivaleScene* Live = Scene.Get();
  if (!Live) return std::nullopt;
  const ALumivaleRoom* TheRoom = Room.Get();
  return ChooseSurroundingsSettings(Live->Description.Surroundings, TheRoom && TheRoom->HasRoom(), GetCatalogue());
}

// Starts from the model's settings on each call and lays the panel's choices over them, so the
// choices stay apart from what the model itself asks for.
std::optional<FSurroundingsSettings> ALumivaleGameMode::GetSurroundingsSettings() const {
  if (!Scene.Get()) return std::nullopt;
  FSurroundingsOverrides Overrides;
  Overrides.Look = LookOverride;
  Overrides.Ground = GroundOverride;
  Overrides.Pad = PadOverride;
  Overrides.DensityFactor = PlantsFactor;
  Overrides.ReachFactor = ReachFactor;
  Overrides.bRoom = RoomChoice;
  Overrides.bBuilding = BuildingChoice;
  return ApplySurroundingsOverrides(GetModelSurroundings(), Overrides, GetCatalogue());
}

void ALumivaleGameMode::ApplyGround(const FVector& Centre, const FVector& HalfSize) {
  ALumivaleSurroundings* Outdoors = Surroundings.Get();
  if (!Outdoors || !Scene.Get()) return;
  // The model's outline in plan, centre plus and minus half size: a centre X of 100 and a half
  // size of 50 span 50 to 150.
  const FPlanRect Footprint{Centre.X - HalfSize.X, Centre.Y - HalfSize.Y, Centre.X + HalfSize.X, Centre.Y + HalfSize.Y, true, 0};
  const std::optional<FSurroundingsSettings> Settings = GetSurroundingsSettings();
  // A standing neighbouring building brings its own plot, so no pad is laid.
  const ALumivaleBuilding* Neighbour = Building.Get();
  const bool bBuildingStands = Neighbour && Neighbour->IsStood();
  Outdoors->PlacePad(Settings && !bBuildingStands ? Settings->Pad : std::nullopt, Footprint);
}

void ALumivaleGameMode::PlaceSurroundings() {
  ALumivaleSurroundings* Outdoors = Surroundings.Get();
  const ALumivaleScene* Live = Scene.Get();
  if (!Outdoors || !Live) return;
  const std::optional<FSurroundingsSettings> Settings = GetSurroundingsSettings();
  FVector Centre, HalfSize;
  // Without settings or bounds the call still goes out, with no settings and an empty plot, so
  // that the surroundings are not simply left as an earlier model or choice set them.
  if (!Settings || !Live->PlacedBounds(Centre, HalfSize)) {
    Outdoors->ApplyGroundAndPlants(std::nullopt, FPlanRect(), {}, {});
    return;
  }
  const FPlanRect NeighbourPlot = BuildingPlot();
  const FPlanRect Plot = NeighbourPlot.bValid
                             ? NeighbourPlot
                             : FPlanRect{Centre.X - HalfSize.X, Centre.Y - HalfSize.Y, Centre.X + HalfSize.X, Centre.Y + HalfSize.Y, true, 0};
  std::vector<FPlanSegment> ViewLines;
  const FVector2D Middle(Centre.X, Centre.Y);
  if (StartPlanPosition) ViewLines.push_back({*StartPlanPosition, Middle});
  for (const FLumivaleShot& Shot : GetShots(false)) ViewLines.push_back({{Shot.Position.X, Shot.Position.Y}, Middle});
  std::vector<FPlantObstacle> Obstacles;
  for (const FBox2D& Excluded : Live->ExcludedPartRects())
    if (Excluded.bIsValid) Obstacles.push_back({{Excluded.Min.X, Excluded.Min.Y, Excluded.Max.X, Excluded.Max.Y, true, 0}, false});
  // A shown room keeps plants out of its walls as well as its floor: its inner box grown by the
  // walls' thickness.
  if (const ALumivaleRoom* TheRoom = Room.Get(); TheRoom && TheRoom->HasRoom() && TheRoom->GetRoomBox().bIsValid) {
    const FRoomBox& Box = TheRoom->GetRoomBox();
    const double Margin = std::max(0.0f, Box.WallThickness);
    Obstacles.push_back({{Box.Min.X - Margin, Box.Min.Y - Margin, Box.Max.X + Margin, Box.Max.Y + Margin, true, 0}, true});
  }
  // Obstacles go in before ApplyGroundAndPlants, which is not handed them itself; set afterwards,
  // they would come too late for this placement.
  Outdoors->SetObstacles(std::move(Obstacles));
  Outdoors->ApplyGroundAndPlants(Settings, Plot, ViewLines, {PlacedSunDirection.X, PlacedSunDirection.Y});
}

void ALumivaleGameMode::ApplySurroundingsChoices() {
  if (UWorld* World = GetWorld()) World->GetTimerManager().ClearTimer(SurroundingsApplyTimer);
  ALumivaleSurroundings* Outdoors = Surroundings.Get();
  const ALumivaleScene* Live = Scene.Get();
  FVector Centre, HalfSize;
  if (!Outdoors || !Live || !Live->PlacedBounds(Centre, HalfSize)) return;
  Outdoors->SetSlabRect(Live->GroundSlabRect());
  // Read before ApplyPersonBounds, as the comparison after it looks for a change of the room made
  // by that call.
  const bool bHadRoom = Room.Get() && Room.Get()->HasRoom();
  ApplyPersonBounds();
  // Switching the room on or off changes the default shots and what their thumbnails show.
  if (bHadRoom != (Room.Get() && Room.Get()->HasRoom())) RefreshShotsPanel();
  // The neighbouring building comes first because ApplyGround asks whether it stands and
  // PlaceSurroundings takes its plot. The person's fallback floor is read only after these two
  // steps, so that it matches the ground as it now is.
  ApplyNeighbourBuilding();
  ApplyGround(Centre, HalfSize);
  if (ALumivalePerson* Person = GetPerson(this)) Person->FallbackFloor = Outdoors->GetGroundLevel();
  PlaceSurroundings();
}

float ALumivaleGameMode::FallbackFloor() const {
  const ALumivaleSurroundings* Outdoors = Surroundings.Get();
  return Outdoors ? Outdoors->GetGroundLevel() : 0.0f;
}

// Waits 0.3 seconds and fires once. ApplySurroundingsChoices clears the same timer at its start,
// so when it is called directly in the meantime the waiting run is dropped and the work is not
// done twice.
void ALumivaleGameMode::ScheduleSurroundingsApply() {
  UWorld* World = GetWorld();
  if (!World) return;
  TWeakObjectPtr<ALumivaleGameMode> Weak(this);
  World->GetTimerManager().SetTimer(SurroundingsApplyTimer, this, [Weak] {
    if (auto* Mode = Weak.Get()) Mode->ApplySurroundingsChoices();
  }, 0.3, false);
}

ALumivaleSurroundings* ALumivaleGameMode::GetSurroundings() const { return Surroundings.Get(); }
