#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include "Loop/ThreadPool.h"

#include "Physics/PhysicsScene.h"
#include "SceneTestWorld.h"
#include "Shell/LumivaleJournal.h"
#include "Support/TestHome.h"
#include "TestGltf.h"
#include "TestImages.h"

namespace {
std::vector<uint8_t> OneBox(const nlohmann::json& NodeExtras = nullptr) {
  FTestGltf G;
  nlohmann::json Node = {{"mesh", G.AddBoxMesh()}};
  if (!NodeExtras.is_null()) Node["extras"] = NodeExtras;
  G.AddNode(Node);
  return G.Glb();
}
}  // namespace

TEST(SceneLoaderTest, PlacesDebiansSampleModels) {
  struct Case {
    const char* File;
    int Parts;
    FVector Centre, HalfSize;
    double Tolerance;
  };
  const Case Cases[] = {
      {"glTF2/BoxTextured-glTF-Binary/BoxTextured.glb", 1, {0, 0, 0}, {50, 50, 50}, 1e-4},
      {"glTF2/BoxBadNormals-glTF-Binary/BoxBadNormals.glb", 1, {0, 0, 0}, {50, 50, 50}, 1e-4},
      {"glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb", 67, {237.0794, -80.0654, -3651.2159}, {13762.9202, 37249.2823, 15177.0664}, 0.05},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.File);
    FSceneTestWorld T;
    const std::vector<uint8_t> Bytes = ReadSampleModel(C.File);
    ASSERT_FALSE(Bytes.empty());
    T.Scene->LoadSceneBytes("sample", Bytes, 7);
    ASSERT_TRUE(T.PumpUntilAnswers(1));
    ASSERT_EQ(T.Answers()[0].bOk, true);
    EXPECT_EQ(T.Answers()[0].Ticket, 7);
    ALumivalePlacedScene* Placed = T.Scene->GetPlaced();
    ASSERT_NE(Placed, nullptr);
    EXPECT_TRUE(Placed->bPlacingDone);
    EXPECT_EQ(Placed->NumReportedParts(), C.Parts);
    EXPECT_EQ(Placed->PartsFinished, C.Parts);
    FVector Centre, Half;
    ASSERT_TRUE(T.Scene->PlacedBounds(Centre, Half));
    for (int Axis = 0; Axis < 3; ++Axis) {
      const double Got[3] = {Centre.X, Centre.Y, Centre.Z}, Want[3] = {C.Centre.X, C.Centre.Y, C.Centre.Z};
      const double GotHalf[3] = {Half.X, Half.Y, Half.Z}, WantHalf[3] = {C.HalfSize.X, C.HalfSize.Y, C.HalfSize.Z};
      EXPECT_NEAR(Got[Axis], Want[Axis], C.Tolerance) << "centre axis " << Axis;
      EXPECT_NEAR(GotHalf[Axis], WantHalf[Axis], C.Tolerance) << "half axis " << Axis;
    }
    std::vector<UStaticMeshComponent*> Parts;
    Placed->GetComponents(Parts);
    // Every part's collision came with its mesh, built off the game thread: the world builds none.
    FHitResult Hit;
    EXPECT_TRUE(FPhysicsScene::Get(T.World).LineTraceSingleByChannel(Hit, Centre + FVector(0, 0, Half.Z * 3), Centre - FVector(0, 0, Half.Z * 3),
                                                                    ECollisionChannel::Visibility, {}));
    EXPECT_EQ(FPhysicsScene::Get(T.World).GetMeshBuildCount(), 0u);
    for (UStaticMeshComponent* Part : Parts) {
      ASSERT_NE(Part->GetStaticMesh(), nullptr);
      EXPECT_NE(Part->GetStaticMesh()->GetCollisionMesh(), nullptr);
      const auto& Data = *Part->GetStaticMesh()->GetRenderData();
      for (const FVector3f& N : Data.Normals) EXPECT_NEAR(N.ToVector().Size(), 1.0, 1e-4);  // bad normals are remade
      for (int32_t Slot = 0; Slot < Part->GetNumMaterials(); ++Slot) {
        ASSERT_NE(Part->GetMaterial(Slot), nullptr);
        EXPECT_EQ(Part->GetMaterial(Slot)->GetBlendMode(), EBlendMode::Opaque);
        EXPECT_FALSE(Part->GetMaterial(Slot)->IsTwoSided());
      }
    }
  }
}

TEST(SceneLoaderTest, TexturedSampleGetsAFittedMipChain) {
  FSceneTestWorld T;
  T.Scene->LoadSceneBytes("box", ReadSampleModel("glTF2/BoxTextured-glTF-Binary/BoxTextured.glb"), 1);
  ASSERT_TRUE(T.PumpUntilAnswers(1));
  auto* Part = T.Scene->GetPlaced()->FindComponentByClass<UStaticMeshComponent>();
  ASSERT_NE(Part, nullptr);
  auto Texture = Part->GetMaterial(0)->GetTextureParameterValue(MaterialParameterNames::BaseColorTexture);
  ASSERT_NE(Texture, nullptr);
  EXPECT_TRUE(Texture->SRGB);
  EXPECT_EQ(Texture->LODGroup, ETextureGroup::TEXTUREGROUP_Project02);
  EXPECT_TRUE(Texture->HasValidMips());
  EXPECT_EQ(Texture->Mips.back().SizeX, 1);
  EXPECT_EQ(Texture->Mips.back().SizeY, 1);
  // The sample's picture is 211 x 211: the largest power of two not above it is 128.
  EXPECT_EQ(Texture->GetSizeX(), 128);
  EXPECT_EQ(Texture->GetSizeY(), 128);
  EXPECT_EQ(Texture->Mips.size(), 8u);
}

namespace {
// Eight boxes in a row, each with a picture of its own.
FTestGltf EightPicturedParts() {
  FTestGltf G;
  for (int P = 0; P < 8; ++P) {
    const int Texture = G.AddTexture(TestImages::EncodePng(8, 8, TestImages::Solid(8, 8, uint8_t(P * 30), 0, 0)), "image/png");
    const int Material = G.AddMaterial({{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", Texture}}}}}});
    G.AddNode({{"mesh", G.AddBoxMesh(Material)}, {"translation", {P * 2.0, 0, 0}}});
  }
  return G;
}
}  // namespace

// Eight parts with a picture each: the pictures build a few at a time, never all at once (each
// holds its decoded picture and mip chain meanwhile), one after another without waiting for the
// game thread (a frame) between two, and every part still gets its own.
TEST(SceneLoaderTest, PicturesBuildAFewAtATimeAndEveryPartGetsItsOwn) {
  const FTestGltf G = EightPicturedParts();
  std::atomic<int> Building = 0, MostAtOnce = 0, Started = 0;
  const uint64_t Hook = FglTFRuntimeParser::AddImageMipsHook([&](const FglTFRuntimeParser&, std::vector<FglTFRuntimeMipMap>&, const FglTFRuntimeImagesConfig&) {
    ++Started;
    const int Now = ++Building;
    for (int Seen = MostAtOnce; Now > Seen && !MostAtOnce.compare_exchange_weak(Seen, Now);) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    --Building;
  });
  FSceneTestWorld T;
  T.Scene->LoadSceneBytes("pictures", G.Glb(), 1);
  ASSERT_TRUE(T.Pump([&] { return Started > 0; }));
  // The game thread is held up now (a long frame): the pictures still build, all of them.
  EXPECT_TRUE(WaitUntil([&] { return Started == 8 && Building == 0; }));
  const bool bAnswered = T.PumpUntilAnswers(1);
  FglTFRuntimeParser::RemoveImageMipsHook(Hook);
  ASSERT_TRUE(bAnswered);
  EXPECT_LE(size_t(MostAtOnce), AglTFRuntimeAssetActorAsync::MaxTextureBuildsInFlight());
  if (FThreadPool::Get().NumThreads() >= 4) {
    EXPECT_GE(MostAtOnce, 2) << "still in parallel";
  }
  std::vector<UStaticMeshComponent*> Parts;
  T.Scene->GetPlaced()->GetComponents(Parts);
  ASSERT_EQ(Parts.size(), 8u);
  std::set<uint8_t> Blues;
  for (UStaticMeshComponent* Part : Parts) {
    auto Texture = Part->GetMaterial(0)->GetTextureParameterValue(MaterialParameterNames::BaseColorTexture);
    ASSERT_NE(Texture, nullptr);
    Blues.insert(Texture->Mips[0].Pixels[0]);
  }
  EXPECT_EQ(Blues.size(), 8u);
}

TEST(SceneLoaderTest, InfiniteValuesLeaveAPartWithoutBounds) {
  FSceneTestWorld T;
  T.Scene->LoadSceneBytes("inf", ReadSampleModel("glTF2/BoxWithInfinites-glTF-Binary/BoxWithInfinites.glb"), 1);
  ASSERT_TRUE(T.PumpUntilAnswers(1));
  EXPECT_TRUE(T.Answers()[0].bOk);
  ASSERT_NE(T.Scene->GetPlaced(), nullptr);
  EXPECT_EQ(T.Scene->GetPlaced()->NumReportedParts(), 1);
  FVector Centre(1, 2, 3), Half(4, 5, 6);
  EXPECT_FALSE(T.Scene->PlacedBounds(Centre, Half));
  EXPECT_EQ(Centre, FVector(1, 2, 3));
  auto* Part = T.Scene->GetPlaced()->FindComponentByClass<UStaticMeshComponent>();
  for (const FVector3f& P : Part->GetStaticMesh()->GetRenderData()->Positions) EXPECT_TRUE(P.ToVector().IsFinite());
}

TEST(SceneLoaderTest, AnsweringFollowsTheLatestLoad) {
  FTestHome Home;
  JournalStart("test");
  FSceneTestWorld T;
  // Two loads in quick succession: only the second is placed, with its ticket.
  T.Scene->LoadSceneBytes("first", OneBox(), 1);
  T.Scene->LoadSceneBytes("second", ReadSampleModel("glTF2/BoxTextured-glTF-Binary/BoxTextured.glb"), 2);
  ASSERT_TRUE(T.PumpUntilAnswers(1));
  T.Pump([] { return FLumivaleSceneTasks::NumTrackedTasks() == 0; });
  T.Pump([] { return false; }, 0.05);
  ASSERT_EQ(T.Answers().size(), 1u);
  EXPECT_EQ(T.Answers()[0].Ticket, 2);
  EXPECT_EQ(T.Scene->ModelName, "second");

  // A corrupt new file: the shown model goes (OnCleared) and the answer is false.
  T.Events.clear();
  std::vector<uint8_t> Corrupt = OneBox();
  Corrupt.resize(Corrupt.size() / 2);
  T.Scene->LoadSceneBytes("broken", Corrupt, 3);
  ASSERT_TRUE(T.PumpUntilAnswers(1));
  ASSERT_EQ(T.Events.size(), 2u);
  EXPECT_EQ(T.Events[0].Kind, 'C');
  EXPECT_FALSE(T.Events[1].bOk);
  EXPECT_EQ(T.Events[1].Ticket, 3);
  EXPECT_EQ(T.Scene->GetPlaced(), nullptr);
  EXPECT_TRUE(T.Pump([&] { return T.NumPlacedSceneActors() == 0; }));

  // A clear while a parse runs: no answer follows.
  T.Events.clear();
  T.Scene->LoadSceneBytes("late", OneBox(), 4);
  T.Scene->ClearScene();
  T.Pump([] { return FLumivaleSceneTasks::NumTrackedTasks() == 0; });
  T.Pump([] { return false; }, 0.05);
  EXPECT_TRUE(T.Answers().empty());

  // A file without static-mesh parts places at once with 0 parts and has no bounds.
  FTestGltf Empty;
  Empty.AddNode({{"name", "nothing"}});
  T.Scene->LoadSceneBytes("empty", Empty.Glb(), 5);
  ASSERT_TRUE(T.PumpUntilAnswers(1));
  EXPECT_TRUE(T.Answers()[0].bOk);
  FVector C, H;
  EXPECT_FALSE(T.Scene->PlacedBounds(C, H));
  const std::string Journal = ReadJournal();
  EXPECT_NE(Journal.find("A model placed: 0 parts"), std::string::npos);
  EXPECT_NE(Journal.find("A model placed: 1 parts"), std::string::npos);
  EXPECT_NE(Journal.find("A model could not be read: truncated header"), std::string::npos);
}

TEST(SceneLoaderTest, NewerVersionsArePlacedHiddenAndSwappedIn) {
  FSceneTestWorld T;
  // Nothing shown: the arriving version becomes the placed one.
  T.Scene->ReplaceSceneBytes("model", OneBox(), 1);
  ASSERT_TRUE(T.PumpUntilAnswers(1));
  ASSERT_EQ(T.Answers()[0].Kind, 'R');
  EXPECT_TRUE(T.Answers()[0].bOk);
  ALumivalePlacedScene* First = T.Scene->GetPlaced();
  ASSERT_NE(First, nullptr);
  EXPECT_FALSE(First->IsHidden());
  EXPECT_TRUE(First->GetActorEnableCollision());
  EXPECT_FALSE(T.Scene->bReplacing);

  // Two replacements in a row: only the second is swapped in; the first shown one goes.
  T.Events.clear();
  TWeakObjectPtr<ALumivalePlacedScene> WeakFirst(First);
  T.Scene->ReplaceSceneBytes("model", OneBox({{"excludeFromBounds", true}}), 2);
  T.Scene->ReplaceSceneBytes("model", ReadSampleModel("glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb"), 3);
  EXPECT_TRUE(T.Scene->bReplacing);
  ASSERT_TRUE(T.PumpUntilAnswers(1));
  ASSERT_EQ(T.Answers().size(), 1u);
  EXPECT_EQ(T.Answers()[0].Ticket, 3);
  EXPECT_EQ(T.Scene->GetPlaced()->NumReportedParts(), 67);
  EXPECT_EQ(T.Scene->GetArriving(), nullptr);
  EXPECT_TRUE(T.Pump([&] { return !WeakFirst.IsValid() && T.NumPlacedSceneActors() == 1; }));

  // A broken newer version leaves the shown model alone.
  T.Events.clear();
  T.Scene->ReplaceSceneBytes("model", {'n', 'o'}, 4);
  ASSERT_TRUE(T.PumpUntilAnswers(1));
  EXPECT_FALSE(T.Answers()[0].bOk);
  EXPECT_NE(T.Scene->GetPlaced(), nullptr);

  // Dropping with nothing arriving changes nothing; dropping a parse makes it stale.
  const int32_t Generation = T.Scene->LoadGeneration;
  T.Scene->DropArriving();
  EXPECT_EQ(T.Scene->LoadGeneration, Generation);
  T.Events.clear();
  T.Scene->ReplaceSceneBytes("model", OneBox(), 5);
  T.Scene->DropArriving();
  T.Pump([] { return FLumivaleSceneTasks::NumTrackedTasks() == 0; });
  T.Pump([] { return false; }, 0.05);
  EXPECT_TRUE(T.Answers().empty());
  EXPECT_FALSE(T.Scene->bReplacing);
}

TEST(SceneLoaderTest, ASceneTornDownWhilePlacingIsNeverUsedAgain) {
  // A model of many parts is still placing when its scene and the scene actor go away.
  FTestGltf G;
  for (int I = 0; I < 40; ++I) G.AddNode({{"mesh", G.AddBoxMesh()}, {"translation", {I, 0, 0}}});
  const auto Bytes = G.Glb();
  FSceneTestWorld T;
  T.Scene->LoadSceneBytes("many", Bytes, 1);
  ASSERT_TRUE(T.Pump([&] {
    int32_t Done = 0, Total = 0;
    return T.Scene->GetPlacingProgress(Done, Total) && Total == 40;
  }));
  T.Scene->ClearScene();
  T.Scene->LoadSceneBytes("many again", Bytes, 2);
  T.Scene->Destroy();
  T.Pump([] { return FLumivaleSceneTasks::NumTrackedTasks() == 0; });
  T.Pump([] { return false; }, 0.2);
  EXPECT_TRUE(T.Answers().empty());
  EXPECT_EQ(T.NumPlacedSceneActors(), 0);
  T.Scene = T.World.SpawnActor<ALumivaleScene>();  // for the fixture's own end
}

TEST(SceneLoaderTest, AWorldThatRefusesTheSpawnGetsAFalseAnswer) {
  FSceneTestWorld T;
  T.Scene->LoadSceneBytes("shown", OneBox(), 1);
  ASSERT_TRUE(T.PumpUntilAnswers(1));
  T.World.bRefuseSpawns = true;
  T.Scene->ReplaceSceneBytes("newer", OneBox(), 2);
  ASSERT_TRUE(T.PumpUntilAnswers(2));
  EXPECT_EQ(T.Answers()[1].Kind, 'R');
  EXPECT_FALSE(T.Answers()[1].bOk);
  EXPECT_NE(T.Scene->GetPlaced(), nullptr);  // the shown model stays
  EXPECT_FALSE(T.Scene->bReplacing);
  T.Scene->LoadSceneBytes("new", OneBox(), 3);
  ASSERT_TRUE(T.PumpUntilAnswers(3));
  EXPECT_EQ(T.Answers()[2].Kind, 'L');
  EXPECT_FALSE(T.Answers()[2].bOk);
  EXPECT_EQ(T.Scene->GetPlaced(), nullptr);
  T.World.bRefuseSpawns = false;
}

TEST(SceneLoaderTest, NodeCyclesAndSharedChildrenPlaceEachNodeOnce) {
  FTestGltf G;
  const int Box = G.AddBoxMesh();
  const int A = G.AddNode({{"mesh", Box}});
  const int B = G.AddNode({{"mesh", Box}}, A);
  G.Doc["nodes"][B]["children"] = {A, B};                 // back to its parent, and itself
  G.Doc["scenes"][0]["nodes"].push_back(B);              // a child listed as a root too
  G.Doc["scenes"].push_back({{"nodes", {A}}});           // and a second scene with the same root
  FSceneTestWorld T;
  T.Scene->LoadSceneBytes("cycle", G.Glb(), 1);
  ASSERT_TRUE(T.PumpUntilAnswers(1));
  ASSERT_TRUE(T.Answers()[0].bOk);
  EXPECT_EQ(T.Scene->GetPlaced()->NumReportedParts(), 2);
}
