// Window-wide pixel work (blurs sampled and scaled up, kept blurs and pictures copied, large
// fills) is split into bands of rows on the pool, and a frame that paints much of the window
// plays its calls in bands of rows, each with its own cairo context: every frame gives the
// pixels of the same frame painted on one thread, to the bit (antialiased edges and masks
// across the bands' first and last rows too).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "RecordingScreenHost.h"
#include "SampleCardsScreen.h"
#include "SampleModelList.h"
#include "Screens/LumivaleLoadingScreen.h"
#include "Screens/LumivaleMenu.h"
#include "Screens/LumivaleModelListScreen.h"
#include "Screens/LumivaleOverlayScreen.h"
#include "Screens/LumivaleSettingsScreen.h"
#include "Shell/LumivaleStyleNames.h"
#include "Slate/SlateApplication.h"
#include "Slate/SlateBrush.h"
#include "Slate/SlateImage.h"
#include "Slate/SlateRowBands.h"
#include "Slate/Widgets/Image.h"
#include "Toolkit/LumivaleLayers.h"
#include "Toolkit/LumivaleStyle.h"

namespace {
struct FViewingHost : FRecordingScreenHost {
  bool IsSignedIn() const override { return true; }
  std::string GetDisplayName() const override { return "Sam Sample"; }
  std::string GetEmail() const override { return "sample@lumivale.test"; }
  std::string GetVersion() const override { return "1.0.0"; }
  bool IsOverlayShown() const override { return true; }
  bool AlwaysTrue() const override { return true; }
};

// A window-sized picture that changes as the model view does.
std::shared_ptr<FSlateTexture> MakeView(int W, int H) {
  auto Texture = std::make_shared<FSlateTexture>();
  Texture->Width = W, Texture->Height = H;
  Texture->Pixels.resize(static_cast<size_t>(W) * H * 4);
  return Texture;
}
void NextView(FSlateTexture& T) {
  const auto Shift = static_cast<uint8_t>(T.Revision * 37);
  for (size_t I = 0; I < T.Pixels.size(); I += 4) {
    const size_t Pixel = I / 4;
    T.Pixels[I] = static_cast<uint8_t>(Pixel % static_cast<size_t>(T.Width) / 3 + Shift);
    T.Pixels[I + 1] = static_cast<uint8_t>(Pixel / static_cast<size_t>(T.Width) * 7 + (Pixel % 5) * 11);
    T.Pixels[I + 2] = static_cast<uint8_t>(90 + Shift);
    T.Pixels[I + 3] = 255;
  }
  ++T.Revision;
}

std::shared_ptr<const FSlateBrush> TilePicture(int Seed) {
  auto Texture = MakeView(320, 200);
  for (int I = 0; I <= Seed; ++I) NextView(*Texture);
  auto Brush = std::make_shared<FSlateBrush>();
  Brush->ImageSize = {320, 200};
  Brush->Texture = std::move(Texture);
  return Brush;
}

using FFrames = std::vector<std::vector<uint8_t>>;

// Runs a scene's frames in a fresh application of that window size with at most that many
// bands, and keeps every frame's pixels. Step(frame) changes the scene before each frame.
FFrames Paint(int Bands, int W, int H, const std::function<std::function<void(int)>()>& MakeScene, int Count) {
  const int32_t Before = FSlateRowBands::GetMostBands();
  FSlateRowBands::SetMostBands(Bands);
  FSlateApplication& App = FSlateApplication::Create();
  App.SetWindowSize(W, H);
  FLumivaleStyle::Initialize();
  FFrames Frames;
  std::function<void(int)> Step = MakeScene();
  for (int F = 0; F < Count; ++F) {
    Step(F);
    App.Tick(1.0f / 60);
    const FSlateImage& Image = App.GetImage();
    Frames.emplace_back(Image.GetPixels(), Image.GetPixels() + static_cast<size_t>(Image.GetStride()) * Image.GetHeight());
  }
  App.GetGameViewport().RemoveAllViewportWidgets();
  Step = nullptr;
  FLumivaleStyle::Shutdown();
  FSlateApplication::Shutdown();
  FSlateRowBands::SetMostBands(Before);
  return Frames;
}

// The settings card over the overlay over a live view: the view copied in, the window-wide blur
// and the card's blur sampled and scaled up afresh every frame, the scrim and the card filled.
// The live view at the bottom of the window; the brush must live as long as the view is shown.
struct FLiveView {
  std::shared_ptr<FSlateTexture> View = MakeView(1920, 1080);
  std::shared_ptr<FSlateBrush> Brush = std::make_shared<FSlateBrush>();
};
FLiveView ShowLiveView() {
  FLiveView Live;
  Live.Brush->ImageSize = {1920, 1080};
  Live.Brush->Texture = Live.View;
  FSlateApplication::Get().GetGameViewport().AddViewportWidgetContent(SNew(SImage).Image(Live.Brush.get()), 0);
  return Live;
}

std::function<void(int)> SettingsOverLiveView() {
  auto Host = std::make_shared<FViewingHost>();
  const FLiveView Live = ShowLiveView();
  auto& Viewport = FSlateApplication::Get().GetGameViewport();
  Viewport.AddViewportWidgetContent(SNew(SLumivaleOverlay).ModelName("Garden pavilion").SizeText("4 200 × 3 100 × 2 800 mm").Host(Host.get()), 100);
  Viewport.AddViewportWidgetContent(SNew(SLumivaleSettings).Host(Host.get()), 103);
  return [Host, Live](int) { NextView(*Live.View); };
}

// The menu card over the live view, the view still from the third frame: the kept blurs are
// copied in where the menu's fade repaints.
std::function<void(int)> MenuOverStillView() {
  auto Host = std::make_shared<FViewingHost>();
  const FLiveView Live = ShowLiveView();
  FSlateApplication::Get().GetGameViewport().AddViewportWidgetContent(SNew(SLumivaleMenu).Host(Host.get()).Surface(LumivaleSurface::MenuOverModel), 102);
  return [Host, Live](int Frame) {
    if (Frame < 3) NextView(*Live.View);
  };
}

// The loading card over the model list with its pictures: shown, its status moving (the scrim's
// kept blur copied back over the damage), then taken away (the list painted whole again).
std::function<void(int)> LoadingCardOverModelList() {
  auto Layers = std::make_shared<FLumivaleLayers>(TWeakObjectPtr<UWorld>());
  auto Models = ShowSampleModelList(*Layers, TilePicture);
  auto Card = SNew(SLumivaleLoading).Title("Garden pavilion");
  Layers->PushCard(Card, nullptr, Card->GetCancelButton(), 1);
  return [Layers, Models, Card](int Frame) {
    if (Frame >= 1 && Frame <= 3) Card->SetStatus("Placing the model: " + std::to_string(Frame * 30) + " %", FLumivaleProgress{Frame * 0.3f, true});
    if (Frame == 4) Layers->RemoveCard(Card);
  };
}

// The 200 widgets in blurred cards with a veil over all of the window that changes every frame:
// every call painted again, first with every blur sampled, then with the blurs drawn from what
// they kept; the bands paint the calls themselves.
std::function<void(int)> CardsPaintedWhole() {
  int Widgets = 0;
  auto& Viewport = FSlateApplication::Get().GetGameViewport();
  Viewport.AddViewportWidgetContent(MakeSampleCardsScreen(Widgets), 100);
  auto Veil = std::make_shared<FSlateBrush>();
  Veil->DrawAs = ESlateBrushDrawType::Box;
  auto Tint = std::make_shared<FLinearColor>(0.f, 0.f, 0.f, 0.1f);
  Viewport.AddViewportWidgetContent(SNew(SImage).Image(Veil.get()).ColorAndOpacity(TAttribute<FSlateColor>::Create([Tint] { return FSlateColor(*Tint); })), 200);
  return [Veil, Tint](int Frame) { *Tint = FLinearColor{Frame % 2 ? 0.2f : 0.f, 0.f, 0.1f, 0.05f + 0.05f * static_cast<float>(Frame)}; };
}

void ExpectSameFrames(const FFrames& Banded, const FFrames& Alone) {
  ASSERT_EQ(Banded.size(), Alone.size());
  for (size_t F = 0; F < Banded.size(); ++F) {
    ASSERT_EQ(Banded[F].size(), Alone[F].size());
    size_t Differing = 0, First = Banded[F].size();
    for (size_t I = 0; I < Banded[F].size(); ++I)
      if (Banded[F][I] != Alone[F][I]) {
        if (Differing++ == 0) First = I;
      }
    EXPECT_EQ(Differing, 0u) << "frame " << F << ", first differing byte " << First;
  }
}
}  // namespace

TEST(SlateRowBands, ScreensPaintedInBandsGiveThePixelsPaintedOnOneThread) {
  struct FCase {
    const char* Name;
    std::function<std::function<void(int)>()> Scene;
    int Frames;
  };
  const FCase Cases[] = {
      {"settings over a live view", SettingsOverLiveView, 3},
      {"menu over a still view", MenuOverStillView, 6},
      {"loading card over the model list", LoadingCardOverModelList, 6},
      {"cards painted whole", CardsPaintedWhole, 4},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const FFrames Alone = Paint(1, 1920, 1080, Case.Scene, Case.Frames);
    const FFrames Banded = Paint(8, 1920, 1080, Case.Scene, Case.Frames);
    ExpectSameFrames(Banded, Alone);
    // Nothing painted would compare equal too.
    EXPECT_NE(Alone.back(), std::vector<uint8_t>(Alone.back().size(), 0));
  }
}
