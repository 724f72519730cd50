// Lays out and paints a full-window screen of 200 kit widgets at 1920 by 1080, one frame per
// iteration: the toolkit's share of a frame must leave room for 60 frames a second on one core
// (well under 16.7 ms). Run by hand: ./build/bin/benchmarks/toolkit_screen
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "Shell/LumivaleStyleNames.h"
#include "Slate/SlateApplication.h"
#include "Slate/Widgets/Box.h"
#include "Slate/Widgets/BoxPanel.h"
#include "Slate/Widgets/Overlay.h"
#include "Slate/Widgets/WrapBox.h"
#include "Toolkit/LumivaleChoice.h"
#include "Toolkit/LumivaleKit.h"
#include "Toolkit/LumivaleStyle.h"
#include "Toolkit/LumivaleSwitch.h"

namespace {
// Twenty side-panel-like cards of ten widgets each (texts, buttons, icons, switches, choices).
std::shared_ptr<SWidget> MakeScreen(int& Widgets) {
  auto Wrap = SNew(SWrapBox).UseAllottedSize(true).InnerSlotPadding({16, 16});
  for (int Card = 0; Card < 20; ++Card) {
    auto Column = SNew(SVerticalBox);
    Column->AddSlot().AutoHeight().Padding(0, 0, 0, 8)[MakeText(LumivaleStyle::TextHeading, "Panel " + std::to_string(Card))];
    Column->AddSlot().AutoHeight().Padding(0, 0, 0, 8)[MakeText(LumivaleStyle::TextMuted, "A line of muted text that says what this is")];
    Column->AddSlot().AutoHeight().Padding(0, 0, 0, 8)[MakeRow("Keep shown", SNew(SLumivaleSwitch).IsOn(Card % 2 == 0))];
    Column->AddSlot().AutoHeight().Padding(0, 0, 0, 8)[MakeRow("Look", SNew(SLumivaleChoice).Options({"Day", "Dusk", "Night"}).Chosen(1))];
    Column->AddSlot().AutoHeight().Padding(0, 0, 0, 8)[MakeValueRow("info", "Version", "1.0." + std::to_string(Card), false, nullptr)];
    Column->AddSlot().AutoHeight().Padding(0, 0, 0, 8)[MakeButton(ELumivaleButtonKind::Primary, "Open", nullptr, "arrow-right")];
    Column->AddSlot().AutoHeight().Padding(0, 0, 0, 8)[MakeButton(ELumivaleButtonKind::Ghost, "Share", nullptr, "send")];
    Column->AddSlot().AutoHeight()[SNew(SHorizontalBox) + SHorizontalBox::Slot().AutoWidth()[MakeIconButton("camera", "Picture", nullptr)] +
                                   SHorizontalBox::Slot().AutoWidth()[MakeIconButton("video", "Video", nullptr)] +
                                   SHorizontalBox::Slot().AutoWidth()[MakeKeyCap("P")]];
    Widgets += 10;
    Wrap->AddSlot()[SNew(SBox).WidthOverride(300.f)[MakeCardBody(FMargin(16), Column, 10.0f)]];
  }
  return SNew(SOverlay) + SOverlay::Slot()[MakeGroundPicture()] + SOverlay::Slot().Padding(24)[Wrap];
}

void BM_LayoutAndPaintFullWindowScreen(benchmark::State& State) {
  FSlateApplication& App = FSlateApplication::Create();
  App.SetWindowSize(1920, 1080);
  FLumivaleStyle::Initialize();
  int Widgets = 0;
  App.GetGameViewport().AddViewportWidgetContent(MakeScreen(Widgets), 100);
  App.Tick(0.0f);  // first frame: icons read, text laid out
  double Milliseconds = 0;
  for (auto _ : State) {
    const auto Start = std::chrono::steady_clock::now();
    App.Tick(1.0f / 60);
    benchmark::DoNotOptimize(App.GetImage().GetPixels());
    Milliseconds += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
  }
  State.counters["widgets"] = Widgets;
  State.counters["ms_per_frame"] = State.iterations() > 0 ? Milliseconds / static_cast<double>(State.iterations()) : 0.0;
  App.GetGameViewport().RemoveAllViewportWidgets();
  FLumivaleStyle::Shutdown();
  FSlateApplication::Shutdown();
}
BENCHMARK(BM_LayoutAndPaintFullWindowScreen)->Unit(benchmark::kMillisecond)->MinTime(2.0);
}  // namespace

BENCHMARK_MAIN();
