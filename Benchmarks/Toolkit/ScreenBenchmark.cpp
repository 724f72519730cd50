// Lays out and paints full-window screens at 1920 by 1080, one frame per iteration: a screen of
// 200 kit widgets, the overlay with its bar over a live view (a picture that changes every
// frame, as the model view does), and the menu and settings cards over it. The goal is 8 ms a
// frame (goal_ms) on a machine as loaded as CI loads it, which leaves room for 60 frames a
// second. The 200-widget screen is measured three ways: unchanged between frames (only layout,
// and the comparison with the frame before), painted again whole every frame (a change over the
// whole window), and, as the baseline, the same tree painted every frame by plain cairo and
// Pango calls: no kept masks, no comparison, the image cleared first (plain_cairo_ms, in the
// same run; the blurs there too are worked out only when their backdrop changed).
// Last, the loading card as a person sees it while a model opens: over the model list on its
// ground picture, its throbber turning every frame and its status line and bar moving every
// tenth of a second; its baseline is the same frames painted whole by plain cairo and Pango.
// Run by hand: ./build/bin/benchmarks/toolkit_screen
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "RecordingScreenHost.h"
#include "SampleCardsScreen.h"
#include "SampleModelList.h"
#include "Screens/LumivaleLoadingScreen.h"
#include "Screens/LumivaleMenu.h"
#include "Screens/LumivaleModelListScreen.h"
#include "Screens/LumivaleOverlayScreen.h"
#include "Screens/LumivaleSettingsScreen.h"
#include "Shell/LumivaleStyleNames.h"
#include "Slate/SlateBrush.h"
#include "Slate/SlateDrawer.h"
#include "Slate/SlateImage.h"
#include "Slate/SlateApplication.h"
#include "Slate/Widgets/Image.h"
#include "Slate/Widgets/Overlay.h"
#include "Toolkit/LumivaleLayers.h"
#include "Toolkit/LumivaleStyle.h"

namespace {
constexpr double GoalMilliseconds = 8.0;

enum class EScreenFrames { Unchanged, PaintedWhole };

// One frame of the same tree painted by a drawer with no masks and no comparison: every
// rectangle, text and icon drawn by cairo and Pango anew, into an image cleared first.
double PlainCairoFrame(FSlateApplication& App, FSlateImage& Image) {
  const auto Start = std::chrono::steady_clock::now();
  const auto Root = App.GetGameViewport().GetWindowRoot();
  Root->SlatePrepass(1.0);
  Image.Clear();
  {
    FSlateDrawer Drawer(Image);
    Root->Paint(FPaintArgs(), FGeometry::MakeRoot(App.GetWindowSize()), Drawer, FWidgetStyle(), true);
  }
  benchmark::DoNotOptimize(Image.GetPixels());
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
}

void BM_LayoutAndPaintFullWindowScreen(benchmark::State& State, EScreenFrames Frames) {
  FSlateApplication& App = FSlateApplication::Create();
  App.SetWindowSize(1920, 1080);
  FLumivaleStyle::Initialize();
  int Widgets = 0;
  App.GetGameViewport().AddViewportWidgetContent(MakeSampleCardsScreen(Widgets), 100);
  // A clear veil over the whole window whose colour changes every frame: nothing to see, but
  // every pixel is painted again (the blurs still find their backdrops unchanged).
  auto Veil = std::make_shared<FSlateBrush>();
  Veil->DrawAs = ESlateBrushDrawType::Box;
  bool bOdd = false;
  if (Frames == EScreenFrames::PaintedWhole)
    App.GetGameViewport().AddViewportWidgetContent(
        SNew(SImage).Image(Veil.get()).ColorAndOpacity(TAttribute<FSlateColor>::Create([&] {
          return FSlateColor(bOdd ? FLinearColor{1, 1, 1, 0} : FLinearColor{0, 0, 0, 0});
        })),
        200);
  App.Tick(0.0f);  // first frame: icons read, text laid out
  FSlateImage PlainImage;
  PlainImage.Resize(1920, 1080);
  double Milliseconds = 0, PlainMilliseconds = 0;
  for (auto _ : State) {
    bOdd = !bOdd;
    const auto Start = std::chrono::steady_clock::now();
    App.Tick(1.0f / 60);
    benchmark::DoNotOptimize(App.GetImage().GetPixels());
    Milliseconds += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
    PlainMilliseconds += PlainCairoFrame(App, PlainImage);
  }
  const double Count = std::max<double>(1, static_cast<double>(State.iterations()));
  State.counters["widgets"] = Widgets;
  State.counters["ms_per_frame"] = Milliseconds / Count;
  State.counters["plain_cairo_ms"] = PlainMilliseconds / Count;
  State.counters["goal_ms"] = GoalMilliseconds;
  App.GetGameViewport().RemoveAllViewportWidgets();
  FLumivaleStyle::Shutdown();
  FSlateApplication::Shutdown();
}
BENCHMARK_CAPTURE(BM_LayoutAndPaintFullWindowScreen, Unchanged, EScreenFrames::Unchanged)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(BM_LayoutAndPaintFullWindowScreen, PaintedWhole, EScreenFrames::PaintedWhole)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A signed-in person viewing a model: what the overlay, the menu and the settings ask.
struct FViewingHost : FRecordingScreenHost {
  bool IsSignedIn() const override { return true; }
  std::string GetFirstName() const override { return "Sam"; }
  std::string GetLastName() const override { return "Sample"; }
  std::string GetDisplayName() const override { return "Sam Sample"; }
  std::string GetEmail() const override { return "sample@lumivale.test"; }
  std::string GetOrganizationName() const override { return "Sample Studio"; }
  std::string GetLengthUnit() const override { return "mm"; }
  std::string GetVersion() const override { return "1.0.0"; }
  bool IsOverlayShown() const override { return true; }
  bool AlwaysTrue() const override { return true; }
};

// The view under the interface: a full-window picture whose pixels change every frame.
struct FLiveView {
  std::shared_ptr<FSlateTexture> Texture = std::make_shared<FSlateTexture>();
  std::shared_ptr<FSlateBrush> Brush = std::make_shared<FSlateBrush>();
  FLiveView() {
    Texture->Width = 1920;
    Texture->Height = 1080;
    Texture->Pixels.resize(size_t{1920} * 1080 * 4);
    Brush->ImageSize = {1920, 1080};
    Brush->Texture = Texture;
    Next();
  }
  void Next() {
    const uint8_t Shift = static_cast<uint8_t>(Texture->Revision * 3);
    for (size_t I = 0; I < Texture->Pixels.size(); I += 4) {
      const size_t Pixel = I / 4;
      Texture->Pixels[I] = static_cast<uint8_t>(Pixel % 1920 / 8 + Shift);
      Texture->Pixels[I + 1] = static_cast<uint8_t>(Pixel / 1920 / 5);
      Texture->Pixels[I + 2] = static_cast<uint8_t>(160 - Shift);
      Texture->Pixels[I + 3] = 255;
    }
    ++Texture->Revision;
  }
};

enum class EOverlayScreen { Overlay, Menu, Settings };

// The overlay over the live view, with the menu or the settings card on top when asked. The
// view's picture is made anew between frames, outside the measured time: here it stands for
// what the renderer draws.
void BM_OverlayScreens(benchmark::State& State, EOverlayScreen Screen) {
  FSlateApplication& App = FSlateApplication::Create();
  App.SetWindowSize(1920, 1080);
  FLumivaleStyle::Initialize();
  FViewingHost Host;
  FLiveView View;
  auto& Viewport = App.GetGameViewport();
  Viewport.AddViewportWidgetContent(SNew(SImage).Image(View.Brush.get()), 0);
  Viewport.AddViewportWidgetContent(SNew(SLumivaleOverlay).ModelName("Garden pavilion").SizeText("4 200 × 3 100 × 2 800 mm").Host(&Host), 100);
  if (Screen == EOverlayScreen::Menu)
    Viewport.AddViewportWidgetContent(SNew(SLumivaleMenu).Host(&Host).Surface(LumivaleSurface::MenuOverModel), 102);
  if (Screen == EOverlayScreen::Settings) Viewport.AddViewportWidgetContent(SNew(SLumivaleSettings).Host(&Host), 103);
  App.Tick(0.0f);
  double Milliseconds = 0;
  for (auto _ : State) {
    State.PauseTiming();
    View.Next();
    State.ResumeTiming();
    const auto Start = std::chrono::steady_clock::now();
    App.Tick(1.0f / 60);
    benchmark::DoNotOptimize(App.GetImage().GetPixels());
    Milliseconds += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
  }
  State.counters["ms_per_frame"] = State.iterations() > 0 ? Milliseconds / static_cast<double>(State.iterations()) : 0.0;
  State.counters["goal_ms"] = GoalMilliseconds;
  Viewport.RemoveAllViewportWidgets();
  FLumivaleStyle::Shutdown();
  FSlateApplication::Shutdown();
}
BENCHMARK_CAPTURE(BM_OverlayScreens, OverlayWithBarOverLiveView, EOverlayScreen::Overlay)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(BM_OverlayScreens, MenuCardOverModel, EOverlayScreen::Menu)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(BM_OverlayScreens, SettingsCard, EOverlayScreen::Settings)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A model tile's picture, as the platform's thumbnails arrive: 320 by 200 with a soft gradient.
std::shared_ptr<const FSlateBrush> MakeTilePicture(int Seed) {
  auto Texture = std::make_shared<FSlateTexture>();
  Texture->Width = 320;
  Texture->Height = 200;
  Texture->Pixels.resize(size_t{320} * 200 * 4);
  for (size_t I = 0; I < Texture->Pixels.size(); I += 4) {
    const size_t X = I / 4 % 320, Y = I / 4 / 320;
    Texture->Pixels[I] = static_cast<uint8_t>(X * 255 / 320);
    Texture->Pixels[I + 1] = static_cast<uint8_t>(Y + Seed * 20);
    Texture->Pixels[I + 2] = static_cast<uint8_t>(200 - Seed * 10);
    Texture->Pixels[I + 3] = 255;
  }
  auto Brush = std::make_shared<FSlateBrush>();
  Brush->ImageSize = {320, 200};
  Brush->Texture = std::move(Texture);
  return Brush;
}

// The loading card pushed over the model list (twelve models with pictures, the demos), as the
// opening shows it: status and bar change every sixth frame, the throbber every frame. Shown:
// only the frame that shows a new card, the first one after the click.
enum class ELoadingFrames { Turning, Shown };
void BM_LoadingCardOverModelList(benchmark::State& State, ELoadingFrames Frames) {
  FSlateApplication& App = FSlateApplication::Create();
  App.SetWindowSize(1920, 1080);
  FLumivaleStyle::Initialize();
  {
    FLumivaleLayers Layers{TWeakObjectPtr<UWorld>()};
    ShowSampleModelList(Layers, MakeTilePicture);
    auto Card = SNew(SLumivaleLoading).Title("Garden pavilion");
    Layers.PushCard(Card, nullptr, Card->GetCancelButton(), 1);
    App.Tick(0.0f);
    FSlateImage PlainImage;
    PlainImage.Resize(1920, 1080);
    double Milliseconds = 0, PlainMilliseconds = 0;
    int64_t Frame = 0;
    for (auto _ : State) {
      if (Frames == ELoadingFrames::Shown) {
        // Taken away and the list painted again without it, outside the measured time.
        State.PauseTiming();
        Layers.RemoveCard(Card);
        App.Tick(1.0f / 60);
        State.ResumeTiming();
        const auto Start = std::chrono::steady_clock::now();
        // A new card, as every opening makes one: its texts laid out and drawn for the first time.
        Card = SNew(SLumivaleLoading).Title("Garden pavilion");
        Layers.PushCard(Card, nullptr, Card->GetCancelButton(), 1);
        App.Tick(1.0f / 60);
        benchmark::DoNotOptimize(App.GetImage().GetPixels());
        Milliseconds += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
        PlainMilliseconds += PlainCairoFrame(App, PlainImage);
        continue;
      }
      const auto Start = std::chrono::steady_clock::now();
      if (Frame % 6 == 0) {
        const int Percent = static_cast<int>(Frame / 6 % 100);
        Card->SetStatus("Placing the model: " + std::to_string(Percent) + " %", FLumivaleProgress{static_cast<float>(Percent) / 100.0f, true});
      }
      App.Tick(1.0f / 60);
      benchmark::DoNotOptimize(App.GetImage().GetPixels());
      Milliseconds += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
      PlainMilliseconds += PlainCairoFrame(App, PlainImage);
      ++Frame;
    }
    const double Count = std::max<double>(1, static_cast<double>(State.iterations()));
    State.counters["ms_per_frame"] = Milliseconds / Count;
    State.counters["plain_cairo_ms"] = PlainMilliseconds / Count;
    State.counters["goal_ms"] = GoalMilliseconds;
    Layers.ClearAll();
  }
  App.GetGameViewport().RemoveAllViewportWidgets();
  FLumivaleStyle::Shutdown();
  FSlateApplication::Shutdown();
}
BENCHMARK_CAPTURE(BM_LoadingCardOverModelList, Turning, ELoadingFrames::Turning)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(BM_LoadingCardOverModelList, Shown, ELoadingFrames::Shown)->Unit(benchmark::kMillisecond)->MinTime(2.0);
}  // namespace

BENCHMARK_MAIN();
