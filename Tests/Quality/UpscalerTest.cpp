/*
 * Checks when the upscaler switches on and which share it writes to r.ScreenPercentage. Two tests
 * install a supporting back end with chosen percentages, then read the console variable back as
 * text; the first runs with no support at all. The back end, the console variables and the core
 * ticker are reached through static calls, so they are state shared with the upscaler rather than
 * passed to it.
 */
#include <gtest/gtest.h>

#include <map>

#include "Console/ConsoleVariables.h"
#include "DLSS/DLSSLibrary.h"
#include "Loop/Ticker.h"
#include "Render/RenderContext.h"
#include "Render/SceneViewport.h"
#include "SettingsHost.h"
#include "Viewing/LumivaleSettings.h"
#include "Viewing/LumivaleSettingsRows.h"
#include "Viewing/LumivaleUpscaler.h"
#include "../Support/TestHome.h"

namespace {

// A vendor back end that reports support and answers the percentages a test sets per mode.
class FSupportingBackEnd : public IDLSSBackEnd {
 public:
  explicit FSupportingBackEnd(std::map<UDLSSMode, float> InPercentages) : Percentages(std::move(InPercentages)) {}
  bool IsSupported() const override { return true; }
  void Enable(bool bEnabled) override { bOn = bEnabled; }
  float OptimalScreenPercentage(UDLSSMode Mode, double, double) const override {
    const auto It = Percentages.find(Mode);
    // A mode without an entry answers 0, the value with which the tests below express that there
    // is no recommendation.
    return It == Percentages.end() ? 0.0f : It->second;
  }
  std::map<UDLSSMode, float> Percentages;
  bool bOn = false;
};

// The value is compared as text, so its formatting is checked too: 66.67 must not come back as
// 66.670000.
std::string ScreenPercentage() { return FConsoleVariables::Get().Find("r.ScreenPercentage")->GetString(); }

// False means either that the row is hidden or that no section holds a row with this id.
bool GraphicsRowShown() {
  FSettingsHost Host;
  for (const auto& Section : FLumivaleSettings::BuildRows(Host))
    for (const auto& Row : Section.Rows)
      if (Row.Id == "graphics") return Row.IsShown();
  return false;
}

TEST(UpscalerTest, WithoutTheVendorsRuntimeTheUpscalerStaysOffAndNothingIsWritten) {
  FTestHome Home;
  ASSERT_FALSE(UDLSSLibrary::IsDLSSSupported());
  FLumivaleUpscaler::Choose();
  EXPECT_FALSE(FLumivaleUpscaler::IsOn());
  EXPECT_FALSE(UDLSSLibrary::IsDLSSEnabled());
  // Zero tickers shows that Choose scheduled no later look at the viewport.
  EXPECT_EQ(FTSTicker::GetCoreTicker().NumTickers(), 0u);
  EXPECT_EQ(ScreenPercentage(), "100");
  EXPECT_FALSE(GraphicsRowShown());
}

TEST(UpscalerTest, TheRecommendedShareOfEachSizeIsWrittenOnceWithinItsLimits) {
  auto* BackEnd = new FSupportingBackEnd({});
  // Ownership passes to the library here; the raw pointer stays only so that the loop can change
  // the answers.
  UDLSSLibrary::SetBackEnd(std::unique_ptr<IDLSSBackEnd>(BackEnd));
  // Auto is preferred and Quality is used when Auto is 0; with both 0 the result is 100. Shares
  // are held between 33 and 100, so 25 becomes 33 and 120 becomes 100.
  struct Case {
    float Auto, Quality;
    const char* Written;
  } Cases[] = {{50, 66.67f, "50"}, {0, 66.67f, "66.67"}, {0, 0, "100"}, {25, 0, "33"}, {120, 0, "100"}, {58.3333f, 0, "58.3333"}};
  int32_t Width = 1000;
  for (const Case& C : Cases) {
    BackEnd->Percentages = {{UDLSSMode::Auto, C.Auto}, {UDLSSMode::Quality, C.Quality}};
    // The width grows by one per case, so each call brings a size not used before in this loop.
    FLumivaleUpscaler::ApplyScreenPercentage(Width++, 1000);
    EXPECT_EQ(ScreenPercentage(), C.Written) << C.Auto << " / " << C.Quality;
  }
  // The same share again is not written again; a minimised window writes nothing.
  FConsoleVariables::Get().Set("r.ScreenPercentage", "77");
  // The back end still answers 58.3333 from the last case, so even this new size yields the share
  // already written, and the 77 set by hand survives.
  FLumivaleUpscaler::ApplyScreenPercentage(3840, 2160);
  FLumivaleUpscaler::ApplyScreenPercentage(0, 0);
  EXPECT_EQ(ScreenPercentage(), "77");
}

TEST(UpscalerTest, SwitchedOnItFollowsTheGameViewportFromItsFirstSizeThroughEveryResize) {
  FTestHome Home;
  ERenderContextError Error = ERenderContextError::None;
  auto Viewport = FSceneViewport::Create(FRenderContext::CreateHeadless(Error), {1280, 720});
  ASSERT_TRUE(Viewport) << LexToString(Error);
  auto* BackEnd = new FSupportingBackEnd({{UDLSSMode::Auto, 0}, {UDLSSMode::Quality, 66.67f}});
  UDLSSLibrary::SetBackEnd(std::unique_ptr<IDLSSBackEnd>(BackEnd));

  FLumivaleUpscaler::Choose();
  EXPECT_TRUE(FLumivaleUpscaler::IsOn());
  EXPECT_TRUE(BackEnd->bOn);
  EXPECT_TRUE(GraphicsRowShown());
  EXPECT_EQ(ScreenPercentage(), "100") << "nothing before the first look at the viewport";
  FTSTicker::GetCoreTicker().Tick(0.3f);
  EXPECT_EQ(ScreenPercentage(), "66.67");
  EXPECT_EQ(FTSTicker::GetCoreTicker().NumTickers(), 0u) << "the first look ends its ticker";

  // The answer must change before the resize, because the new size is what makes the upscaler ask
  // again.
  BackEnd->Percentages[UDLSSMode::Auto] = 50;
  Viewport->SetHeadlessSize({3840, 2160});
  Viewport->Draw(1 / 60.0f);
  EXPECT_EQ(ScreenPercentage(), "50");
}

}  // namespace
