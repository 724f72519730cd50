/*
 * Renders small scenes without a window and judges them by pixel colours, with two further tests
 * that query components directly. The rendering tests build a world, draw it through a shared
 * helper into a 160 x 90 image, change one setting and draw again. They then compare chosen
 * pixels, so the sample coordinates depend on the image size, the field of view and the camera
 * pose. The atmosphere and box tests need no renderer: they check returned transmittance and line
 * trace hits.
 */
#include <gtest/gtest.h>

#include "Physics/BoxComponent.h"
#include "Physics/PhysicsScene.h"
#include "RenderScene.h"
#include "Scene/ExponentialHeightFogComponent.h"
#include "Scene/InstancedStaticMeshComponent.h"
#include "Scene/SkyAtmosphereComponent.h"
#include "Scene/VolumetricCloudComponent.h"

using namespace RenderTest;

namespace {

constexpr int32_t Width = 160, Height = 90;

// Target and view state are new on each call, so nothing kept in them can carry over from one
// picture to the next.
std::vector<FColor> Draw(FHeadless& Gpu, UWorld& World, const FSceneView& View) {
  auto Target = FRenderTarget::Create(Width, Height, ERenderTargetFormat::Color8, false);
  FSceneViewState State;
  Gpu.Renderer->Render(World, View, State, *Target, 0.016f);
  return Target->ReadPixels();
}
// Row-major lookup without a bounds check: (80, 45) reads element 45 * 160 + 80 = 7280.
FColor At(const std::vector<FColor>& P, int X, int Y) { return P[static_cast<size_t>(Y) * Width + X]; }

TEST(InstancedMeshRenderTest, EveryInstanceIsDrawnInOneCallUntilItsCullDistance) {
  FHeadless Gpu;
  ASSERT_TRUE(Gpu.Context && Gpu.Renderer->IsReady()) << Gpu.Renderer->GetError();
  auto World = NewObject<UWorld>(nullptr);
  SpawnSun(*World, FRotator(-40, 0, 0));
  AActor* Actor = World->SpawnActor<AActor>();
  auto* Plants = Actor->CreateComponent<UHierarchicalInstancedStaticMeshComponent>("Plants");
  Actor->SetRootComponent(Plants);
  auto Mesh = NewObject<UStaticMesh>(nullptr);
  Mesh->StaticMaterials.push_back({MakeColourMaterial({0.8f, 0.05f, 0.05f, 1}), "Slot"});
  Mesh->SetRenderData(MakeBoxData({-50, -50, -50}, {50, 50, 50}));
  Plants->SetStaticMesh(Mesh);
  // Left near, right near, and one far in the middle.
  Plants->AddInstance(FTransform(FQuat::Identity(), {600, -250, 0}, FVector::One()));
  Plants->AddInstance(FTransform(FQuat::Identity(), {600, 250, 0}, FVector::One()), true);
  Plants->AddInstance(FTransform(FQuat::Identity(), {3000, 0, 0}, {8, 8, 8}));
  EXPECT_EQ(Plants->GetInstanceCount(), 3);
  // The far box has a half size of 50 scaled by 8, so it ends at 3000 + 400.
  EXPECT_DOUBLE_EQ(Plants->GetWorldBounds().Max.X, 3400);

  FSceneView View;
  // 90 degrees across 160 pixels puts the image plane 80 pixels away. An instance at X 600, Y 250
  // lands 250 / 600 * 80 = 33 pixels from the centre, hence columns 47 and 113.
  View.FieldOfViewDegrees = 90;
  std::vector<FColor> P = Draw(Gpu, *World, View);
  auto Red = [](const FColor& C) { return C.R > C.G + 40; };
  EXPECT_TRUE(Red(At(P, 47, 45)));
  EXPECT_TRUE(Red(At(P, 113, 45)));
  EXPECT_TRUE(Red(At(P, 80, 45)));
  // The count is read before the next Draw replaces it. Three instances drawn one by one would
  // already exceed the limit of 2.
  const int32_t Calls = Gpu.Renderer->GetLastDrawCount();
  EXPECT_LE(Calls, 2) << "one call for the view (and one for the shadow)";

  // The near instances are 650 cm from the camera and stay; the far one at 3000 is past the end
  // distance.
  Plants->SetCullDistances(1600, 2000);
  P = Draw(Gpu, *World, View);
  EXPECT_TRUE(Red(At(P, 47, 45)));
  EXPECT_FALSE(Red(At(P, 80, 45))) << "beyond its end cull distance";
  Plants->ClearInstances();
  P = Draw(Gpu, *World, View);
  EXPECT_FALSE(Red(At(P, 47, 45)));
}

TEST(SkyRenderTest, CloudCoverageAndFogChangeWhatIsSeen) {
  FHeadless Gpu;
  ASSERT_TRUE(Gpu.Context && Gpu.Renderer->IsReady());
  auto World = NewObject<UWorld>(nullptr);
  SpawnSun(*World, FRotator(-50, 0, 0));
  SpawnMesh(*World, MakeBoxData({-200000, -200000, -10}, {200000, 200000, 0}), MakeColourMaterial({0.1f, 0.3f, 0.05f, 1}));
  AActor* Sky = World->SpawnActor<AActor>();
  auto* Clouds = Sky->CreateComponent<UVolumetricCloudComponent>("Clouds");
  auto Weather = UMaterialInstanceDynamic::Create(GetBaseMaterial(EBaseMaterialKind::Opaque));
  Clouds->SetMaterial(Weather);
  FSceneView View;
  View.ViewLocation = {0, 0, 170};
  // Looking up 10 degrees moves the horizon down by 80 * tan(10) = 14 pixels, to about row 59,
  // which leaves row 4 well inside the sky.
  View.ViewRotation = FRotator(10, 0, 0);
  View.FieldOfViewDegrees = 90;
  View.PostProcess.AutoExposureMinBrightness = View.PostProcess.AutoExposureMaxBrightness = 14;  // one exposure for all

  auto Blueness = [](const FColor& C) { return int(C.B) - int(C.R); };
  // Averages 20 pixels along row 4, so a single cloud edge or gap cannot decide the result.
  auto SkyBlueness = [&](const std::vector<FColor>& P) {
    int Sum = 0;
    for (int X = 0; X < Width; X += 8) Sum += Blueness(At(P, X, 4));
    return Sum / (Width / 8);
  };
  Weather->SetScalarParameterValue(UVolumetricCloudComponent::CoverageParameter, -1.0f);
  Weather->SetScalarParameterValue(UVolumetricCloudComponent::DensityParameter, 0.02f);
  const int Clear = SkyBlueness(Draw(Gpu, *World, View));
  Weather->SetScalarParameterValue(UVolumetricCloudComponent::CoverageParameter, 1.0f);
  const int Overcast = SkyBlueness(Draw(Gpu, *World, View));
  EXPECT_GT(Clear, Overcast + 25) << Clear << " vs " << Overcast;

  // Fog: the far ground takes the colour of the horizon; near the camera it stays clear.
  Weather->SetScalarParameterValue(UVolumetricCloudComponent::CoverageParameter, -1.0f);
  // Must be drawn before the fog component exists, as it is the reference for both fog
  // comparisons.
  const std::vector<FColor> Plain = Draw(Gpu, *World, View);
  auto* Fog = Sky->CreateComponent<UExponentialHeightFogComponent>("Fog");
  Fog->SetFogDensity(0.5f);
  const std::vector<FColor> Foggy = Draw(Gpu, *World, View);
  auto Change = [&](const std::vector<FColor>& A, const std::vector<FColor>& B, int Row) {
    const FColor X = At(A, 80, Row), Y = At(B, 80, Row);
    return std::abs(int(X.R) - int(Y.R)) + std::abs(int(X.G) - int(Y.G)) + std::abs(int(X.B) - int(Y.B));
  };
  const int FarRow = 60, NearRow = Height - 1;  // the ground about 160 m and 5 m away
  EXPECT_GT(Change(Foggy, Plain, FarRow), 30);
  EXPECT_GT(Change(Foggy, Plain, FarRow), 3 * Change(Foggy, Plain, NearRow));
  // 1e7 cm is 100 km, far past the ground slab, which ends 2 km out along each axis.
  Fog->SetStartDistance(1e7f);
  EXPECT_LT(Change(Draw(Gpu, *World, View), Plain, FarRow), 4) << "no fog before its start distance";
}

TEST(SkyAtmosphereTest, TheAirReddensAndDimsALowSun) {
  USkyAtmosphereComponent Atmosphere;
  const FLinearColor Zenith = Atmosphere.GetTransmittanceOnGround({0, 0, 1});
  EXPECT_GT(Zenith.R, 0.85f);
  EXPECT_GT(Zenith.B, 0.7f);
  EXPECT_LT(Zenith.B, Zenith.R);
  // About 3 degrees above the horizon, a much longer way through the air than from the zenith.
  const FLinearColor Low = Atmosphere.GetTransmittanceOnGround(FVector(1, 0, 0.05).GetSafeNormal());
  EXPECT_LT(Low.G, Zenith.G * 0.8f);
  // Compares red to blue ratios, so overall dimming cancels out; the floor avoids dividing by zero
  // when no blue is left.
  EXPECT_GT(Low.R / std::max(Low.B, 1e-6f), 2 * Zenith.R / Zenith.B);
  EXPECT_EQ(Atmosphere.GetTransmittanceOnGround({1, 0, -0.1}), FLinearColor::Black());
}

TEST(BoxComponentTest, TheBoxCollidesWithoutBeingDrawn) {
  auto World = NewObject<UWorld>(nullptr);
  AActor* Actor = World->SpawnActor<AActor>();
  auto* Body = Actor->CreateComponent<UBoxComponent>("Body");
  Actor->SetRootComponent(Body);
  Body->SetBoxExtent({500, 500, 10});
  // The extent is a half size: centre -10 plus 10 puts the top face at Z 0.
  Body->SetWorldLocation({0, 0, -10});
  FHitResult Hit;
  ASSERT_TRUE(FPhysicsScene::Get(*World).LineTraceSingleByChannel(Hit, {100, 100, 300}, {100, 100, -300}, ECollisionChannel::Visibility, {}));
  EXPECT_NEAR(Hit.ImpactPoint.Z, 0, 1e-4);
  EXPECT_EQ(Body->GetStaticMesh(), nullptr) << "nothing for the renderer";
  // The centre stays at -10, so the top rises to 40. The second trace finds it there only if the
  // resize also reaches the physics shape.
  Body->SetBoxExtent({500, 500, 50});
  ASSERT_TRUE(FPhysicsScene::Get(*World).LineTraceSingleByChannel(Hit, {100, 100, 300}, {100, 100, -300}, ECollisionChannel::Visibility, {}));
  EXPECT_NEAR(Hit.ImpactPoint.Z, 40, 1e-4);
}

}  // namespace
