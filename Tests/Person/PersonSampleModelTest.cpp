// The person on a real model file: a sample binary glTF from Debian's assimp-testmodels, placed
// through the glTF kit, its collision built from the meshes' CPU copy.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "Gltf/glTFRuntimeAssetActorAsync.h"
#include "Loop/GameThreadTasks.h"
#include "PumpUntil.h"
#include "PersonFixture.h"

namespace {

const char* const SampleModel = "/usr/share/assimp/models/glTF2/BoxTextured-glTF-Binary/BoxTextured.glb";

AActor* PlaceSample(UWorld& World) {
  std::ifstream File(SampleModel, std::ios::binary);
  auto Parsed = FglTFRuntimeParser::FromData(std::vector<uint8_t>(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>()), {});
  if (!Parsed.Parser) return nullptr;
  auto Asset = NewObject<UglTFRuntimeAsset>(nullptr);
  if (!Asset->SetParser(Parsed.Parser)) return nullptr;
  auto* Actor = World.SpawnActor<AglTFRuntimeAssetActorAsync>(FVector::Zero(), FRotator(), Asset);
  // The meshes are built on the thread pool and handed back through the game thread's queue.
  return PumpUntil([Actor] { return !Actor->IsLoadingMeshes(); }, 60) ? Actor : nullptr;
}

TEST(PersonSampleModelTest, StandsOnTheSampleModelAndItsSidesStopASolidWalker) {
  if (!std::filesystem::exists(SampleModel)) GTEST_SKIP() << "assimp-testmodels is not installed";
  FGameThreadTasks::MarkCurrentThreadAsGameThread();
  FPersonFixture F(true, false);
  AActor* Model = PlaceSample(*F.World);
  ASSERT_NE(Model, nullptr);
  const FBox Bounds = Model->GetComponentsBoundingBox();
  ASSERT_TRUE(Bounds.bIsValid);
  const FVector Centre = Bounds.GetCenter();
  SpawnBoxes(*F.World, {FBox({-2000, -2000, Bounds.Min.Z - 10}, {2000, 2000, Bounds.Min.Z})});  // the ground it stands on
  F.Person->SetScene(Centre, float(Bounds.GetExtent().Size()), float(Bounds.Min.Z));

  F.Person->StandAt({Centre.X, Centre.Y, Bounds.Max.Z + 50}, FRotator::Zero());
  F.Frames(0.5);
  EXPECT_NEAR(F.Person->GetEyeLocation().Z, Bounds.Max.Z + 165, 0.3) << "on top of the model";

  // From beside the model, walking at it: its side is higher than a step, so it stops there.
  ASSERT_GT(Bounds.Max.Z - Bounds.Min.Z, 35);
  const double Start = Bounds.Min.X - 200;
  F.Person->StandAt({Start, Centre.Y, Bounds.Min.Z + 10}, FRotator::Zero());
  F.Hold(SDLK_w, 1.5);
  EXPECT_LE(F.Person->GetActorLocation().X, Bounds.Min.X - 34 + 0.01);
  EXPECT_GT(F.Person->GetActorLocation().X, Start + 100);
}

}  // namespace
