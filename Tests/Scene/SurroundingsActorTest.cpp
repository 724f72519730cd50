/*
 * Checks an ALumivaleSurroundings actor spawned into a world of its own: the light meter mask,
 * sun, weather, white balance, exposure range, ground, pad and plants. Each test builds an
 * FOutdoors, calls the actor's setters and reads the results back from its components; the ground
 * test also traces down to find the height of the floor. Order matters in the look test: the
 * ground is placed first, then the pad, which shifts the ground level, and then the plants, which
 * stand at that level. The presets and plant kinds come from GetCatalogue, so a change to the
 * garden preset or the oak can change what these tests see.
 */
#include <gtest/gtest.h>

#include "Physics/BoxComponent.h"
#include "Physics/PhysicsScene.h"
#include "Scene/ExponentialHeightFogComponent.h"
#include "Scene/InstancedStaticMeshComponent.h"
#include "Scene/LightComponent.h"
#include "Scene/LumivaleSurroundings.h"
#include "Scene/PostProcessComponent.h"
#include "Scene/ProceduralMeshComponent.h"
#include "Scene/SkyAtmosphereComponent.h"
#include "Scene/SkyLightComponent.h"
#include "Scene/Texture2D.h"
#include "Scene/VolumetricCloudComponent.h"
#include "World/World.h"

namespace {

// The world is made first and is already in play when the actor is spawned. The destructor ends
// play while World is still held. S is a plain pointer, to be used only as long as the fixture
// lives.
struct FOutdoors {
  std::shared_ptr<UWorld> World = NewObject<UWorld>(nullptr);
  ALumivaleSurroundings* S = nullptr;
  FOutdoors() {
    World->BeginPlay();
    S = World->SpawnActor<ALumivaleSurroundings>();
  }
  ~FOutdoors() { World->EndPlay(EEndPlayReason::Quit); }
  // Traces straight down from 50 m above zero to 50 m below and gives the height of the first hit.
  // Without a hit it is not set, so a test that dereferences the result relies on there being a
  // floor.
  std::optional<double> FloorAt(double X, double Y) {
    FHitResult Hit;
    if (!FPhysicsScene::Get(*World).LineTraceSingleByChannel(Hit, {X, Y, 5000}, {X, Y, -5000}, ECollisionChannel::Visibility, {}))
      return std::nullopt;
    return Hit.ImpactPoint.Z;
  }
};

FPlanRect Rect(double X0, double Y0, double X1, double Y1, float Top = 0) { return {X0, Y0, X1, Y1, true, Top}; }

// Matches the id exactly and returns a reference into the catalogue, which GetCatalogue keeps as
// one object. ADD_FAILURE does not leave the test, so an unknown id still needs something to
// return: the static empty settings.
const FSurroundingsSettings& Preset(const char* Id) {
  for (const FSurroundingsPreset& P : GetCatalogue().Presets)
    if (P.Id == Id) return P.Settings;
  static FSurroundingsSettings None;
  ADD_FAILURE() << "no preset " << Id;
  return None;
}

TEST(SurroundingsActorTest, TheMeterMaskWeighsTheMiddleOfThePicture) {
  FOutdoors O;
  ASSERT_TRUE(O.S->MeterMask);
  EXPECT_FALSE(O.S->MeterMask->SRGB);
  const std::vector<uint8_t>& Pixels = O.S->MeterMask->Mips[0].Pixels;
  // Four bytes a pixel and 64 pixels a row: Value(31, 31) reads byte (31 * 64 + 31) * 4 = 8060,
  // the pixel's first channel.
  auto Value = [&](int Row, int Column) { return Pixels[(Row * 64 + Column) * 4]; };
  // With 64 rows and columns the centre lies between 31 and 32, so the pixels on both sides of it
  // must have full weight. The corners keep about a tenth, 26 of 255.
  EXPECT_EQ(Value(31, 31), 255);
  EXPECT_EQ(Value(32, 32), 255);
  for (auto [Row, Column] : {std::pair{0, 0}, {0, 63}, {63, 0}, {63, 63}}) EXPECT_EQ(Value(Row, Column), 26);
  // The fourth channel of the first corner pixel stays full although its weight is 26.
  EXPECT_EQ(Pixels[3], 255);
  EXPECT_EQ(O.S->Exposure->Settings.AutoExposureMeterMask, O.S->MeterMask);
  EXPECT_TRUE(O.S->Exposure->Settings.bOverride_AutoExposureMeterMask);
}

TEST(SurroundingsActorTest, TheSunTurnsAndTheWeatherSetsItsLightCloudsAndFog) {
  FOutdoors O;
  ALumivaleSurroundings& S = *O.S;
  S.SetSunDirection(FVector(-1, 0, 1));  // south-west... from -x, 45 degrees up
  EXPECT_NEAR(S.GetSunElevation(), 45.0f, 1e-4);
  // The forward vector is the sun direction made unit length and negated: (-1, 0, 1) becomes
  // (0.707, 0, -0.707).
  const FVector Forward = S.Sun->GetForwardVector();
  EXPECT_NEAR(Forward.X, std::sqrt(0.5), 1e-6) << "the light shines away from the sun";
  EXPECT_NEAR(Forward.Z, -std::sqrt(0.5), 1e-6);
  const FRotator Before = S.Sun->GetComponentRotation();
  // A vector of no or almost no length names no direction, so the call must leave the sun where it
  // was. The second one is about 0.00007 long, which shows that the limit is not exactly zero.
  for (const FVector& Nothing : {FVector(0, 0, 0), FVector(0.00005, -0.00005, 0.00002)}) {
    S.SetSunDirection(Nothing);
    EXPECT_EQ(S.Sun->GetComponentRotation(), Before);
    EXPECT_NEAR(S.GetSunElevation(), 45.0f, 1e-4);
  }

  S.ApplyWeather(ESkyWeather::Overcast);
  // Three tenths of the 127500 that the last weather in this test gives.
  EXPECT_FLOAT_EQ(S.Sun->Intensity, 38250.0f);
  S.SetSunDirection(FVector(0, 1, 2));
  EXPECT_FLOAT_EQ(S.Sun->Intensity, 38250.0f) << "the weather's light stays through sun changes";
  EXPECT_FLOAT_EQ(S.Sun->LightSourceAngle, 20.0f);
  EXPECT_FLOAT_EQ(S.SkyLight->Intensity, 3.0f);
  EXPECT_FLOAT_EQ(S.Fog->FogDensity, 0.06f);
  ASSERT_TRUE(S.CloudWeather);
  EXPECT_EQ(S.Clouds->GetMaterial(), S.CloudWeather);
  EXPECT_FLOAT_EQ(S.CloudWeather->GetScalarParameterValue(UVolumetricCloudComponent::CoverageParameter).value(), 0.2f);
  const auto Made = S.CloudWeather;
  // Even a raw 7 sets a complete weather, replacing each overcast value checked here. It writes
  // into the cloud material made before, so a component that holds that material sees the change.
  S.ApplyWeather(static_cast<ESkyWeather>(7));
  EXPECT_EQ(S.CloudWeather, Made) << "made once";
  EXPECT_FLOAT_EQ(S.CloudWeather->GetScalarParameterValue(UVolumetricCloudComponent::CoverageParameter).value(), -0.2f);
  EXPECT_FLOAT_EQ(S.Sun->Intensity, 127500.0f);
  EXPECT_FLOAT_EQ(S.Sun->LightSourceAngle, 0.5357f);

  S.SetDefaultSun();
  EXPECT_EQ(S.GetSunElevation(), 45.0f);
  EXPECT_NEAR(S.Sun->GetRelativeTransform().Rotator().Yaw, 30, 1e-4);
}

TEST(SurroundingsActorTest, WhiteBalanceFollowsTheSunsColour) {
  // A white mix is about 6505 K; blended with 6500 K that is about 6504.5 K, more than 1 K from
  // 6500, so the white balance is written.
  const float White = ALumivaleSurroundings::ColourTemperatureOf({1, 1, 1, 1});
  EXPECT_NEAR(White, 6505, 1.5);
  // Black has no hue to work from, and its colour shares would be 0 / 0, so the neutral 6500 is
  // the answer.
  EXPECT_EQ(ALumivaleSurroundings::ColourTemperatureOf({0, 0, 0, 1}), 6500);
  EXPECT_GT(ALumivaleSurroundings::ColourTemperatureOf({1, 0.6f, 0.3f, 1}), 1999);
  EXPECT_LT(ALumivaleSurroundings::ColourTemperatureOf({1, 0.6f, 0.3f, 1}), 4000);

  FOutdoors O;
  ALumivaleSurroundings& S = *O.S;
  // About 11 degrees under the horizon. The two suns below stand at about 4.6 and 79 degrees.
  S.SetSunDirection(FVector(1, 0, -0.2));  // below the horizon
  EXPECT_EQ(S.Exposure->Settings.WhiteTemp, 6500);
  S.SetSunDirection(FVector(1, 0, 0.08));  // a low sun: warm light, a warmer white balance
  const float Low = S.Exposure->Settings.WhiteTemp;
  EXPECT_LT(Low, 5200);
  S.SetSunDirection(FVector(0.2, 0, 1));  // high noon
  EXPECT_GT(S.Exposure->Settings.WhiteTemp, Low + 500);
}

TEST(SurroundingsActorTest, TheExposureRangeHoldsTheRoomsMeterWhenClosedIn) {
  FOutdoors O;
  struct FCase {
    bool bInside, bOpen;
    std::optional<float> Ev;
    float Min, Max;
  };
  // Only a closed room with a reading narrows the range, to one stop on each side: 3 gives 2 to 4,
  // and 14.5 gives 13.5 to 15 because 15.5 is cut. The reading itself is limited first: -20 counts
  // as -5 and gives -5 to -4, where cutting just the ends would leave -5 to -5.
  const FCase Cases[] = {{true, false, std::nullopt, -5, 15}, {false, false, 3.0f, -5, 15}, {true, true, 3.0f, -5, 15},
                         {true, false, 14.5f, 13.5f, 15}, {true, false, -20.0f, -5, -4}, {true, false, 3.0f, 2, 4}};
  for (const FCase& C : Cases) {
    // One actor goes through the cases in turn, so each call must overwrite the range the case
    // before left behind.
    O.S->SetExposureRange(C.bInside, C.bOpen, C.Ev);
    EXPECT_FLOAT_EQ(O.S->Exposure->Settings.AutoExposureMinBrightness, C.Min);
    EXPECT_FLOAT_EQ(O.S->Exposure->Settings.AutoExposureMaxBrightness, C.Max);
  }
}

TEST(SurroundingsGroundTest, TheGroundReachesPastTheHorizonAndItsBodyIsWalkable) {
  FOutdoors O;
  ALumivaleSurroundings& S = *O.S;
  S.PlaceGround({0, 0}, 0, 160);
  // The ground mesh is 100 cm wide at scale 1, so a half width of H needs the scale 2H / 100,
  // which is H * 0.02.
  EXPECT_DOUBLE_EQ(S.Ground->GetRelativeTransform().Scale3D.X, 110007.8125 * 0.02);
  EXPECT_FLOAT_EQ(static_cast<float>(S.GroundBody->GetUnscaledBoxExtent().X), 110007.8125f);
  EXPECT_FLOAT_EQ(static_cast<float>(S.GroundBody->GetUnscaledBoxExtent().Z), 110.0078125f);
  // The body's top is at the ground level, not its middle: the box reaches about 220 cm down from
  // there.
  EXPECT_EQ(O.FloorAt(5000, -3000), 0.0);

  // A plot: no pad, the ground 1 cm below the plot's top.
  S.SetPlotRect(Rect(-1000, -1000, 1000, 1000, 40));
  S.PlacePad(FSurroundingsPad{"paving", "concrete", 0.1f}, Rect(-300, -200, 300, 200));
  EXPECT_EQ(S.Pad, nullptr);
  EXPECT_FLOAT_EQ(S.GetGroundLevel(), 39);
  EXPECT_NEAR(*O.FloorAt(0, 0), 39, 1e-3);
  // An empty rect takes the plot away again; with the plot still set, the next pad would be left
  // out as well.
  S.SetPlotRect(FPlanRect());

  // A pad of a known surface on a valid footprint: its top 1 cm above the ground, walkable.
  S.PlacePad(FSurroundingsPad{"paving", "concrete", 0.1f}, Rect(-300, -200, 300, 200));
  ASSERT_NE(S.Pad, nullptr);
  EXPECT_FLOAT_EQ(S.GetGroundLevel(), -1);
  EXPECT_NEAR(*O.FloorAt(0, 0), 0, 1e-3);
  EXPECT_NEAR(*O.FloorAt(3000, 0), -1, 1e-3);
  EXPECT_NE(S.Pad->GetMaterial(0), S.Pad->GetMaterial(1)) << "the edge has its own surface";
  for (const std::optional<FSurroundingsPad>& Broken : {std::optional<FSurroundingsPad>(FSurroundingsPad{"marble", "", 0.1f}),
                                                        std::optional<FSurroundingsPad>()}) {
    // The first round starts with the pad from above in place, so it also proves that a refused
    // pad removes the old one and lifts the ground from -1 back to 0.
    S.PlacePad(Broken, Rect(-300, -200, 300, 200));
    EXPECT_EQ(S.Pad, nullptr);
    EXPECT_FLOAT_EQ(S.GetGroundLevel(), 0);
  }
  S.PlacePad(FSurroundingsPad{"paving", "", 0.1f}, FPlanRect());
  EXPECT_EQ(S.Pad, nullptr);
}

TEST(SurroundingsGroundTest, ALookGrowsItsPlantsOnItsSurfaceAndClearingTakesThemAway) {
  FOutdoors O;
  ALumivaleSurroundings& S = *O.S;
  const FColor DefaultAlbedo = S.Atmosphere->GroundAlbedo;
  S.PlaceGround({0, 0}, 700, 160);
  const FPlanRect Footprint = Rect(-500, -400, 500, 400);
  const FSurroundingsSettings& Garden = Preset("garden");
  S.PlacePad(Garden.Pad, Footprint);
  S.ApplyGroundAndPlants(Garden, Footprint, {{{-3000, -2000}, {0, 0}}}, {0.3, -0.6});
  EXPECT_GT(S.GetPlantCount(), 100);
  EXPECT_LE(S.GetPlantCount(), GetCatalogue().MaxPlants);
  EXPECT_LE(S.GetPlants().size(), 12u) << "one component per kind and shape";
  for (const UHierarchicalInstancedStaticMeshComponent* P : S.GetPlants()) {
    EXPECT_FALSE(P->IsCollisionEnabled());
    EXPECT_EQ(P->WorldPositionOffsetDisableDistance, 2500);
    EXPECT_GT(P->InstanceEndCullDistance, 0);
    // The start is four fifths of the end, cut to a whole number: an end of 2501 would give 2000.
    EXPECT_EQ(P->InstanceStartCullDistance, static_cast<int32_t>(P->InstanceEndCullDistance * 0.8f));
    for (const FTransform& T : P->GetInstances()) EXPECT_FLOAT_EQ(static_cast<float>(T.Translation.Z), S.GetGroundLevel());
  }
  // The ground wears the grass, tiled by its 300 cm repeat, and the sky reflects its colour.
  auto Grass = std::dynamic_pointer_cast<UMaterialInstanceDynamic>(S.Ground->GetMaterial(0));
  ASSERT_TRUE(Grass);
  EXPECT_NE(Grass, S.GroundGrey);
  // The number of repeats across the ground: its width in cm over 300. A ground 220015.625 cm
  // wide, as in the test above, would take about 733.4.
  const float N = static_cast<float>(S.Ground->GetRelativeTransform().Scale3D.X) * 100 / 300;
  EXPECT_FLOAT_EQ(Grass->GetVectorParameterValue("baseColorScale")->R, N);
  EXPECT_TRUE(Grass->GetTextureParameterValue(MaterialParameterNames::BaseColorTexture));
  const FColor Albedo = S.Atmosphere->GroundAlbedo;
  EXPECT_NE(Albedo, DefaultAlbedo);
  EXPECT_GT(Albedo.G, Albedo.B) << "grass is green";

  // The same inputs, the same plants.
  const int32_t Count = S.GetPlantCount();
  // Applied again without clearing first, so the count also shows that the old plants are replaced
  // and not added to.
  S.ApplyGroundAndPlants(Garden, Footprint, {{{-3000, -2000}, {0, 0}}}, {0.3, -0.6});
  EXPECT_EQ(S.GetPlantCount(), Count);

  // No settings: only clears, the pad stays; clearing twice is clearing once.
  S.ApplyGroundAndPlants(std::nullopt, Footprint, {}, {});
  EXPECT_EQ(S.GetPlantCount(), 0);
  EXPECT_EQ(S.Ground->GetMaterial(0), S.GroundGrey);
  EXPECT_EQ(S.Atmosphere->GroundAlbedo, DefaultAlbedo);
  EXPECT_NE(S.Pad, nullptr);
  for (int Round = 0; Round < 2; ++Round) {
    S.ClearSurroundings();
    EXPECT_EQ(S.Pad, nullptr);
    EXPECT_EQ(S.GetGroundLevel(), 0);
    EXPECT_TRUE(S.GetPlants().empty());
  }
}

TEST(SurroundingsGroundTest, MarkedPlantsTakeTheirShapeModuloTheKindsShapes) {
  FOutdoors O;
  FTransform At(FQuat::Identity(), {100, 200, 0}, FVector::One());
  // Kinds are matched without regard to case and an unknown kind is skipped. In C++ -1 % 2 is -1,
  // which is no index, so a negative shape has to be wrapped round to 1.
  O.S->PlaceMarkedPlants({{"oak", -1, At}, {"OAK", 4, At}, {"oak", 1, At}, {"unknown", 0, At}});
  // Two shapes: -1 is shape 1, 4 is shape 0.
  ASSERT_EQ(O.S->GetMarkedPlants().size(), 2u);
  // Shape 1 comes first, as the first one used, and holds the plants marked -1 and 1. They stand
  // on the same spot, yet both count.
  EXPECT_EQ(O.S->GetMarkedPlants()[0]->GetInstanceCount(), 2);
  EXPECT_EQ(O.S->GetMarkedPlants()[1]->GetInstanceCount(), 1);
  O.S->PlaceMarkedPlants({});
  EXPECT_TRUE(O.S->GetMarkedPlants().empty());
}

}  // namespace
