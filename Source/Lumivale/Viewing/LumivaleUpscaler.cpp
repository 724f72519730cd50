/*
 * Turns on DLSS where its support test passes and then keeps the screen percentage in step with
 * the main viewport. Choose sets up two triggers, a poll for the first usable size and a handler
 * for resizes, and both end in ApplyScreenPercentage. That asks the library for a percentage,
 * clamps it and writes the console variable when the value differs from the one remembered here.
 */
#include "Viewing/LumivaleUpscaler.h"

#include <algorithm>

#include "Console/ConsoleVariables.h"
#include "Core/Printf.h"
#include "Loop/Ticker.h"
#include "Render/SceneViewport.h"

namespace {
bool bUpscalerOn = false;
float LastScreenPercentage = 0;
constexpr float FirstSizePollSeconds = 0.25f;
constexpr float MinScreenPercentage = 33.0f, MaxScreenPercentage = 100.0f;
}  // namespace

void FLumivaleUpscaler::Choose() {
  if (!UDLSSLibrary::IsDLSSSupported()) return;
  // Dynamic resolution would drive the screen percentage as well, so it goes off before DLSS goes
  // on.
  FConsoleVariables::Get().Set("r.DynamicRes.OperationMode", "0");
  UDLSSLibrary::EnableDLSS(true);
  bUpscalerOn = true;
  // The first size comes once the game viewport has one; later sizes come with each resize.
  FTSTicker::GetCoreTicker().AddTicker([](float) {
    const FSceneViewport* Viewport = FSceneViewport::Get();
    // True keeps the poll alive; the first size with both sides above 0 is applied and ends it.
    if (!Viewport) return true;
    const FIntPoint Size = Viewport->GetSize();
    if (Size.X <= 0 || Size.Y <= 0) return true;
    ApplyScreenPercentage(Size.X, Size.Y);
    return false;
  }, FirstSizePollSeconds);
  FSceneViewport::OnViewportResized().Add([](FSceneViewport& Resized) {
    if (&Resized != FSceneViewport::Get()) return;
    const FIntPoint Size = Resized.GetSize();
    ApplyScreenPercentage(Size.X, Size.Y);
  });
}

bool FLumivaleUpscaler::IsOn() { return bUpscalerOn; }

std::string FLumivaleUpscaler::GetName() { return "NVIDIA\xC2\xAE DLSS"; }

float FLumivaleUpscaler::GetOptimalScreenPercentage(UDLSSMode Mode, int32_t Width, int32_t Height) {
  bool bSupported = false;
  float Percentage = 0;
  UDLSSLibrary::GetDLSSModeInformation(Mode, static_cast<double>(Width), static_cast<double>(Height), bSupported, Percentage);
  return Percentage;
}

void FLumivaleUpscaler::ApplyScreenPercentage(int32_t Width, int32_t Height) {
  if (Width < 1 || Height < 1) return;
  const float Quality = GetOptimalScreenPercentage(UDLSSMode::Quality, Width, Height);
  const float Auto = GetOptimalScreenPercentage(UDLSSMode::Auto, Width, Height);
  // Auto 0 with Quality 66.7 gives 66.7, both 0 give 100, and a recommendation of 20 is raised to
  // 33.
  float Percentage = Auto > 0 ? Auto : Quality > 0 ? Quality : MaxScreenPercentage;
  Percentage = std::max(std::min(Percentage, MaxScreenPercentage), MinScreenPercentage);
  FConsoleVariable* Variable = FConsoleVariables::Get().Find("r.ScreenPercentage");
  // Nothing is remembered while the variable is missing, so the next resize tries again.
  if (!Variable || Percentage == LastScreenPercentage) return;
  Variable->Set(Printf("%g", static_cast<double>(Percentage)));
  LastScreenPercentage = Percentage;
}
