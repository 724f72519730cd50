#include "Scene/LumivaleBounceLight.h"

#include <embree3/rtcore.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <latch>
#include <utility>

#include "Console/ConsoleVariables.h"
#include "Loop/GameThreadTasks.h"
#include "Loop/ThreadPool.h"
#include "Physics/EmbreeDevice.h"
#include "Physics/SegmentTriangleDistance.h"
#include "Scene/StaticMesh.h"
#include "Scene/StaticMeshComponent.h"
#include "World/Actor.h"

namespace {

constexpr int32_t Unique = FDistanceFieldVolumeData::UniqueVoxelsPerBrick;
constexpr int32_t Side = FDistanceFieldVolumeData::BrickSize;
constexpr int32_t NumSignDirections = 98;

std::atomic<int32_t> GBounceLightGeneration{0};

struct FPendingMesh {
  TWeakObjectPtr<UStaticMesh> Mesh;
  std::vector<TWeakObjectPtr<UStaticMeshComponent>> Components;
};
// Game thread only.
std::vector<FPendingMesh>& PendingBounceLight() {
  static std::vector<FPendingMesh> Pending;
  return Pending;
}

// Embree takes a tree and its build memory from the heap of the thread that builds it and offers
// no way to place them elsewhere, and a heap keeps what is freed into it: builds spread over the
// pool's workers left a tree's worth resident in each worker's heap, and the system's allocator
// gives free pages back only by locking every heap in turn, the game thread's too. So the trees
// are made and let go on one thread that does nothing else: each reuses the room the last one
// left. Anything else that thread allocated would stay between the trees' blocks and split that
// room (a field kept for the model's life, the bricks' tasks freed on the pool's workers into
// their caches): the heap grew by the tree's size again every few builds.
struct FBounceLightTrees {
  static FThreadPool& Get() {
    static FBounceLightTrees Trees;
    return Trees.Pool;
  }
  FThreadPool Pool{1, "BounceLightTree", EThreadPriority::Lowest};
};

// Runs Work on the trees' thread and waits for it.
template <typename FWork>
void OnTreeThread(const FWork& Work) {
  std::latch Done(1);
  FBounceLightTrees::Get().Post([&Work, &Done] {
    Work();
    Done.count_down();
  });
  Done.wait();
}

// The builds run one after another on a worker of their own, their trees on the trees' thread
// and their bricks spread over the background pool. The builds' own buffers are mapped pages,
// gone as a build ends.
struct FBounceLightWorker {
  static FThreadPool& Get() {
    static FBounceLightWorker Worker;
    return Worker.Pool;
  }
  // The pools this worker waits on are made first, so that they are still there while it ends.
  FBounceLightWorker() {
    (void)FThreadPool::GetBackground();
    (void)FBounceLightTrees::Get();
  }
  // At exit: the build running stops at its next brick, and those waiting find their generation
  // gone as the pool runs them out.
  ~FBounceLightWorker() { GBounceLightGeneration.fetch_add(1); }
  FThreadPool Pool{1, "BounceLight", EThreadPriority::Lowest};
};

// The engine's random stream: the same directions on every machine.
struct FRandomStream {
  uint32_t Seed = 0;
  float NextFraction() {
    Seed = Seed * 196314165u + 907633515u;
    const uint32_t Bits = 0x3F800000u | (Seed >> 9);
    float Value;
    std::memcpy(&Value, &Bits, sizeof(Value));
    return Value - 1.0f;
  }
};

// 49 stratified directions over one hemisphere (z up, or down when Lower), square to disc to
// hemisphere, so the sign rays cover every way out of a voxel evenly.
void AppendHemisphere(FRandomStream& Stream, bool bLower, std::vector<FVector>& Out) {
  constexpr int32_t N = 7;  // the square root of 49
  for (int32_t I = 0; I < N; ++I) {
    for (int32_t J = 0; J < N; ++J) {
      const double U1 = Stream.NextFraction();
      const double U2 = Stream.NextFraction();
      const double P = ((I + U1) / N) * 2 - 1;
      const double Q = ((J + U2) / N) * 2 - 1;
      if (P == 0 && Q == 0) {
        Out.push_back(FVector::Zero());
        continue;
      }
      double R, Phi;
      if (std::abs(P) > std::abs(Q)) {
        R = P;
        Phi = (PiValue / 4) * (Q / P);
      } else {
        R = Q;
        Phi = PiValue / 2 - (PiValue / 4) * (P / Q);
      }
      const double Lift = std::sqrt(2 - R * R);
      Out.push_back({R * std::cos(Phi) * Lift, R * std::sin(Phi) * Lift, (1 - R * R) * (bLower ? -1 : 1)});
    }
  }
}

// n / 7 rounded, halves away from zero, in integers.
int32_t DivideBy7Rounded(int32_t N) { return (N >= 0 ? N + 3 : N - 2) / 7; }

int32_t BrickCount(double Size, double VoxelsPerCm, int32_t MaxBricks) {
  const double Count = std::floor(Size * VoxelsPerCm / Unique + 0.5);
  return static_cast<int32_t>(std::clamp(Count, 1.0, static_cast<double>(MaxBricks)));
}

// The voxels per centimetre of a field over a box of Size: the wanted density, lowered on every
// axis alike when the longest side would take more than MaxBricks bricks, so that it takes
// MaxBricks and the voxels stay cubes. Capped on that side alone, a long mesh's voxels would be
// stretched (18 to 1 for a rod 230 m long and 13 m thick) and its trace band, four voxel
// diagonals wide, would span the whole volume: every voxel casting its sign rays, for minutes.
double FieldVoxelsPerCm(const FVector& Size, double WantedVoxelsPerCm, int32_t MaxBricks) {
  const double Longest = std::max({Size.X, Size.Y, Size.Z});
  if (std::floor(Longest * WantedVoxelsPerCm / Unique + 0.5) <= MaxBricks) return WantedVoxelsPerCm;
  return double(MaxBricks) * Unique / Longest;
}

struct FTriangleVertices {
  FVector A, B, C;
};

FTriangleVertices TriangleOf(const FBounceLightMesh& Mesh, std::size_t Triangle) {
  const FVector3f* P = Mesh.Positions.data();
  const uint32_t* I = &Mesh.Triangles[Triangle * 3];
  return {P[I[0]].ToVector(), P[I[1]].ToVector(), P[I[2]].ToVector()};
}

// Carried through Embree's intersect context: whether the candidate the filter saw last was a
// two-sided triangle.
struct FSignRayContext {
  RTCIntersectContext Embree;  // first: Embree hands this pointer to the filter
  const FBounceLightMesh* Mesh = nullptr;
  uint8_t bTwoSided = 0;
};

void RecordTwoSided(const RTCFilterFunctionNArguments* Args) {
  auto* Context = reinterpret_cast<FSignRayContext*>(const_cast<RTCIntersectContext*>(Args->context));
  const unsigned Primitive = RTCHitN_primID(Args->hit, Args->N, 0);
  Context->bTwoSided = Primitive < Context->Mesh->TriangleTwoSided.size() ? Context->Mesh->TriangleTwoSided[Primitive] : 0;
}

struct FClosestQuery {
  const FBounceLightMesh* Mesh = nullptr;
  double BestSquared = 0;
};

bool ClosestTriangle(RTCPointQueryFunctionArguments* Args) {
  auto* Query = static_cast<FClosestQuery*>(Args->userPtr);
  const FTriangleVertices T = TriangleOf(*Query->Mesh, Args->primID);
  const FVector P(Args->query->x, Args->query->y, Args->query->z);
  const double Squared = (ClosestPointOnTriangle(P, FTriangle{T.A, T.B, T.C}) - P).SizeSquared();
  if (Squared >= Query->BestSquared) return false;
  Query->BestSquared = Squared;
  Args->query->radius = static_cast<float>(std::sqrt(Squared));
  return true;
}

// Whether the segment from Start along Direction * Length crosses the box.
bool SegmentCrossesBox(const FVector& Start, const FVector& Direction, double Length, const FBox& Box) {
  double Near = 0, Far = Length;
  const double S[3] = {Start.X, Start.Y, Start.Z}, D[3] = {Direction.X, Direction.Y, Direction.Z};
  const double Lo[3] = {Box.Min.X, Box.Min.Y, Box.Min.Z}, Hi[3] = {Box.Max.X, Box.Max.Y, Box.Max.Z};
  for (int Axis = 0; Axis < 3; ++Axis) {
    const double Inverse = D[Axis] != 0 ? 1.0 / D[Axis] : 3.4e38;
    double T0 = (Lo[Axis] - S[Axis]) * Inverse, T1 = (Hi[Axis] - S[Axis]) * Inverse;
    if (T0 > T1) std::swap(T0, T1);
    Near = std::max(Near, T0);
    Far = std::min(Far, T1);
  }
  return Near <= Far;
}

struct FBrickTask {
  int32_t X = 0, Y = 0, Z = 0;
  uint8_t Distances[FDistanceFieldVolumeData::BrickBytes];
  uint8_t MinDistance = 255;
  uint8_t MaxDistance = 0;
};

struct FFieldShape {
  RTCScene Scene = nullptr;
  const FBounceLightMesh* Mesh = nullptr;
  std::vector<FVector> Directions;
  double Trace = 0;  // T, cm
  FBox Volume;
  FVector BrickSize;
  double LocalToVolume = 1;
  double EncodeScale = 1, EncodeBias = 0;
};

void ComputeBrick(const FFieldShape& Shape, FBrickTask& Task) {
  const FVector Origin = Shape.Volume.Min + FVector(Task.X, Task.Y, Task.Z) * Shape.BrickSize;
  const FVector Step = Shape.BrickSize / Unique;
  const double T = Shape.Trace;
  for (int32_t Vz = 0; Vz < Side; ++Vz) {
    for (int32_t Vy = 0; Vy < Side; ++Vy) {
      for (int32_t Vx = 0; Vx < Side; ++Vx) {
        const FVector P = Origin + FVector(Vx, Vy, Vz) * Step;
        RTCPointQuery Query{static_cast<float>(P.X), static_cast<float>(P.Y), static_cast<float>(P.Z), 0.0f, static_cast<float>(T)};
        RTCPointQueryContext QueryContext;
        rtcInitPointQueryContext(&QueryContext);
        FClosestQuery Closest{Shape.Mesh, 4 * T * T};
        rtcPointQuery(Shape.Scene, &Query, &QueryContext, ClosestTriangle, &Closest);
        const double D = std::sqrt(Closest.BestSquared);
        double Distance = std::min(D, T);

        if (D <= T) {
          // Inside takes more than a quarter of the rays hitting a back face; the order of the
          // rays does not matter, so they stop once the count is decided either way.
          constexpr double InsideAbove = 0.25 * NumSignDirections;
          const std::size_t NumDirections = Shape.Directions.size();
          int32_t Back = 0;
          for (std::size_t Next = 0; Next < NumDirections && Back <= InsideAbove && Back + double(NumDirections - Next) > InsideAbove; ++Next) {
            const FVector& U = Shape.Directions[Next];
            if (!SegmentCrossesBox(P, U, T, Shape.Volume)) continue;
            FSignRayContext Context;
            rtcInitIntersectContext(&Context.Embree);
            Context.Mesh = Shape.Mesh;
            Context.bTwoSided = 0;
            RTCRayHit Ray{};
            const FVector From = P - U * (1e-4 * T);
            const FVector Along = U * T;
            Ray.ray.org_x = static_cast<float>(From.X);
            Ray.ray.org_y = static_cast<float>(From.Y);
            Ray.ray.org_z = static_cast<float>(From.Z);
            Ray.ray.dir_x = static_cast<float>(Along.X);
            Ray.ray.dir_y = static_cast<float>(Along.Y);
            Ray.ray.dir_z = static_cast<float>(Along.Z);
            Ray.ray.tnear = 0.0f;
            Ray.ray.tfar = 1.0f;
            Ray.ray.mask = 0xFFFFFFFFu;
            Ray.hit.geomID = RTC_INVALID_GEOMETRY_ID;
            Ray.hit.primID = RTC_INVALID_GEOMETRY_ID;
            rtcIntersect1(Shape.Scene, &Context.Embree, &Ray);
            if (Ray.hit.geomID == RTC_INVALID_GEOMETRY_ID || Ray.hit.primID == RTC_INVALID_GEOMETRY_ID) continue;
            // The side a triangle faces: this engine's winding rule, (C - A) x (B - A), which the
            // mesh's triangles were made to agree with their normals on.
            const FTriangleVertices Tri = TriangleOf(*Shape.Mesh, Ray.hit.primID);
            const FVector Front = (Tri.C - Tri.A).Cross(Tri.B - Tri.A).GetSafeNormal();
            if (U.Dot(Front) > 0 && Context.bTwoSided == 0) ++Back;
          }
          if (Back > InsideAbove) Distance = -Distance;
        }

        const double V = (Distance * Shape.LocalToVolume - Shape.EncodeBias) / Shape.EncodeScale;
        const uint8_t Q = static_cast<uint8_t>(std::clamp(std::floor(V * 255 + 0.5), 0.0, 255.0));
        Task.Distances[Vx + Side * Vy + Side * Side * Vz] = Q;
        Task.MinDistance = std::min(Task.MinDistance, Q);
        Task.MaxDistance = std::max(Task.MaxDistance, Q);
      }
    }
  }
}

FVector3f ToFloat3(const FVector& V) { return {static_cast<float>(V.X), static_cast<float>(V.Y), static_cast<float>(V.Z)}; }

std::shared_ptr<FDistanceFieldVolumeData> ComputeField(RTCScene Scene, const FBounceLightMesh& Mesh, float VoxelScale,
                                                       const FBounceLightSizes& Sizes, int32_t Generation, FThreadPool& Pool) {
  if (Sizes.MaxPerMeshResolution <= 1) return nullptr;
  const int32_t MaxBricks = MaxBricksPerAxis(Sizes.MaxPerMeshResolution);
  const double WantedVoxelsPerCm = double(Sizes.VoxelDensity) * VoxelScale;
  if (!(WantedVoxelsPerCm > 0)) return nullptr;

  FBox Bounds;
  for (std::size_t I = 0; I < Mesh.NumVertices(); ++I) Bounds += Mesh.Positions[I].ToVector();
  if (!Bounds.bIsValid) return nullptr;
  {
    const FVector Centre = Bounds.GetCenter();
    const FVector Half = FVector::Max(Bounds.GetExtent(), FVector(1, 1, 1));
    Bounds = FBox(Centre - Half, Centre + Half);
  }
  const double VoxelsPerCm = FieldVoxelsPerCm(Bounds.Max - Bounds.Min, WantedVoxelsPerCm, MaxBricks);
  const auto Counts = [&](const FBox& Box, int32_t Out[3]) {
    const FVector Size = Box.Max - Box.Min;
    Out[0] = BrickCount(Size.X, VoxelsPerCm, MaxBricks);
    Out[1] = BrickCount(Size.Y, VoxelsPerCm, MaxBricks);
    Out[2] = BrickCount(Size.Z, VoxelsPerCm, MaxBricks);
  };
  const auto Widen = [](const FBox& Box, const int32_t N[3], double Less) {
    const FVector Size = Box.Max - Box.Min;
    const FVector Margin(Size.X / (N[0] * Unique - Less), Size.Y / (N[1] * Unique - Less), Size.Z / (N[2] * Unique - Less));
    return FBox(Box.Min - Margin, Box.Max + Margin);
  };
  int32_t N[3];
  if (Mesh.bMostlyTwoSided) {
    Counts(Bounds, N);
    Bounds = Widen(Bounds, N, 0.5);
  }
  const FVector HalfBounds = Bounds.GetExtent();
  const double LocalToVolume = 1.0 / std::max({HalfBounds.X, HalfBounds.Y, HalfBounds.Z});
  Counts(Bounds, N);

  FFieldShape Shape;
  Shape.Scene = Scene;
  Shape.Mesh = &Mesh;
  Shape.Volume = Widen(Bounds, N, 2.0);  // one voxel of border
  const FVector VolumeSize = Shape.Volume.Max - Shape.Volume.Min;
  Shape.BrickSize = FVector(VolumeSize.X / N[0], VolumeSize.Y / N[1], VolumeSize.Z / N[2]);
  Shape.LocalToVolume = LocalToVolume;
  const double MaxEncode = 4 * (Shape.BrickSize * (LocalToVolume / Unique)).Size();
  Shape.EncodeScale = 2 * MaxEncode;
  Shape.EncodeBias = -MaxEncode;
  Shape.Trace = MaxEncode / LocalToVolume;
  FRandomStream Stream;
  AppendHemisphere(Stream, false, Shape.Directions);
  AppendHemisphere(Stream, true, Shape.Directions);

  TBounceLightBuffer<FBrickTask> Tasks;
  Tasks.reserve(static_cast<std::size_t>(N[0]) * N[1] * N[2]);
  for (int32_t Z = 0; Z < N[2]; ++Z)
    for (int32_t Y = 0; Y < N[1]; ++Y)
      for (int32_t X = 0; X < N[0]; ++X) {
        FBrickTask& Task = Tasks.emplace_back();
        Task.X = X, Task.Y = Y, Task.Z = Z;
      }
  Pool.ParallelFor(static_cast<int>(Tasks.size()), [&](int Index) {
    if (GBounceLightGeneration.load() != Generation) return;
    ComputeBrick(Shape, Tasks[Index]);
  });
  if (GBounceLightGeneration.load() != Generation) return nullptr;

  auto Field = std::make_shared<FDistanceFieldVolumeData>();
  Field->LocalSpaceMeshBoundsMin = ToFloat3(Bounds.Min);
  Field->LocalSpaceMeshBoundsMax = ToFloat3(Bounds.Max);
  Field->bLocalSpaceMeshBoundsValid = true;
  Field->bMostlyTwoSided = Mesh.bMostlyTwoSided;
  // Bricks wholly outside or wholly inside are left out.
  const auto IsKept = [](const FBrickTask& Task) { return Task.MinDistance < 255 && Task.MaxDistance > 0; };
  const std::size_t TableBytes = Tasks.size() * 4;
  Field->AlwaysLoadedMip.reserve(TableBytes + std::count_if(Tasks.begin(), Tasks.end(), IsKept) * std::size_t(FDistanceFieldVolumeData::BrickBytes));
  Field->AlwaysLoadedMip.assign(TableBytes, 0xFF);
  uint32_t Kept = 0;
  for (std::size_t I = 0; I < Tasks.size(); ++I) {
    const FBrickTask& Task = Tasks[I];
    if (!IsKept(Task)) continue;
    for (int Byte = 0; Byte < 4; ++Byte) Field->AlwaysLoadedMip[I * 4 + Byte] = static_cast<uint8_t>(Kept >> (8 * Byte));
    Field->AlwaysLoadedMip.insert(Field->AlwaysLoadedMip.end(), Task.Distances, Task.Distances + FDistanceFieldVolumeData::BrickBytes);
    ++Kept;
  }
  FSparseDistanceFieldMip Mip;
  const double HalfSizes[3] = {HalfBounds.X, HalfBounds.Y, HalfBounds.Z};
  float UvScale[3], UvAdd[3];
  for (int Axis = 0; Axis < 3; ++Axis) {
    Mip.IndirectionDimensions[Axis] = N[Axis];
    const double E = HalfSizes[Axis] * LocalToVolume;
    const double Voxels = static_cast<double>(N[Axis]) * Unique;
    const double Scale = ((Voxels - 2) / Voxels) / (2 * E);
    UvScale[Axis] = static_cast<float>(Scale);
    UvAdd[Axis] = static_cast<float>(E * Scale + 1 / Voxels);
  }
  Mip.NumDistanceFieldBricks = static_cast<int32_t>(Kept);
  Mip.VolumeToVirtualUVScale = {UvScale[0], UvScale[1], UvScale[2]};
  Mip.VolumeToVirtualUVAdd = {UvAdd[0], UvAdd[1], UvAdd[2]};
  Mip.DistanceFieldToVolumeScaleBias = {static_cast<float>(Shape.EncodeScale), static_cast<float>(Shape.EncodeBias)};
  Field->Mips.fill(Mip);
  return Field;
}

void InstallBounceLight(const TWeakObjectPtr<UStaticMesh>& WeakMesh, std::shared_ptr<FDistanceFieldVolumeData> Field, int32_t Generation) {
  if (Generation != GBounceLightGeneration.load()) return;
  std::vector<TWeakObjectPtr<UStaticMeshComponent>> Waiting;
  auto& Pending = PendingBounceLight();
  for (auto It = Pending.begin(); It != Pending.end(); ++It) {
    if (It->Mesh == WeakMesh) {
      Waiting = std::move(It->Components);
      Pending.erase(It);
      break;
    }
  }
  UStaticMesh* Mesh = WeakMesh.Get();
  if (!Mesh || !Mesh->GetRenderData() || Mesh->GetDistanceField() || !Field) return;
  Field->AssetName = Mesh->GetName();
  Mesh->SetDistanceField(std::move(Field));
  for (const auto& Component : Waiting) {
    if (UStaticMeshComponent* Live = Component.Get()) Live->MarkRenderStateDirty();
  }
}

}  // namespace

int32_t MaxBricksPerAxis(int32_t MaxPerMeshResolution) {
  return std::clamp(DivideBy7Rounded(MaxPerMeshResolution / 2), 1, 1023);
}

namespace {

// What the game thread reads of a mesh for its field: per section, whether it counts (opaque or
// masked) and whether its material is two-sided. The triangles themselves are read on the job.
enum class ESectionKind : uint8_t { Skipped, OneSided, TwoSided };
std::vector<ESectionKind> SectionKindsOf(const UStaticMesh& Mesh) {
  std::vector<ESectionKind> Kinds;
  const std::shared_ptr<const FStaticMeshData>& Data = Mesh.GetRenderData();
  if (!Data) return Kinds;
  for (const FStaticMeshSection& Section : Data->Sections) {
    const std::shared_ptr<UMaterialInterface> Material = Mesh.GetMaterial(Section.MaterialIndex);
    if (Material && Material->GetBlendMode() != EBlendMode::Opaque && Material->GetBlendMode() != EBlendMode::Masked)
      Kinds.push_back(ESectionKind::Skipped);
    else
      Kinds.push_back(Material && Material->IsTwoSided() ? ESectionKind::TwoSided : ESectionKind::OneSided);
  }
  return Kinds;
}

std::shared_ptr<FBounceLightMesh> FromSections(const FStaticMeshData& Data, const std::vector<ESectionKind>& Kinds) {
  const std::size_t NumIndices = Data.Indices.Num();
  const std::size_t NumVertices = Data.NumVertices();
  if (NumIndices == 0 || NumVertices == 0) return nullptr;
  auto Out = std::make_shared<FBounceLightMesh>();
  Out->Positions.reserve(NumVertices + 1);
  Out->Positions.insert(Out->Positions.end(), Data.Positions.begin(), Data.Positions.end());
  Out->Positions.push_back({});
  const bool bHasNormals = Data.Normals.size() == NumVertices;
  std::size_t MostTriangles = 0;
  for (std::size_t S = 0; S < Data.Sections.size() && S < Kinds.size(); ++S)
    if (Kinds[S] != ESectionKind::Skipped) MostTriangles += Data.Sections[S].NumTriangles;
  Out->Triangles.reserve(MostTriangles * 3);
  Out->TriangleTwoSided.reserve(MostTriangles);
  uint64_t Counted = 0, TwoSidedCounted = 0;
  for (std::size_t S = 0; S < Data.Sections.size() && S < Kinds.size(); ++S) {
    const FStaticMeshSection& Section = Data.Sections[S];
    if (Kinds[S] == ESectionKind::Skipped) continue;
    const bool bTwoSided = Kinds[S] == ESectionKind::TwoSided;
    Counted += Section.NumTriangles;
    if (bTwoSided) TwoSidedCounted += Section.NumTriangles;
    for (uint32_t T = 0; T < Section.NumTriangles; ++T) {
      const std::size_t First = static_cast<std::size_t>(Section.FirstIndex) + std::size_t(T) * 3;
      if (First + 3 > NumIndices) break;
      uint32_t I[3] = {Data.Indices.Get(First), Data.Indices.Get(First + 1), Data.Indices.Get(First + 2)};
      if (I[0] >= NumVertices || I[1] >= NumVertices || I[2] >= NumVertices) continue;
      const FVector A = Data.Positions[I[0]].ToVector(), B = Data.Positions[I[1]].ToVector(), C = Data.Positions[I[2]].ToVector();
      const FVector Cross = (B - A).Cross(C - A);
      if (Cross.SizeSquared() < 1e-8) continue;
      // Triangles may wind either way here; the normals say which side is the front, and the
      // sign rays read the front from the winding, so make the two agree.
      if (bHasNormals) {
        const FVector Normal = Data.Normals[I[0]].ToVector() + Data.Normals[I[1]].ToVector() + Data.Normals[I[2]].ToVector();
        if ((C - A).Cross(B - A).Dot(Normal) < 0) std::swap(I[1], I[2]);
      }
      Out->Triangles.insert(Out->Triangles.end(), I, I + 3);
      Out->TriangleTwoSided.push_back(bTwoSided ? 1 : 0);
    }
  }
  Out->bMostlyTwoSided = TwoSidedCounted * 4 >= Counted;
  if (Out->Triangles.empty()) return nullptr;
  return Out;
}

}  // namespace


std::shared_ptr<FBounceLightMesh> FBounceLightMesh::FromMesh(const UStaticMesh& Mesh) {
  const std::shared_ptr<const FStaticMeshData>& Data = Mesh.GetRenderData();
  return Data ? FromSections(*Data, SectionKindsOf(Mesh)) : nullptr;
}

std::optional<FBounceLightSizes> ReadBounceLightSizes() {
  const FConsoleVariable* Resolution = FConsoleVariables::Get().Find("r.DistanceFields.MaxPerMeshResolution");
  const FConsoleVariable* Density = FConsoleVariables::Get().Find("r.DistanceFields.DefaultVoxelDensity");
  if (!Resolution || !Density) return std::nullopt;
  return FBounceLightSizes{Resolution->GetInt(), Density->GetFloat()};
}

std::shared_ptr<FDistanceFieldVolumeData> BuildBounceLightField(const FBounceLightMesh& Mesh, float VoxelScale, const FBounceLightSizes& Sizes,
                                                                int32_t Generation, FThreadPool& Pool) {
  if (Mesh.Triangles.empty()) return nullptr;
  RTCDevice Device = nullptr;
  RTCScene Scene = nullptr;
  bool bBuilt = false;
  OnTreeThread([&] {
    Device = rtcNewDevice(nullptr);
    if (!Device) return;
    Scene = rtcNewScene(Device);
    RTCGeometry Geometry = rtcNewGeometry(Device, RTC_GEOMETRY_TYPE_TRIANGLE);
    rtcSetSharedGeometryBuffer(Geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, Mesh.Positions.data(), 0, sizeof(FVector3f),
                               Mesh.NumVertices());
    rtcSetSharedGeometryBuffer(Geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, Mesh.Triangles.data(), 0, 3 * sizeof(uint32_t),
                               Mesh.Triangles.size() / 3);
    rtcSetGeometryUserData(Geometry, const_cast<FBounceLightMesh*>(&Mesh));
    rtcSetGeometryIntersectFilterFunction(Geometry, RecordTwoSided);
    rtcCommitGeometry(Geometry);
    rtcAttachGeometry(Scene, Geometry);
    rtcReleaseGeometry(Geometry);
    // Lighting is the background's work: its tree is built on this lowest-priority thread, not
    // on Embree's workers, which would take their cores from the frame and from placing.
    FEmbreeDevice::Commit(Scene, EEmbreeBuild::CallerOnly);
    bBuilt = rtcGetDeviceError(Device) == RTC_ERROR_NONE;
  });
  if (!Device) return nullptr;
  // The bricks (queries and rays against the finished tree) run here and on the pool.
  std::shared_ptr<FDistanceFieldVolumeData> Field = bBuilt ? ComputeField(Scene, Mesh, VoxelScale, Sizes, Generation, Pool) : nullptr;
  OnTreeThread([&] {
    rtcReleaseScene(Scene);
    rtcReleaseDevice(Device);
  });
  return Field;
}

void RequestBounceLight(UStaticMeshComponent* Component) {
  UStaticMesh* Mesh = Component ? Component->GetStaticMesh() : nullptr;
  if (!Mesh || !Mesh->GetRenderData() || Mesh->GetDistanceField()) return;
  const TWeakObjectPtr<UStaticMesh> WeakMesh(Mesh);
  auto& Pending = PendingBounceLight();
  for (FPendingMesh& Entry : Pending) {
    if (Entry.Mesh == WeakMesh) {
      Entry.Components.emplace_back(Component);
      return;
    }
  }
  // Only the materials are read here; copying a large mesh's triangles would hold the frame up,
  // so the job does it from the shared geometry.
  std::shared_ptr<const FStaticMeshData> Data = Mesh->GetRenderData();
  std::vector<ESectionKind> Kinds = SectionKindsOf(*Mesh);
  uint64_t Counted = 0;
  for (std::size_t S = 0; S < Kinds.size(); ++S)
    if (Kinds[S] != ESectionKind::Skipped) Counted += Data->Sections[S].NumTriangles;
  if (Counted == 0) return;
  const FVector Scale = Component->GetComponentScale();
  const float VoxelScale = static_cast<float>(std::max({std::abs(Scale.X), std::abs(Scale.Y), std::abs(Scale.Z)}));
  if (!(VoxelScale > 0)) return;
  Pending.push_back({WeakMesh, {TWeakObjectPtr<UStaticMeshComponent>(Component)}});
  const int32_t Generation = GBounceLightGeneration.load();
  // The settings are read here, on the game thread, and travel with the job.
  const std::optional<FBounceLightSizes> Sizes = ReadBounceLightSizes();
  FBounceLightWorker::Get().Post([WeakMesh, Data = std::move(Data), Kinds = std::move(Kinds), VoxelScale, Sizes, Generation] {
    if (GBounceLightGeneration.load() != Generation) return;
    const std::shared_ptr<FBounceLightMesh> Geometry = FromSections(*Data, Kinds);
    std::shared_ptr<FDistanceFieldVolumeData> Field =
        Sizes && Geometry ? BuildBounceLightField(*Geometry, VoxelScale, *Sizes, Generation, FThreadPool::GetBackground()) : nullptr;
    FGameThreadTasks::Post([WeakMesh, Field = std::move(Field), Generation]() mutable { InstallBounceLight(WeakMesh, std::move(Field), Generation); });
  });
}

void CancelBounceLight() {
  GBounceLightGeneration.fetch_add(1);
  PendingBounceLight().clear();
}

void ForgetBounceLightOf(const AActor* Actor) {
  auto& Pending = PendingBounceLight();
  for (FPendingMesh& Entry : Pending) {
    std::erase_if(Entry.Components, [Actor](const TWeakObjectPtr<UStaticMeshComponent>& Component) {
      const UStaticMeshComponent* Live = Component.Get();
      return !Live || Live->GetOwner() == Actor;
    });
  }
  std::erase_if(Pending, [](const FPendingMesh& Entry) { return Entry.Components.empty(); });
}

bool IsBounceLightPending() { return !PendingBounceLight().empty(); }

bool IsBounceLightEnabled() { return true; }

int32_t CurrentBounceLightGeneration() { return GBounceLightGeneration.load(); }
