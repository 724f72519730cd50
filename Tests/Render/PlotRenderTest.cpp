// The plot as a person sees it at three hours of a summer day and under the four weathers: the
// side of the model that faces the sun is lit, its shadow lies on the ground on the side away
// from the sun, and an overcast sky is darker and flatter than a clear one. Each picture is
// also held against its committed reference.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>

#include "ReferencePicture.h"
#include "RenderScene.h"
#include "RenderTestSupport.h"
#include "Scene/LumivaleSunSky.h"
#include "Scene/LumivaleSurroundings.h"

using namespace RenderTest;

namespace {

constexpr int32_t Width = 320, Height = 180;
constexpr double PillarRadius = 60, PillarHeight = 300;

// A round pillar standing on the pad at the origin: seen from the side, its surface turns from
// the sun to the shade across the picture.
std::shared_ptr<FStaticMeshData> MakePillarData() {
  auto Data = std::make_shared<FStaticMeshData>();
  constexpr int Sides = 48;
  std::vector<uint32_t> Indices;
  for (int I = 0; I <= Sides; ++I) {
    const double A = 2 * std::numbers::pi * I / Sides;
    const float C = static_cast<float>(std::cos(A)), S = static_cast<float>(std::sin(A));
    for (double Z : {0.0, PillarHeight}) {
      Data->Positions.push_back({static_cast<float>(PillarRadius) * C, static_cast<float>(PillarRadius) * S, static_cast<float>(Z)});
      Data->Normals.push_back({C, S, 0});
    }
  }
  for (uint32_t I = 0; I < Sides; ++I) {
    const uint32_t A = 2 * I, B = A + 1, C = A + 2, D = A + 3;
    for (uint32_t V : {A, C, B, B, C, D}) Indices.push_back(V);
  }
  // The top, a fan around its centre.
  const uint32_t Centre = static_cast<uint32_t>(Data->Positions.size());
  Data->Positions.push_back({0, 0, static_cast<float>(PillarHeight)});
  Data->Normals.push_back({0, 0, 1});
  for (int I = 0; I <= Sides; ++I) {
    const double A = 2 * std::numbers::pi * I / Sides;
    Data->Positions.push_back({static_cast<float>(PillarRadius * std::cos(A)), static_cast<float>(PillarRadius * std::sin(A)), static_cast<float>(PillarHeight)});
    Data->Normals.push_back({0, 0, 1});
  }
  for (uint32_t I = 0; I < Sides; ++I)
    for (uint32_t V : {Centre, Centre + 1 + I, Centre + 2 + I}) Indices.push_back(V);
  Data->UVChannels.emplace_back(Data->Positions.size(), FVector2f{});
  Data->Indices.Assign(Indices);
  Data->Sections.push_back({0, 0, static_cast<uint32_t>(Indices.size() / 3), 0, static_cast<uint32_t>(Data->Positions.size() - 1)});
  Data->UpdateBounds();
  return Data;
}

// Copenhagen in spring: even at midday the sun stands low enough for a shadow beside the pillar.
FSunSettings Copenhagen() {
  FSunSettings Sun;
  Sun.Latitude = 55.68;
  Sun.Longitude = 12.57;
  Sun.UtcOffsets = {{0, 120}};
  Sun.Date = ParseIso8601("2026-04-15").value();
  Sun.bHasDate = true;
  return Sun;
}

const FSurroundingsSettings& Garden() {
  for (const FSurroundingsPreset& P : GetCatalogue().Presets)
    if (P.Id == "garden") return P.Settings;
  static FSurroundingsSettings None;
  ADD_FAILURE() << "the catalogue has no garden";
  return None;
}

struct FPlot {
  std::shared_ptr<UWorld> World = NewObject<UWorld>(nullptr);
  ALumivaleSurroundings* Outdoors = nullptr;
  FVector Sun;
  FPlot(double Hour, ESkyWeather Weather) {
    World->BeginPlay();
    Outdoors = World->SpawnActor<ALumivaleSurroundings>();
    SpawnMesh(*World, MakePillarData(), MakeColourMaterial({0.75f, 0.72f, 0.68f, 1}));
    const FSunSettings Place = Copenhagen();
    Sun = SunDirection(Place, LocalToUtc(Place, Place.Date, Hour));
    const FPlanRect Footprint{-PillarRadius, -PillarRadius, PillarRadius, PillarRadius, true, 0};
    Outdoors->PlaceGround({0, 0}, static_cast<float>(PillarRadius * std::sqrt(2.0)), 160);
    Outdoors->PlacePad(Garden().Pad, Footprint);
    Outdoors->SetSunDirection(Sun);
    Outdoors->ApplyWeather(Weather);
    Outdoors->ApplyGroundAndPlants(Garden(), Footprint, {{{ViewFrom().X, ViewFrom().Y}, {0, 0}}}, {Sun.X, Sun.Y});
  }
  ~FPlot() { World->EndPlay(EEndPlayReason::Quit); }
  // A person 9 m away across the sun's path, eyes a little raised, looking at the pillar.
  FVector ViewFrom() const {
    const double Length = std::hypot(Sun.X, Sun.Y);
    return {-Sun.Y / Length * 900, Sun.X / Length * 900, 350};
  }
  FSceneView View() const {
    FSceneView V;
    V.ViewLocation = ViewFrom();
    const FVector Look = FVector(0, 0, 120) - V.ViewLocation;
    V.ViewRotation = FRotator(RadiansToDegrees(std::atan2(Look.Z, Look.Size2D())), RadiansToDegrees(std::atan2(Look.Y, Look.X)), 0);
    V.FieldOfViewDegrees = 70;
    return V;
  }
  std::vector<FColor> Render(FHeadless& Gpu) {
    auto Target = FRenderTarget::Create(Width, Height, ERenderTargetFormat::Color8, false);
    FSceneViewState State;
    Gpu.Renderer->Render(*World, View(), State, *Target, 0);
    return Target->ReadPixels();
  }
};

// What a person compares: the pillar's side toward the sun and away from it, and the ground
// in its shadow and as far off on the sun's side.
struct FLooks {
  double SunSide, ShadeSide, GroundInShadow, GroundInSun;
};

FLooks LooksOf(const FPlot& Plot, const std::vector<FColor>& Pixels) {
  const FSceneView View = Plot.View();
  const FVector Toward = FVector(Plot.Sun.X, Plot.Sun.Y, 0).GetSafeNormal();
  const FVector ToCamera = FVector(View.ViewLocation.X, View.ViewLocation.Y, 0).GetSafeNormal();
  auto Mean = [&](const FVector& Point) {
    FVector2D At;
    EXPECT_TRUE(ProjectWorldToPixel(View, Width, Height, Point, At));
    double Sum = 0;
    for (int Dy = -2; Dy <= 2; ++Dy)
      for (int Dx = -2; Dx <= 2; ++Dx) Sum += Brightness(PixelAt(Pixels, Width, {std::clamp(At.X + Dx, 0.0, Width - 1.0), std::clamp(At.Y + Dy, 0.0, Height - 1.0)}));
    return Sum / 25;
  };
  // On the pillar halfway up, 60 degrees round from the camera toward the sun and away from it.
  const double Half = std::cos(DegreesToRadians(60)), Most = std::sin(DegreesToRadians(60));
  const FVector SunSide = (ToCamera * Half + Toward * Most) * PillarRadius + FVector(0, 0, PillarHeight / 2);
  const FVector ShadeSide = (ToCamera * Half - Toward * Most) * PillarRadius + FVector(0, 0, PillarHeight / 2);
  // Along the middle of the shadow on the ground, and as far off on the sun's side; the median
  // of each row, so that a flower on one spot does not decide.
  const double Length = PillarHeight * std::hypot(Plot.Sun.X, Plot.Sun.Y) / Plot.Sun.Z;
  auto MedianAlong = [&](double Side) {
    std::vector<double> Values;
    for (double Share = 0.3; Share < 0.85; Share += 0.1) Values.push_back(Mean(Toward * (Side * (PillarRadius + Share * Length))));
    std::nth_element(Values.begin(), Values.begin() + Values.size() / 2, Values.end());
    return Values[Values.size() / 2];
  };
  return {Mean(SunSide), Mean(ShadeSide), MedianAlong(-1), MedianAlong(1)};
}

double PillarContrast(const FLooks& L) { return L.SunSide / L.ShadeSide; }
double GroundContrast(const FLooks& L) { return L.GroundInSun / L.GroundInShadow; }

std::string Reference(const char* Name) { return std::string(LUMIVALE_TEST_DATA_DIR) + "/" + Name; }

// The shared tolerance of the reference pictures holds here with room to spare on one side: the
// sun six minutes later (mean 8.6, 5 % of the pixels far off) or a cloudy sky for a clear one
// (8.4, 6 %) is already far outside it, and the second test keeps it so.
TEST(PlotRenderTest, AtThreeHoursTheSunLightsItsSideAndTheShadowFallsAwayFromIt) {
  FHeadless Gpu;
  ASSERT_TRUE(Gpu.Context && Gpu.Renderer->IsReady()) << Gpu.Renderer->GetError();
  const std::pair<double, const char*> Hours[] = {{8.5, "plot-morning.png"}, {13.25, "plot-midday.png"}, {18.0, "plot-evening.png"}};
  for (const auto& [Hour, Name] : Hours) {
    SCOPED_TRACE(Name);
    FPlot Plot(Hour, ESkyWeather::Clear);
    ASSERT_GT(Plot.Sun.Z, 0.2) << "the sun is up";
    ASSERT_GT(Plot.Outdoors->GetPlantCount(), 0);
    const std::vector<FColor> Pixels = Plot.Render(Gpu);
    const FLooks L = LooksOf(Plot, Pixels);
    EXPECT_GT(PillarContrast(L), 1.5) << L.SunSide << " toward the sun, " << L.ShadeSide << " away";
    EXPECT_GT(GroundContrast(L), 1.35) << L.GroundInShadow << " in the shadow, " << L.GroundInSun << " in the sun";
    EXPECT_TRUE(MatchesReferencePicture(Pixels, Width, Height, Reference(Name)));
  }
}

TEST(PlotRenderTest, AnOvercastSkyIsDarkerAndFlatterThanAClearOne) {
  FHeadless Gpu;
  ASSERT_TRUE(Gpu.Context && Gpu.Renderer->IsReady()) << Gpu.Renderer->GetError();
  std::map<ESkyWeather, std::vector<FColor>> Pictures;
  std::map<ESkyWeather, FLooks> Looks;
  for (ESkyWeather Weather : {ESkyWeather::None, ESkyWeather::Clear, ESkyWeather::Cloudy, ESkyWeather::Overcast}) {
    FPlot Plot(8.5, Weather);
    Pictures[Weather] = Plot.Render(Gpu);
    Looks[Weather] = LooksOf(Plot, Pictures[Weather]);
  }
  const FLooks &Clear = Looks[ESkyWeather::Clear], &Cloudy = Looks[ESkyWeather::Cloudy], &Overcast = Looks[ESkyWeather::Overcast];
  // Each cloud cover softens the shadows further; under an overcast sky the sunny side is darker.
  EXPECT_GT(PillarContrast(Clear), PillarContrast(Cloudy) + 0.2);
  EXPECT_GT(PillarContrast(Cloudy), PillarContrast(Overcast) + 0.2);
  EXPECT_GT(GroundContrast(Clear), GroundContrast(Cloudy) + 0.2);
  EXPECT_GT(GroundContrast(Cloudy), GroundContrast(Overcast) + 0.2);
  EXPECT_LT(Overcast.SunSide, 0.9 * Clear.SunSide);
  EXPECT_LT(Overcast.GroundInSun, 0.95 * Clear.GroundInSun);
  // A sky without a weather has the clear sky's light, and looks like it.
  EXPECT_NEAR(Looks[ESkyWeather::None].SunSide, Clear.SunSide, 0.02 * Clear.SunSide);
  EXPECT_NEAR(Looks[ESkyWeather::None].GroundInShadow, Clear.GroundInShadow, 0.02 * Clear.GroundInShadow);

  EXPECT_TRUE(MatchesReferencePicture(Pictures[ESkyWeather::None], Width, Height, Reference("plot-morning.png")));
  EXPECT_TRUE(MatchesReferencePicture(Pictures[ESkyWeather::Cloudy], Width, Height, Reference("plot-cloudy.png")));
  EXPECT_TRUE(MatchesReferencePicture(Pictures[ESkyWeather::Overcast], Width, Height, Reference("plot-overcast.png")));
  // The tolerance tells neighbouring weathers apart.
  EXPECT_FALSE(DifferenceBetween(Pictures[ESkyWeather::Clear], Pictures[ESkyWeather::Cloudy], {}).Within({}));
  EXPECT_FALSE(DifferenceBetween(Pictures[ESkyWeather::Cloudy], Pictures[ESkyWeather::Overcast], {}).Within({}));
}

}  // namespace
