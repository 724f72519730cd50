#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "Console/ConsoleVariables.h"
#include "Loop/GameThreadTasks.h"
#include "PumpUntil.h"
#include "Loop/ThreadPool.h"
#include "Scene/LumivaleBounceLight.h"
#include "Scene/Material.h"
#include "Scene/StaticMeshComponent.h"
#include "World/World.h"

namespace {

// Closed boxes as one mesh, one section per box so that each may have a material slot of its
// own. Faces front outwards by the engine's rule: (C - A) x (B - A) points out.
std::shared_ptr<UStaticMesh> MakeBoxMesh(const std::vector<FBox>& Boxes, const std::vector<EBaseMaterialKind>& Kinds = {}) {
  auto Data = std::make_shared<FStaticMeshData>();
  std::vector<uint32_t> Indices;
  static const int Faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  auto Mesh = NewObject<UStaticMesh>(nullptr);
  for (std::size_t Box = 0; Box < Boxes.size(); ++Box) {
    const FBox& B = Boxes[Box];
    const uint32_t Base = uint32_t(Data->Positions.size());
    for (int Corner = 0; Corner < 8; ++Corner)
      Data->Positions.push_back({float((Corner & 1) ? B.Max.X : B.Min.X), float((Corner & 2) ? B.Max.Y : B.Min.Y),
                                 float((Corner & 4) ? B.Max.Z : B.Min.Z)});
    FStaticMeshSection Section;
    Section.FirstIndex = uint32_t(Indices.size());
    Section.NumTriangles = 12;
    Section.MaterialIndex = Kinds.empty() ? 0 : int32_t(Box);
    Data->Sections.push_back(Section);
    for (const auto& F : Faces)
      for (int I : {F[0], F[2], F[1], F[0], F[3], F[2]}) Indices.push_back(Base + uint32_t(I));
    if (!Kinds.empty()) Mesh->StaticMaterials.push_back({GetBaseMaterial(Kinds[Box]), "slot"});
  }
  if (Kinds.empty()) Mesh->StaticMaterials.push_back({GetBaseMaterial(EBaseMaterialKind::Opaque), "slot"});
  Data->Indices.Assign(Indices);
  Data->UpdateBounds();
  EXPECT_TRUE(Mesh->SetRenderData(Data));
  Mesh->SetName("Boxes");
  return Mesh;
}

// The field read back the way a renderer reads it: volume space from the stored bounds, the
// cell of the indirection table, trilinear within that brick, the byte decoded to centimetres.
// Nothing where no brick holds the point.
std::optional<float> SampleField(const FDistanceFieldVolumeData& Field, const FVector& Local) {
  const FSparseDistanceFieldMip& Mip = Field.Mips[0];
  const FVector Min = Field.LocalSpaceMeshBoundsMin.ToVector(), Max = Field.LocalSpaceMeshBoundsMax.ToVector();
  const FVector Centre = (Min + Max) * 0.5, Half = (Max - Min) * 0.5;
  const double LocalToVolume = 1.0 / std::max({Half.X, Half.Y, Half.Z});
  const FVector Volume = (Local - Centre) * LocalToVolume;
  const double V[3] = {Volume.X, Volume.Y, Volume.Z};
  const float Scale[3] = {Mip.VolumeToVirtualUVScale.X, Mip.VolumeToVirtualUVScale.Y, Mip.VolumeToVirtualUVScale.Z};
  const float Add[3] = {Mip.VolumeToVirtualUVAdd.X, Mip.VolumeToVirtualUVAdd.Y, Mip.VolumeToVirtualUVAdd.Z};
  int32_t Cell[3], Base[3];
  double Frac[3];
  for (int Axis = 0; Axis < 3; ++Axis) {
    const int32_t N = Mip.IndirectionDimensions[Axis];
    const double Voxel = (V[Axis] * Scale[Axis] + Add[Axis]) * N * 7;
    if (Voxel < 0 || Voxel > N * 7) return std::nullopt;
    Cell[Axis] = std::min(int32_t(Voxel / 7), N - 1);
    const double InBrick = Voxel - Cell[Axis] * 7;
    Base[Axis] = std::min(int32_t(InBrick), 6);
    Frac[Axis] = InBrick - Base[Axis];
  }
  const uint8_t* Brick = Field.BrickData(Mip, Field.BrickOf(Mip, Cell[0], Cell[1], Cell[2]));
  if (!Brick) return std::nullopt;
  double Value = 0;
  for (int Corner = 0; Corner < 8; ++Corner) {
    const int Dx = Corner & 1, Dy = (Corner >> 1) & 1, Dz = (Corner >> 2) & 1;
    const double W = (Dx ? Frac[0] : 1 - Frac[0]) * (Dy ? Frac[1] : 1 - Frac[1]) * (Dz ? Frac[2] : 1 - Frac[2]);
    Value += W * Brick[(Base[0] + Dx) + 8 * (Base[1] + Dy) + 64 * (Base[2] + Dz)];
  }
  const double VolumeDistance = Value / 255.0 * Mip.DistanceFieldToVolumeScaleBias.X + Mip.DistanceFieldToVolumeScaleBias.Y;
  return float(VolumeDistance / LocalToVolume);
}

struct FRequestWorld {
  UWorld World;
  FRequestWorld() {
    FGameThreadTasks::MarkCurrentThreadAsGameThread();
    World.BeginPlay();
  }
  ~FRequestWorld() {
    CancelBounceLight();
    World.EndPlay(EEndPlayReason::Quit);
  }
  UStaticMeshComponent* Show(const std::shared_ptr<UStaticMesh>& Mesh, const FVector& Scale = FVector::One()) {
    AActor* Actor = World.SpawnActor<AActor>();
    auto* Component = Actor->CreateComponent<UStaticMeshComponent>("Part");
    Component->AttachToComponent(Actor->GetRootComponent());
    Component->SetRelativeScale3D(Scale);
    Component->SetStaticMesh(Mesh);
    return Component;
  }
  // Runs the game thread's tasks until nothing is pending or Seconds have passed.
  bool PumpUntilIdle(double Seconds = 60) {
    return PumpUntil([] { return !IsBounceLightPending(); }, Seconds);
  }
};

}  // namespace

TEST(BounceLightFieldTest, ClosedBoxIsNegativeInsidePositiveOutsideAndZeroOnItsFaces) {
  auto Mesh = MakeBoxMesh({FBox({-50, -50, -50}, {50, 50, 50})});
  const auto Geometry = FBounceLightMesh::FromMesh(*Mesh);
  ASSERT_TRUE(Geometry);
  EXPECT_FALSE(Geometry->bMostlyTwoSided);
  // Twice the scale: 0.4 voxels per centimetre, 100 cm give 40 / 7 -> 6 bricks per axis.
  const auto Field = BuildBounceLightField(*Geometry, 2.0f, FBounceLightSizes{}, CurrentBounceLightGeneration(), FThreadPool::Get());
  ASSERT_TRUE(Field);
  const FSparseDistanceFieldMip& Mip = Field->Mips[0];
  EXPECT_EQ(Mip.IndirectionDimensions[0], 6);
  EXPECT_EQ(Mip.IndirectionDimensions[2], 6);
  EXPECT_GT(Mip.NumDistanceFieldBricks, 0);
  EXPECT_LE(Mip.NumDistanceFieldBricks, 6 * 6 * 6);
  EXPECT_EQ(Field->AlwaysLoadedMip.size(), std::size_t(6 * 6 * 6 * 4 + Mip.NumDistanceFieldBricks * 512));
  EXPECT_EQ(Field->Mips[1].NumDistanceFieldBricks, Mip.NumDistanceFieldBricks);

  // One voxel: the volume (bounds plus a voxel of border) over 6 bricks of 7 steps.
  const double Voxel = 100.0 / (6 * 7 - 2);
  // Inside, within the band the sign rays decide (the nearest face closer than half the trace
  // distance); deeper voxels read as far away, which the lighting never looks at.
  for (const FVector& Inside : {FVector(46, 0, 0), FVector(-30, 45, 20), FVector(0, 0, -46), FVector(45, 45, 45)}) {
    const auto D = SampleField(*Field, Inside);
    ASSERT_TRUE(D) << Inside.X << "," << Inside.Y << "," << Inside.Z;
    EXPECT_LT(*D, 0) << Inside.X << "," << Inside.Y << "," << Inside.Z;
  }
  for (const FVector& Outside : {FVector(52, 0, 0), FVector(0, -52, 10), FVector(51, 51, 51)}) {
    const auto D = SampleField(*Field, Outside);
    ASSERT_TRUE(D) << Outside.X;
    EXPECT_GT(*D, 0) << Outside.X << "," << Outside.Y << "," << Outside.Z;
  }
  for (const FVector& OnFace : {FVector(50, 0, 0), FVector(0, 50, 10), FVector(-20, 10, -50), FVector(50, 50, 0)}) {
    const auto D = SampleField(*Field, OnFace);
    ASSERT_TRUE(D);
    EXPECT_LT(std::abs(*D), Voxel) << OnFace.X << "," << OnFace.Y << "," << OnFace.Z;
  }
}

TEST(BounceLightFieldTest, FlatMeshGetsACentimetreOfThicknessAndTwoSidedMeshesAWiderBox) {
  // A two-sided quad in the plane z = 0.
  auto Data = std::make_shared<FStaticMeshData>();
  Data->Positions = {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}};
  Data->Indices.Assign({0, 1, 2, 0, 2, 3});
  Data->Sections = {{0, 0, 2, 0, 3}};
  Data->UpdateBounds();
  auto Mesh = NewObject<UStaticMesh>(nullptr);
  Mesh->StaticMaterials.push_back({GetBaseMaterial(EBaseMaterialKind::TwoSided), "slot"});
  ASSERT_TRUE(Mesh->SetRenderData(Data));
  const auto Geometry = FBounceLightMesh::FromMesh(*Mesh);
  ASSERT_TRUE(Geometry);
  EXPECT_TRUE(Geometry->bMostlyTwoSided);
  const auto Field = BuildBounceLightField(*Geometry, 1.0f, FBounceLightSizes{}, CurrentBounceLightGeneration(), FThreadPool::Get());
  ASSERT_TRUE(Field);
  EXPECT_EQ(Field->Mips[0].IndirectionDimensions[2], 1);
  // Half a size of 1 cm across the plane, widened for a two-sided mesh by 2 / (7 - 0.5).
  EXPECT_NEAR(Field->LocalSpaceMeshBoundsMax.Z, 1 + 2 / 6.5, 1e-4);
  EXPECT_LT(Field->LocalSpaceMeshBoundsMin.X, 0);
  // Two-sided: never inside, so nothing reads negative.
  const auto D = SampleField(*Field, FVector(50, 50, 0.5));
  ASSERT_TRUE(D);
  EXPECT_GE(*D, -0.5);
}

TEST(BounceLightFieldTest, BricksPerAxisFollowTheResolutionSetting) {
  const struct {
    int32_t Resolution, Bricks;
  } Cases[] = {{512, 37}, {14, 1}, {2, 1}, {1 << 20, 1023}, {100, 7}};
  for (const auto& Case : Cases) EXPECT_EQ(MaxBricksPerAxis(Case.Resolution), Case.Bricks) << Case.Resolution;
}

TEST(BounceLightFieldTest, AMeshAtTheBrickCapKeepsCubicVoxelsAtEveryScale) {
  // A long box reaches 37 bricks on its longest side; the density falls on all three axes
  // alike, so the shorter sides keep bricks of about the same size whatever the scale. Capped
  // on each axis alone, 14 m would take 37 bricks too, at five times as fine a step.
  const struct {
    FVector Size;
    float Scale;
    int32_t Bricks[3];
  } Cases[] = {
      {{7000, 1400, 700}, 1.0f, {37, 7, 4}},
      {{7000, 1400, 700}, 4.0f, {37, 7, 4}},
      {{140, 70, 35}, 2.0f, {8, 4, 2}},  // below the cap: every axis at the wanted density
  };
  for (const auto& Case : Cases) {
    const auto Geometry = FBounceLightMesh::FromMesh(*MakeBoxMesh({FBox(FVector::Zero(), Case.Size)}));
    ASSERT_TRUE(Geometry);
    const auto Field = BuildBounceLightField(*Geometry, Case.Scale, FBounceLightSizes{}, CurrentBounceLightGeneration(), FThreadPool::Get());
    ASSERT_TRUE(Field);
    const int32_t* N = Field->Mips[0].IndirectionDimensions;
    const FVector Bounds = Field->LocalSpaceMeshBoundsMax.ToVector() - Field->LocalSpaceMeshBoundsMin.ToVector();
    const double Sides[3] = {Bounds.X / N[0], Bounds.Y / N[1], Bounds.Z / N[2]};
    for (int Axis = 0; Axis < 3; ++Axis) {
      EXPECT_EQ(N[Axis], Case.Bricks[Axis]) << Case.Size.X << " at " << Case.Scale << ", axis " << Axis;
      EXPECT_NEAR(Sides[Axis] / Sides[0], 1.0, 0.25) << Case.Size.X << " at " << Case.Scale << ", axis " << Axis;
    }
  }
}

TEST(BounceLightRequestTest, OneBuildPerMeshRefreshesEveryWaitingComponent) {
  FRequestWorld W;
  auto Mesh = MakeBoxMesh({FBox({0, 0, 0}, {100, 100, 100})});
  UStaticMeshComponent* First = W.Show(Mesh);
  UStaticMeshComponent* Second = W.Show(Mesh);
  const uint64_t FirstRevision = First->GetRevision(), SecondRevision = Second->GetRevision();
  RequestBounceLight(First);
  RequestBounceLight(Second);
  EXPECT_TRUE(IsBounceLightPending());
  ASSERT_TRUE(W.PumpUntilIdle());
  ASSERT_TRUE(Mesh->GetDistanceField());
  EXPECT_EQ(Mesh->GetDistanceField()->AssetName, "Boxes");
  EXPECT_GT(First->GetRevision(), FirstRevision);
  EXPECT_GT(Second->GetRevision(), SecondRevision);

  // A mesh with a field is done: a later request queues nothing.
  RequestBounceLight(W.Show(Mesh));
  EXPECT_FALSE(IsBounceLightPending());
}

TEST(BounceLightRequestTest, TranslucentMeshesUnscaledPartsAndTheSmallestResolutionBuildNothing) {
  FRequestWorld W;
  RequestBounceLight(W.Show(MakeBoxMesh({FBox({0, 0, 0}, {100, 100, 100})}, {EBaseMaterialKind::Translucent})));
  EXPECT_FALSE(IsBounceLightPending());
  RequestBounceLight(W.Show(MakeBoxMesh({FBox({0, 0, 0}, {100, 100, 100})}), FVector::Zero()));
  EXPECT_FALSE(IsBounceLightPending());
  RequestBounceLight(nullptr);
  EXPECT_FALSE(IsBounceLightPending());

  // A translucent pane beside an opaque box: only the box's triangles count.
  auto Mixed = MakeBoxMesh({FBox({0, 0, 0}, {10, 10, 10}), FBox({20, 0, 0}, {30, 10, 10})},
                           {EBaseMaterialKind::Opaque, EBaseMaterialKind::Translucent});
  const auto Geometry = FBounceLightMesh::FromMesh(*Mixed);
  ASSERT_TRUE(Geometry);
  EXPECT_EQ(Geometry->Triangles.size(), 36u);
  EXPECT_EQ(Geometry->Positions.size(), 17u);  // the extra entry Embree may read

  // A resolution of 1 builds no field (the request still ends).
  ASSERT_TRUE(FConsoleVariables::Get().Set("r.DistanceFields.MaxPerMeshResolution", "1"));
  auto Unsized = MakeBoxMesh({FBox({0, 0, 0}, {100, 100, 100})});
  RequestBounceLight(W.Show(Unsized));
  EXPECT_TRUE(W.PumpUntilIdle());
  EXPECT_FALSE(Unsized->GetDistanceField());
  FConsoleVariables::Get().ResetAll();
}

TEST(BounceLightRequestTest, CancelEmptiesAtOnceAndARunningBuildInstallsNothing) {
  FRequestWorld W;
  // Large enough (20 m at 0.2 voxels/cm: 37 bricks per axis at most) to be running when cancelled.
  std::vector<FBox> Boxes;
  for (int I = 0; I < 20; ++I) Boxes.push_back(FBox({I * 100.0, 0, 0}, {I * 100.0 + 60, 2000, 300}));
  auto Mesh = MakeBoxMesh(Boxes);
  RequestBounceLight(W.Show(Mesh));
  ASSERT_TRUE(IsBounceLightPending());
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  CancelBounceLight();
  EXPECT_FALSE(IsBounceLightPending());
  // The pool is free again soon: a task posted now runs once the workers skip the rest.
  std::atomic<bool> bRan{false};
  FThreadPool::GetBackground().Post([&] { bRan = true; });
  EXPECT_TRUE(WaitUntil([&] { return bRan.load(); }, 3));
  PumpFor(0.1);
  EXPECT_FALSE(Mesh->GetDistanceField());
}

TEST(BounceLightRequestTest, ForgottenPartsStopWaitingAndAGoneMeshIsLeftAlone) {
  FRequestWorld W;
  auto Kept = MakeBoxMesh({FBox({0, 0, 0}, {100, 100, 100})});
  UStaticMeshComponent* Part = W.Show(Kept);
  RequestBounceLight(Part);
  ForgetBounceLightOf(Part->GetOwner());
  EXPECT_FALSE(IsBounceLightPending());

  // A mesh dropped while its field is built: the result finds nothing to install into.
  auto Dropped = MakeBoxMesh({FBox({0, 0, 0}, {200, 100, 100})});
  UStaticMeshComponent* Holder = W.Show(Dropped);
  RequestBounceLight(Holder);
  Holder->GetOwner()->Destroy();
  TWeakObjectPtr<UStaticMesh> WeakDropped(Dropped);
  Dropped.reset();
  W.World.TickActors(0.01f);
  EXPECT_TRUE(W.PumpUntilIdle());
  EXPECT_FALSE(WeakDropped.IsValid());
  // The forgotten build still completes its mesh, which later requests then leave alone.
  EXPECT_TRUE(PumpUntil([&] { return Kept->GetDistanceField() != nullptr; }, 5));
}

namespace {
// A flat square of Quads x Quads quads (2 triangles each) in one section, 100 cm a side.
std::shared_ptr<UStaticMesh> MakeGridMesh(int Quads) {
  auto Data = std::make_shared<FStaticMeshData>();
  for (int Y = 0; Y <= Quads; ++Y)
    for (int X = 0; X <= Quads; ++X) Data->Positions.push_back({100.0f * X / Quads, 100.0f * Y / Quads, 0});
  std::vector<uint32_t> Indices;
  for (int Y = 0; Y < Quads; ++Y)
    for (int X = 0; X < Quads; ++X) {
      const uint32_t A = Y * (Quads + 1) + X, B = A + 1, C = A + Quads + 1, D = C + 1;
      Indices.insert(Indices.end(), {A, C, B, B, C, D});
    }
  FStaticMeshSection Section;
  Section.NumTriangles = static_cast<uint32_t>(Indices.size() / 3);
  Data->Sections.push_back(Section);
  Data->Indices.Assign(Indices);
  Data->UpdateBounds();
  auto Mesh = NewObject<UStaticMesh>(nullptr);
  Mesh->StaticMaterials.push_back({GetBaseMaterial(EBaseMaterialKind::Opaque), "slot"});
  EXPECT_TRUE(Mesh->SetRenderData(Data));
  return Mesh;
}
}  // namespace

TEST(BounceLightRequestTest, LargeMeshesWaitTheirTurnAndACancelWhileTheyWaitLeavesLaterBuildsFree) {
  FRequestWorld W;
  // 180 x 180 quads: 64,800 triangles, so two would be more than are built at once.
  std::vector<std::shared_ptr<UStaticMesh>> Large;
  for (int I = 0; I < 3; ++I) Large.push_back(MakeGridMesh(180));
  for (const auto& Mesh : Large) RequestBounceLight(W.Show(Mesh));
  ASSERT_TRUE(W.PumpUntilIdle());
  for (const auto& Mesh : Large) EXPECT_TRUE(Mesh->GetDistanceField());

  std::vector<std::shared_ptr<UStaticMesh>> Cancelled;
  for (int I = 0; I < 3; ++I) Cancelled.push_back(MakeGridMesh(180));
  for (const auto& Mesh : Cancelled) RequestBounceLight(W.Show(Mesh));
  CancelBounceLight();
  auto Later = MakeBoxMesh({FBox({0, 0, 0}, {100, 100, 100})});
  RequestBounceLight(W.Show(Later));
  ASSERT_TRUE(W.PumpUntilIdle());
  EXPECT_TRUE(Later->GetDistanceField());
  for (const auto& Mesh : Cancelled) EXPECT_FALSE(Mesh->GetDistanceField());
}
