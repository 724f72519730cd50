// The neighbouring building in the flows: spawning it, giving it the effective settings'
// building for the placed model (the only caller of SetBuilding), and taking in what changed
// when it stood, moved or failed: the view, the person's scene, the start view once an awaited
// building arrives, the notices and the plants. Game thread only.
#include "Shell/LumivaleGameMode.h"

#include <cmath>

#include "Platform/LumivalePlatform.h"
#include "Scene/LumivaleBuildingParts.h"
#include "Scene/LumivaleBuilding.h"
#include "Scene/LumivaleRoom.h"
#include "Scene/LumivaleScene.h"
#include "Scene/LumivaleSurroundings.h"
#include "Shell/LumivaleStrings.h"
#include "Screens/LumivaleOverlayScreen.h"
#include "Toolkit/LumivaleLayers.h"
#include "Viewing/LumivalePerson.h"
#include "World/World.h"

void ALumivaleGameMode::SpawnBuilding(UWorld& World) {
  ALumivaleBuilding* Spawned = World.SpawnActor<ALumivaleBuilding>();
  if (!Spawned) return;
  Building = Spawned;
  Spawned->SetPlatformAndSurroundings(GetPlatformClient(), Surroundings.Get());
  // The callback holds the mode weakly, so a change reported after the mode is gone does nothing.
  TWeakObjectPtr<ALumivaleGameMode> Weak(this);
  Spawned->OnBuildingChanged.AddWeak(this, [Weak] {
    if (auto* Mode = Weak.Get()) Mode->OnBuildingChanged();
  });
}

ALumivaleBuilding* ALumivaleGameMode::GetBuilding() const { return Building.Get(); }

// The first address that is not empty wins: the shown model's link server, then its own server,
// then the platform client's base. Without a client the answer is empty.
std::string ALumivaleGameMode::GetBuildingServer() const {
  if (!ShownModel.Shown.LinkServer.empty()) return ShownModel.Shown.LinkServer;
  if (!ShownModel.Shown.Server.empty()) return ShownModel.Shown.Server;
  if (const ULumivalePlatform* Client = GetPlatformClient()) return Client->ServerBase;
  return {};
}

void ALumivaleGameMode::ApplyNeighbourBuilding() {
  ALumivaleBuilding* Neighbour = Building.Get();
  if (!Neighbour) return;
  const ALumivaleScene* Live = Scene.Get();
  const ALumivaleRoom* TheRoom = Room.Get();
  FVector Centre, HalfSize;
  // A building needs a placed model and no room around it. If either condition fails, or the
  // settings name no building, control falls through to the last call, which passes no building
  // and so replaces one set earlier.
  if (Live && Live->PlacedBounds(Centre, HalfSize) && !(TheRoom && TheRoom->HasRoom())) {
    const std::optional<FSurroundingsSettings> Settings = GetSurroundingsSettings();
    if (Settings && Settings->Building) {
      // The box is the placed model's bounds: a centre at X 50 with a half size of 200 spans X
      // from -150 to 250.
      Neighbour->SetBuilding(Settings->Building, FBox(Centre - HalfSize, Centre + HalfSize), GetBuildingServer());
      return;
    }
  }
  Neighbour->SetBuilding(std::nullopt, FBox(), std::string());
}

FPlanRect ALumivaleGameMode::BuildingPlot() const {
  const ALumivaleBuilding* Neighbour = Building.Get();
  return Neighbour ? Neighbour->BuildingPlotRect() : FPlanRect();
}

float ALumivaleGameMode::RadiusWithBuilding(float Radius) const {
  const FPlanRect Plot = BuildingPlot();
  if (!Plot.bValid) return Radius;
  const float Width = static_cast<float>(Plot.MaxX - Plot.MinX), Depth = static_cast<float>(Plot.MaxY - Plot.MinY);
  // Half the plot's diagonal is the lower limit. A plot of 600 by 800 has a diagonal of 1000, so a
  // radius of 300 grows to 500, while one of 700 stays.
  return std::max(Radius, 0.5f * std::sqrt(Width * Width + Depth * Depth));
}

void ALumivaleGameMode::OnBuildingChanged() {
  const ALumivaleBuilding* Neighbour = Building.Get();
  if (!Scene.Get() || !Neighbour) return;
  FVector Centre, Extent;
  ALumivalePerson* Person = GetPerson(this);
  // The fit stands first in the condition, so it runs even without a person and fills Centre and
  // Extent before they are used.
  if (FitViewToModel(Centre, Extent) && Person) Person->SetScene(Centre, RadiusWithBuilding(static_cast<float>(Extent.Size())), FallbackFloor());
  // The wait ends when loading is over, with or without success, or as soon as the building
  // stands. Only a standing building moves the person; after a failure they stay where they are.
  if (bAwaitingBuilding && (!Neighbour->IsLoading() || Neighbour->IsStood())) {
    // Cleared at once, so later changes to the same building do not send the person back to the
    // start.
    bAwaitingBuilding = false;
    if (Neighbour->IsStood()) {
      StopShotsTour();
      PlacePersonAtStart();
      // Read after the placing, so it records where the person really stands. Without a person the
      // old position is dropped.
      if (const ALumivalePerson* Standing = GetPerson(this))
        StartPlanPosition = FVector2D(Standing->GetActorLocation().X, Standing->GetActorLocation().Y);
      else
        StartPlanPosition.reset();
    }
  }
  // Notices appear only while the overlay is the base layer; under another base screen the failure
  // is not announced here.
  if (Layers && Overlay && Layers->IsBase(Overlay)) {
    if (Neighbour->GetFailure() == EBuildingFailure::TooLarge) Layers->ShowNotice(LocalText("surroundingsBuildingTooLarge"), false);
    else if (Neighbour->GetFailure() == EBuildingFailure::NotLoaded) Layers->ShowNotice(LocalText("surroundingsBuildingNotLoaded"), false);
  }
  // The building's views join the shots once it stands.
  RefreshShotsPanel();
  // Runs on each change, also after a failure, because the plants depend on the ground the
  // building takes up.
  PlaceSurroundings();
  TickLightPreparing();
}
