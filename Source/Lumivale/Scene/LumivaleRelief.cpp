/*
 * Turns a flat textured patch of triangles into a fine mesh raised by a height map and split into
 * sections. Planes are fitted to z, u and v over plan position, and input that does not follow
 * them gives an empty result. A square grid is then laid over the patch: cells on its outline are
 * clipped against the triangles, while cells wholly inside become two triangles with shared
 * corners. Both kinds take height, normal and tangent from one shared frame, so separate vertices
 * at the same position get the same values.
 */
#include "Scene/LumivaleRelief.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

namespace {

// Borrows the height map by pointer, so it must not outlive the call that fills it.
struct FFrame {
  FReliefPlane Z, U, V;
  FVector UDirection, VDirection;
  double ReliefHeight = 0, Cell = 1;
  const FReliefHeightMap* Map = nullptr;
  double HeightAt(double X, double Y) const {
    // The darkest pixel still lifts the surface by a hundredth of the relief height: with a height
    // of 2 the rise runs from 0.02 to 2.
    return Z.At(X, Y) + ReliefHeight * (0.01 + 0.99 * SampleHeightMap(*Map, U.At(X, Y), V.At(X, Y)));
  }
};

// Rounds down where plain division rounds towards zero, which would put cells -1 and 0 in one
// section. With B = 67, -1 and -67 give -1, and -68 gives -2. B must be positive.
int64_t FloorDiv(int64_t A, int64_t B) { return A >= 0 ? A / B : -((-A + B - 1) / B); }

// A vector already of unit length is returned untouched, and one too short to have a direction
// becomes zero.
FVector UnitOrKeep(const FVector& V) {
  const double Squared = V.SizeSquared();
  if (Squared == 1.0) return V;
  if (Squared < 1e-8) return FVector::Zero();
  return V / std::sqrt(Squared);
}

uint32_t AddVertex(FReliefSection& Section, const FFrame& F, double X, double Y) {
  const double H = F.HeightAt(X, Y);
  const double D = F.Cell;
  // Left minus right is the slope already negated, as an upward normal needs: a surface rising 0.5
  // per cm in x gives -0.5. Samples past the patch are fine, since the planes have no end and the
  // map repeats.
  const double Dx = (F.HeightAt(X - D, Y) - F.HeightAt(X + D, Y)) / (2 * D);
  const double Dy = (F.HeightAt(X, Y - D) - F.HeightAt(X, Y + D)) / (2 * D);
  const FVector Normal = FVector(Dx, Dy, 1).GetSafeNormal();
  // Takes the part along the normal out of the u direction, so the tangent lies in the raised
  // surface.
  const FVector Tangent = (F.UDirection - Normal * F.UDirection.Dot(Normal)).GetSafeNormal();
  FProcMeshTangent T;
  T.TangentX = Tangent;
  // Set where the texture is mirrored, that is where normal cross tangent runs against growing v.
  T.bFlipTangentY = Normal.Cross(Tangent).Dot(F.VDirection) < 0;
  Section.Vertices.push_back({X, Y, H});
  Section.Normals.push_back(Normal);
  Section.UV0.push_back({F.U.At(X, Y), F.V.At(X, Y)});
  Section.Tangents.push_back(T);
  return static_cast<uint32_t>(Section.Vertices.size() - 1);
}

using FPolygon = std::vector<FVector2D>;

// One Sutherland-Hodgman step: keeps the side where Inside(p) holds; a vertex on the line is in.
template <class FInside, class FCross>
FPolygon ClipAgainst(const FPolygon& In, FInside Inside, FCross Cross) {
  FPolygon Out;
  for (std::size_t I = 0; I < In.size(); ++I) {
    const FVector2D& P = In[I];
    const FVector2D& Q = In[(I + 1) % In.size()];
    const bool bP = Inside(P), bQ = Inside(Q);
    if (bP) Out.push_back(P);
    // Cross is called only when the ends lie on different sides, so their coordinates differ and
    // its division is never by zero.
    if (bP != bQ) Out.push_back(Cross(P, Q));
  }
  return Out;
}

// Cuts the polygon by the four sides in turn, stopping once fewer than three corners are left. A
// triangle stays convex throughout, which the caller's fan of triangles relies on.
FPolygon ClipToCell(FPolygon Polygon, double Left, double Right, double Bottom, double Top) {
  const auto AtX = [](double X) {
    // The cut coordinate is set to X itself instead of being computed, so pieces from both sides
    // of a grid line meet exactly on it.
    return [X](const FVector2D& P, const FVector2D& Q) { return FVector2D(X, P.Y + (Q.Y - P.Y) * (X - P.X) / (Q.X - P.X)); };
  };
  const auto AtY = [](double Y) {
    return [Y](const FVector2D& P, const FVector2D& Q) { return FVector2D(P.X + (Q.X - P.X) * (Y - P.Y) / (Q.Y - P.Y), Y); };
  };
  Polygon = ClipAgainst(Polygon, [&](const FVector2D& P) { return P.X >= Left; }, AtX(Left));
  if (Polygon.size() < 3) return {};
  Polygon = ClipAgainst(Polygon, [&](const FVector2D& P) { return P.X <= Right; }, AtX(Right));
  if (Polygon.size() < 3) return {};
  Polygon = ClipAgainst(Polygon, [&](const FVector2D& P) { return P.Y >= Bottom; }, AtY(Bottom));
  if (Polygon.size() < 3) return {};
  Polygon = ClipAgainst(Polygon, [&](const FVector2D& P) { return P.Y <= Top; }, AtY(Top));
  if (Polygon.size() < 3) return {};
  return Polygon;
}

}  // namespace

// Least squares fit of value = A * x + B * y + C. Points (0,0), (1,0) and (0,1) with values 5, 7
// and 8 give 2, 3 and 5. Entries beyond the shorter list are ignored.
std::optional<FReliefPlane> FitPlane(const std::vector<FVector2D>& Points, const std::vector<double>& Values) {
  double Sxx = 0, Sxy = 0, Sx = 0, Syy = 0, Sy = 0, N = 0, Sxg = 0, Syg = 0, Sg = 0;
  for (std::size_t I = 0; I < Points.size() && I < Values.size(); ++I) {
    const double X = Points[I].X, Y = Points[I].Y, G = Values[I];
    Sxx += X * X, Sxy += X * Y, Sx += X, Syy += Y * Y, Sy += Y, N += 1, Sxg += X * G, Syg += Y * G, Sg += G;
  }
  const double M[3][3] = {{Sxx, Sxy, Sx}, {Sxy, Syy, Sy}, {Sx, Sy, N}};
  const double Det = M[0][0] * (M[1][1] * M[2][2] - M[1][2] * M[2][1]) - M[0][1] * (M[1][0] * M[2][2] - M[1][2] * M[2][0]) +
                     M[0][2] * (M[1][0] * M[2][1] - M[1][1] * M[2][0]);
  // The determinant vanishes for fewer than three points or points on one line, where no single
  // plane fits.
  if (std::abs(Det) < 1e-9) return std::nullopt;
  const double R[3] = {Sxg, Syg, Sg};
  // Cramer's rule over the symmetric normal equations.
  const auto Solve = [&](int Column) {
    double C[3][3];
    for (int Row = 0; Row < 3; ++Row)
      for (int Col = 0; Col < 3; ++Col) C[Row][Col] = Col == Column ? R[Row] : M[Row][Col];
    return (C[0][0] * (C[1][1] * C[2][2] - C[1][2] * C[2][1]) - C[0][1] * (C[1][0] * C[2][2] - C[1][2] * C[2][0]) +
            C[0][2] * (C[1][0] * C[2][1] - C[1][1] * C[2][0])) / Det;
  };
  return FReliefPlane{Solve(0), Solve(1), Solve(2)};
}

std::optional<float> ReliefCellSize(double PlanArea) {
  // Aims at about 1.5 million cells but goes no finer than 1.5: an area of 6,000,000 gives sqrt(4)
  // = 2. Above 5 the relief is given up.
  const float Cell = std::max(static_cast<float>(std::sqrt(std::max(PlanArea, 0.0) / 1500000.0)), 1.5f);
  if (Cell > 5.0f) return std::nullopt;
  return Cell;
}

double SampleHeightMap(const FReliefHeightMap& Map, double U, double V) {
  const auto Axis = [](double T, int32_t Size, int32_t& I0, int32_t& I1, double& Frac) {
    // Pixel centres lie at half steps. With 4 pixels and T = 0 the position is -0.5, so the result
    // is halfway between pixel 3 and pixel 0, and the map repeats without a seam.
    const double Scaled = (T - std::floor(T)) * Size - 0.5;
    const double Base = std::floor(Scaled);
    Frac = Scaled - Base;
    const int64_t I = static_cast<int64_t>(Base);
    // The remainder of a negative index is negative in C++, so Size is added before the second
    // remainder.
    I0 = static_cast<int32_t>(((I % Size) + Size) % Size);
    I1 = static_cast<int32_t>((((I + 1) % Size) + Size) % Size);
  };
  int32_t C0, C1, R0, R1;
  double Fu, Fv;
  Axis(U, Map.Width, C0, C1, Fu);
  Axis(V, Map.Height, R0, R1, Fv);
  const auto Pixel = [&](int32_t Column, int32_t Row) { return Map.Pixels[static_cast<std::size_t>(Row) * Map.Width + Column] / 255.0; };
  const double Top = Pixel(C0, R0) + (Pixel(C1, R0) - Pixel(C0, R0)) * Fu;
  const double Bottom = Pixel(C0, R1) + (Pixel(C1, R1) - Pixel(C0, R1)) * Fu;
  return Top + (Bottom - Top) * Fv;
}

std::vector<FReliefSection> BuildReliefMesh(const FReliefTriangles& Input, const FReliefHeightMap& Map, float ReliefHeight, float CellSize) {
  // Triangles naming a vertex that is not there are skipped.
  FReliefTriangles In{Input.Positions, Input.UVs, {}};
  for (std::size_t T = 0; T + 2 < Input.Indices.size(); T += 3) {
    const uint32_t* I = &Input.Indices[T];
    if (I[0] < In.Positions.size() && I[1] < In.Positions.size() && I[2] < In.Positions.size()) In.Indices.insert(In.Indices.end(), I, I + 3);
  }
  // The pixel count must match exactly, because the sampler reads the map without a range check. A
  // cell size that is not a number fails here as well.
  if (In.Indices.size() < 3 || In.UVs.size() != In.Positions.size() || !(CellSize > 0) || Map.Width < 1 || Map.Height < 1 ||
      Map.Pixels.size() != static_cast<std::size_t>(Map.Width) * Map.Height)
    return {};
  const double F = CellSize;
  std::vector<FVector2D> Plan;
  std::vector<double> Zs, Us, Vs;
  for (std::size_t I = 0; I < In.Positions.size(); ++I) {
    Plan.push_back({In.Positions[I].X, In.Positions[I].Y});
    Zs.push_back(In.Positions[I].Z);
    Us.push_back(In.UVs[I].X);
    Vs.push_back(In.UVs[I].Y);
  }
  const auto Z = FitPlane(Plan, Zs), U = FitPlane(Plan, Us), V = FitPlane(Plan, Vs);
  if (!Z || !U || !V) return {};
  // Each position is checked, even one no triangle uses. A bend of more than 0.1 in z or a texture
  // step of more than 0.001 refuses the whole patch.
  for (std::size_t I = 0; I < Plan.size(); ++I) {
    if (std::abs(Z->At(Plan[I].X, Plan[I].Y) - Zs[I]) > 0.1 || std::abs(U->At(Plan[I].X, Plan[I].Y) - Us[I]) > 0.001 ||
        std::abs(V->At(Plan[I].X, Plan[I].Y) - Vs[I]) > 0.001)
      return {};
  }
  const std::size_t NumTriangles = In.Indices.size() / 3;

  double MinX = Plan[0].X, MaxX = MinX, MinY = Plan[0].Y, MaxY = MinY;
  for (const FVector2D& P : Plan) MinX = std::min(MinX, P.X), MaxX = std::max(MaxX, P.X), MinY = std::min(MinY, P.Y), MaxY = std::max(MaxY, P.Y);
  // Cells are counted from the world's origin, not from the patch, so indices may be negative: -7
  // with cells of 2 starts at -4.
  const int64_t X0 = static_cast<int64_t>(std::floor(MinX / F)), Y0 = static_cast<int64_t>(std::floor(MinY / F));
  // The added one gives points on the far border a cell: a maximum of 8 with cells of 2 falls in
  // cell 4, which must exist.
  const int64_t Nx = static_cast<int64_t>(std::ceil(MaxX / F)) - X0 + 1, Ny = static_cast<int64_t>(std::ceil(MaxY / F)) - Y0 + 1;
  if (Nx <= 0 || Ny <= 0 || Nx * Ny > MaxReliefGridCells) return {};
  const auto InGrid = [&](int64_t I, int64_t K) { return I - X0 >= 0 && I - X0 < Nx && K - Y0 >= 0 && K - Y0 < Ny; };
  const auto Bit = [&](int64_t I, int64_t K) { return static_cast<std::size_t>((K - Y0) * Nx + (I - X0)); };
  std::vector<bool> InsideCells(static_cast<std::size_t>(Nx * Ny)), EdgeCells(static_cast<std::size_t>(Nx * Ny));

  // Boundary edges: used by one triangle only, end points compared to the nearest 0.01 cm.
  using FRounded = std::pair<int64_t, int64_t>;
  std::map<std::pair<FRounded, FRounded>, int> EdgeUse;
  // Keys are built from rounded positions, not vertex numbers, so triangles with separate copies
  // of a vertex still share an edge. Ordering the ends makes the direction irrelevant.
  const auto EdgeKey = [&](uint32_t A, uint32_t B) {
    FRounded Ra{std::llround(Plan[A].X * 100), std::llround(Plan[A].Y * 100)}, Rb{std::llround(Plan[B].X * 100), std::llround(Plan[B].Y * 100)};
    if (Rb < Ra) std::swap(Ra, Rb);
    return std::make_pair(Ra, Rb);
  };
  for (std::size_t T = 0; T < NumTriangles; ++T)
    for (int E = 0; E < 3; ++E) ++EdgeUse[EdgeKey(In.Indices[T * 3 + E], In.Indices[T * 3 + (E + 1) % 3])];
  for (std::size_t T = 0; T < NumTriangles; ++T) {
    for (int E = 0; E < 3; ++E) {
      const uint32_t Ia = In.Indices[T * 3 + E], Ib = In.Indices[T * 3 + (E + 1) % 3];
      if (EdgeUse[EdgeKey(Ia, Ib)] != 1) continue;
      const FVector2D A = Plan[Ia], B = Plan[Ib];
      const double Lo = std::min(A.X, B.X), Hi = std::max(A.X, B.X);
      // Goes through the edge column by column. With cells of 1, an edge from (0.5, 0.2) to (2.5,
      // 2.2) crosses y 0.7 to 1.7 in column 1, which marks rows 0 and 1 there.
      for (int64_t I = static_cast<int64_t>(std::floor(Lo / F)); I <= static_cast<int64_t>(std::floor(Hi / F)); ++I) {
        const double X1 = std::max(I * F, Lo), X2 = std::min((I + 1) * F, Hi);
        double YA, YB;
        // An upright edge has no slope to divide by, so its whole height is taken.
        if (std::abs(B.X - A.X) < 1e-9) {
          YA = std::min(A.Y, B.Y), YB = std::max(A.Y, B.Y);
        } else {
          YA = A.Y + (B.Y - A.Y) * (X1 - A.X) / (B.X - A.X);
          YB = A.Y + (B.Y - A.Y) * (X2 - A.X) / (B.X - A.X);
        }
        for (int64_t K = static_cast<int64_t>(std::floor(std::min(YA, YB) / F)); K <= static_cast<int64_t>(std::floor(std::max(YA, YB) / F)); ++K)
          if (InGrid(I, K)) EdgeCells[Bit(I, K)] = true;
      }
    }
  }

  // Triangles over the cells they touch: listed in edge cells, marking the cells whose centre
  // they cover as inside.
  std::unordered_map<std::size_t, std::vector<std::size_t>> EdgeTriangles;
  for (std::size_t T = 0; T < NumTriangles; ++T) {
    const FVector2D A = Plan[In.Indices[T * 3]], B = Plan[In.Indices[T * 3 + 1]], C = Plan[In.Indices[T * 3 + 2]];
    const double Lx = std::min({A.X, B.X, C.X}), Hx = std::max({A.X, B.X, C.X}), Ly = std::min({A.Y, B.Y, C.Y}), Hy = std::max({A.Y, B.Y, C.Y});
    const auto Edge = [](const FVector2D& P, const FVector2D& Q, const FVector2D& R) { return (Q.X - P.X) * (R.Y - P.Y) - (Q.Y - P.Y) * (R.X - P.X); };
    for (int64_t K = static_cast<int64_t>(std::floor(Ly / F)) - 1; K <= static_cast<int64_t>(std::ceil(Hy / F)); ++K) {
      for (int64_t I = static_cast<int64_t>(std::floor(Lx / F)) - 1; I <= static_cast<int64_t>(std::ceil(Hx / F)); ++I) {
        if (!InGrid(I, K)) continue;
        const std::size_t Cell = Bit(I, K);
        if (EdgeCells[Cell]) {
          // Needs every edge cell marked beforehand. The list goes by bounding box, so it may name
          // triangles that miss the cell; clipping drops those later.
          std::vector<std::size_t>& List = EdgeTriangles[Cell];
          if (List.empty() || List.back() != T * 3) List.push_back(T * 3);
        }
        const FVector2D Centre((I + 0.5) * F, (K + 0.5) * F);
        const double E1 = Edge(A, B, Centre), E2 = Edge(B, C, Centre), E3 = Edge(C, A, Centre);
        // Either winding is accepted, and zero counts as covered, so a centre on the line between
        // two triangles is not lost.
        if ((E1 >= 0 && E2 >= 0 && E3 >= 0) || (E1 <= 0 && E2 <= 0 && E3 <= 0)) InsideCells[Cell] = true;
      }
    }
  }

  FFrame Frame;
  Frame.Z = *Z, Frame.U = *U, Frame.V = *V;
  Frame.ReliefHeight = ReliefHeight;
  Frame.Cell = F;
  Frame.Map = &Map;
  // Inverts the texture's slopes to get the plan directions in which u grows with v fixed, and v
  // with u fixed. For u = x / 100 and v = -y / 100 these are (1, 0) and (0, -1). Without an
  // inverse the plan axes stand in.
  const double D = U->A * V->B - U->B * V->A;
  if (std::abs(D) <= 1e-12) {
    Frame.UDirection = {1, 0, 0};
    Frame.VDirection = {0, 1, 0};
  } else {
    Frame.UDirection = UnitOrKeep({V->B / D, -V->A / D, 0});
    Frame.VDirection = UnitOrKeep({-U->B / D, U->A / D, 0});
  }

  // Sections are about 100 wide: a cell size of 1.5 gives 67 cells, or 100.5.
  const int64_t SectionCells = std::max<int64_t>(1, static_cast<int64_t>(std::lround(100.0f / CellSize)));
  std::vector<FReliefSection> Sections;
  std::map<std::pair<int64_t, int64_t>, std::size_t> SectionOf;
  // Runs parallel to Sections, one corner map for each, so the two must grow together. Corners on
  // a section's border are made again in the next section.
  std::vector<std::map<std::pair<int64_t, int64_t>, uint32_t>> Corners;
  for (int64_t Row = 0; Row < Ny; ++Row) {
    for (int64_t Column = 0; Column < Nx; ++Column) {
      const int64_t I = X0 + Column, K = Y0 + Row;
      const std::size_t Cell = Bit(I, K);
      if (!EdgeCells[Cell] && !InsideCells[Cell]) continue;
      const auto Key = std::make_pair(FloorDiv(I, SectionCells), FloorDiv(K, SectionCells));
      auto Found = SectionOf.find(Key);
      if (Found == SectionOf.end()) {
        Found = SectionOf.emplace(Key, Sections.size()).first;
        Sections.emplace_back();
        Corners.emplace_back();
      }
      // Taken after the section is added, as growing the list can move its elements.
      FReliefSection& Section = Sections[Found->second];
      if (!EdgeCells[Cell]) {
        auto& Map2 = Corners[Found->second];
        const auto Corner = [&](int64_t Ci, int64_t Ck) {
          const auto It = Map2.find({Ci, Ck});
          if (It != Map2.end()) return It->second;
          const uint32_t Index = AddVertex(Section, Frame, static_cast<float>(Ci * F), static_cast<float>(Ck * F));
          Map2[{Ci, Ck}] = Index;
          return Index;
        };
        const uint32_t C00 = Corner(I, K), C10 = Corner(I + 1, K), C11 = Corner(I + 1, K + 1), C01 = Corner(I, K + 1);
        // Both triangles have negative signed area in plan, the same winding the clipped pieces
        // are given below.
        Section.Triangles.insert(Section.Triangles.end(), {C00, C11, C10, C00, C01, C11});
        continue;
      }
      const auto List = EdgeTriangles.find(Cell);
      if (List == EdgeTriangles.end()) continue;
      for (std::size_t First : List->second) {
        FPolygon Polygon = ClipToCell({Plan[In.Indices[First]], Plan[In.Indices[First + 1]], Plan[In.Indices[First + 2]]}, I * F, (I + 1) * F,
                                      K * F, (K + 1) * F);
        if (Polygon.size() < 3) continue;
        double Area = 0;
        for (std::size_t P = 0; P < Polygon.size(); ++P) {
          const FVector2D& A = Polygon[P];
          const FVector2D& B = Polygon[(P + 1) % Polygon.size()];
          Area += A.X * B.Y - B.X * A.Y;
        }
        // Area is twice the signed area; pieces without area, from triangles that only touch the
        // cell, end here.
        if (std::abs(Area) < 1e-9) continue;
        if (Area > 0) std::reverse(Polygon.begin(), Polygon.end());
        std::vector<uint32_t> Indices;
        for (const FVector2D& P : Polygon) Indices.push_back(AddVertex(Section, Frame, P.X, P.Y));
        // A fan from the first corner: five corners give three triangles. These vertices are not
        // shared with other pieces.
        for (std::size_t P = 1; P + 1 < Indices.size(); ++P) Section.Triangles.insert(Section.Triangles.end(), {Indices[0], Indices[P], Indices[P + 1]});
      }
    }
  }
  return Sections;
}
