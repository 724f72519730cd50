/*
 * Checks how plants are scattered around a house, along with the plan geometry and ground mesh
 * that go with it. FPlot holds a complete set of valid inputs; a test changes one or two of them,
 * scatters again and compares the result. Results are compared bit for bit through Fingerprint,
 * against a stored number or against another run, and the placement rules are also checked plant
 * by plant. A deliberate change to the hash or to the order of placement therefore needs new
 * golden numbers, while the rule checks should go on holding.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Scene/LumivalePlantScatter.h"

namespace {

// Sets the validity flag, which a default FPlanRect lacks. The tests use the default one to stand
// for "no rectangle".
FPlanRect Rect(double X0, double Y0, double X1, double Y1, float Top = 0) { return {X0, Y0, X1, Y1, true, Top}; }

// "unknown" is absent on purpose, so that layers can name a kind the catalogue does not have.
FSurroundingsCatalogue Catalogue() {
  FSurroundingsCatalogue C;
  C.PlantKinds["oak"] = {{"Plants/oak.glb#Oak1", "Plants/oak.glb#Oak2", "Plants/oak.glb#Oak3"}, 20000};
  C.PlantKinds["birch"] = {{"Plants/birch.glb#Birch1", "Plants/birch.glb#Birch2"}, 15000};
  C.PlantKinds["shrub"] = {{"Plants/shrub.glb#Shrub1", "Plants/shrub.glb#Shrub2"}, 8000};
  C.PlantKinds["grass"] = {{"Plants/grass.glb#Grass1", "Plants/grass.glb#Grass2"}, 3000};
  C.PlantKinds["flat"] = {{"Plants/flat.glb#Flat1"}, 0};
  return C;
}

// Kinds not listed here, "flat" among them, have size 0, which makes the scatter fall back to its
// fixed cell size.
float SizeOf(const std::string& Kind) {
  if (Kind == "oak") return 900;
  if (Kind == "birch") return 500;
  if (Kind == "shrub") return 150;
  if (Kind == "grass") return 40;
  return 0;
}

// The defaults describe a plant that blocks the view but not the sun. A jitter of 0.2 lets the
// scale run from 0.8 up to, but not including, 1.2.
FSurroundingsLayer Layer(std::vector<FLayerPlant> Plants, float From, float To, float Density, int32_t Most, bool bView = true,
                         bool bSun = false, float Jitter = 0.2f) {
  FSurroundingsLayer L;
  L.Plants = std::move(Plants);
  L.BandFrom = From;
  L.BandTo = To;
  L.Density = Density;
  L.Most = Most;
  L.bBlocksView = bView;
  L.bBlocksSun = bSun;
  L.SizeJitter = Jitter;
  return L;
}

// A house of 12 x 8 m on a pad, a view from the south-west and the sun from the south-east.
struct FPlot {
  // The fields are open so that a test can alter a single input and call Scatter again; Scatter
  // itself changes nothing.
  FSurroundingsSettings Settings;
  // The :: is needed because the member of the same name hides the function inside the struct.
  FSurroundingsCatalogue Catalogue = ::Catalogue();
  FPlanRect Footprint = Rect(-600, -400, 600, 400);
  FPlanRect Clear = Rect(-700, -500, 700, 500);
  std::vector<FPlanSegment> Views{{{-3000, -2500}, {0, 0}}};
  FVector2D Sun{-0.5, 0.6};
  std::vector<FPlantObstacle> Obstacles{{Rect(1500, -200, 1800, 200), false}};
  FPlot() {
    Settings.Seed = 1234;
    Settings.ClearMargin = 0.3f;
    // The second layer gives the unknown kind five times the weight of the shrub, so a scatter
    // that failed to drop it would very likely show it.
    Settings.Layers = {Layer({{"oak", 1}, {"birch", 2}}, 1.5f, 6, 0.6f, 60),
                       Layer({{"shrub", 1}, {"unknown", 5}}, 0.3f, 3, 0.5f, 80, true, true),
                       Layer({{"grass", 1}}, 0.05f, 1.2f, 0.8f, 300, false)};
  }
  std::vector<FPlacedPlant> Scatter() const {
    return ScatterPlants(Settings, Catalogue, Footprint, Clear, Views, Sun, SizeOf, Obstacles);
  }
};

// FNV-1a over every plant's kind, shape and transform, bit for bit.
uint64_t Fingerprint(const std::vector<FPlacedPlant>& Plants) {
  uint64_t H = 1469598103934665603ull;
  auto Mix = [&](const void* Bytes, size_t Size) {
    for (size_t I = 0; I < Size; ++I) H = (H ^ static_cast<const uint8_t*>(Bytes)[I]) * 1099511628211ull;
  };
  for (const FPlacedPlant& P : Plants) {
    Mix(&P.Layer, sizeof P.Layer);
    Mix(P.Kind.data(), P.Kind.size());
    Mix(&P.Shape, sizeof P.Shape);
    Mix(&P.X, sizeof P.X);
    Mix(&P.Y, sizeof P.Y);
    Mix(&P.Yaw, sizeof P.Yaw);
    Mix(&P.Scale, sizeof P.Scale);
  }
  return H;
}

// The fraction agrees with the low 24 bits of the hash divided by 2^24: 0x68BB67 is 6863719, and
// 6863719 / 16777216 = 0.409110. A value of that form fits a float exactly and stays below 1.
TEST(PlantHashTest, MatchesItsGoldenValues) {
  EXPECT_EQ(PlantHash(0, 0, 0, 0), 0xD068BB67u);
  EXPECT_FLOAT_EQ(PlantHashFraction(PlantHash(0, 0, 0, 0)), 0.40910953f);
  EXPECT_EQ(PlantHash(1, 0, 0, 0), 0x4FF0651Bu);
  EXPECT_EQ(PlantHash(1, 1, 2, 3), 0x86FF4419u);
}

TEST(PlantScatterTest, TheSameInputsGrowTheSamePlantsAsTheGoldenScatter) {
  const FPlot Plot;
  const std::vector<FPlacedPlant> Plants = Plot.Scatter();
  // 440 is 60 + 80 + 300, so together with the limits checked at the end each layer is filled to
  // its most.
  EXPECT_EQ(Plants.size(), 440u);
  EXPECT_EQ(Fingerprint(Plants), 11786773554273650156ull);
  // A second run in the same process must match too, which would catch state carried over from one
  // scatter to the next.
  EXPECT_EQ(Fingerprint(Plot.Scatter()), Fingerprint(Plants));

  // What the rules promise of every plant: outside the clear area, the footprint and the
  // obstacle; view-blocking plants clear of the view line and the view clearance (200 cm here),
  // sun-blocking ones off the sun line; layers in order, each within its most.
  int32_t PerLayer[3] = {0, 0, 0};
  int32_t LastLayer = 0;
  for (const FPlacedPlant& P : Plants) {
    ASSERT_GE(P.Layer, LastLayer);
    LastLayer = P.Layer;
    ++PerLayer[P.Layer];
    EXPECT_FALSE(P.X > -700 && P.X < 700 && P.Y > -500 && P.Y < 500);
    EXPECT_FALSE(P.X > 1500 && P.X < 1800 && P.Y > -200 && P.Y < 200);
    EXPECT_NE(P.Kind, "unknown");
    const FVector2D At(P.X, P.Y);
    // Layers 0 and 1 block the view. The grass in layer 2 does not and may stand in the view line
    // and close to the clear area.
    if (P.Layer < 2) {
      EXPECT_FALSE(InViewCone(At, Plot.Views[0]));
      // Distance from the plant to the clear rectangle: how far it lies outside on each axis, or 0
      // where it is within that axis's range. A plant at (-1000, 600) gives 300 and 100, about 316
      // in all.
      const double Dx = std::max({-700 - P.X, 0.0, P.X - 700}), Dy = std::max({-500 - P.Y, 0.0, P.Y - 500});
      EXPECT_GE(std::hypot(Dx, Dy), 200 - 1e-3);
    }
    if (P.Layer == 1) {
      // The sun is a direction without an end, so a segment far longer than the plot stands in for
      // it.
      EXPECT_FALSE(InViewCone(At, {{0, 0}, {-0.5 * 1e6, 0.6 * 1e6}}));
    }
    EXPECT_GE(P.Scale, 0.8f);
    EXPECT_LT(P.Scale, 1.2f);
    EXPECT_GE(P.Yaw, 0.0f);
    EXPECT_LT(P.Yaw, 360.0f);
  }
  EXPECT_LE(PerLayer[0], 60);
  EXPECT_LE(PerLayer[1], 80);
  EXPECT_LE(PerLayer[2], 300);
  EXPECT_GT(PerLayer[0] * PerLayer[1] * PerLayer[2], 0);
}

TEST(PlantScatterTest, ASeedChangesEveryLayerAndALaterLayerLeavesEarlierOnesAlone) {
  FPlot Plot;
  const std::vector<FPlacedPlant> Before = Plot.Scatter();
  auto OfLayer = [](const std::vector<FPlacedPlant>& Plants, int32_t Layer) {
    std::vector<FPlacedPlant> Out;
    for (const FPlacedPlant& P : Plants)
      if (P.Layer == Layer) Out.push_back(P);
    return Out;
  };
  // One step is enough: the seed must reach every layer's placement, even when it differs by only
  // 1.
  Plot.Settings.Seed += 1;
  const std::vector<FPlacedPlant> Reseeded = Plot.Scatter();
  for (int32_t Layer = 0; Layer < 3; ++Layer) EXPECT_NE(Fingerprint(OfLayer(Reseeded, Layer)), Fingerprint(OfLayer(Before, Layer))) << Layer;

  // Puts the first seed back, so that the density is the only difference from Before.
  Plot.Settings.Seed -= 1;
  Plot.Settings.Layers[2].Density = 0.3f;  // the grass, which neither blocks nor is blocked
  const std::vector<FPlacedPlant> Changed = Plot.Scatter();
  EXPECT_EQ(Fingerprint(OfLayer(Changed, 0)), Fingerprint(OfLayer(Before, 0)));
  EXPECT_EQ(Fingerprint(OfLayer(Changed, 1)), Fingerprint(OfLayer(Before, 1)));
  EXPECT_NE(Fingerprint(OfLayer(Changed, 2)), Fingerprint(OfLayer(Before, 2)));

  // The limit of the catalogue ends the scatter, across layers.
  Plot.Catalogue.MaxPlants = 50;
  // 50 is less than the 60 plants the first layer grows alone, so the limit is reached before the
  // second layer begins.
  EXPECT_EQ(Plot.Scatter().size(), 50u);
  // Without sun the sun test is off: the sun-blocking layer grows at least as many.
  Plot.Catalogue.MaxPlants = 4000;
  Plot.Sun = {0, 0};
  EXPECT_GE(OfLayer(Plot.Scatter(), 1).size(), OfLayer(Changed, 1).size());
}

TEST(PlantScatterTest, LayersThatCannotGrowGrowNothing) {
  struct FCase {
    const char* What;
    // A plain function pointer is enough, since the lambdas below capture nothing and change only
    // the settings they are given.
    void (*Change)(FSurroundingsSettings&);
  };
  const FCase Cases[] = {
      {"density 0", [](FSurroundingsSettings& S) { S.Layers[0].Density = 0; }},
      {"most 0", [](FSurroundingsSettings& S) { S.Layers[0].Most = 0; }},
      {"no known kinds", [](FSurroundingsSettings& S) { S.Layers[0].Plants = {{"unknown", 1}, {"oak", 0}}; }},
      {"band from not below band to", [](FSurroundingsSettings& S) { S.Layers[0].BandFrom = S.Layers[0].BandTo; }},
      {"a reach below band from", [](FSurroundingsSettings& S) { S.Reach = 1.0f; }},
      {"a band that is not finite", [](FSurroundingsSettings& S) { S.Layers[0].BandTo = std::numeric_limits<float>::infinity(); }},
  };
  for (const FCase& Case : Cases) {
    FPlot Plot;
    // Only the first layer stays, because the others would still grow and hide that the changed
    // one does not.
    Plot.Settings.Layers.resize(1);
    Case.Change(Plot.Settings);
    EXPECT_TRUE(Plot.Scatter().empty()) << Case.What;
  }
  // The layers are valid again here; a missing footprint or a missing clear area is enough by
  // itself to stop the scatter.
  FPlot Plot;
  EXPECT_TRUE(ScatterPlants(Plot.Settings, Plot.Catalogue, FPlanRect(), Plot.Clear, {}, {}, SizeOf, {}).empty());
  EXPECT_TRUE(ScatterPlants(Plot.Settings, Plot.Catalogue, Plot.Footprint, FPlanRect(), {}, {}, SizeOf, {}).empty());

  // A reach of 0 leaves the band uncapped; a kind of size 0 grows on cells of 100 x spacing cm,
  // each plant in the middle 60 % of its cell.
  Plot.Settings.Layers = {Layer({{"flat", 1}}, 0.1f, 1, 1, 100000, false, false, 0)};
  const std::vector<FPlacedPlant> Flat = Plot.Scatter();
  ASSERT_FALSE(Flat.empty());
  for (const FPlacedPlant& P : Flat) {
    // floor rather than a cast keeps the fraction right left of and below the origin: -130 / 100
    // is -1.3, less -2 gives 0.7, where cutting towards zero would give -0.3.
    const double Fx = P.X / 100 - std::floor(P.X / 100), Fy = P.Y / 100 - std::floor(P.Y / 100);
    EXPECT_GE(Fx, 0.2 - 1e-4);
    EXPECT_LE(Fx, 0.8 + 1e-4);
    EXPECT_GE(Fy, 0.2 - 1e-4);
    EXPECT_LE(Fy, 0.8 + 1e-4);
  }
}

// The area is 10,000,000 long and 2 wide, so a single row of grass set 40 apart would already take
// 250,000 steps. The layer's most of a million would not hold that back, so the bound of 200,000
// has to come from the scatter itself.
TEST(PlantScatterTest, ALongThinAreaKeepsItsGridBounded) {
  FPlot Plot;
  Plot.Footprint = Rect(-5e6, -1, 5e6, 1);
  Plot.Clear = Plot.Footprint;
  Plot.Settings.Layers = {Layer({{"grass", 1}}, 0, 2000, 1, 1000000, false, false, 0)};
  const std::vector<FPlacedPlant> Plants = Plot.Scatter();
  EXPECT_FALSE(Plants.empty());
  EXPECT_LE(Plants.size(), 200000u);
}

// The size of a rectangle is the square root of its area, sqrt(4 x 9) = 6, and GrowRect moves each
// side out by that size times the factor, here 3. With one side of zero the other side counts, and
// an invalid rectangle has size 1, so code dividing by it does not meet a zero.
TEST(PlanRectTest, SizesLevelsAndViewCones) {
  EXPECT_FLOAT_EQ(RectSize(Rect(0, 0, 4, 9)), 6);
  EXPECT_FLOAT_EQ(RectSize(Rect(0, 0, 0, 5)), 5);
  EXPECT_FLOAT_EQ(RectSize(FPlanRect()), 1);
  const FPlanRect Grown = GrowRect(Rect(0, 0, 4, 9), 0.5f);
  EXPECT_EQ(Grown, Rect(-3, -3, 7, 12));

  // The pad lies 1 below the slab's top and the ground 1 below the pad: 12 gives 11 and 10.
  // Without a pad the ground moves up to 11. A valid plot decides alone: its top of 30 puts both
  // levels at 29 and rules the pad out even when it is wanted.
  struct FLevels {
    FPlanRect Plot, Slab;
    bool bWanted;
    FGroundLevels Expected;
  };
  const FLevels Levels[] = {
      {FPlanRect(), Rect(0, 0, 1, 1, 12), true, {11, 10, true}},
      {FPlanRect(), Rect(0, 0, 1, 1, 12), false, {11, 11, false}},
      {FPlanRect(), FPlanRect(), true, {0, -1, true}},
      {Rect(0, 0, 1, 1, 30), Rect(0, 0, 1, 1, 12), true, {29, 29, false}},
  };
  for (const FLevels& L : Levels) {
    const FGroundLevels G = GroundLevels(L.Plot, L.Slab, L.bWanted);
    EXPECT_EQ(G.PadTop, L.Expected.PadTop);
    EXPECT_EQ(G.GroundLevel, L.Expected.GroundLevel);
    EXPECT_EQ(G.bPadAllowed, L.Expected.bPadAllowed);
  }

  // The points at 20 and 30 degrees bracket the half angle of the cone without fixing it exactly.
  // A segment of almost no length has no usable direction and contains nothing.
  const FPlanSegment Line{{0, 0}, {1000, 0}};
  auto Off = [](double Degrees) { return FVector2D(500 * std::cos(DegreesToRadians(Degrees)), 500 * std::sin(DegreesToRadians(Degrees))); };
  EXPECT_TRUE(InViewCone(Off(20), Line));
  EXPECT_FALSE(InViewCone(Off(30), Line));
  EXPECT_FALSE(InViewCone({1000, 0}, Line)) << "the end itself";
  EXPECT_FALSE(InViewCone({-10, 0}, Line));
  EXPECT_FALSE(InViewCone({1, 0}, {{0, 0}, {0, 0.00001}}));
}

TEST(GroundMeshTest, ThePadIsASlabOneCentimetreThickWithItsFacesOutward) {
  FMeshSectionData Top, Edge;
  Top.Vertices.resize(3);  // emptied first
  // The 200 is the texture tile of the top, as UVs are position / 200. The top is drawn in by 0.5
  // on each side, while the edge reaches the full rectangle.
  BuildGroundMesh(Rect(-100, -50, 300, 150), 200, 50, Top, Edge);
  ASSERT_EQ(Top.Vertices.size(), 4u);
  EXPECT_EQ(Top.Vertices[0], FVector(-99.5, -49.5, 0));
  EXPECT_EQ(Top.Vertices[2], FVector(299.5, 149.5, 0));
  EXPECT_EQ(Top.UVs[2], FVector2D(299.5 / 200, 149.5 / 200));
  EXPECT_EQ(Edge.Vertices.size(), 32u);
  // 48 indices are 16 triangles or eight quads, and 32 vertices give each quad four corners of its
  // own, so neighbouring faces can keep different normals.
  EXPECT_EQ(Edge.Triangles.size(), 48u);
  FBox Box;
  for (const FVector& V : Edge.Vertices) Box += V;
  EXPECT_EQ(Box.Min, FVector(-100, -50, -1));
  EXPECT_EQ(Box.Max, FVector(300, 150, 0));
  // Every triangle faces the way its normal says, and every edge normal points away from the pad.
  for (const FMeshSectionData* Section : {&Top, &Edge})
    for (size_t T = 0; T < Section->Triangles.size(); T += 3) {
      const FVector &A = Section->Vertices[Section->Triangles[T]], &B = Section->Vertices[Section->Triangles[T + 1]],
                    &C = Section->Vertices[Section->Triangles[T + 2]];
      const FVector N = Section->Normals[Section->Triangles[T]];
      EXPECT_GT((C - A).Cross(B - A).Dot(N), 0) << "the engine's front side: (C - A) x (B - A)";
      // (100, 50) is the middle of the pad, so Middle points from there to the triangle. The test
      // below looks at X and Y only, and a face pointing straight down would fail it: the edge
      // section has no underside.
      const FVector Middle = (A + B + C) / 3 - FVector(100, 50, 0);
      if (Section == &Edge) {
        EXPECT_GT(Middle.X * N.X + Middle.Y * N.Y, 0);
      }
    }
}

}  // namespace
