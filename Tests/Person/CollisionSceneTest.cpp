#include <gtest/gtest.h>

#include <cmath>

#include "Physics/CollisionMesh.h"
#include "Physics/CollisionScene.h"
#include "World/Actor.h"

namespace {

// A vertical wall in the plane x = X, from y -500..500 and z 0..300, as two triangles.
FCollisionBody Wall(double X, const AActor* Owner = nullptr) {
  FCollisionBody B;
  B.Owner = Owner;
  const float Xf = float(X);
  B.Positions = {Xf, -500, 0, Xf, 500, 0, Xf, 500, 300, Xf, -500, 300};
  B.Indices = {0, 1, 2, 0, 2, 3};
  return B;
}

// A floor at height Z over x, y in -500..500.
FCollisionBody Floor(double Z) {
  FCollisionBody B;
  const float Zf = float(Z);
  B.Positions = {-500, -500, Zf, 500, -500, Zf, 500, 500, Zf, -500, 500, Zf};
  B.Indices = {0, 1, 2, 0, 2, 3};
  return B;
}

const FCollisionShape Person = FCollisionShape::MakeCapsule(34, 88);

TEST(CollisionSceneTest, LineTracesHitTheNearestTriangleFromEitherSideAndPassIgnoredActors) {
  auto Owner = NewObject<AActor>(nullptr);
  FCollisionScene Scene;
  std::vector<FCollisionBody> Bodies;
  Bodies.push_back(Wall(100, Owner.get()));
  Bodies.push_back(Wall(200));
  Scene.Build(std::move(Bodies));
  EXPECT_EQ(Scene.GetTriangleCount(), 4u);

  struct Case {
    const char* Name;
    FVector Start, End;
    bool bIgnoreOwner;
    bool bHit;
    double HitX;
    double NormalX;
  } Cases[] = {
      {"front", {0, 0, 50}, {300, 0, 50}, false, true, 100, -1},
      {"back", {300, 0, 50}, {0, 0, 50}, false, true, 200, 1},
      {"ignored wall", {0, 0, 50}, {300, 0, 50}, true, true, 200, -1},
      {"short of the wall", {0, 0, 50}, {90, 0, 50}, false, false, 0, 0},
      {"above the walls", {0, 0, 350}, {300, 0, 350}, false, false, 0, 0},
  };
  for (const Case& C : Cases) {
    FCollisionQueryParams Params("Test", true, C.bIgnoreOwner ? Owner.get() : nullptr);
    FHitResult Hit;
    EXPECT_EQ(Scene.LineTrace(C.Start, C.End, Params, Hit), C.bHit) << C.Name;
    if (!C.bHit) continue;
    EXPECT_NEAR(Hit.ImpactPoint.X, C.HitX, 1e-3) << C.Name;
    EXPECT_NEAR(Hit.ImpactNormal.X, C.NormalX, 1e-6) << C.Name;
    EXPECT_NEAR(Hit.Distance, std::abs(C.HitX - C.Start.X), 1e-3) << C.Name;
    EXPECT_EQ(Hit.HitActor, C.bIgnoreOwner || C.HitX == 200 ? nullptr : Owner.get()) << C.Name;
  }
  EXPECT_EQ(Scene.GetTraceCount("Test"), std::size(Cases));
}

TEST(CollisionSceneTest, BrokenMeshDataIsDroppedTriangleByTriangle) {
  FCollisionBody B = Floor(0);
  B.Indices.insert(B.Indices.end(), {0, 1, 99});                       // index past the positions
  B.Positions.insert(B.Positions.end(), {NAN, 0, 0});                  // a fifth vertex, not finite
  B.Indices.insert(B.Indices.end(), {0, 1, 4});
  B.Indices.push_back(2);                                              // a dangling index
  std::vector<FCollisionBody> Bodies;
  Bodies.push_back(std::move(B));
  FCollisionScene Scene;
  Scene.Build(std::move(Bodies));
  EXPECT_EQ(Scene.GetTriangleCount(), 2u);
  FHitResult Hit;
  EXPECT_TRUE(Scene.LineTrace({0, 0, 10}, {0, 0, -10}, {}, Hit));
  EXPECT_FALSE(Scene.LineTrace({0, 0, NAN}, {0, 0, -10}, {}, Hit));
}

TEST(CollisionSceneTest, CapsuleSweepStopsAtTheWallForAnyMoveLength) {
  FCollisionScene Scene;
  std::vector<FCollisionBody> Bodies;
  Bodies.push_back(Wall(100));
  Scene.Build(std::move(Bodies));
  // Straight on, at an angle and along the wall's top edge: the capsule's side stops at x = 100.
  for (const double Length : {5.0, 50.0, 500.0, 50000.0})
    for (const double AngleDeg : {0.0, 30.0, 80.0}) {
      const FVector Dir(std::cos(DegreesToRadians(AngleDeg)), std::sin(DegreesToRadians(AngleDeg)), 0);
      const FVector Start(100 - 34 - 2, 0, 120);
      FHitResult Hit;
      const bool bHit = Scene.SweepCapsule(Start, Start + Dir * Length, Person, {}, Hit);
      const double Reach = 2.0 / Dir.X;  // the move along Dir that closes the 2 cm gap
      if (Length < Reach) {
        EXPECT_FALSE(bHit) << Length << " " << AngleDeg;
        continue;
      }
      ASSERT_TRUE(bHit) << Length << " " << AngleDeg;
      EXPECT_NEAR(Hit.Location.X, 100 - 34, 0.02) << Length << " " << AngleDeg;
      EXPECT_LE(Hit.Location.X, 100 - 34);
      EXPECT_NEAR(Hit.Normal.X, -1, 1e-6);
      EXPECT_FALSE(Hit.bStartPenetrating);
    }
  // Over the wall's top edge: the rounded bottom touches the edge, not the face.
  FHitResult Edge;
  ASSERT_TRUE(Scene.SweepCapsule({0, 0, 300 + 88 - 10}, {200, 0, 300 + 88 - 10}, Person, {}, Edge));
  EXPECT_NEAR((Edge.ImpactPoint - FVector(100, 0, 300)).Size2D(), 0, 0.5);
  EXPECT_LT(Edge.Normal.X, 0);
  EXPECT_GT(Edge.Normal.Z, 0);
}

TEST(CollisionSceneTest, AnOverlapBlocksOnlyAMoveFurtherIn) {
  FCollisionScene Scene;
  std::vector<FCollisionBody> Bodies;
  Bodies.push_back(Wall(100));
  Scene.Build(std::move(Bodies));
  const FVector Inside(80, 0, 120);  // 20 cm into the wall
  FHitResult Hit;
  EXPECT_TRUE(Scene.OverlapCapsule(Inside, Person, {}));
  ASSERT_TRUE(Scene.SweepCapsule(Inside, Inside + FVector(10, 0, 0), Person, {}, Hit));
  EXPECT_TRUE(Hit.bStartPenetrating);
  EXPECT_NEAR(Hit.PenetrationDepth, 14, 1e-6);
  EXPECT_EQ(Hit.Time, 0);
  EXPECT_FALSE(Scene.SweepCapsule(Inside, Inside - FVector(50, 0, 0), Person, {}, Hit));
}

TEST(CollisionSceneTest, TeleportSpotSearchLeavesAFreePlaceNearby) {
  FCollisionScene Scene;
  std::vector<FCollisionBody> Bodies;
  Bodies.push_back(Wall(100));
  Bodies.push_back(Floor(0));
  Scene.Build(std::move(Bodies));
  struct Case {
    const char* Name;
    FVector Start;
    double MaxMove;
  } Cases[] = {
      {"free already", {0, 0, 100}, 0},
      {"in the floor", {0, 0, 80}, 8.2},
      {"in the wall and the floor", {90, 0, 80}, 30},
      {"across the wall", {100, 0, 100}, 40},
  };
  for (const Case& C : Cases) {
    FVector Place = C.Start;
    ASSERT_TRUE(Scene.FindTeleportSpot(Place, Person, {})) << C.Name;
    EXPECT_FALSE(Scene.OverlapCapsule(Place, Person, {})) << C.Name;
    EXPECT_LE((Place - C.Start).Size(), C.MaxMove) << C.Name;
  }
  // Walls every 20 cm, closer than the capsule is wide: no free place nearby, and none is made up.
  FCollisionScene Slots;
  Bodies.clear();
  for (int X = -400; X <= 400; X += 20) Bodies.push_back(Wall(X));
  Slots.Build(std::move(Bodies));
  FVector Place(10, 0, 150);
  EXPECT_FALSE(Slots.FindTeleportSpot(Place, Person, {}));
  EXPECT_EQ(Place, FVector(10, 0, 150));
}

// One mesh placed twice as parts of their own: turned, stretched unevenly and moved. Each part
// is traced, swept and searched where the world puts it, and taking one away leaves the other.
// A mesh of many triangles is built in pieces; a hit anywhere names the mesh's own triangle. A
// staircase of 300 rows of 10 cm cells, row R at height R cm: a trace meets each row at exactly
// its height (the hit is refined on the plane of the triangle it names), and a capsule dipped
// into a row overlaps it, in the first piece, the middle and the last.
TEST(CollisionSceneTest, ALargeMeshsPiecesNameItsOwnTriangles) {
  constexpr uint32_t Side = 300;
  std::vector<float> Positions;
  std::vector<uint32_t> Indices;
  for (uint32_t Row = 0; Row < Side; ++Row)
    for (uint32_t X = 0; X < Side; ++X) {
      const uint32_t V = static_cast<uint32_t>(Positions.size() / 3);
      const float X0 = X * 10.0f, Y0 = Row * 10.0f, Z = float(Row);
      Positions.insert(Positions.end(), {X0, Y0, Z, X0 + 10, Y0, Z, X0 + 10, Y0 + 10, Z, X0, Y0 + 10, Z});
      Indices.insert(Indices.end(), {V, V + 1, V + 2, V, V + 2, V + 3});
    }
  auto Mesh = FCollisionMesh::Build(Positions, Indices);
  ASSERT_NE(Mesh, nullptr);
  FCollisionScene Scene;
  ASSERT_TRUE(Scene.AddPart(Mesh, FTransform(), nullptr, nullptr));
  for (const uint32_t Row : {5u, 150u, 290u}) {
    const FVector Above(1234, Row * 10.0 + 3, 1000);
    FHitResult Hit;
    ASSERT_TRUE(Scene.LineTrace(Above, {Above.X, Above.Y, -1000}, {}, Hit)) << Row;
    EXPECT_EQ(Hit.ImpactPoint.Z, double(Row)) << Row;
    const FVector Dipped(Above.X, Row * 10.0 + 5, Row + 88.0 - 5);
    EXPECT_TRUE(Scene.OverlapCapsule(Dipped, Person, {})) << Row;
    EXPECT_FALSE(Scene.OverlapCapsule(Dipped + FVector(0, 0, 20), Person, {})) << Row;
  }
}

TEST(CollisionSceneTest, PartsShareAMeshAndAreTracedWhereTheyArePlaced) {
  const FCollisionBody Unit = Floor(0);  // a 1000 cm square at z 0
  auto Mesh = FCollisionMesh::Build(Unit.Positions, Unit.Indices);
  ASSERT_NE(Mesh, nullptr);
  auto Owner = NewObject<AActor>(nullptr);
  FCollisionScene Scene;
  // Stood up as a wall x = 300 (turned about y) and stretched to 2000 cm along its height.
  const FTransform WallPlace(FRotator(90, 0, 0), {300, 0, 0}, {2, 1, 1});
  const auto Wall = Scene.AddPart(Mesh, WallPlace, Owner.get(), nullptr);
  const auto Ground = Scene.AddPart(Mesh, FTransform(FRotator(0, 0, 0), {0, 0, -50}, {3, 3, 1}), nullptr, nullptr);
  ASSERT_TRUE(Wall && Ground);
  EXPECT_FALSE(Scene.AddPart(Mesh, FTransform(FRotator(), {}, {1, 0, 1}), nullptr, nullptr)) << "a flattened part blocks nothing";
  EXPECT_FALSE(Scene.AddPart(nullptr, FTransform(), nullptr, nullptr));
  EXPECT_EQ(Scene.GetTriangleCount(), 4u);
  const FVector WallTop = WallPlace.TransformPosition({500, 0, 0}), WallBottom = WallPlace.TransformPosition({-500, 0, 0});
  ASSERT_NEAR(WallTop.X, 300, 1e-6);
  const double Low = std::min(WallTop.Z, WallBottom.Z), High = std::max(WallTop.Z, WallBottom.Z);
  ASSERT_NEAR(High - Low, 2000, 1e-6);

  struct Case {
    const char* Name;
    FVector Start, End;
    bool bHit;
    FVector Impact;
  } Cases[] = {
      {"ground far out, inside its stretch", {1400, 1400, 100}, {1400, 1400, -100}, true, {1400, 1400, -50}},
      {"beyond the ground", {1600, 0, 100}, {1600, 0, -100}, false, {}},
      {"wall low", {0, 0, Low + 10}, {600, 0, Low + 10}, true, {300, 0, Low + 10}},
      {"wall high, where only the stretch reaches", {0, 0, High - 10}, {600, 0, High - 10}, true, {300, 0, High - 10}},
      {"over the wall", {0, 0, High + 10}, {600, 0, High + 10}, false, {}},
  };
  for (const Case& C : Cases) {
    FHitResult Hit;
    ASSERT_EQ(Scene.LineTrace(C.Start, C.End, {}, Hit), C.bHit) << C.Name;
    if (C.bHit) {
      EXPECT_LT((Hit.ImpactPoint - C.Impact).Size(), 1e-3) << C.Name;
    }
  }
  FHitResult Hit;
  ASSERT_TRUE(Scene.SweepCapsule({0, 0, 100}, {1000, 0, 100}, Person, {}, Hit));
  EXPECT_NEAR(Hit.Location.X, 300 - 34, 0.02) << "the capsule's side stops at the turned wall";
  EXPECT_EQ(Hit.HitActor, Owner.get());
  EXPECT_TRUE(Scene.OverlapCapsule({290, 0, 100}, Person, {}));
  EXPECT_FALSE(Scene.OverlapCapsule({290, 0, 100}, Person, FCollisionQueryParams("", true, Owner.get())));
  FVector Spot(1200, 1200, -50 + 80);
  ASSERT_TRUE(Scene.FindTeleportSpot(Spot, Person, {}));
  EXPECT_NEAR(Spot.Z, -50 + 88, 0.2) << "pushed up out of the stretched ground";

  const uint64_t Commits = Scene.GetCommitCount();
  Scene.RemovePart(*Wall);
  Scene.RemovePart(*Wall);  // twice is once
  EXPECT_FALSE(Scene.LineTrace({0, 0, Low + 10}, {600, 0, Low + 10}, {}, Hit));
  EXPECT_TRUE(Scene.LineTrace({1400, 1400, 100}, {1400, 1400, -100}, {}, Hit));
  EXPECT_EQ(Scene.GetCommitCount(), Commits + 1);
  EXPECT_EQ(Scene.GetTriangleCount(), 2u);
}

}  // namespace
