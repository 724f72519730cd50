/*
 * Scatters plants around a footprint by hashing grid cells, layer after layer, and builds the mesh
 * of the ground slab. For each layer a grid is sized and every cell's shifted point is tested
 * against density, distance band, view, sun and obstacles; the survivors then take turns by a
 * hashed priority until the layer or the total is full. Spacing records are shared by the layers,
 * so plants of an earlier layer can crowd out those of a later one. Draws depend on the cell and
 * not on a running generator, so rejecting one cell leaves the draws of the others unchanged.
 */
#include "Scene/LumivalePlantScatter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>
#include <unordered_map>

namespace {

constexpr float TwoToMinus24 = 1.0f / 16777216.0f;
constexpr float TwoToMinus23 = 1.0f / 8388608.0f;
constexpr float SixTenthsOverTwoTo24 = 3.5762788e-08f;  // 0.6 x 2^-24 in single precision
constexpr double SpacingCellCm = 1000.0;
constexpr double GridCellsWanted = 50000.0;
// A long, thin area can still have far more cells than wanted after the rescale to about
// 50,000: then the cell size grows until the grid has no more than this.
constexpr int64_t MostGridCells = 200000;

// Keeps 24 bits, as many as a float holds exactly, so the conversions to float that follow do not
// round.
uint32_t Masked(uint32_t Hash) { return Hash & 0xFFFFFFu; }

// A point on the border counts as outside, and an invalid rectangle holds no point.
bool StrictlyInside(const FPlanRect& R, double X, double Y) { return R.bValid && X > R.MinX && X < R.MaxX && Y > R.MinY && Y < R.MaxY; }

struct FSpaced {
  double X, Y;
  float Radius;
};

struct FCellKey {
  int64_t X, Y;
  bool operator==(const FCellKey&) const = default;
};
struct FCellHash {
  // Two cells may share a hash; the map then tells them apart with operator==, so a collision only
  // costs time.
  size_t operator()(const FCellKey& K) const { return std::hash<int64_t>()(K.X * 73856093 ^ K.Y * 19349663); }
};

// A priority in [0, 1) keeps its order in its bits; the candidate's index below it breaks ties.
uint64_t PriorityKey(float Priority, size_t Index) { return (static_cast<uint64_t>(std::bit_cast<uint32_t>(Priority)) << 32) | Index; }

// A cell that passed every test; what grows there is drawn only if the cell's turn comes.
struct FPlantCandidate {
  // Grid indices cut to 32 bits, the form the hash takes. A negative index wraps, -1 to
  // 4294967295, and must be passed to the later draws in this same form.
  uint32_t Cx, Cy;
  double X, Y;
};

}  // namespace


// With two valid inputs the top height stays that of A, so the order of the arguments matters for
// the height but not for the extents.
FPlanRect UnionRect(const FPlanRect& A, const FPlanRect& B) {
  if (!A.bValid) return B;
  if (!B.bValid) return A;
  FPlanRect U = A;
  U.MinX = std::min(A.MinX, B.MinX);
  U.MinY = std::min(A.MinY, B.MinY);
  U.MaxX = std::max(A.MaxX, B.MaxX);
  U.MaxY = std::max(A.MaxY, B.MaxY);
  return U;
}

// The side of a square of equal area: 400 by 900 gives 600. With almost no area it is the longer
// side, but at least 1, so a line of 500 gives 500 and an invalid rectangle gives 1.
float RectSize(const FPlanRect& R) {
  const double W = R.bValid ? R.MaxX - R.MinX : 0, D = R.bValid ? R.MaxY - R.MinY : 0;
  if (static_cast<float>(W * D) > 0.0001f) return static_cast<float>(std::sqrt(W * D));
  return static_cast<float>(std::max({W, D, 1.0}));
}

// Every side moves out by the factor times RectSize: 400 by 900 with factor 0.5 gains 300 on each
// side. The result is marked valid whatever the input was.
FPlanRect GrowRect(const FPlanRect& R, float Factor) {
  const float G = RectSize(R) * Factor;
  FPlanRect Out = R;
  Out.MinX -= G;
  Out.MinY -= G;
  Out.MaxX += G;
  Out.MaxY += G;
  Out.bValid = true;
  return Out;
}

// A valid plot rules out the pad and puts both levels 1 cm under its top. Otherwise the ground
// lies 1 cm under the pad's top, which is the pad's thickness: with a slab top at 0 and a pad
// wanted, the pad top is -1 and the ground -2.
FGroundLevels GroundLevels(const FPlanRect& Plot, const FPlanRect& Slab, bool bPadWanted) {
  if (Plot.bValid) return {Plot.TopHeight - 1, Plot.TopHeight - 1, false};
  const float T = Slab.bValid ? Slab.TopHeight - 1 : 0.0f;
  return {T, bPadWanted ? T - 1 : T, bPadWanted};
}

namespace {
// A view line made ready for many points: its length and direction once.
struct FViewCone {
  static constexpr float Cosine = 0.882947564125061f;  // of 28 degrees
  static constexpr float CosineSquared = Cosine * Cosine;
  FVector2D Start;
  float L = 0, Tx = 0, Ty = 0;
  explicit FViewCone(const FPlanSegment& S) : Start(S.Start) {
    const double Dx = S.End.X - S.Start.X, Dy = S.End.Y - S.Start.Y;
    L = static_cast<float>(std::sqrt(Dx * Dx + Dy * Dy));
    // A line too short to have a direction keeps L below this bound, and Holds then refuses every
    // point.
    if (L >= 0.0001f) {
      Tx = static_cast<float>(Dx) / L;
      Ty = static_cast<float>(Dy) / L;
    }
  }
  bool Holds(const FVector2D& P) const {
    if (!(L >= 0.0001f)) return false;
    const float Px = static_cast<float>(P.X - Start.X), Py = static_cast<float>(P.Y - Start.Y);
    // The distance of the point along the line. It must be positive here, because the squared
    // comparison below cannot tell a point ahead from one behind.
    const float F = Tx * Px + Ty * Py;
    if (!(F > 0) || !(F < L)) return false;
    const float Squared = Px * Px + Py * Py;
    // A point almost on the start has no usable direction, and the exact test divides by its
    // distance.
    if (!(Squared > 1e-8f)) return false;
    // Far from the cone's edge the answer is plain without a root; near it, the exact test decides.
    const float Edge = CosineSquared * Squared;
    // Compares squared cosines. For a point 100 along and 50 aside, F * F is 10000 and Edge about
    // 9745, so it is inside; at 60 aside Edge is about 10603 and it is outside.
    if (F * F < Edge * 0.9999f) return false;
    if (F * F > Edge * 1.0001f) return true;
    const float Length = std::sqrt(Squared);
    return Tx * (Px / Length) + Ty * (Py / Length) > Cosine;
  }
};
}  // namespace

bool InViewCone(const FVector2D& P, const FPlanSegment& S) { return FViewCone(S).Holds(P); }

std::vector<FPlacedPlant> ScatterPlants(const FSurroundingsSettings& Settings, const FSurroundingsCatalogue& Catalogue,
                                        const FPlanRect& Footprint, const FPlanRect& ClearArea, const std::vector<FPlanSegment>& ViewLines,
                                        const FVector2D& Sun, const std::function<float(const std::string&)>& SizeOf,
                                        const std::vector<FPlantObstacle>& Obstacles) {
  std::vector<FPlacedPlant> Result;
  if (!Footprint.bValid || !ClearArea.bValid) return Result;
  // Distances to the plants are measured from R, the widened clear area, while the bands are
  // scaled by the size of the footprint alone.
  FPlanRect R = ClearArea;
  for (const FPlantObstacle& O : Obstacles)
    if (O.Rect.bValid && O.bWidensClearArea) R = UnionRect(R, O.Rect);
  const float H = RectSize(Footprint);
  const float ViewClearance = std::max(H * Settings.ClearMargin, 200.0f);

  std::optional<FPlanSegment> SunLine;
  // A sun direction with no plan part, as from straight overhead, gives no line, and the sun test
  // is then skipped.
  if (std::abs(Sun.X) > 0.0001 || std::abs(Sun.Y) > 0.0001) {
    const FVector2D C((R.MinX + R.MaxX) * 0.5, (R.MinY + R.MaxY) * 0.5);
    const double W = R.MaxX - R.MinX, D = R.MaxY - R.MinY;
    // The length is the diagonal of the area plus 1,000,000 cm, so the line ends far outside it:
    // 300 by 400 gives 1,000,500.
    const float K = static_cast<float>(2 * std::sqrt((W * W + D * D) * 0.25) + 1000000.0);
    const double Squared = Sun.X * Sun.X + Sun.Y * Sun.Y;
    const FVector2D U = Squared > 1e-8 ? Sun * (1.0 / std::sqrt(Squared)) : FVector2D();
    SunLine = FPlanSegment{C, C + U * K};
  }

  // The valid obstacles by the cells of a coarse grid they touch, so a candidate looks only at
  // those near it; an obstacle over very many cells is looked at by every candidate instead.
  struct FObstacleGrid {
    double Cell = 2000.0;
    std::unordered_map<FCellKey, std::vector<const FPlanRect*>, FCellHash> Cells;
    std::vector<const FPlanRect*> Large;
    // Looking up the point's own cell is enough, because an obstacle is entered in every cell its
    // rectangle touches.
    bool Blocks(double X, double Y) const {
      for (const FPlanRect* R : Large)
        if (StrictlyInside(*R, X, Y)) return true;
      if (Cells.empty()) return false;
      const auto It = Cells.find({static_cast<int64_t>(std::floor(X / Cell)), static_cast<int64_t>(std::floor(Y / Cell))});
      if (It == Cells.end()) return false;
      for (const FPlanRect* R : It->second)
        if (StrictlyInside(*R, X, Y)) return true;
      return false;
    }
  } ObstacleGrid;
  for (const FPlantObstacle& O : Obstacles) {
    if (!O.Rect.bValid) continue;
    const double C = ObstacleGrid.Cell;
    const double X0 = std::floor(O.Rect.MinX / C), X1 = std::floor(O.Rect.MaxX / C), Y0 = std::floor(O.Rect.MinY / C), Y1 = std::floor(O.Rect.MaxY / C);
    if (!((X1 - X0 + 1) * (Y1 - Y0 + 1) <= 4096)) {  // also when not finite
      // The grid keeps pointers into the caller's obstacle list, which must stay unchanged during
      // the call. The limit above equals 64 by 64 cells, a square of 1.28 km.
      ObstacleGrid.Large.push_back(&O.Rect);
      continue;
    }
    for (int64_t Gx = static_cast<int64_t>(X0); Gx <= static_cast<int64_t>(X1); ++Gx)
      for (int64_t Gy = static_cast<int64_t>(Y0); Gy <= static_cast<int64_t>(Y1); ++Gy) ObstacleGrid.Cells[{Gx, Gy}].push_back(&O.Rect);
  }
  std::vector<FViewCone> Cones(ViewLines.begin(), ViewLines.end());
  std::optional<FViewCone> SunCone;
  if (SunLine) SunCone.emplace(*SunLine);
  // Declared outside the layer loop, as spacing has to hold between plants of different layers
  // too.
  std::vector<FSpaced> Spaced;
  std::unordered_map<FCellKey, std::vector<size_t>, FCellHash> SpacingGrid;
  const size_t MaxPlants = static_cast<size_t>(std::max(Catalogue.MaxPlants, 0));
  std::vector<FPlantCandidate> Candidates;
  std::vector<uint64_t> Priorities;

  for (size_t LayerIndex = 0; LayerIndex < Settings.Layers.size(); ++LayerIndex) {
    if (Result.size() >= MaxPlants) break;
    const FSurroundingsLayer& Layer = Settings.Layers[LayerIndex];
    struct FKind {
      const std::string* Name;
      const FPlantKind* Record;
      float Weight, Size;
    };
    std::vector<FKind> Kinds;
    float TotalWeight = 0, Largest = 0;
    for (const FLayerPlant& P : Layer.Plants) {
      const FPlantKind* Record = FindPlantKind(Catalogue, P.Kind);
      // Unknown kinds and weights that are zero, negative or not a number drop out here, so the
      // weighted choice in Grow meets only positive weights.
      if (!Record || !(P.Weight > 0)) continue;
      Kinds.push_back({&P.Kind, Record, P.Weight, SizeOf(P.Kind)});
      TotalWeight += P.Weight;
      Largest = std::max(Largest, Kinds.back().Size);
    }
    // A Reach of zero or less sets no limit; a positive one can only shorten the band.
    const float BandTo = Settings.Reach > 0 ? std::min(Layer.BandTo, Settings.Reach) : Layer.BandTo;
    const float Inner = H * Layer.BandFrom, Outer = H * BandTo;
    if (Kinds.empty() || Layer.Most <= 0 || !(Layer.Density > 0) || !(Outer > Inner)) continue;
    if (!std::isfinite(Inner) || !std::isfinite(Outer) || !std::isfinite(TotalWeight)) continue;

    const double ExMinX = R.MinX - Outer, ExMinY = R.MinY - Outer, ExMaxX = R.MaxX + Outer, ExMaxY = R.MaxY + Outer;
    float M = std::max((Largest > 0 ? Largest : 100.0f) * Layer.Spacing, 1.0f);
    const double Cells = ((ExMaxY - ExMinY) / M) * ((ExMaxX - ExMinX) / M);
    // Both directions grow, hence the root: 200,000 cells give a factor of sqrt(4) = 2, which
    // leaves about 50,000.
    if (Cells > GridCellsWanted) M = static_cast<float>(M * std::sqrt(Cells * 0.00002));
    if (!std::isfinite(M) || !std::isfinite(ExMinX) || !std::isfinite(ExMaxX) || !std::isfinite(ExMinY) || !std::isfinite(ExMaxY)) continue;
    // Grid indices in 64 bits; a grid beyond them is no plot.
    constexpr double MostIndex = 4e18;
    auto Range = [&](double Min, double Max, int64_t& First, int64_t& Last) {
      const double A = std::floor(Min / M), B = std::floor(Max / M);
      // Checked before the conversion, since a double outside the range of int64_t has no defined
      // result there. The bound also keeps the difference of two indices within 64 bits, and NaN
      // fails it.
      if (!(std::abs(A) < MostIndex && std::abs(B) < MostIndex)) return false;
      First = static_cast<int64_t>(A);
      Last = static_cast<int64_t>(B);
      return true;
    };
    int64_t Gx0 = 0, Gx1 = -1, Gy0 = 0, Gy1 = -1;
    bool bUsable = Range(ExMinX, ExMaxX, Gx0, Gx1) && Range(ExMinY, ExMaxY, Gy0, Gy1);
    // Counted in double, so the product cannot overflow. The indices are worked out again after
    // each step, because they depend on M.
    while (bUsable && (static_cast<double>(Gx1 - Gx0) + 1) * (static_cast<double>(Gy1 - Gy0) + 1) > MostGridCells) {
      M *= 1.25f;
      bUsable = std::isfinite(M) && Range(ExMinX, ExMaxX, Gx0, Gx1) && Range(ExMinY, ExMaxY, Gy0, Gy1);
    }
    if (!bUsable) continue;

    const uint32_t Seed = static_cast<uint32_t>(Settings.Seed);
    // Salts are this base plus the draw's number: layer 0 uses 0 to 7, layer 1 uses 0x9E3779B1 to
    // 0x9E3779B8.
    const uint32_t Base = static_cast<uint32_t>(LayerIndex) * 0x9E3779B1u;
    Candidates.clear();
    Priorities.clear();
    // The hash's state after the seed and each salt the grid loop draws, then after the column.
    enum { DrawnHere = 0, OffsetX = 1, OffsetY = 2, PriorityDraw = 7, Draws = 8 };
    uint32_t AfterSalt[Draws], AfterColumn[Draws];
    for (uint32_t K = 0; K < Draws; ++K) AfterSalt[K] = PlantHashMix(PlantHashMix(PlantHashStart, Seed), Base + K);
    for (int64_t Gx = Gx0; Gx <= Gx1; ++Gx) {
      const uint32_t Cx = static_cast<uint32_t>(Gx);
      // Only these four entries are filled; the others stay unset and must not be read. Mixing in
      // the row then gives the same value as PlantHash on all four words.
      for (uint32_t K : {DrawnHere, OffsetX, OffsetY, PriorityDraw}) AfterColumn[K] = PlantHashMix(AfterSalt[K], Cx);
      for (int64_t Gy = Gy0; Gy <= Gy1; ++Gy) {
        const uint32_t Cy = static_cast<uint32_t>(Gy);
        // Density is the share of cells kept: 0.25 keeps about a quarter, and 1 keeps all since
        // the fraction stays below 1.
        if (!(PlantHashFraction(PlantHashMix(AfterColumn[DrawnHere], Cy)) < Layer.Density)) continue;
        // The offset runs from 0 to about 0.6, and 0.2 is added below, so a point stays between
        // 0.2 and 0.8 of its cell. Points of neighbouring cells are thus about 0.4 cells apart or
        // more.
        const float Ox = static_cast<float>(Masked(PlantHashMix(AfterColumn[OffsetX], Cy))) * SixTenthsOverTwoTo24;
        const float Oy = static_cast<float>(Masked(PlantHashMix(AfterColumn[OffsetY], Cy))) * SixTenthsOverTwoTo24;
        const double X = (Ox + (static_cast<float>(Gx) + 0.2f)) * M;
        // Single precision sums depend on their grouping, so regrouping this one or the one for X
        // can shift plants slightly.
        const double Y = ((Oy + static_cast<float>(Gy)) + 0.2f) * M;
        const float Dx = static_cast<float>(std::max({R.MinX - X, 0.0, X - R.MaxX}));
        const float Dy = static_cast<float>(std::max({R.MinY - Y, 0.0, Y - R.MaxY}));
        const float D = std::sqrt(Dx * Dx + Dy * Dy);
        if (D < Inner || D > Outer) continue;
        // Points inside R have distance 0 and pass the band test when Inner is 0, so they are
        // refused here. The footprint is tested too, as it may reach beyond R.
        if (StrictlyInside(R, X, Y) || StrictlyInside(Footprint, X, Y)) continue;
        const FVector2D Point(X, Y);
        if (Layer.bBlocksView) {
          if (D < ViewClearance) continue;
          if (std::any_of(Cones.begin(), Cones.end(), [&](const FViewCone& C) { return C.Holds(Point); })) continue;
        }
        if (Layer.bBlocksSun && SunCone && SunCone->Holds(Point)) continue;
        if (ObstacleGrid.Blocks(X, Y)) continue;
        // Runs before the candidate is added, so the size is the index it is about to get.
        Priorities.push_back(PriorityKey(PlantHashFraction(PlantHashMix(AfterColumn[PriorityDraw], Cy)), Candidates.size()));
        Candidates.push_back({Cx, Cy, X, Y});
      }
    }

    // What grows in a cell, drawn when its turn comes: most cells of a large plot never get one.
    auto Grow = [&](const FPlantCandidate& C, float& Radius) {
      float V = PlantHashFraction(PlantHash(Seed, Base + 3, C.Cx, C.Cy)) * TotalWeight;
      // The fallback when rounding leaves V at or above the last weight. With weights 3 and 1 and
      // a fraction of 0.8, V is 3.2, the first kind takes off 3, and 0.2 picks the second.
      const FKind* Chosen = &Kinds.back();
      for (const FKind& K : Kinds) {
        if (V < K.Weight) {
          Chosen = &K;
          break;
        }
        V -= K.Weight;
      }
      const int32_t N = static_cast<int32_t>(Chosen->Record->Shapes.size());
      const float ShapeAt = static_cast<float>(N) * static_cast<float>(Masked(PlantHash(Seed, Base + 4, C.Cx, C.Cy))) * TwoToMinus24;
      const int32_t Shape = std::min(static_cast<int32_t>(ShapeAt), N - 1);
      const float Yaw = static_cast<float>(Masked(PlantHash(Seed, Base + 5, C.Cx, C.Cy))) * 360.0f / 16777216.0f;
      // The draw is spread over -1 to just under 1, so a jitter of 0.2 gives scales from 0.8 to
      // just under 1.2.
      const float Scale = (static_cast<float>(Masked(PlantHash(Seed, Base + 6, C.Cx, C.Cy))) * TwoToMinus23 - 1.0f) * Layer.SizeJitter + 1.0f;
      Radius = Chosen->Size * 0.5f * Scale;
      return FPlacedPlant{static_cast<int32_t>(LayerIndex), *Chosen->Name, Shape, C.X, C.Y, Yaw, Scale};
    };

    // In order of priority, ties in the grid's order (the key holds the candidate's index), the
    // same on every machine. Only the front is sorted at first: a layer is usually full long
    // before its candidates run out.
    int32_t Accepted = 0;
    size_t Sorted = 0;
    for (size_t Turn = 0; Turn < Priorities.size(); ++Turn) {
      if (Accepted >= Layer.Most || Result.size() >= MaxPlants) break;
      // The sorted front is used up, so the next stretch is put in order; for a limit of 20 that
      // is 256 keys, for 500 it is 1000.
      if (Turn == Sorted) {
        const size_t Wanted = std::max<size_t>(static_cast<size_t>(Layer.Most) * 2, 256);
        const auto Begin = Priorities.begin() + static_cast<std::ptrdiff_t>(Sorted);
        const auto End = Priorities.size() - Sorted > Wanted ? Begin + static_cast<std::ptrdiff_t>(Wanted) : Priorities.end();
        // Moves the lowest remaining keys in front of End. Sorting the front alone would order
        // whatever keys happened to stand there.
        if (End != Priorities.end()) std::nth_element(Begin, End, Priorities.end());
        std::sort(Begin, End);
        Sorted = static_cast<size_t>(End - Priorities.begin());
      }
      // The cast drops the priority in the upper half and leaves the candidate's index.
      const FPlantCandidate& C = Candidates[static_cast<uint32_t>(Priorities[Turn])];
      float Radius = 0;
      FPlacedPlant Plant = Grow(C, Radius);
      const FCellKey Cell{static_cast<int64_t>(std::floor(C.X / SpacingCellCm)), static_cast<int64_t>(std::floor(C.Y / SpacingCellCm))};
      // Spacing concerns only layers that block the view. The nine cells searched cover every
      // plant within 1000 cm, enough for radii that add up to about 3333 cm.
      if (Layer.bBlocksView) {
        bool bCrowded = false;
        for (int64_t Nx = -1; Nx <= 1 && !bCrowded; ++Nx)
          for (int64_t Ny = -1; Ny <= 1 && !bCrowded; ++Ny) {
            const auto It = SpacingGrid.find({Cell.X + Nx, Cell.Y + Ny});
            if (It == SpacingGrid.end()) continue;
            for (size_t Index : It->second) {
              const FSpaced& O = Spaced[Index];
              // Crowns may overlap: radii of 200 and 300 need only 150 between the centres.
              if (std::hypot(C.X - O.X, C.Y - O.Y) < (Radius + O.Radius) * 0.3) {
                bCrowded = true;
                break;
              }
            }
          }
        // A crowded candidate uses up its turn without counting towards the layer's limit.
        if (bCrowded) continue;
      }
      Result.push_back(std::move(Plant));
      ++Accepted;
      if (Layer.bBlocksView) {
        SpacingGrid[Cell].push_back(Spaced.size());
        Spaced.push_back({C.X, C.Y, Radius});
      }
    }
  }
  return Result;
}

// Each quad gets four vertices of its own, so neighbouring quads keep separate normals and a hard
// edge. The corners must go round a flat outline, since one normal serves all.
void AddQuad(FMeshSectionData& S, const FVector (&Corners)[4], const FVector2D (&UVs)[4], const FVector& Normal) {
  const uint32_t A = static_cast<uint32_t>(S.Vertices.size());
  for (int I = 0; I < 4; ++I) {
    S.Vertices.push_back(Corners[I]);
    S.UVs.push_back(UVs[I]);
    S.Normals.push_back(Normal);
  }
  // The sign tells which way the corners run. The triangles are emitted so that the cross product
  // of their edges points against Normal, whichever way the caller listed them.
  const double Facing = Normal.Dot((Corners[1] - Corners[0]).Cross(Corners[2] - Corners[0]));
  if (Facing > 0) S.Triangles.insert(S.Triangles.end(), {A, A + 2, A + 1, A, A + 3, A + 2});
  else S.Triangles.insert(S.Triangles.end(), {A, A + 1, A + 2, A, A + 2, A + 3});
}

void BuildGroundMesh(const FPlanRect& Rect, float TopTile, float EdgeTile, FMeshSectionData& Top, FMeshSectionData& Edge) {
  Top = FMeshSectionData();
  Edge = FMeshSectionData();
  const double T = std::max(TopTile, 0.0001f), G = std::max(EdgeTile, 0.0001f);
  const double X0 = Rect.MinX, Y0 = Rect.MinY, X1 = Rect.MaxX, Y1 = Rect.MaxY;
  // The top face is drawn in by 0.5 cm on each side to leave room for the bevel, and its texture
  // follows world position: x = 250 with a tile of 100 gives u = 2.5.
  const FVector Inner[4] = {{X0 + 0.5, Y0 + 0.5, 0}, {X1 - 0.5, Y0 + 0.5, 0}, {X1 - 0.5, Y1 - 0.5, 0}, {X0 + 0.5, Y1 - 0.5, 0}};
  const FVector2D TopUVs[4] = {{Inner[0].X / T, Inner[0].Y / T}, {Inner[1].X / T, Inner[1].Y / T}, {Inner[2].X / T, Inner[2].Y / T},
                               {Inner[3].X / T, Inner[3].Y / T}};
  AddQuad(Top, Inner, TopUVs, {0, 0, 1});

  const FVector2D Outer[4] = {{X0, Y0}, {X1, Y0}, {X1, Y1}, {X0, Y1}};
  const FVector2D Centre((X0 + X1) * 0.5, (Y0 + Y1) * 0.5);
  for (int K = 0; K < 4; ++K) {
    const int Next = (K + 1) % 4;
    const double Dx = Outer[Next].X - Outer[K].X, Dy = Outer[Next].Y - Outer[K].Y;
    const float Length = static_cast<float>(std::sqrt(Dx * Dx + Dy * Dy));
    FVector2D N = Length > 0 ? FVector2D(Dy / Length, -Dx / Length) : FVector2D();
    const FVector2D Middle = (Outer[K] + Outer[Next]) * 0.5;
    // Turns the normal away from the centre, so the sides face outwards even if the rectangle's
    // limits are swapped.
    if ((Middle.X - Centre.X) * N.X + (Middle.Y - Centre.Y) * N.Y < 0) N = N * -1.0;
    const double U = Length / G;
    const FVector Bevel[4] = {{Inner[K].X, Inner[K].Y, 0}, {Inner[Next].X, Inner[Next].Y, 0}, {Outer[Next].X, Outer[Next].Y, -0.5},
                              {Outer[K].X, Outer[K].Y, -0.5}};
    const FVector2D BevelUVs[4] = {{0, 0}, {U, 0}, {U, 0.5 / G}, {0, 0.5 / G}};
    // Equal parts outward and up put the bevel's normal halfway between those of the top and the
    // side. The v coordinate runs on from bevel to side, from 0 to 1 / G.
    AddQuad(Edge, Bevel, BevelUVs, FVector(N.X, N.Y, 1).GetSafeNormal());
    const FVector Side[4] = {{Outer[K].X, Outer[K].Y, -0.5}, {Outer[Next].X, Outer[Next].Y, -0.5}, {Outer[Next].X, Outer[Next].Y, -1},
                             {Outer[K].X, Outer[K].Y, -1}};
    const FVector2D SideUVs[4] = {{0, 0.5 / G}, {U, 0.5 / G}, {U, 1 / G}, {0, 1 / G}};
    AddQuad(Edge, Side, SideUVs, {N.X, N.Y, 0});
  }
}
