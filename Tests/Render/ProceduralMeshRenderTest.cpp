#include <gtest/gtest.h>

#include "RenderScene.h"
#include "Scene/ProceduralMeshComponent.h"

using namespace RenderTest;

namespace {

// Two sections of one procedural mesh, side by side in front of the camera, each with the
// material of its own slot; hiding one lets the sky through.
TEST(ProceduralMeshRenderTest, EachSectionShowsWithTheMaterialOfItsSlot) {
  FHeadless Gpu;
  ASSERT_TRUE(Gpu.Context && Gpu.Renderer->IsReady()) << Gpu.Renderer->GetError();
  auto World = NewObject<UWorld>(nullptr);
  AActor* Actor = World->SpawnActor<AActor>();
  auto* Mesh = Actor->CreateComponent<UProceduralMeshComponent>("Mesh");
  // Upright squares at x = 500 facing the camera (-x), left (y < 0) and right (y > 0).
  auto Square = [&](int32_t Index, double Y0, double Y1) {
    const std::vector<FVector> Vertices{{500, Y0, -100}, {500, Y1, -100}, {500, Y1, 100}, {500, Y0, 100}};
    ASSERT_TRUE(Mesh->CreateMeshSection(Index, Vertices, {0, 1, 2, 0, 2, 3}, std::vector<FVector>(4, FVector(-1, 0, 0)), {}, {}, false));
  };
  Square(0, -300, -20);
  Square(1, 20, 300);
  Mesh->SetMaterial(0, MakeColourMaterial({0.8f, 0.05f, 0.05f, 1}));
  Mesh->SetMaterial(1, MakeColourMaterial({0.05f, 0.6f, 0.05f, 1}));
  SpawnSun(*World, FRotator(-30, 0, 0));  // shining along +x, onto the squares' faces

  FSceneView View;
  View.FieldOfViewDegrees = 90;
  constexpr int32_t Width = 160, Height = 90;
  auto Target = FRenderTarget::Create(Width, Height, ERenderTargetFormat::Color8, false);
  FSceneViewState State;
  Gpu.Renderer->Render(*World, View, State, *Target, 0);
  std::vector<FColor> Pixels = Target->ReadPixels();
  const FColor Left = Pixels[static_cast<size_t>(Height / 2) * Width + 50];
  const FColor Right = Pixels[static_cast<size_t>(Height / 2) * Width + 110];
  EXPECT_GT(Left.R, Left.G + 40);
  EXPECT_GT(Right.G, Right.R + 40);

  Mesh->SetMeshSectionVisible(0, false);
  Gpu.Renderer->Render(*World, View, State, *Target, 0);
  Pixels = Target->ReadPixels();
  const FColor Sky = Pixels[static_cast<size_t>(Height / 2) * Width + 50];
  EXPECT_GT(Sky.B, Sky.R) << "the hidden section shows the sky behind it";
}

}  // namespace
