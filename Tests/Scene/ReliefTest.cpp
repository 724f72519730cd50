#include <gtest/gtest.h>

#include "Scene/LumivaleRelief.h"

namespace {

// A flat face at height Z from triangles over the given plan corners, UV = plan / 100 (a metre a
// tile), optionally turned.
FReliefTriangles Face(const std::vector<FVector2D>& Corners, const std::vector<uint32_t>& Indices, double Z = 10, double TurnDegrees = 0) {
  FReliefTriangles T;
  const double C = std::cos(DegreesToRadians(TurnDegrees)), S = std::sin(DegreesToRadians(TurnDegrees));
  for (const FVector2D& P : Corners) {
    T.Positions.push_back({P.X, P.Y, Z});
    T.UVs.push_back({(C * P.X - S * P.Y) / 100, (S * P.X + C * P.Y) / 100});
  }
  T.Indices = Indices;
  return T;
}

FReliefHeightMap Flat(uint8_t Value) { return {2, 2, {Value, Value, Value, Value}}; }

double PlanArea(const std::vector<FReliefSection>& Sections) {
  double Area = 0;
  for (const FReliefSection& S : Sections)
    for (std::size_t T = 0; T + 2 < S.Triangles.size(); T += 3) {
      const FVector A = S.Vertices[S.Triangles[T]], B = S.Vertices[S.Triangles[T + 1]], C = S.Vertices[S.Triangles[T + 2]];
      Area += 0.5 * std::abs((B.X - A.X) * (C.Y - A.Y) - (B.Y - A.Y) * (C.X - A.X));
    }
  return Area;
}

}  // namespace

TEST(ReliefTest, CellSizeFollowsTheFacesArea) {
  const struct {
    double Area;
    std::optional<float> Cell;
  } Cases[] = {
      {2000.0 * 2000.0, 1.633f},  // 20 m square
      {200.0 * 200.0, 1.5f},      // 2 m square: the smallest cell
      {0, 1.5f},
      {7000.0 * 7000.0, std::nullopt},  // 70 m square: 5.715 cm, too large
  };
  for (const auto& Case : Cases) {
    const std::optional<float> Cell = ReliefCellSize(Case.Area);
    ASSERT_EQ(Cell.has_value(), Case.Cell.has_value()) << Case.Area;
    if (Cell) {
      EXPECT_NEAR(*Cell, *Case.Cell, 5e-4) << Case.Area;
    }
  }
}

TEST(ReliefTest, FitPlaneAndTheHeightMapsWrap) {
  const auto Plane = FitPlane({{0, 0}, {10, 0}, {0, 10}, {10, 10}}, {1, 21, -29, -9});
  ASSERT_TRUE(Plane);
  EXPECT_NEAR(Plane->A, 2, 1e-9);
  EXPECT_NEAR(Plane->B, -3, 1e-9);
  EXPECT_NEAR(Plane->C, 1, 1e-9);
  EXPECT_FALSE(FitPlane({{0, 0}, {1, 1}, {2, 2}}, {0, 1, 2}));  // on one line: singular

  const FReliefHeightMap Map{4, 2, {0, 64, 128, 255, 10, 20, 30, 40}};
  EXPECT_DOUBLE_EQ(SampleHeightMap(Map, 1.0, 0.3), SampleHeightMap(Map, 0.0, 0.3));
  EXPECT_DOUBLE_EQ(SampleHeightMap(Map, -0.25, 0.6), SampleHeightMap(Map, 0.75, 0.6));
  // At a pixel's centre the pixel itself.
  EXPECT_NEAR(SampleHeightMap(Map, 0.625, 0.25), 128 / 255.0, 1e-12);
}

TEST(ReliefTest, AFlatSquareBecomesAGridLiftedByTheHeightMap) {
  const FReliefTriangles Square = Face({{0, 0}, {200, 0}, {200, 200}, {0, 200}}, {0, 1, 2, 0, 2, 3});
  const std::vector<FReliefSection> Zero = BuildReliefMesh(Square, Flat(0), 5.0f, 1.5f);
  ASSERT_FALSE(Zero.empty());
  EXPECT_NEAR(PlanArea(Zero), 200.0 * 200.0, 1e-3);
  for (const FReliefSection& S : Zero) {
    ASSERT_EQ(S.Vertices.size(), S.Normals.size());
    ASSERT_EQ(S.Vertices.size(), S.Tangents.size());
    for (const FVector& P : S.Vertices) EXPECT_NEAR(P.Z, 10 + 0.05, 1e-6);  // 1 % of the relief at least
  }
  const std::vector<FReliefSection> Full = BuildReliefMesh(Square, Flat(255), 5.0f, 1.5f);
  ASSERT_FALSE(Full.empty());
  EXPECT_NEAR(Full[0].Vertices[0].Z, 15, 1e-6);
  // Sections of about a metre: 67 cells a side, so a 2 m face spans a few.
  EXPECT_GE(Full.size(), 4u);

  // Texture coordinates turned against the axes still map planarly; bent ones do not.
  EXPECT_FALSE(BuildReliefMesh(Face({{0, 0}, {200, 0}, {200, 200}, {0, 200}}, {0, 1, 2, 0, 2, 3}, 10, 30), Flat(0), 5, 1.5f).empty());
  FReliefTriangles Bent = Square;
  Bent.UVs[2].X += 0.01;
  EXPECT_TRUE(BuildReliefMesh(Bent, Flat(0), 5, 1.5f).empty());
  // A triangle naming a vertex that is not there is skipped; the rest still gets relief.
  FReliefTriangles Broken = Square;
  Broken.Indices.insert(Broken.Indices.end(), {0, 2, 9});
  EXPECT_NEAR(PlanArea(BuildReliefMesh(Broken, Flat(0), 5, 1.5f)), 200.0 * 200.0, 1e-3);
  FReliefTriangles Tilted = Square;
  Tilted.Positions[2].Z += 1;
  EXPECT_TRUE(BuildReliefMesh(Tilted, Flat(0), 5, 1.5f).empty());
}

TEST(ReliefTest, CellsOnADiagonalEdgeAreClippedExactlyAndAHugeGridIsRefused) {
  // One triangle: its long edge crosses cells, which are clipped to it.
  const FReliefTriangles Triangle = Face({{0, 0}, {100, 0}, {0, 100}}, {0, 1, 2});
  const std::vector<FReliefSection> Sections = BuildReliefMesh(Triangle, Flat(0), 5, 1.5f);
  ASSERT_FALSE(Sections.empty());
  EXPECT_NEAR(PlanArea(Sections), 5000.0, 1e-3);
  // No vertex lies beyond the edge x + y = 100.
  for (const FReliefSection& S : Sections)
    for (const FVector& P : S.Vertices) EXPECT_LE(P.X + P.Y, 100 + 1e-6);

  // A thin diagonal strip: a small area, but its plan box spans 8000 x 8000 cells.
  const FReliefTriangles Strip = Face({{0, 0}, {12000, 12000}, {12000, 12002}, {0, 2}}, {0, 1, 2, 0, 2, 3});
  EXPECT_TRUE(ReliefCellSize(12000 * 2.0).has_value());
  EXPECT_TRUE(BuildReliefMesh(Strip, Flat(0), 5, 1.5f).empty());
}
