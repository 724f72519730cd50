/*
 * Exercises the scene's building blocks without loading a file: mesh components, mesh data,
 * materials, textures and lights. Meshes carry material slots, components place them in a world
 * and may override those slots, and material instances pass unanswered lookups to their parent.
 * Several tests compare GetRevision before and after a change, since a rising number is how a
 * change becomes visible. The test of released pixels also crosses threads: a worker makes the
 * pixels, and the result takes effect when the game thread runs its queued tasks.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "Loop/GameThreadTasks.h"
#include "Loop/ThreadPool.h"
#include "PumpUntil.h"
#include "Scene/LightComponent.h"
#include "Scene/Material.h"
#include "Scene/StaticMeshComponent.h"
#include "World/World.h"

namespace {
// A unit quad of two triangles from (0,0,0) to (100,100,0).
std::shared_ptr<const FStaticMeshData> MakeQuad() {
  auto Data = std::make_shared<FStaticMeshData>();
  Data->Positions = {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}};
  Data->Indices.Assign({0, 1, 2, 0, 2, 3});
  // One section covers both triangles and uses material slot 0, so a mesh taking this data needs
  // at least one slot.
  Data->Sections = {{0, 0, 2, 0, 3}};
  // Bounds are computed from the positions, so this has to follow them.
  Data->UpdateBounds();
  return Data;
}
}  // namespace

TEST(StaticMeshComponentTest, WorldBoundsFollowTheParentsTransformAndRevisionMoves) {
  UWorld World;
  AActor* Actor = World.SpawnActor<AActor>(FVector(1000, 0, 0));
  ASSERT_NE(Actor, nullptr);
  auto* Part = Actor->CreateComponent<UStaticMeshComponent>("Part");
  Part->AttachToComponent(Actor->GetRootComponent());
  Part->SetRelativeScale3D({2, 2, 2});
  // Without a mesh there is nothing to measure, so the box is invalid rather than empty at the
  // actor's place.
  EXPECT_FALSE(Part->GetWorldBounds().bIsValid);

  auto Mesh = NewObject<UStaticMesh>(nullptr);
  // The slot goes in before the render data, whose section refers to it.
  Mesh->StaticMaterials.push_back({GetBaseMaterial(EBaseMaterialKind::Opaque), "slot"});
  ASSERT_TRUE(Mesh->SetRenderData(MakeQuad()));
  const uint64_t Before = Part->GetRevision();
  EXPECT_TRUE(Part->SetStaticMesh(Mesh));
  // Setting the same mesh again reports that nothing changed.
  EXPECT_FALSE(Part->SetStaticMesh(Mesh));
  EXPECT_GT(Part->GetRevision(), Before);

  Actor->SetActorRotation(FRotator(0, 90, 0));
  // Scaled by 2, the quad spans 0 to 200 on X and Y. The parent's yaw of 90 degrees takes (x, y)
  // to (-y, x), giving X from -200 to 0 and Y from 0 to 200; the actor's position then adds 1000
  // to X.
  const FBox B = Part->GetWorldBounds();
  ASSERT_TRUE(B.bIsValid);
  EXPECT_NEAR(B.Min.X, 800, 1e-6);
  EXPECT_NEAR(B.Max.X, 1000, 1e-6);
  EXPECT_NEAR(B.Min.Y, 0, 1e-6);
  EXPECT_NEAR(B.Max.Y, 200, 1e-6);
}

TEST(StaticMeshComponentTest, OverridesWinOverTheMeshSlots) {
  auto Mesh = NewObject<UStaticMesh>(nullptr);
  auto Opaque = GetBaseMaterial(EBaseMaterialKind::Opaque);
  Mesh->StaticMaterials.push_back({Opaque, "a"});
  UWorld World;
  AActor* Actor = World.SpawnActor<AActor>();
  auto* Part = Actor->CreateComponent<UStaticMeshComponent>("Part");
  Part->SetStaticMesh(Mesh);
  EXPECT_EQ(Part->GetMaterial(0), Opaque);
  auto Glassy = UMaterialInstanceDynamic::Create(GetBaseMaterial(EBaseMaterialKind::TwoSidedTranslucent));
  Part->SetMaterial(0, Glassy);
  EXPECT_EQ(Part->GetMaterial(0), Glassy);
  // Blend mode and sidedness come from the base material, as the instance sets neither.
  EXPECT_EQ(Part->GetMaterial(0)->GetBlendMode(), EBlendMode::Translucent);
  EXPECT_TRUE(Part->GetMaterial(0)->IsTwoSided());
  // A slot past the end answers null instead of failing.
  EXPECT_EQ(Part->GetMaterial(5), nullptr);
}

TEST(StaticMeshDataTest, IndexWidthAndConsistency) {
  FMeshIndexBuffer Small, Large;
  // The largest value decides the width, not the number of indices: 65535 is the last that fits 16
  // bits, 65536 the first that does not.
  Small.Assign({0, 1, 65535});
  Large.Assign({0, 1, 65536});
  EXPECT_FALSE(Small.Is32Bit());
  EXPECT_TRUE(Large.Is32Bit());
  EXPECT_EQ(Large.Get(2), 65536u);

  struct Case {
    const char* Name;
    void (*Break)(FStaticMeshData&);
  };
  // The limits follow from the quad: with 4 vertices, index 4 is the first one out of range; with
  // 6 indices, a third triangle has none left; normals and uvs need one entry per vertex.
  const Case Cases[] = {
      {"index past the vertices", [](FStaticMeshData& D) { D.Indices.Assign({0, 1, 4}); }},
      {"32-bit index past the vertices", [](FStaticMeshData& D) { D.Indices.Assign(std::vector<uint32_t>{0, 70000, 1}); }},
      {"section past the indices", [](FStaticMeshData& D) { D.Sections[0].NumTriangles = 3; }},
      {"section names a missing slot", [](FStaticMeshData& D) { D.Sections[0].MaterialIndex = 1; }},
      {"short normals", [](FStaticMeshData& D) { D.Normals = {{0, 0, 1}}; }},
      {"short uv channel", [](FStaticMeshData& D) { D.UVChannels = {{{0, 0}}}; }},
  };
  for (const Case& C : Cases) {
    // A fresh copy for each case, so one case's damage does not reach the next; MakeQuad's own
    // result is const.
    auto Data = std::make_shared<FStaticMeshData>(*MakeQuad());
    C.Break(*Data);
    UStaticMesh Mesh;
    EXPECT_FALSE(Mesh.SetRenderData(Data)) << C.Name;
  }
}

TEST(MaterialTest, InstancesFallBackToTheirParentAndIgnoreCase) {
  auto Base = GetBaseMaterial(EBaseMaterialKind::Masked);
  auto Parent = UMaterialInstanceDynamic::Create(Base);
  auto Child = UMaterialInstanceDynamic::Create(Parent);
  Parent->SetScalarParameterValue("roughnessFactor", 0.25f);
  const uint64_t Before = Child->GetRevision();
  // Set on the parent after the child's revision was read: the child must report the change
  // although nobody touched it.
  Parent->SetVectorParameterValue("SpecularColorFactor", {1, 0, 0, 1});
  EXPECT_GT(Child->GetRevision(), Before);
  EXPECT_EQ(Child->GetScalarParameterValue("ROUGHNESSFACTOR"), 0.25f);
  // The extra parentheses keep the macro from splitting the braced value at its commas.
  EXPECT_EQ(Child->GetVectorParameterValue("specularcolorfactor"), (FLinearColor{1, 0, 0, 1}));
  EXPECT_EQ(Child->GetScalarParameterValue("alphaCutoff"), 0.5f);  // the base's default
  // A name unknown to the whole chain gives no value, which differs from a value of zero.
  EXPECT_FALSE(Child->GetScalarParameterValue("nothing").has_value());
  EXPECT_EQ(Child->GetBlendMode(), EBlendMode::Masked);

  FMaterialLibrary::Register("/Game/Test/M_Test.M_Test", Child);
  EXPECT_EQ(FMaterialLibrary::Find("/game/test/m_test.m_test"), Child);
  EXPECT_EQ(FMaterialLibrary::Find("/Game/Missing"), nullptr);
}

TEST(TextureTest, TransientTexturesCheckTheirSize) {
  // Four bytes a pixel: 2 x 2 needs 16, so 15 are refused.
  EXPECT_EQ(UTexture2D::CreateTransient(2, 2, std::vector<uint8_t>(15)), nullptr);
  auto T = UTexture2D::CreateTransient(2, 1, std::vector<uint8_t>(8));
  ASSERT_NE(T, nullptr);
  EXPECT_TRUE(T->HasValidMips());
  const uint64_t Before = T->GetRevision();
  T->UpdateResource();
  EXPECT_GT(T->GetRevision(), Before);
}

TEST(TextureTest, LetGoPixelsComeBackOnlyToATextureNobodyChangedMeanwhile) {
  FGameThreadTasks::MarkCurrentThreadAsGameThread();
  const std::vector<uint8_t> Original(2 * 1 * 4, 7), Newer(2 * 1 * 4, 9);
  enum class EMeanwhile { Nothing, NewPixels, WrongShape };
  for (const EMeanwhile Meanwhile : {EMeanwhile::Nothing, EMeanwhile::NewPixels, EMeanwhile::WrongShape}) {
    auto T = UTexture2D::CreateTransient(2, 1, Original);
    ASSERT_NE(T, nullptr);
    // RemakeMips is not set yet, so the request to let the pixels go is ignored.
    T->ReleasePixels();
    EXPECT_TRUE(T->HasValidMips()) << "nothing could bring them back";
    auto Calls = std::make_shared<std::atomic<int>>(0);
    // Captures by value because this runs on a worker thread; the shared atomic lets the test read
    // the count from its own thread.
    T->RemakeMips = [Calls, Original, Meanwhile]() -> std::vector<FTexture2DMipMap> {
      ++*Calls;
      // Consistent in itself (4 x 4 x 4 = 64 bytes) but not the texture's 2 x 1, so the shape is
      // what gets it refused.
      if (Meanwhile == EMeanwhile::WrongShape) return {{4, 4, std::vector<uint8_t>(64)}};
      return {{2, 1, Original}};
    };
    T->ReleasePixels();
    ASSERT_TRUE(T->ArePixelsReleased());
    // The size stays known while the pixels are gone.
    ASSERT_EQ(T->GetSizeX(), 2);
    // False means not ready yet; this call also starts the making.
    EXPECT_FALSE(T->RequestPixels());
    EXPECT_FALSE(T->RequestPixels());  // one making at a time
    if (Meanwhile == EMeanwhile::NewPixels) {
      T->Mips[0].Pixels = Newer;
      T->UpdateResource();
    }
    // Every worker in a task queued after the making: it has finished and posted its answer.
    WaitForPoolTasks(FThreadPool::Get());
    // The worker's answer is applied here, on the game thread, so this must come after the wait.
    FGameThreadTasks::ProcessUntilIdle();
    EXPECT_EQ(*Calls, 1);
    switch (Meanwhile) {
      case EMeanwhile::Nothing:
        EXPECT_TRUE(T->RequestPixels());
        EXPECT_EQ(T->Mips[0].Pixels, Original);
        break;
      case EMeanwhile::NewPixels:
        // The late answer carries the old pixels (7) and must not overwrite the newer ones (9).
        EXPECT_EQ(T->Mips[0].Pixels, Newer);
        break;
      case EMeanwhile::WrongShape:
        EXPECT_FALSE(T->HasValidMips());
        EXPECT_FALSE(T->ArePixelsReleased()) << "no longer claims it can make them";
        EXPECT_FALSE(T->RequestPixels());
        // Leaves time for a wrongly started second making to show up in the count.
        PumpFor(0.05);
        EXPECT_EQ(*Calls, 1) << "not asked again";
        break;
    }
  }
}

TEST(LightComponentTest, SettersMarkTheRenderStateDirty) {
  UWorld World;
  AActor* Actor = World.SpawnActor<AActor>();
  auto* Spot = Actor->CreateComponent<USpotLightComponent>("Spot");
  uint64_t R = Spot->GetRevision();
  Spot->SetAttenuationRadius(500);
  EXPECT_GT(Spot->GetRevision(), R);
  // Read again so that the next setter has to raise the revision by itself.
  R = Spot->GetRevision();
  Spot->SetSourceRadius(3);
  EXPECT_GT(Spot->GetRevision(), R);
  EXPECT_EQ(Actor->CreateComponent<UDirectionalLightComponent>("Sun")->IntensityUnits, ELightUnits::Lux);
}
