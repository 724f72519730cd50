#pragma once
// The scene actor: turns the bytes of a downloaded binary glTF file into a placed model. The file
// is parsed on a thread of its own; the model is placed as an ALumivalePlacedScene and the outcome
// is reported with the caller's ticket. A newer version of the shown model is placed hidden
// beside it and swapped in when done, so a followed model changes without an empty frame.
// It also answers questions about the placed model: bounds, tagged rectangles, room parts and
// placing progress.
//
// Game thread only, except the parse job, which owns its bytes and its parser and touches no
// actor. Every completion carries the load generation it started with and is dropped when that
// is no longer current, or when the scene is gone.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Core/Delegate.h"
#include "Gltf/glTFRuntimeAsset.h"
#include "Scene/Box2D.h"
#include "Scene/LumivalePlacedScene.h"
#include "Scene/LumivalePlanRect.h"
#include "Scene/LumivaleRoomPiece.h"
#include "Scene/LumivaleSceneDescription.h"
#include "World/Actor.h"

struct FRoomPart {
  TWeakObjectPtr<UStaticMeshComponent> Component;
  std::string FaceName;
  ERoomPiece Piece = ERoomPiece::Other;
  FBox Box;
};

class ALumivaleScene : public AActor {
 public:
  ALumivaleScene();
  ~ALumivaleScene() override;
  // Leaving play takes the placed models along, silently, and makes any parse in flight stale.
  void EndPlay(EEndPlayReason Reason) override;

  // A new model finished placing (true), or could not be read or spawned (false).
  TMulticastDelegate<bool, int32_t> OnLoaded;
  // A newer version replaced the shown model (true), or could not be read or spawned (false).
  TMulticastDelegate<bool, int32_t> OnReplaced;
  // At the end of every ClearScene.
  TMulticastDelegate<> OnCleared;

  std::string ModelName;
  int32_t Ticket = 0;
  // Raised by every load, ClearScene and effective DropArriving; a caller may raise it to make a
  // parse in flight stale without touching what is shown.
  int32_t LoadGeneration = 0;
  FSceneDescription Description;         // of the shown model
  FSceneDescription PendingDescription;  // of the version being placed
  bool bReplacing = false;

  // Loads Bytes as a new model; the answer comes through OnLoaded with Ticket.
  void LoadSceneBytes(const std::string& Name, std::vector<uint8_t> Bytes, int32_t InTicket);
  // Loads Bytes as a newer version of the shown model; the answer comes through OnReplaced.
  void ReplaceSceneBytes(const std::string& Name, std::vector<uint8_t> Bytes, int32_t InTicket);
  // Removes the shown and the arriving model and makes any parse in flight stale.
  void ClearScene();
  // Gives up a newer version being loaded or placed; the shown model stays.
  void DropArriving();
  // The completion of a parse; null means the file could not be read.
  void OnAssetLoaded(std::shared_ptr<UglTFRuntimeAsset> Asset);

  ALumivalePlacedScene* GetPlaced() const { return Placed.Get(); }
  ALumivalePlacedScene* GetArriving() const { return Arriving.Get(); }

  // False when nothing is placed or placing has finished; else the parts done and in all.
  bool GetPlacingProgress(int32_t& Done, int32_t& Total) const;
  // The box around the shown model's parts, those left out of the bounds excepted. False (the
  // outputs untouched) without parts or for a box without extent.
  bool PlacedBounds(FVector& Centre, FVector& HalfSize) const;
  std::vector<FTaggedPartBox> CollectTaggedPartBoxes() const;
  FPlanRect GroundSlabRect() const;
  FPlanRect TerrainRect() const;
  // Plan rectangles of the parts left out of the bounds that are neither terrain nor room.
  std::vector<FBox2D> ExcludedPartRects() const;
  std::vector<FRoomPart> CollectRoomParts() const;

  // The kit's loader configuration for model and building files.
  static FglTFRuntimeConfig MakeLoaderConfig();

 private:
  void LoadFromBytes(const std::string& Name, std::vector<uint8_t> Bytes, int32_t InTicket, bool bReplace);
  ALumivalePlacedScene* SpawnPlacedScene(std::shared_ptr<UglTFRuntimeAsset> Asset, bool bHidden);
  void DestroyPlacedScene(ALumivalePlacedScene* Scene);
  void FinishPlacing();
  void FinishArriving();
  // The shown model's static-mesh components that hold a mesh, in component order.
  std::vector<UStaticMeshComponent*> PlacedParts() const;
  TWeakObjectPtr<ALumivalePlacedScene> Placed;
  TWeakObjectPtr<ALumivalePlacedScene> Arriving;
};
