/*
 * Takes model bytes to a shown model through two weak slots, Placed and Arriving. LoadFromBytes
 * starts a parse on a worker thread, whose result comes back to OnAssetLoaded on the game thread;
 * that spawns the placed scene, and its OnPlaced ends in FinishPlacing or FinishArriving.
 * LoadGeneration ties the steps together: a parse result is used only while the number it started
 * with is still current. The const queries at the end read the Placed slot alone, so a version
 * still arriving does not show in them.
 */
#include "Scene/LumivaleScene.h"

#include <cmath>

#include "Core/Class.h"
#include "Json/Json.h"
#include "Scene/LumivaleBounceLight.h"
#include "Scene/LumivaleImageHook.h"
#include "Scene/LumivaleSceneTasks.h"
#include "Shell/LumivaleJournal.h"
#include "World/World.h"

namespace {
const FClassRegistrar<ALumivaleScene, AActor> SceneClass("LumivaleScene", "/Script/Lumivale");
const FClassRegistrar<ALumivalePlacedScene, AglTFRuntimeAssetActorAsync> PlacedSceneClass("LumivalePlacedScene", "/Script/Lumivale");
const FClassRegistrar<ULumivaleRealSizePicture, UglTFRuntimeAssetUserData> RealSizePictureClass("LumivaleRealSizePicture", "/Script/Lumivale");

// The first tag that begins with Prefix wins, and the rest of it is returned with its case kept. A
// tag equal to Prefix gives an empty string, the same answer as no such tag.
std::string PrefixedTagValue(const UActorComponent& Component, const std::string& Prefix) {
  for (const std::string& Tag : Component.ComponentTags)
    if (Tag.size() >= Prefix.size() && FJson::EqualsIgnoreCase(std::string_view(Tag).substr(0, Prefix.size()), Prefix)) return Tag.substr(Prefix.size());
  return {};
}
}  // namespace

ALumivaleScene::ALumivaleScene() {
  SetRootComponent(CreateComponent<USceneComponent>("Root"));
  // The module's start registers it; a scene made before (tests, tools) must not load without it.
  FLumivaleImageHook::RegisterImageHook();
}

ALumivaleScene::~ALumivaleScene() = default;

void ALumivaleScene::EndPlay(EEndPlayReason Reason) {
  AActor::EndPlay(Reason);
  // A parse still running now holds an older number, so its result is dropped when it comes back.
  ++LoadGeneration;
  bReplacing = false;
  for (TWeakObjectPtr<ALumivalePlacedScene>* Slot : {&Placed, &Arriving}) {
    if (ALumivalePlacedScene* Scene = Slot->Get()) {
      // Cleared before Destroy, so the ending of a placed scene cannot call back into
      // FinishPlacing or FinishArriving.
      Scene->OnPlaced = nullptr;
      Scene->Destroy();
    }
    Slot->Reset();
  }
}

FglTFRuntimeConfig ALumivaleScene::MakeLoaderConfig() {
  FglTFRuntimeConfig Config;
  Config.AssetUserDataClasses.push_back([] { return NewObject<ULumivaleRealSizePicture>(nullptr); });
  return Config;
}

void ALumivaleScene::LoadSceneBytes(const std::string& Name, std::vector<uint8_t> Bytes, int32_t InTicket) {
  LoadFromBytes(Name, std::move(Bytes), InTicket, false);
}

void ALumivaleScene::ReplaceSceneBytes(const std::string& Name, std::vector<uint8_t> Bytes, int32_t InTicket) {
  LoadFromBytes(Name, std::move(Bytes), InTicket, true);
}

void ALumivaleScene::LoadFromBytes(const std::string& Name, std::vector<uint8_t> Bytes, int32_t InTicket, bool bReplace) {
  ModelName = Name;
  bReplacing = bReplace;
  Ticket = InTicket;
  // The newest load wins. From 0, a first load takes generation 1 and a second one 2; when the
  // first parse returns, 1 is no longer current and its ticket gets no broadcast.
  const int32_t Generation = ++LoadGeneration;
  // Handed to the parse, which keeps them as the model's buffer.
  auto Buffer = std::make_shared<std::vector<uint8_t>>(std::move(Bytes));
  // The parse may outlast this actor, so the jobs hold it weakly and look it up only on the game
  // thread.
  TWeakObjectPtr<ALumivaleScene> WeakThis(this);
  // A model's meshes (with the collision its placing asks for) and textures (as many at once as
  // the placing builds, with its levels) build while its pictures still decode.
  FglTFRuntimeConfig Config = MakeLoaderConfig();
  Config.EarlyMeshBuilders = static_cast<int32_t>(AglTFRuntimeAssetActorAsync::MaxMeshBuildsInFlight());
  Config.bEarlyMeshCollision = true;
  Config.EarlyTextureBuilders = static_cast<int32_t>(AglTFRuntimeAssetActorAsync::MaxTextureBuildsInFlight());
  Config.EarlyTextureMaterials = ALumivalePlacedScene::MakeGlassMaterialConfig();
  FLumivaleSceneTasks::LaunchTrackedTask([WeakThis, Buffer, Generation, Config] {
    // The closure must be copyable for std::function, so the bytes sit behind a shared pointer;
    // the parser can then take them over by a move instead of a copy.
    auto Result = std::make_shared<FglTFRuntimeParser::FResult>(FglTFRuntimeParser::FromData(std::move(*Buffer), Config));
    // Two hops: the post leaves the worker thread, and RunOrPostOnGameThread, finding itself
    // inside a posted task, waits for the next tick. Actors are therefore spawned and destroyed
    // outside task processing.
    FLumivaleSceneTasks::PostToGameThread([WeakThis, Result, Generation] {
      FLumivaleSceneTasks::RunOrPostOnGameThread([WeakThis, Result, Generation] {
        ALumivaleScene* Self = WeakThis.Get();
        // Tested after both hops, since the scene can go or a newer load can start at any time
        // before this point.
        if (!Self || Self->LoadGeneration != Generation) return;
        std::shared_ptr<UglTFRuntimeAsset> Asset;
        if (Result->Parser) {
          Asset = NewObject<UglTFRuntimeAsset>(nullptr);
          if (!Asset->SetParser(Result->Parser)) Asset.reset();
        } else {
          JournalWrite("A model could not be read: " + std::string(LoadErrorText(Result->Error)) +
                       (Result->Detail.empty() ? "" : " (" + Result->Detail + ")"));
        }
        Self->OnAssetLoaded(std::move(Asset));
      });
    });
  });
}

// Runs once per current parse. A replacement that fails leaves the shown model standing, while a
// new model clears the scene first, so a file that cannot be read leaves it empty. Both report
// failure with the caller's ticket.
void ALumivaleScene::OnAssetLoaded(std::shared_ptr<UglTFRuntimeAsset> Asset) {
  ALumivalePlacedScene* Spawned = nullptr;
  TWeakObjectPtr<ALumivaleScene> WeakThis(this);
  if (bReplacing) {
    if (!Asset) {
      bReplacing = false;
      OnReplaced.Broadcast(false, Ticket);
      return;
    }
    // One version arrives at a time: an earlier one still being placed gives up its slot before
    // the new one is spawned.
    if (ALumivalePlacedScene* Old = Arriving.Get()) {
      Arriving.Reset();
      ForgetBounceLightOf(Old);
      DestroyPlacedScene(Old);
    }
    // Kept apart from Description until the swap, because the old model is still the one shown.
    PendingDescription = ReadSceneDescription(Asset.get());
    Spawned = SpawnPlacedScene(Asset, true);
    if (!Spawned) {
      bReplacing = false;
      OnReplaced.Broadcast(false, Ticket);
      return;
    }
    Arriving.Reset(Spawned);
    Spawned->OnPlaced = [WeakThis] {
      if (ALumivaleScene* Self = WeakThis.Get()) Self->FinishArriving();
    };
  } else {
    // This raises LoadGeneration again, which does no harm here: the parse has already passed its
    // generation test. Ticket is left alone, so the broadcasts below still carry the right one.
    ClearScene();
    if (!Asset) {
      OnLoaded.Broadcast(false, Ticket);
      return;
    }
    Description = ReadSceneDescription(Asset.get());
    Spawned = SpawnPlacedScene(Asset, false);
    if (!Spawned) {
      OnLoaded.Broadcast(false, Ticket);
      return;
    }
    Placed.Reset(Spawned);
    Spawned->OnPlaced = [WeakThis] {
      if (ALumivaleScene* Self = WeakThis.Get()) Self->FinishPlacing();
    };
  }
  // Comes last, so that a placing which completes within this call already finds its slot filled
  // and OnPlaced set.
  Spawned->FinishSpawning();
}

// Returns null when the actor has no world. The caller still has to call FinishSpawning on the
// result, after setting its slot and callback.
ALumivalePlacedScene* ALumivaleScene::SpawnPlacedScene(std::shared_ptr<UglTFRuntimeAsset> Asset, bool bHidden) {
  UWorld* World = GetWorld();
  if (!World) return nullptr;
  FLumivalePlacedSceneSetup Setup = ALumivalePlacedScene::MakeSetup(std::move(Asset));
  Setup.bHidden = bHidden;
  return World->SpawnActor<ALumivalePlacedScene>(FVector::Zero(), FRotator::Zero(), std::move(Setup));
}

void ALumivaleScene::FinishPlacing() {
  const ALumivalePlacedScene* Scene = Placed.Get();
  JournalWrite("A model placed: " + std::to_string(Scene ? Scene->NumReportedParts() : 0) + " parts");
  OnLoaded.Broadcast(true, Ticket);
}

// Swaps the finished version in. The new model takes the slot, its description and its visibility
// before the old one is destroyed, and OnReplaced goes out last, so listeners that query the scene
// see the new model.
void ALumivaleScene::FinishArriving() {
  // Fetched first, as the next line overwrites the slot that leads to the old scene.
  ALumivalePlacedScene* Old = Placed.Get();
  Placed = Arriving;
  Arriving.Reset();
  bReplacing = false;
  Description = std::move(PendingDescription);
  // The move leaves the pending description in an unspecified state; a fresh one restores its
  // defaults.
  PendingDescription = FSceneDescription();
  if (ALumivalePlacedScene* New = Placed.Get()) {
    New->SetActorHiddenInGame(false);
    New->SetActorEnableCollision(true);
  }
  if (Old) {
    ForgetBounceLightOf(Old);
    DestroyPlacedScene(Old);
  }
  OnReplaced.Broadcast(true, Ticket);
}

void ALumivaleScene::ClearScene() {
  ++LoadGeneration;
  CancelBounceLight();
  // Both pointers are taken before the slots are emptied. By the time the scenes are destroyed and
  // OnCleared goes out, GetPlaced and GetArriving return null.
  ALumivalePlacedScene* OldPlaced = Placed.Get();
  ALumivalePlacedScene* OldArriving = Arriving.Get();
  Placed.Reset();
  Arriving.Reset();
  PendingDescription = FSceneDescription();
  bReplacing = false;
  DestroyPlacedScene(OldPlaced);
  DestroyPlacedScene(OldArriving);
  OnCleared.Broadcast();
}

void ALumivaleScene::DropArriving() {
  // Without this test, a call with no replacement under way would raise the generation and so
  // discard a new model that is still being parsed.
  if (!bReplacing && !Arriving.Get()) return;
  ++LoadGeneration;
  bReplacing = false;
  PendingDescription = FSceneDescription();
  if (ALumivalePlacedScene* Old = Arriving.Get()) {
    Arriving.Reset();
    ForgetBounceLightOf(Old);
    DestroyPlacedScene(Old);
  }
}

void ALumivaleScene::DestroyPlacedScene(ALumivalePlacedScene* Scene) { ALumivalePlacedScene::DestroyLater(Scene); }

bool ALumivaleScene::GetPlacingProgress(int32_t& Done, int32_t& Total) const {
  const ALumivalePlacedScene* Scene = Placed.Get();
  if (!Scene || Scene->bPlacingDone) return false;
  Done = Scene->PartsFinished;
  Total = Scene->NumReportedParts();
  return true;
}

std::vector<UStaticMeshComponent*> ALumivaleScene::PlacedParts() const {
  std::vector<UStaticMeshComponent*> Parts;
  if (const ALumivalePlacedScene* Scene = Placed.Get()) {
    Scene->GetComponents(Parts);
    // Components without a mesh are dropped here, so the queries below need no mesh test of their
    // own.
    std::erase_if(Parts, [](UStaticMeshComponent* C) { return C->GetStaticMesh() == nullptr; });
  }
  return Parts;
}

bool ALumivaleScene::PlacedBounds(FVector& Centre, FVector& HalfSize) const {
  FBox Box;
  for (UStaticMeshComponent* Part : PlacedParts())
    if (!Part->ComponentHasTag(LumivaleTags::ExcludeFromBounds)) Box += Part->GetWorldBounds();
  if (!Box.bIsValid) return false;
  Centre = Box.GetCenter();
  HalfSize = Box.GetExtent();
  // Extent along one axis is enough: a flat floor with half size (50, 50, 0) counts, a single
  // point with (0, 0, 0) does not.
  return std::abs(HalfSize.X) > 0.0001 || std::abs(HalfSize.Y) > 0.0001 || std::abs(HalfSize.Z) > 0.0001;
}

std::vector<FTaggedPartBox> ALumivaleScene::CollectTaggedPartBoxes() const {
  std::vector<FTaggedPartBox> Boxes;
  for (UStaticMeshComponent* Part : PlacedParts()) {
    // Terrain is tested first, so a part with both tags is listed once, as terrain. Parts with
    // neither tag are left out.
    if (Part->ComponentHasTag(LumivaleTags::Terrain)) Boxes.push_back({ELumivalePartType::Terrain, Part->GetWorldBounds()});
    else if (Part->ComponentHasTag(LumivaleTags::Slab)) Boxes.push_back({ELumivalePartType::Slab, Part->GetWorldBounds()});
  }
  return Boxes;
}

// Hands over terrain boxes along with the slabs, whereas TerrainRect filters its boxes down to
// terrain first.
FPlanRect ALumivaleScene::GroundSlabRect() const { return SlabRectOfBoxes(CollectTaggedPartBoxes()); }

FPlanRect ALumivaleScene::TerrainRect() const { return PlanRectOfBoxes(TerrainBoxesOf(CollectTaggedPartBoxes())); }

std::vector<FBox2D> ALumivaleScene::ExcludedPartRects() const {
  std::vector<FBox2D> Rects;
  for (UStaticMeshComponent* Part : PlacedParts()) {
    if (!Part->ComponentHasTag(LumivaleTags::ExcludeFromBounds) || Part->ComponentHasTag(LumivaleTags::Terrain) ||
        Part->ComponentHasTag(LumivaleTags::Room))
      continue;
    const FBox B = Part->GetWorldBounds();
    // Seen from above, the height falls away: a box from (0, 0, 0) to (200, 100, 50) gives the
    // rectangle (0, 0) to (200, 100). Overlapping parts keep a rectangle each.
    if (B.bIsValid) Rects.push_back(FBox2D({B.Min.X, B.Min.Y}, {B.Max.X, B.Max.Y}));
  }
  return Rects;
}

std::vector<FRoomPart> ALumivaleScene::CollectRoomParts() const {
  std::vector<FRoomPart> Parts;
  for (UStaticMeshComponent* Part : PlacedParts()) {
    if (!Part->ComponentHasTag(LumivaleTags::Room)) continue;
    // The component is held weakly, so a caller's list may outlive the model. A part without a
    // piece tag yields an empty name and so the role Other.
    Parts.push_back({TWeakObjectPtr<UStaticMeshComponent>(Part), PrefixedTagValue(*Part, LumivaleTags::RoomFacePrefix),
                     MaterialRoleOf(PrefixedTagValue(*Part, LumivaleTags::RoomPiecePrefix)), Part->GetWorldBounds()});
  }
  return Parts;
}
