#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "Gltf/glTFRuntimeAssetActorAsync.h"
#include "Physics/PhysicsScene.h"
#include "PumpUntil.h"
#include "Render/SceneViewport.h"
#include "RenderScene.h"
#include "Scene/Texture2D.h"
#include "Slate/GameViewportClient.h"
#include "Slate/SlateApplication.h"
#include "Slate/SlateStyles.h"
#include "Slate/Widgets/Border.h"
#include "Slate/Widgets/Box.h"
#include "Slate/Widgets/TextBlock.h"
#include "Toolkit/LumivaleInterface.h"
#include "Toolkit/LumivaleKit.h"
#include "TestGltf.h"

using namespace RenderTest;

namespace {

TEST(SceneViewportTest, ScreenshotsComeWithOrWithoutTheInterfaceAndEveryFrameIsAnnounced) {
  auto World = NewObject<UWorld>(nullptr);
  SpawnSun(*World, FRotator(-40, 0, 0));
  auto Viewport = FSceneViewport::CreateForWindowOrHeadless(nullptr, {64, 36});  // no window: headless
  ASSERT_TRUE(Viewport);
  EXPECT_FALSE(Viewport->HasWindow());
  EXPECT_EQ(FSceneViewport::Get(), Viewport.get());
  Viewport->SetWorld(World.get());
  Viewport->SetViewSource([](FSceneView& View) {
    View.ViewRotation = FRotator(10, 0, 0);  // the sky
    return true;
  });
  // The interface: an opaque red band over the top half, transparent below (premultiplied BGRA).
  std::vector<uint8_t> Interface(64 * 36 * 4, 0);
  for (int Y = 0; Y < 18; ++Y)
    for (int X = 0; X < 64; ++X) {
      uint8_t* P = &Interface[(Y * 64 + X) * 4];
      P[2] = 255;
      P[3] = 255;
    }
  FInterfaceImage Image{64, 36, 64 * 4, Interface.data(), 1};
  Viewport->SetInterfaceSource([&Image] { return &Image; });

  int Frames = 0;
  Viewport->OnViewportRendered.Add([&](FSceneViewport& Rendered) {
    ++Frames;
    EXPECT_TRUE(Rendered.GetSceneTarget());
  });
  std::vector<std::vector<FColor>> Shots;
  std::vector<FIntPoint> Sizes;
  Viewport->OnScreenshotCaptured.Add([&](int32_t Width, int32_t Height, const std::vector<FColor>& Pixels) {
    Sizes.push_back({Width, Height});
    Shots.push_back(Pixels);
  });

  Viewport->RequestScreenshot(true);
  Viewport->Draw(0.016f);
  Viewport->RequestScreenshot(false);
  Viewport->Draw(0.016f);
  Viewport->RequestHighResScreenshot(128, 72);
  Viewport->Draw(0.016f);
  Viewport->Draw(0.016f);  // nothing asked: nothing delivered
  EXPECT_EQ(Frames, 4);
  ASSERT_EQ(Shots.size(), 3u);
  EXPECT_EQ(Sizes[0], (FIntPoint{64, 36}));
  EXPECT_EQ(Sizes[2], (FIntPoint{128, 72}));
  const FColor WithTop = Shots[0][5 * 64 + 32], WithBottom = Shots[0][30 * 64 + 32];
  const FColor PlainTop = Shots[1][5 * 64 + 32];
  EXPECT_EQ(WithTop, FColor(255, 0, 0, 255));
  EXPECT_GT(PlainTop.B, PlainTop.R);                     // the sky shows without the interface
  EXPECT_EQ(WithBottom, Shots[1][30 * 64 + 32]);          // transparent interface leaves the view
  EXPECT_GT(Shots[2][10 * 128 + 64].B, Shots[2][10 * 128 + 64].R);  // high-resolution: the view only

  Viewport.reset();
  EXPECT_EQ(FSceneViewport::Get(), nullptr);
}

// Four boxes, each with a texture of its own, seen from the front through a headless viewport
// under the interface the toolkit really paints.
struct FBehindTheInterface {
  static constexpr int32_t Width = 160, Height = 90;
  std::shared_ptr<UWorld> World = NewObject<UWorld>(nullptr);
  std::unique_ptr<FSceneViewport> Viewport = FSceneViewport::CreateForWindowOrHeadless(nullptr, {Width, Height});
  FSceneView View;
  FBehindTheInterface() {
    for (double X : {-600.0, -200.0, 200.0, 600.0}) {
      auto Material = MakeColourMaterial({1, 1, 1, 1});
      Material->SetTextureParameterValue(MaterialParameterNames::BaseColorTexture, UTexture2D::CreateTransient(1, 1, {0, 0, 230, 255}));
      SpawnMesh(*World, MakeBoxData({X - 75, -75, 25}, {X + 75, 75, 175}), Material);
    }
    SpawnSun(*World, FRotator(-50, 60, 0));
    View.ViewLocation = {0, -1500, 100};
    View.ViewRotation = FRotator(0, 90, 0);
    View.FieldOfViewDegrees = 75;
    FSlateApplication::Create().SetWindowSize(Width, Height);
    if (!Viewport) return;
    Viewport->SetWorld(World.get());
    Viewport->SetViewSource([this](FSceneView& Out) {
      Out = View;
      return true;
    });
    Viewport->SetInterfaceSource([] { return FLumivaleInterface::CurrentImage(); });
  }
  ~FBehindTheInterface() {
    FSlateApplication::Get().GetGameViewport().RemoveAllViewportWidgets();
    FSlateApplication::Shutdown();
  }
  // The interface: the model list's ground picture under a card, or the card alone.
  void ShowInterface(bool bGround) {
    static const FSlateBrush Card = MakeRoundedBoxBrush({0.9f, 0.9f, 1, 0.5f}, 6);
    FGameViewportClient& Client = FSlateApplication::Get().GetGameViewport();
    Client.RemoveAllViewportWidgets();
    auto CardWidget = SNew(SBox).HAlign(HAlign_Left).VAlign(VAlign_Top)[SNew(SBorder).BorderImage(&Card)[SNew(STextBlock).Text("Models")]];
    if (bGround) Client.AddViewportWidgetContent(MakeGroundPicture(), 0);
    Client.AddViewportWidgetContent(CardWidget, 1);
  }
  void Frame() {
    FSlateApplication::Get().Tick(1 / 60.0f);
    Viewport->Draw(1 / 60.0f);
  }
  // How many boxes show red in a picture of the view; each box shows red or not at all.
  int RedBoxes(const std::vector<FColor>& Pixels) const {
    int Red = 0;
    for (double X : {-600.0, -200.0, 200.0, 600.0}) {
      FVector2D At;
      EXPECT_TRUE(ProjectWorldToPixel(View, Width, Height, {X, -76, 100}, At));
      const FColor C = PixelAt(Pixels, Width, At);
      Red += C.R > C.G + 40 && C.R > C.B + 40;
    }
    return Red;
  }
};

TEST(SceneViewportTest, UnderAnOpaqueInterfaceTheWorldIsNotDrawnButStillReachesTheGpu) {
  FBehindTheInterface Scene;
  ASSERT_TRUE(Scene.Viewport);
  FSceneViewport& Viewport = *Scene.Viewport;
  Viewport.GetRenderer().SetUploadBudget(1);  // one piece a frame: a mesh or a texture
  std::vector<FColor> WindowPicture;
  Viewport.OnScreenshotCaptured.Add([&](int32_t, int32_t, const std::vector<FColor>& Pixels) { WindowPicture = Pixels; });
  Scene.ShowInterface(true);
  for (int Frame = 1; Frame <= 8; ++Frame) {
    SCOPED_TRACE(Frame);
    if (Frame == 1) Viewport.RequestScreenshot(true);
    Scene.Frame();
    EXPECT_EQ(Viewport.GetRenderer().GetLastDrawCount(), 0);
    EXPECT_EQ(Viewport.GetSceneTarget(), nullptr);
    EXPECT_EQ(Viewport.GetLastWorldFrame().Number, 0u) << "a hidden frame is no frame that showed the world";
    // Two pieces a box; the first box's first draw is prepared in the frame its texture came.
    EXPECT_EQ(Viewport.GetRenderer().GetLastFrameStats().WaitingForUpload, 4 - Frame / 2 + (Frame == 2));
  }
  EXPECT_FALSE(Viewport.GetViewState().HasHistory()) << "the eye has seen nothing yet";
  // What the window showed is the interface alone, pixel for pixel.
  const FSlateImage& Interface = FSlateApplication::Get().GetImage();
  ASSERT_EQ(WindowPicture.size(), size_t{Scene.Width} * Scene.Height);
  int Different = 0;
  for (int32_t Y = 0; Y < Scene.Height; ++Y)
    for (int32_t X = 0; X < Scene.Width; ++X) {
      uint8_t Painted[4];
      Interface.ReadPixel(X, Y, Painted);
      const FColor Shown = WindowPicture[static_cast<size_t>(Y) * Scene.Width + X];
      Different += Shown != FColor(Painted[2], Painted[1], Painted[0], 255);
    }
  EXPECT_EQ(Different, 0);

  // The ground goes: the first frame that shows the world shows every box whole.
  Scene.ShowInterface(false);
  Scene.Frame();
  EXPECT_GT(Viewport.GetRenderer().GetLastDrawCount(), 0);
  EXPECT_EQ(Viewport.GetLastWorldFrame().Number, 1u);
  EXPECT_EQ(Viewport.GetLastWorldFrame().WaitingForUpload, 0);
  ASSERT_TRUE(Viewport.GetSceneTarget());
  const std::vector<FColor> Shown = Viewport.GetSceneTarget()->ReadPixels();
  EXPECT_EQ(Scene.RedBoxes(Shown), 4);
  // The hidden frames left nothing behind: the view as a picture drawn on its own.
  EXPECT_TRUE(Viewport.CaptureView(Scene.View, Scene.Width, Scene.Height) == Shown);
}

// The kit's placing of a parsed file whose collision builds wait until the test lets them end.
struct FHeldPlacing : AglTFRuntimeAssetActorAsync {
  struct FGate {
    std::mutex Lock;
    std::condition_variable Opened;
    bool bOpen = false;
    void Open() {
      {
        std::lock_guard Guard(Lock);
        bOpen = true;
      }
      Opened.notify_all();
    }
    ~FGate() { Open(); }  // a failed check never leaves a pool thread waiting
  };
  FHeldPlacing(std::shared_ptr<UglTFRuntimeAsset> Asset, FglTFRuntimeStaticMeshConfig Config, std::shared_ptr<FGate> Gate)
      : AglTFRuntimeAssetActorAsync(std::move(Asset), std::move(Config)) {
    StaticMeshBuiltHook = [Gate] {
      std::unique_lock Guard(Gate->Lock);
      Gate->Opened.wait(Guard, [&] { return Gate->bOpen; });
    };
  }
};

TEST(SceneViewportTest, AModelPlacedUnderAnOpaqueInterfaceIsReadyToShowBeforeItsCollisionIs) {
  FBehindTheInterface Scene;
  ASSERT_TRUE(Scene.Viewport);
  FSceneViewport& Viewport = *Scene.Viewport;
  Scene.ShowInterface(true);
  for (int Frame = 0; Frame < 20 && (Frame == 0 || Viewport.GetRenderer().GetLastFrameStats().WaitingForUpload > 0); ++Frame) Scene.Frame();
  ASSERT_EQ(Viewport.GetRenderer().GetLastFrameStats().WaitingForUpload, 0);

  // A green box of half a metre, two-sided (draw states the boxes did not need), in front of the
  // boxes and between them.
  FTestGltf Gltf;
  const int Green = Gltf.AddMaterial({{"pbrMetallicRoughness", {{"baseColorFactor", {0.1, 0.8, 0.1, 1.0}}}}, {"doubleSided", true}});
  Gltf.AddNode({{"mesh", Gltf.AddBoxMesh(Green)}, {"scale", {0.5, 0.5, 0.5}}});
  auto Parsed = FglTFRuntimeParser::FromData(Gltf.Glb(), {});
  ASSERT_TRUE(Parsed.Parser);
  auto Asset = NewObject<UglTFRuntimeAsset>(nullptr);
  ASSERT_TRUE(Asset->SetParser(Parsed.Parser));
  FglTFRuntimeStaticMeshConfig Config;
  Config.bBuildComplexCollision = true;
  auto Gate = std::make_shared<FHeldPlacing::FGate>();
  auto* Model = Scene.World->SpawnActor<FHeldPlacing>(FVector(0, -700, 75), FRotator(), Asset, Config, Gate);
  ASSERT_NE(Model, nullptr);
  Scene.World->BeginPlay();
  std::vector<UStaticMeshComponent*> Parts;
  Model->GetComponents(Parts);
  ASSERT_EQ(Parts.size(), 1u);
  UStaticMeshComponent* Part = Parts[0];
  FPhysicsScene& Physics = FPhysicsScene::Get(*Scene.World);
  Physics.Tick(0);
  const uint64_t BoxCollisions = Physics.GetMeshBuildCount();  // the boxes are no placing's

  // Its mesh shows while its collision is still being built, and collides with nothing yet: the
  // world builds no collision of its own for it.
  ASSERT_TRUE(PumpUntil([&] { return Part->GetStaticMesh() != nullptr; }, 10)) << "the mesh came only with its collision";
  EXPECT_TRUE(Model->IsLoadingMeshes());
  EXPECT_TRUE(Model->IsAwaitingCollision(Part));
  EXPECT_FALSE(Part->IsCollisionEnabled());
  EXPECT_EQ(Part->GetStaticMesh()->GetCollisionMesh(), nullptr);
  // Hidden frames take it to the GPU and prepare its first draw meanwhile.
  Scene.Frame();
  EXPECT_EQ(Viewport.GetRenderer().GetLastFrameStats().WaitingForUpload, 1) << "its first draw is prepared";
  Scene.Frame();
  EXPECT_EQ(Viewport.GetRenderer().GetLastFrameStats().WaitingForUpload, 0);
  Physics.Tick(0);
  EXPECT_EQ(Physics.GetMeshBuildCount(), BoxCollisions);

  // The collision comes, the placing ends: the part collides with the placing's own collision.
  Gate->Open();
  ASSERT_TRUE(PumpUntil([&] { return !Model->IsLoadingMeshes(); }, 10));
  EXPECT_FALSE(Model->IsAwaitingCollision(Part));
  EXPECT_TRUE(Part->IsCollisionEnabled());
  EXPECT_NE(Part->GetStaticMesh()->GetCollisionMesh(), nullptr);
  FHitResult Hit;
  const FBox Bounds = Part->GetWorldBounds();
  const FVector Centre = Bounds.GetCenter();
  EXPECT_TRUE(Physics.LineTraceSingleByChannel(Hit, Centre + FVector(0, 0, 500), Centre - FVector(0, 0, 500), ECollisionChannel::Visibility, {}));
  EXPECT_NEAR(Hit.ImpactPoint.Z, Bounds.Max.Z, 0.5);
  EXPECT_EQ(Physics.GetMeshBuildCount(), BoxCollisions);

  // The first frame that shows the world draws the model with everything else.
  Scene.ShowInterface(false);
  Scene.Frame();
  EXPECT_EQ(Viewport.GetLastWorldFrame().Number, 1u);
  EXPECT_EQ(Viewport.GetLastWorldFrame().WaitingForUpload, 0);
  ASSERT_TRUE(Viewport.GetSceneTarget());
  const std::vector<FColor> Shown = Viewport.GetSceneTarget()->ReadPixels();
  FVector2D At;
  ASSERT_TRUE(ProjectWorldToPixel(Scene.View, Scene.Width, Scene.Height, {Centre.X, Bounds.Min.Y - 1, Centre.Z}, At));
  const FColor Front = PixelAt(Shown, Scene.Width, At);
  EXPECT_TRUE(Front.G > Front.R + 40 && Front.G > Front.B + 40) << "the green box";
  EXPECT_EQ(Scene.RedBoxes(Shown), 4);
}

TEST(SceneViewportTest, AScreenshotOrARecordingUnderAnOpaqueInterfaceStillHasTheWorld) {
  FBehindTheInterface Scene;
  ASSERT_TRUE(Scene.Viewport);
  FSceneViewport& Viewport = *Scene.Viewport;
  std::vector<FIntPoint> Sizes;
  std::vector<std::vector<FColor>> Shots;
  Viewport.OnScreenshotCaptured.Add([&](int32_t Width, int32_t Height, const std::vector<FColor>& Pixels) {
    Sizes.push_back({Width, Height});
    Shots.push_back(Pixels);
  });
  Scene.ShowInterface(true);
  Scene.Frame();
  ASSERT_EQ(Viewport.GetLastWorldFrame().Number, 0u);

  // Without the interface: the frame draws the world for it, and still showed none of it.
  Viewport.RequestScreenshot(false);
  Scene.Frame();
  EXPECT_GT(Viewport.GetRenderer().GetLastDrawCount(), 0);
  // High resolution: a picture of its own, the frame itself still hidden.
  Viewport.RequestHighResScreenshot(Scene.Width * 2, Scene.Height * 2);
  Scene.Frame();
  EXPECT_EQ(Viewport.GetLastWorldFrame().Number, 0u);
  ASSERT_EQ(Shots.size(), 2u);
  EXPECT_EQ(Scene.RedBoxes(Shots[0]), 4);
  EXPECT_EQ(Sizes[1], (FIntPoint{Scene.Width * 2, Scene.Height * 2}));
  EXPECT_GT(Brightness(Shots[1][10 * Scene.Width * 2 + Scene.Width]), 60) << "the sky, not the interface's dark ground";

  // A recording reads every frame's scene picture: while it listens, every frame draws it.
  int Recorded = 0;
  const FDelegateHandle Recording = Viewport.OnSceneRendered.Add([&](FSceneViewport& Rendered) {
    ASSERT_TRUE(Rendered.GetSceneTarget());
    Recorded += Scene.RedBoxes(Rendered.GetSceneTarget()->ReadPixels()) == 4;
  });
  Scene.Frame();
  Scene.Frame();
  EXPECT_EQ(Recorded, 2);
  Viewport.OnSceneRendered.Remove(Recording);
  Scene.Frame();
  EXPECT_EQ(Viewport.GetRenderer().GetLastDrawCount(), 0);
  EXPECT_EQ(Viewport.GetLastWorldFrame().Number, 0u) << "no frame showed the world";
}

}  // namespace
