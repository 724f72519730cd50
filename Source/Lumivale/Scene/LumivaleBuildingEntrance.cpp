/*
 * Decides whether a product fits an entrance, derives the building's transform from the product's
 * box, and cuts the entrance wall into boxes that BuildBoxMesh turns into triangles. Two further
 * groups of comparisons tell whether a request or a box has changed. The wall boxes stay in the
 * building's frame, so they need the transform from ComputePlacement to meet the product.
 * ComputePlacement reads the box without testing it and expects a valid one.
 */
#include "Scene/LumivaleBuildingEntrance.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "Json/Json.h"

namespace {
constexpr double MoveTolerance = 0.0001;  // cm
constexpr float FitAllowance = 0.5f;      // cm
constexpr double SmallestPiece = 0.1;     // cm

// Normalised, or zero when too short to have a direction.
FVector Direction(const FVector& V) {
  const double Squared = V.SizeSquared();
  // The limit applies to the squared length, so a vector shorter than 0.0001 gives zero instead of
  // a division by almost nothing.
  return Squared < 1e-8 ? FVector::Zero() : V / std::sqrt(Squared);
}

double Axis(const FVector& V, int32_t Index) { return Index == 0 ? V.X : Index == 1 ? V.Y : V.Z; }
void SetAxis(FVector& V, int32_t Index, double Value) { (Index == 0 ? V.X : Index == 1 ? V.Y : V.Z) = Value; }
}  // namespace

bool SameBuildingModel(const FSurroundingsBuilding& A, const FSurroundingsBuilding& B) {
  return FJson::EqualsIgnoreCase(A.Id, B.Id) && FJson::EqualsIgnoreCase(A.Version, B.Version);
}

bool SameBuildingRequest(const FSurroundingsBuilding& A, const FSurroundingsBuilding& B) {
  return SameBuildingModel(A, B) && FJson::EqualsIgnoreCase(A.File, B.File) && A.WidthCm == B.WidthCm && A.HeightCm == B.HeightCm &&
         A.bFront == B.bFront;
}

bool ProductBoxMoved(const FBox& Before, const FBox& Now) {
  if (Before.bIsValid != Now.bIsValid) return true;
  // Two boxes without validity count as unmoved, and their corners are not compared.
  if (!Now.bIsValid) return false;
  for (int32_t I = 0; I < 3; ++I)
    if (std::abs(Axis(Before.Min, I) - Axis(Now.Min, I)) > MoveTolerance || std::abs(Axis(Before.Max, I) - Axis(Now.Max, I)) > MoveTolerance)
      return true;
  return false;
}

bool ProductFitsEntrance(const FBuildingFacts& Facts, const FSurroundingsBuilding& Request) {
  return Request.WidthCm > 0 && Request.HeightCm > 0 && Request.WidthCm <= Facts.EntranceWidth + FitAllowance &&
         Request.HeightCm <= Facts.EntranceHeight + FitAllowance;
}

FTransform ComputePlacement(const FBuildingFacts& Facts, const FSurroundingsBuilding& Request, const FBox& ProductBox) {
  const FQuat Turn = Request.bFront ? FQuat::Identity() : FRotator(0, 180, 0).Quaternion();
  // The point Setback behind the wall's face must land on the product's near side, so its turned
  // offset is taken off the target. With a setback of 20 and a product from x 100 to 160, the
  // front case puts the origin at 80. The other case turns the offset to -20 and puts the origin
  // at 180.
  const FVector R = Turn.RotateVector(FVector(Facts.Setback, 0, 0));
  const FVector Translation((Request.bFront ? ProductBox.Min.X : ProductBox.Max.X) - R.X, (ProductBox.Min.Y + ProductBox.Max.Y) / 2 - R.Y,
                            ProductBox.Min.Z - R.Z);
  return FTransform(Turn, Translation);
}

std::vector<FBox> EntrancePieces(const FBuildingFacts& Facts, const FSurroundingsBuilding& Request) {
  const double W = Facts.EntranceWidth, H = Facts.EntranceHeight, T = Facts.WallThickness;
  // The fit test lets a product be slightly larger than the entrance. Clamping keeps the jambs and
  // the lintel from getting a negative size then.
  const double OpeningW = std::min<double>(Request.WidthCm, W), OpeningH = std::min<double>(Request.HeightCm, H);
  // The jambs take the full height and the lintel just the span between them, so the pieces do not
  // overlap. An entrance of 200 by 250 with a product of 100 by 220 gives two jambs 50 wide and a
  // lintel 100 wide and 30 high.
  const std::array<FBox, 3> Candidates = {
      FBox({0, -W / 2, 0}, {T, -OpeningW / 2, H}),
      FBox({0, OpeningW / 2, 0}, {T, W / 2, H}),
      FBox({0, -OpeningW / 2, OpeningH}, {T, OpeningW / 2, H}),
  };
  std::vector<FBox> Pieces;
  for (const FBox& Piece : Candidates)
    if (Piece.Max.Y - Piece.Min.Y >= SmallestPiece && Piece.Max.Z - Piece.Min.Z >= SmallestPiece) Pieces.push_back(Piece);
  return Pieces;
}

FBoxMesh BuildBoxMesh(const FBox& Box, float TileLength) {
  const double Tile = std::max(TileLength, 1.0f);
  // Each face: the axis it faces along, its sign, and its two in-face axes.
  struct FFace {
    int32_t Axis, Sign, First, Second;
  };
  // The in-face axes are in ascending order, so their cross product points along the positive axis
  // for x and z but along the negative one for y. The winding is therefore tested for each face
  // below.
  static constexpr FFace Faces[6] = {{0, -1, 1, 2}, {0, 1, 1, 2}, {1, -1, 0, 2}, {1, 1, 0, 2}, {2, -1, 0, 1}, {2, 1, 0, 1}};
  FBoxMesh Mesh;
  for (const FFace& Face : Faces) {
    FVector Normal = FVector::Zero();
    SetAxis(Normal, Face.Axis, Face.Sign);
    const auto Base = static_cast<uint32_t>(Mesh.Vertices.size());
    // The corners run round the face: both axes low, first high, both high, second high. The
    // triangle orders below rely on this.
    for (int32_t K = 0; K < 4; ++K) {
      FVector Corner;
      SetAxis(Corner, Face.Axis, Axis(Face.Sign > 0 ? Box.Max : Box.Min, Face.Axis));
      SetAxis(Corner, Face.First, Axis(K == 1 || K == 2 ? Box.Max : Box.Min, Face.First));
      SetAxis(Corner, Face.Second, Axis(K == 0 || K == 1 ? Box.Min : Box.Max, Face.Second));
      Mesh.Vertices.push_back(Corner);
      Mesh.Normals.push_back(Normal);
      // Texture coordinates come from the position, not from the face's own corner, so the pattern
      // continues from one wall piece to the next. With a tile of 50, a corner at z 100 on a side
      // face gets V -2.
      Mesh.UV0.push_back({Axis(Corner, Face.First) / Tile, -(Axis(Corner, Face.Second) / Tile)});
      Mesh.Tangents.push_back(FProcMeshTangent{});
    }
    // Taken after the four corners are added, since growing Vertices could move them and leave the
    // pointer dangling.
    const FVector* C = &Mesh.Vertices[Base];
    // Tells whether the corners 0, 1, 3 turn about the outward normal. The order is swapped
    // accordingly, so that each face ends with the same winding seen from outside.
    const bool bFacesOut = (C[1] - C[0]).Cross(C[3] - C[0]).Dot(Normal) >= 0;
    const std::array<uint32_t, 6> Order = bFacesOut ? std::array<uint32_t, 6>{0, 2, 1, 0, 3, 2} : std::array<uint32_t, 6>{0, 1, 2, 0, 2, 3};
    for (const uint32_t I : Order) Mesh.Triangles.push_back(Base + I);
  }
  for (std::size_t T = 0; T + 2 < Mesh.Triangles.size(); T += 3) {
    const uint32_t A = Mesh.Triangles[T], B = Mesh.Triangles[T + 1], C = Mesh.Triangles[T + 2];
    const FVector E1 = Mesh.Vertices[B] - Mesh.Vertices[A], E2 = Mesh.Vertices[C] - Mesh.Vertices[A];
    const double Du1 = Mesh.UV0[B].X - Mesh.UV0[A].X, Dv1 = Mesh.UV0[B].Y - Mesh.UV0[A].Y;
    const double Du2 = Mesh.UV0[C].X - Mesh.UV0[A].X, Dv2 = Mesh.UV0[C].Y - Mesh.UV0[A].Y;
    // The determinant of the texture edges. Near zero the triangle has no usable texture
    // directions, so its corners keep the tangents they have.
    const double D = Du1 * Dv2 - Du2 * Dv1;
    if (std::abs(D) < 1e-12) continue;
    // Solves the two edge equations, edge = Du * tangent + Dv * bitangent, for both directions.
    // The two triangles of a face share corners, and the second overwrites the first with the same
    // directions because the mapping is linear over the face.
    const FVector Tangent = Direction((E1 * Dv2 - E2 * Dv1) / D);
    const FVector Bitangent = Direction((E2 * Du1 - E1 * Du2) / D);
    for (const uint32_t I : {A, B, C}) {
      const FVector& N = Mesh.Normals[I];
      // Removing the part along the normal keeps the tangent in the surface. The flag then records
      // whether the texture is mirrored, that is, whether normal cross tangent points against the
      // bitangent.
      const FVector Along = Direction(Tangent - N * N.Dot(Tangent));
      Mesh.Tangents[I] = FProcMeshTangent{Along, N.Cross(Along).Dot(Bitangent) < 0};
    }
  }
  return Mesh;
}
