/*
 * Brings one building into the surroundings and keeps it placed beside the product. A request goes
 * from the cached file, or a download into the cache, to a parse on a background task, then to the
 * facts, the spawned parts, and finally the wall pieces and plants set around them. Generation
 * ties these stages together: clearing the building or ending play raises it, and a download or
 * parse result carrying an older number is dropped. The building counts as standing only once its
 * parts report that they are placed, and until then the queries at the end answer empty.
 */
#include "Scene/LumivaleBuilding.h"

#include "Core/Class.h"
#include "Core/FileHelper.h"
#include "Platform/LumivalePlatform.h"
#include "Platform/LumivaleRequestHandle.h"
#include "Scene/LumivaleBounceLight.h"
#include "Scene/LumivaleBuildingCache.h"
#include "Scene/LumivaleBuildingEntrance.h"
#include "Scene/LumivaleBuildingParts.h"
#include "Scene/LumivaleScene.h"
#include "Scene/LumivaleSceneTasks.h"
#include "Scene/LumivaleSurroundings.h"
#include "Scene/ProceduralMeshComponent.h"
#include "Shell/LumivaleJournal.h"
#include "World/World.h"

namespace {
const FClassRegistrar<ALumivaleBuildingParts, ALumivalePlacedScene> BuildingPartsClass("LumivaleBuildingParts", "/Script/Lumivale");
const FClassRegistrar<ALumivaleBuilding, AActor> BuildingClass("LumivaleBuilding", "/Script/Lumivale");

void DeleteIfPresent(const std::string& Path) {
  // A part file that cannot be removed is written over from its start by the next download.
  if (FFileHelper::FileExists(Path)) (void)FFileHelper::DeleteFile(Path);
}
}  // namespace

ALumivaleBuilding::ALumivaleBuilding() { SetRootComponent(CreateComponent<USceneComponent>("Root")); }

ALumivaleBuilding::~ALumivaleBuilding() = default;

// The number moves on before the download is cancelled, so a completion arriving during or after
// the cancel no longer matches.
void ALumivaleBuilding::EndPlay(EEndPlayReason Reason) {
  ++Generation;
  if (Download) {
    Download->Cancel();
    Download.reset();
  }
  AActor::EndPlay(Reason);
}

void ALumivaleBuilding::SetPlatformAndSurroundings(ULumivalePlatform* InPlatform, ALumivaleSurroundings* InSurroundings) {
  Platform.Reset(InPlatform);
  Surroundings.Reset(InSurroundings);
}

// Sorts a request into four cases: none clears the building, a failed one repeated is ignored, the
// same model is kept and at most placed anew, and anything else starts from scratch. Listeners
// hear of a change only when something changed, so repeated empty requests stay silent.
void ALumivaleBuilding::SetBuilding(const std::optional<FSurroundingsBuilding>& InRequest, const FBox& InProductBox, const std::string& Server) {
  if (!InRequest) {
    if (Request || Failure != EBuildingFailure::None) {
      ClearBuilding();
      OnBuildingChanged.Broadcast();
    }
    return;
  }
  // A refused or failed building is not tried again for the same request.
  if (Request && SameBuildingRequest(*Request, *InRequest) && Failure != EBuildingFailure::None) return;
  if (Request && SameBuildingModel(*Request, *InRequest) && Failure == EBuildingFailure::None) {
    const bool bNewPlacement = !SameBuildingRequest(*Request, *InRequest) || ProductBoxMoved(ProductBox, InProductBox);
    Request = InRequest;
    ProductBox = InProductBox;
    // Before the building stands the file is placed with these values once it has been read.
    if (!bNewPlacement || !bStood || !Facts) return;
    // The same model can come with a different request, so the fit is checked again before the
    // standing building is moved.
    if (!ProductFitsEntrance(*Facts, *Request)) {
      RefuseTooLargeProduct();
      return;
    }
    Placement = ComputePlacement(*Facts, *Request, ProductBox);
    PlaceBuilding();
    OnBuildingChanged.Broadcast();
    return;
  }

  ClearBuilding();
  Request = InRequest;
  // Read after ClearBuilding has raised the number: if it was 4, this load carries 5 and results
  // still under way with 4 are dropped.
  const int32_t Started = Generation;
  ProductBox = InProductBox;
  const std::string Folder = BuildingsFolder();
  const std::optional<std::string> Path = BuildingCachePath(Folder, *Request);
  if (!Path) {
    JournalWrite("A surroundings building was refused: its name is too long");
    FailNotLoaded();
    return;
  }
  // A cached file needs neither the platform nor a server address, so this test comes before both.
  if (FFileHelper::FileExists(*Path)) {
    StartBuildingLoad(*Path, Started);
    return;
  }
  ULumivalePlatform* Client = Platform.Get();
  const std::optional<std::string> Address = Client && !Server.empty() ? BuildingFileAddress(Server, Request->File) : std::nullopt;
  if (!Address) {
    FailNotLoaded();
    return;
  }
  // The download writes beside the final name and is moved there only on success, so an
  // interrupted one is not taken for a cached building.
  const std::string PartPath = *Path + ".part";
  (void)FFileHelper::MakeDirectoryTree(Folder);  // a folder that cannot be made fails the download
  DeleteIfPresent(PartPath);
  TWeakObjectPtr<ALumivaleBuilding> Weak(this);
  // Everything is captured by value because the actor may be gone when the download ends; then the
  // only work left is to remove the part file.
  Download = Client->DownloadFile(*Address, PartPath, 0, [Weak, Started, PartPath, Path = *Path, Id = Request->Id](bool bOk, int32_t) {
    if (ALumivaleBuilding* Self = Weak.Get()) {
      Self->OnBuildingDownloaded(bOk, Started, PartPath, Path, Id);
    } else {
      DeleteIfPresent(PartPath);
    }
  }, nullptr);
}

void ALumivaleBuilding::OnBuildingDownloaded(bool bOk, int32_t InGeneration, const std::string& PartPath, const std::string& Path,
                                             const std::string& Id) {
  // Download is left alone here, as it may already hold the handle of a newer request.
  if (Generation != InGeneration) {
    DeleteIfPresent(PartPath);
    return;
  }
  Download.reset();
  // Other versions of this building go only after the new file has its final name, so a failed
  // move costs no cached copy.
  if (bOk && FFileHelper::MoveFile(PartPath, Path)) {
    DeleteOtherBuildingVersions(BuildingsFolder(), Id, Path);
    StartBuildingLoad(Path, InGeneration);
    return;
  }
  DeleteIfPresent(PartPath);
  FailNotLoaded();
}

// Reads and parses away from the game thread. The weak pointer is merely carried by the task and
// resolved back on the game thread. An unreadable file travels on as a null parser, which
// OnBuildingParsed treats as a failure.
void ALumivaleBuilding::StartBuildingLoad(const std::string& Path, int32_t InGeneration) {
  TWeakObjectPtr<ALumivaleBuilding> Weak(this);
  FLumivaleSceneTasks::LaunchTrackedTask([Weak, Path, InGeneration] {
    std::shared_ptr<FglTFRuntimeParser> Parser;
    if (std::optional<std::string> Text = FFileHelper::LoadFileToString(Path)) {
      Parser = FglTFRuntimeParser::FromData(std::vector<uint8_t>(Text->begin(), Text->end()), ALumivaleScene::MakeLoaderConfig()).Parser;
    }
    FLumivaleSceneTasks::PostToGameThread([Weak, Parser = std::move(Parser), Path, InGeneration] {
      FLumivaleSceneTasks::RunOrPostOnGameThread([Weak, Parser, Path, InGeneration] {
        if (ALumivaleBuilding* Self = Weak.Get()) Self->OnBuildingParsed(Parser, InGeneration, Path);
      });
    });
  });
}

void ALumivaleBuilding::OnBuildingParsed(std::shared_ptr<FglTFRuntimeParser> Parser, int32_t InGeneration, const std::string& Path) {
  // A late result leaves the cached file in place, since only its request is out of date.
  if (Generation != InGeneration) return;
  auto Asset = NewObject<UglTFRuntimeAsset>(nullptr);
  if (Parser && Asset->SetParser(std::move(Parser))) {
    PlaceBuildingParts(Asset);
    return;
  }
  // A cached file that cannot be read goes, so a later request fetches it again.
  JournalWrite("A surroundings building could not be read");
  DeleteIfPresent(Path);
  FailNotLoaded();
}

void ALumivaleBuilding::PlaceBuildingParts(const std::shared_ptr<UglTFRuntimeAsset>& Asset) {
  Facts = ReadBuildingFacts(Asset->GetParser()->GetJsonRoot());
  if (!Facts || !Request) {
    FailNotLoaded();
    return;
  }
  // Tested before spawning, so a refused product costs no parts.
  if (!ProductFitsEntrance(*Facts, *Request)) {
    RefuseTooLargeProduct();
    return;
  }
  Placement = ComputePlacement(*Facts, *Request, ProductBox);
  CollectPlantMarkers(*Asset);

  UWorld* World = GetWorld();
  FLumivalePlacedSceneSetup Setup = ALumivalePlacedScene::MakeSetup(Asset);
  // The building's pictures keep to the surroundings' texture budget, not the model's.
  Setup.StaticMeshConfig.MaterialsConfig.ImagesConfig.Group = ETextureGroup::TEXTUREGROUP_Project01;
  ALumivaleBuildingParts* Spawned =
      World ? World->SpawnActor<ALumivaleBuildingParts>(Placement.Translation, Placement.Rotator(), std::move(Setup)) : nullptr;
  if (!Spawned) {
    FailNotLoaded();
    return;
  }
  TWeakObjectPtr<ALumivaleBuilding> Weak(this);
  Spawned->OnPlaced = [Weak] {
    if (ALumivaleBuilding* Self = Weak.Get()) Self->OnPartsPlaced();
  };
  // The callback and Parts are both set before FinishSpawning. OnPartsPlaced returns early when
  // Parts is empty, so a placement reported from within that call would otherwise be lost and the
  // building would never count as standing.
  Parts.Reset(Spawned);
  Spawned->FinishSpawning();
}

// Gathers the nodes whose extras hold a "korvix_plant" string, with shape 0 when none is given.
// Transforms are kept in the building's own space; PlaceBuilding takes them to the world.
void ALumivaleBuilding::CollectPlantMarkers(const UglTFRuntimeAsset& Asset) {
  PlantMarkers.clear();
  const FJsonValue* Nodes = FJson::GetArray(Asset.GetParser()->GetJsonRoot(), "nodes");
  if (!Nodes) return;
  const auto NumNodes = static_cast<int32_t>(Nodes->size());
  for (int32_t I = 0; I < NumNodes; ++I) {
    const FJsonValue* Extras = FJson::GetObject((*Nodes)[I], "extras");
    const std::optional<std::string> Kind = Extras ? FJson::GetString(*Extras, "korvix_plant") : std::nullopt;
    if (!Kind) continue;
    FglTFRuntimeNode Node;
    if (!Asset.LoadNode(I, Node)) continue;
    FTransform Transform = Node.Transform;
    // Bounded by the node count, so a parent cycle in a hostile file ends.
    for (int32_t Step = 0; Step < NumNodes && Node.ParentIndex != -1; ++Step) {
      FglTFRuntimeNode Parent;
      if (!Asset.LoadNode(Node.ParentIndex, Parent)) break;
      // Child times parent, one level up per step: a marker at (100, 0, 0) under an unrotated,
      // unscaled parent at (0, 50, 0) ends at (100, 50, 0). If a parent cannot be loaded, the
      // marker stays with what has been gathered so far.
      Transform = Transform * Parent.Transform;
      Node = std::move(Parent);
    }
    PlantMarkers.push_back({*Kind, FJson::GetInt32(*Extras, "shape").value_or(0), Transform});
  }
}

void ALumivaleBuilding::OnPartsPlaced() {
  ALumivaleBuildingParts* Placed = Parts.Get();
  if (!Placed) return;
  // The entrance pieces built next wear the wall's own material, so it must be fetched before
  // PlaceBuilding. Without a wall it stays null from ClearBuilding.
  if (UStaticMeshComponent* Wall = Placed->EntranceWall.Get()) WallMaterial = Wall->GetMaterial(0);
  // Set before the broadcast, because listeners asking for the plot, views or name get nothing
  // while it is false.
  bStood = true;
  PlaceBuilding();
  JournalWrite("A surroundings building stood: " + std::to_string(Placed->NumReportedParts()) + " parts");
  OnBuildingChanged.Broadcast();
}

// Serves both the first placement and every later move, so it rebuilds the pieces and plants from
// Facts, Request and Placement each time.
void ALumivaleBuilding::PlaceBuilding() {
  if (!Facts || !Request) return;
  if (ALumivaleBuildingParts* Placed = Parts.Get()) Placed->SetActorTransform(Placement);
  // This actor takes the same transform as the parts, so the pieces under its root, built in the
  // building's space, line up with them.
  SetActorTransform(Placement);
  if (!Pieces) {
    Pieces = CreateComponent<UProceduralMeshComponent>("Pieces");
    Pieces->AttachToComponent(GetRootComponent());
    Pieces->bUseComplexAsSimpleCollision = true;
    Pieces->SetCollisionEnabled(ECollisionEnabled::QueryAndPhysics);
  }
  // Without this, going from four boxes to three would leave the old section 3 standing.
  Pieces->ClearAllMeshSections();
  const std::vector<FBox> Boxes = EntrancePieces(*Facts, *Request);
  for (std::size_t K = 0; K < Boxes.size(); ++K) {
    const FBoxMesh Mesh = BuildBoxMesh(Boxes[K], Facts->WallTile);
    const auto Section = static_cast<int32_t>(K);
    if (Pieces->CreateMeshSection(Section, Mesh.Vertices, Mesh.Triangles, Mesh.Normals, Mesh.UV0, Mesh.Tangents, true))
      Pieces->SetMaterial(Section, WallMaterial);
  }
  if (ALumivaleSurroundings* Outdoors = Surroundings.Get()) {
    // Works on a copy so PlantMarkers stays in building space. With a marker at X 100 and an
    // unrotated placement at X 1000, every call gives 1100; changing the original would give 2100
    // on the second.
    std::vector<FPlantMarker> Placed = PlantMarkers;
    for (FPlantMarker& Marker : Placed) Marker.Transform = Marker.Transform * Placement;
    Outdoors->PlaceMarkedPlants(Placed);
  }
}

void ALumivaleBuilding::RefuseTooLargeProduct() {
  // The request stays, so asking again for the same one changes nothing.
  const std::optional<FSurroundingsBuilding> Kept = Request;
  ClearBuilding();
  Request = Kept;
  bStood = false;
  // Set after ClearBuilding, which resets the failure to None.
  Failure = EBuildingFailure::TooLarge;
  OnBuildingChanged.Broadcast();
}

// Request is kept, which is how SetBuilding recognises a repeat of the failed request and leaves
// it alone.
void ALumivaleBuilding::FailNotLoaded() {
  bStood = false;
  Failure = EBuildingFailure::NotLoaded;
  OnBuildingChanged.Broadcast();
}

// Returns to the state before any request and abandons work under way. It broadcasts nothing; that
// is left to the callers, which first set their own outcome.
void ALumivaleBuilding::ClearBuilding() {
  ++Generation;
  if (Download) {
    Download->Cancel();
    Download.reset();
  }
  if (ALumivaleBuildingParts* Old = Parts.Get()) {
    Parts.Reset();
    // The parts' components must stop waiting for their distance fields before the actor is
    // destroyed.
    ForgetBounceLightOf(Old);
    ALumivalePlacedScene::DestroyLater(Old);
  }
  if (Pieces) Pieces->ClearAllMeshSections();
  if (ALumivaleSurroundings* Outdoors = Surroundings.Get()) Outdoors->PlaceMarkedPlants({});
  Request.reset();
  Facts.reset();
  PlantMarkers.clear();
  WallMaterial.reset();
  bStood = false;
  Failure = EBuildingFailure::None;
}

// The world-aligned rectangle around the placed plot, invalid while no building stands. All four
// corners are needed because the placement may be turned: a plot from (0, 0) to (1000, 400) turned
// by 90 degrees about the origin covers X -400 to 0 and Y 0 to 1000.
FPlanRect ALumivaleBuilding::BuildingPlotRect() const {
  if (!bStood || !Facts) return FPlanRect();
  FPlanRect Rect;
  // Starts inside out, so the first corner replaces all four limits.
  Rect.MinX = Rect.MinY = 1e300;
  Rect.MaxX = Rect.MaxY = -1e300;
  const FVector2D Lo = Facts->PlotMin, Hi = Facts->PlotMax;
  for (const FVector2D& Corner : {Lo, Hi, FVector2D(Lo.X, Hi.Y), FVector2D(Hi.X, Lo.Y)}) {
    const FVector World = Placement.TransformPosition({Corner.X, Corner.Y, Facts->Grade});
    Rect.MinX = std::min(Rect.MinX, World.X);
    Rect.MinY = std::min(Rect.MinY, World.Y);
    Rect.MaxX = std::max(Rect.MaxX, World.X);
    Rect.MaxY = std::max(Rect.MaxY, World.Y);
  }
  Rect.bValid = true;
  Rect.TopHeight = static_cast<float>(Placement.TransformPosition({0, 0, Facts->Grade}).Z);
  return Rect;
}

// Views are stored in building space and converted on each call, so the shots follow the latest
// placement.
std::vector<FLumivaleShot> ALumivaleBuilding::BuildingViewShots() const {
  std::vector<FLumivaleShot> Shots;
  if (!bStood || !Facts) return Shots;
  for (const FBuildingView& View : Facts->Views)
    Shots.push_back(MakeShotLookingAt(PickLocalisedText(View.Names), Placement.TransformPosition(View.Eye), Placement.TransformPosition(View.Target)));
  return Shots;
}

std::string ALumivaleBuilding::BuildingName() const { return bStood && Facts ? PickLocalisedText(Facts->Names) : std::string(); }
ALumivaleBuildingParts* ALumivaleBuilding::GetParts() const { return Parts.Get(); }
