#include "Physics/CollisionScene.h"

#include <embree3/rtcore.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "Physics/CollisionMesh.h"
#include "Physics/EmbreeDevice.h"
#include "Physics/SegmentTriangleDistance.h"

namespace {

// Sweeps stop this far short of the touch, so the next move starts clear of it.
constexpr double SweepPullBackCm = 0.01;
// Distances closer than this to the capsule's radius count as touching.
constexpr double ContactToleranceCm = 0.001;
// Overlaps shallower than this are ignored, so a capsule resting on a floor is free.
constexpr double OverlapToleranceCm = 0.002;

struct FRayContext {
  RTCIntersectContext Embree;  // first member: Embree hands this pointer back to the filter
  const FCollisionScene::FImpl* Impl;
  const FCollisionQueryParams* Params;
};

struct FTriangleRef {
  uint32_t Part;
  uint32_t Triangle;
};

double AxisOf(const FVector& V, int Axis) { return Axis == 0 ? V.X : Axis == 1 ? V.Y : V.Z; }

struct FPart {
  std::shared_ptr<const FCollisionMesh> Mesh;  // null for a free slot
  FTransform ToWorld;
  const AActor* Owner = nullptr;
  const void* Component = nullptr;
};

}  // namespace

struct FCollisionScene::FImpl {
  std::vector<FPart> Parts;  // by the Embree id of the part's instance
  RTCScene Scene = nullptr;  // the world: one instance a part
  size_t TriangleCount = 0;
  bool bDirty = false;
  uint64_t* CommitCount = nullptr;

  ~FImpl() {
    if (Scene) rtcReleaseScene(Scene);
  }

  void EnsureCommitted() {
    if (!bDirty || !Scene) return;
    bDirty = false;
    // A build over the parts' boxes, on the thread that traces (the game thread): in the shared
    // builds it would wait for a free place while the pool builds the parts' trees.
    FEmbreeDevice::Commit(Scene, EEmbreeBuild::CallerOnly);
    ++*CommitCount;
  }

  bool Ignored(unsigned PartId, const FCollisionQueryParams& Params) const {
    if ((Params.IgnoredActors.empty() && Params.IgnoredComponents.empty()) || PartId >= Parts.size()) return false;
    const FPart& Part = Parts[PartId];
    return Params.IsIgnored(Part.Owner) || Params.IsComponentIgnored(Part.Component);
  }

  FTriangle TriangleAt(const FTriangleRef& Ref) const {
    const FPart& Part = Parts[Ref.Part];
    auto Corner = [&](int I) { return Part.ToWorld.TransformPosition(Part.Mesh->GetCorner(Ref.Triangle, I)); };
    return {Corner(0), Corner(1), Corner(2)};
  }

  // Every triangle whose box meets Box, minus the ignored actors'. The search runs over the
  // sphere around Box; the box test keeps the exact distance tests to the few that matter.
  void Gather(const FBox& Box, const FCollisionQueryParams& Params, std::vector<FTriangleRef>& Out) const;
};

namespace {

void RejectIgnored(const RTCFilterFunctionNArguments* Args) {
  const auto* Context = reinterpret_cast<const FRayContext*>(Args->context);
  const unsigned PartId = RTCHitN_instID(Args->hit, Args->N, 0, 0);
  if (Context->Impl->Ignored(PartId, *Context->Params)) Args->valid[0] = 0;
}

struct FGatherState {
  const FCollisionScene::FImpl* Impl;
  const FCollisionQueryParams* Params;
  std::vector<FTriangleRef>* Out;
  double Min[3], Max[3];
};

bool GatherOne(RTCPointQueryFunctionArguments* Args) {
  auto* State = static_cast<FGatherState*>(Args->userPtr);
  // Embree hands over the part's triangle in the part's own space; the box test is made in the
  // world, where the box is.
  const unsigned PartId = Args->context->instID[0];
  if (PartId >= State->Impl->Parts.size() || State->Impl->Ignored(PartId, *State->Params)) return false;
  const FTriangleRef Ref{PartId, FCollisionMesh::TriangleOf(Args->geomID, Args->primID)};
  const FTriangle Tri = State->Impl->TriangleAt(Ref);
  for (int Axis = 0; Axis < 3; ++Axis) {
    const double A = AxisOf(Tri.A, Axis), B = AxisOf(Tri.B, Axis), C = AxisOf(Tri.C, Axis);
    if (std::max({A, B, C}) < State->Min[Axis] || std::min({A, B, C}) > State->Max[Axis]) return false;
  }
  State->Out->push_back(Ref);
  return false;
}

struct FCapsuleCore {
  FVector Bottom, Top;
};
FCapsuleCore CoreAt(const FVector& Center, const FCollisionShape& Capsule) {
  const FVector Half(0, 0, Capsule.CoreHalfLength());
  return {Center - Half, Center + Half};
}

FBox CapsuleBox(const FVector& Center, const FCollisionShape& Capsule, double Margin) {
  const FVector Half(Capsule.Radius + Margin, Capsule.Radius + Margin, Capsule.HalfHeight + Margin);
  return FBox(Center - Half, Center + Half);
}

// Direction from the triangle to the capsule core for a touching or overlapping pair.
FVector SeparationDirection(const FSegmentTriangleClosest& C, const FTriangle& T, const FVector& CapsuleCenter) {
  FVector N = (C.OnSegment - C.OnTriangle).GetSafeNormal(1e-16);
  if (!N.IsNearlyZero()) return N;
  N = T.Normal();
  return N.Dot(CapsuleCenter - T.A) < 0 ? -N : N;
}

}  // namespace

void FCollisionScene::FImpl::Gather(const FBox& Box, const FCollisionQueryParams& Params,
                                    std::vector<FTriangleRef>& Out) const {
  Out.clear();
  if (!Scene || !Box.bIsValid) return;
  const_cast<FImpl*>(this)->EnsureCommitted();
  const FVector Center = Box.GetCenter();
  RTCPointQuery Query;
  Query.x = float(Center.X);
  Query.y = float(Center.Y);
  Query.z = float(Center.Z);
  Query.time = 0;
  Query.radius = float(Box.GetExtent().Size()) + 0.01f;
  RTCPointQueryContext Context;
  rtcInitPointQueryContext(&Context);
  FGatherState State{this, &Params, &Out, {}, {}};
  const FBox Padded = Box.ExpandBy(0.01);
  for (int Axis = 0; Axis < 3; ++Axis) {
    State.Min[Axis] = AxisOf(Padded.Min, Axis);
    State.Max[Axis] = AxisOf(Padded.Max, Axis);
  }
  rtcPointQuery(Scene, &Query, &Context, GatherOne, &State);
}

FCollisionScene::FCollisionScene() : Impl(std::make_unique<FImpl>()) {
  Impl->CommitCount = &CommitCount;
  if (RTCDevice Device = FEmbreeDevice::Get()) {
    Impl->Scene = rtcNewScene(Device);
    rtcSetSceneFlags(Impl->Scene, RTC_SCENE_FLAG_ROBUST | RTC_SCENE_FLAG_CONTEXT_FILTER_FUNCTION | RTC_SCENE_FLAG_DYNAMIC);
    FEmbreeDevice::Commit(Impl->Scene, EEmbreeBuild::CallerOnly);
  }
}
FCollisionScene::~FCollisionScene() = default;

std::optional<FCollisionScene::FPartId> FCollisionScene::AddPart(std::shared_ptr<const FCollisionMesh> Mesh, const FTransform& ToWorld,
                                                                const AActor* Owner, const void* Component) {
  const FVector& S = ToWorld.Scale3D;
  if (!Mesh || !Impl->Scene || !(std::abs(S.X * S.Y * S.Z) > 1e-12) || !ToWorld.Translation.IsFinite()) return std::nullopt;
  const FVector X = ToWorld.TransformVector({1, 0, 0}), Y = ToWorld.TransformVector({0, 1, 0}), Z = ToWorld.TransformVector({0, 0, 1});
  const FVector& T = ToWorld.Translation;
  const float Columns[12] = {float(X.X), float(X.Y), float(X.Z), float(Y.X), float(Y.Y), float(Y.Z),
                             float(Z.X), float(Z.Y), float(Z.Z), float(T.X), float(T.Y), float(T.Z)};
  RTCGeometry Instance = rtcNewGeometry(FEmbreeDevice::Get(), RTC_GEOMETRY_TYPE_INSTANCE);
  rtcSetGeometryInstancedScene(Instance, Mesh->GetEmbreeScene());
  rtcSetGeometryTransform(Instance, 0, RTC_FORMAT_FLOAT3X4_COLUMN_MAJOR, Columns);
  rtcCommitGeometry(Instance);
  const FPartId Id = rtcAttachGeometry(Impl->Scene, Instance);
  rtcReleaseGeometry(Instance);
  if (Impl->Parts.size() <= Id) Impl->Parts.resize(Id + 1);
  Impl->TriangleCount += Mesh->GetTriangleCount();
  Impl->Parts[Id] = {std::move(Mesh), ToWorld, Owner, Component};
  Impl->bDirty = true;
  return Id;
}

void FCollisionScene::RemovePart(FPartId Part) {
  if (Part >= Impl->Parts.size() || !Impl->Parts[Part].Mesh) return;
  rtcDetachGeometry(Impl->Scene, Part);
  Impl->TriangleCount -= Impl->Parts[Part].Mesh->GetTriangleCount();
  Impl->Parts[Part] = FPart();
  Impl->bDirty = true;
}

void FCollisionScene::Commit() { Impl->EnsureCommitted(); }

void FCollisionScene::Build(std::vector<FCollisionBody> Bodies) {
  for (FPartId Part = 0; Part < Impl->Parts.size(); ++Part) RemovePart(Part);
  // One body after another: each with Embree's workers.
  for (FCollisionBody& Body : Bodies)
    (void)AddPart(FCollisionMesh::Build(std::move(Body.Positions), std::move(Body.Indices), EOnePieceBuild::WithWorkers), FTransform::Identity(),
                  Body.Owner, Body.Component);
  Impl->bDirty = true;
  Commit();
}

size_t FCollisionScene::GetTriangleCount() const { return Impl->TriangleCount; }

uint64_t FCollisionScene::GetTraceCount(const std::string& TraceTag) const {
  const auto It = TraceCounts.find(TraceTag);
  return It == TraceCounts.end() ? 0 : It->second;
}

bool FCollisionScene::LineTrace(const FVector& Start, const FVector& End, const FCollisionQueryParams& Params,
                                FHitResult& OutHit) const {
  if (!Params.TraceTag.empty()) ++TraceCounts[Params.TraceTag];
  OutHit = FHitResult();
  OutHit.TraceStart = Start;
  OutHit.TraceEnd = End;
  OutHit.Location = End;
  const FVector Delta = End - Start;
  if (!Impl->Scene || !Start.IsFinite() || !End.IsFinite() || Delta.IsNearlyZero(1e-12)) return false;
  Impl->EnsureCommitted();

  FRayContext Context;
  rtcInitIntersectContext(&Context.Embree);
  Context.Embree.filter = RejectIgnored;
  Context.Impl = Impl.get();
  Context.Params = &Params;

  RTCRayHit RayHit;
  RayHit.ray.org_x = float(Start.X);
  RayHit.ray.org_y = float(Start.Y);
  RayHit.ray.org_z = float(Start.Z);
  RayHit.ray.dir_x = float(Delta.X);
  RayHit.ray.dir_y = float(Delta.Y);
  RayHit.ray.dir_z = float(Delta.Z);
  RayHit.ray.tnear = 0;
  RayHit.ray.tfar = 1;
  RayHit.ray.time = 0;
  RayHit.ray.mask = 0xFFFFFFFF;
  RayHit.ray.id = 0;
  RayHit.ray.flags = 0;
  RayHit.hit.geomID = RTC_INVALID_GEOMETRY_ID;
  RayHit.hit.primID = RTC_INVALID_GEOMETRY_ID;
  RayHit.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
  rtcIntersect1(Impl->Scene, &Context.Embree, &RayHit);
  if (RayHit.hit.geomID == RTC_INVALID_GEOMETRY_ID) return false;

  // Embree finds the triangle in single precision; the point is refined on its plane in double,
  // so a floor at z 100 is met at exactly 100.
  const uint32_t PartId = RayHit.hit.instID[0];
  const FTriangle Tri = Impl->TriangleAt({PartId, FCollisionMesh::TriangleOf(RayHit.hit.geomID, RayHit.hit.primID)});
  FVector Normal = Tri.Normal();
  double Time = std::clamp(double(RayHit.ray.tfar), 0.0, 1.0);
  if (const double Along = Normal.Dot(Delta); std::abs(Along) > 1e-12) {
    const double Exact = Normal.Dot(Tri.A - Start) / Along;
    if (std::abs(Exact - Time) < 1e-3) Time = std::clamp(Exact, 0.0, 1.0);
  }
  if (Normal.IsNearlyZero())
    Normal = Impl->Parts[PartId].ToWorld.TransformVector(FVector(RayHit.hit.Ng_x, RayHit.hit.Ng_y, RayHit.hit.Ng_z)).GetSafeNormal(1e-30);
  if (Normal.Dot(Delta) > 0) Normal = -Normal;
  const FPart& Body = Impl->Parts[PartId];
  OutHit.bBlockingHit = true;
  OutHit.Time = Time;
  OutHit.Distance = Delta.Size() * Time;
  OutHit.Location = OutHit.ImpactPoint = Start + Delta * Time;
  OutHit.Normal = OutHit.ImpactNormal = Normal;
  OutHit.HitActor = Body.Owner;
  OutHit.HitComponent = Body.Component;
  return true;
}

bool FCollisionScene::SweepCapsule(const FVector& Start, const FVector& End, const FCollisionShape& Capsule,
                                   const FCollisionQueryParams& Params, FHitResult& OutHit) const {
  if (!Params.TraceTag.empty()) ++TraceCounts[Params.TraceTag];
  OutHit = FHitResult();
  OutHit.TraceStart = Start;
  OutHit.TraceEnd = End;
  OutHit.Location = End;
  if (!Impl->Scene || !Start.IsFinite() || !End.IsFinite()) return false;
  Impl->EnsureCommitted();
  const FVector Delta = End - Start;
  const double Length = Delta.Size();
  const double R = Capsule.Radius;

  // Long moves are cut into pieces no longer than the capsule, so each gathers only the
  // triangles near it; the first piece with a touch ends the sweep.
  const double PieceLength = std::max(Capsule.HalfHeight * 2.0, 1.0);
  const int Pieces = std::max(1, int(std::ceil(Length / PieceLength)));
  std::vector<FTriangleRef> Candidates;
  for (int Piece = 0; Piece < Pieces; ++Piece) {
    const double T0 = double(Piece) / Pieces, T1 = double(Piece + 1) / Pieces;
    const FVector PieceStart = Start + Delta * T0, PieceDelta = Delta * (T1 - T0);
    const double PieceLen = Length * (T1 - T0);
    FBox Swept = CapsuleBox(PieceStart, Capsule, ContactToleranceCm);
    Swept += CapsuleBox(PieceStart + PieceDelta, Capsule, ContactToleranceCm);
    Impl->Gather(Swept, Params, Candidates);

    double BestT = INFINITY;  // in the piece's own 0..1
    FTriangleRef BestRef{};
    FSegmentTriangleClosest BestClosest;
    bool bBestStartPenetrating = false;
    double BestClosing = 1;
    for (const FTriangleRef& Ref : Candidates) {
      const FTriangle Tri = Impl->TriangleAt(Ref);
      // Time of first touch by stepping along the tangent of the distance: the distance of a
      // translated convex shape is convex in time, so these steps never pass the touch.
      double T = 0;
      FCapsuleCore Core = CoreAt(PieceStart, Capsule);
      FSegmentTriangleClosest C = ClosestSegmentTriangle(Core.Bottom, Core.Top, Tri);
      if (C.Distance - R > PieceLen + ContactToleranceCm) continue;
      bool bTouch = false, bStartPen = false;
      if (C.Distance < R - OverlapToleranceCm) {
        const FVector N = SeparationDirection(C, Tri, PieceStart);
        if (Piece == 0 && N.Dot(PieceDelta) < 0) bTouch = bStartPen = true;
        if (!bTouch) continue;  // moving out of (or along) an overlap is allowed
      }
      double Closing = 0;  // centimetres closer per unit of T
      for (int Step = 0; Step < 48 && !bTouch; ++Step) {
        Closing = -SeparationDirection(C, Tri, PieceStart + PieceDelta * T).Dot(PieceDelta);
        // Not closing in now means never: the distance only grows from here (it is convex).
        if (Closing <= 1e-9) break;
        if (C.Distance - R <= ContactToleranceCm) {
          bTouch = true;
          break;
        }
        T += (C.Distance - R) / Closing;
        if (T > 1) break;
        Core = CoreAt(PieceStart + PieceDelta * T, Capsule);
        C = ClosestSegmentTriangle(Core.Bottom, Core.Top, Tri);
      }
      if (bTouch && T < BestT) {
        BestT = T;
        BestClosing = Closing;
        BestRef = Ref;
        BestClosest = C;
        bBestStartPenetrating = bStartPen;
      }
    }
    if (!std::isfinite(BestT)) continue;

    const FTriangle Tri = Impl->TriangleAt(BestRef);
    const double TotalT = T0 + (T1 - T0) * BestT;
    // Back off until the gap is SweepPullBackCm, measured across the touched surface, so that a
    // grazing move does not end touching.
    const double BackOff = std::min(SweepPullBackCm / std::max(BestClosing, 1e-9) * (T1 - T0), TotalT);
    const double Stopped = std::max(0.0, TotalT - BackOff);
    const FVector At = Start + Delta * TotalT;
    FVector FaceNormal = Tri.Normal();
    if (FaceNormal.Dot(At - Tri.A) < 0) FaceNormal = -FaceNormal;
    OutHit.bBlockingHit = true;
    OutHit.bStartPenetrating = bBestStartPenetrating;
    OutHit.PenetrationDepth = bBestStartPenetrating ? R - BestClosest.Distance : 0;
    OutHit.Time = bBestStartPenetrating ? 0 : Stopped;
    OutHit.Distance = Length * OutHit.Time;
    OutHit.Location = Start + Delta * OutHit.Time;
    OutHit.ImpactPoint = BestClosest.OnTriangle;
    OutHit.Normal = SeparationDirection(BestClosest, Tri, At);
    OutHit.ImpactNormal = FaceNormal;
    const FPart& Body = Impl->Parts[BestRef.Part];
    OutHit.HitActor = Body.Owner;
    OutHit.HitComponent = Body.Component;
    return true;
  }
  return false;
}

bool FCollisionScene::OverlapCapsule(const FVector& Center, const FCollisionShape& Capsule,
                                     const FCollisionQueryParams& Params) const {
  if (!Params.TraceTag.empty()) ++TraceCounts[Params.TraceTag];
  std::vector<FTriangleRef> Candidates;
  Impl->Gather(CapsuleBox(Center, Capsule, 0), Params, Candidates);
  const FCapsuleCore Core = CoreAt(Center, Capsule);
  for (const FTriangleRef& Ref : Candidates)
    if (ClosestSegmentTriangle(Core.Bottom, Core.Top, Impl->TriangleAt(Ref)).Distance < Capsule.Radius - OverlapToleranceCm)
      return true;
  return false;
}

bool FCollisionScene::FindTeleportSpot(FVector& Location, const FCollisionShape& Capsule,
                                       const FCollisionQueryParams& Params) const {
  if (!Location.IsFinite()) return false;
  // Push out of the deepest overlap, a few times: enough for a corner or a floor under a wall.
  constexpr double PushMarginCm = 0.05;
  FVector Place = Location;
  std::vector<FTriangleRef> Candidates;
  for (int Attempt = 0; Attempt < 12; ++Attempt) {
    Impl->Gather(CapsuleBox(Place, Capsule, 0), Params, Candidates);
    const FCapsuleCore Core = CoreAt(Place, Capsule);
    double Deepest = 0;
    FVector Push;
    for (const FTriangleRef& Ref : Candidates) {
      const FTriangle Tri = Impl->TriangleAt(Ref);
      const FSegmentTriangleClosest C = ClosestSegmentTriangle(Core.Bottom, Core.Top, Tri);
      double Depth = Capsule.Radius - C.Distance;
      if (Depth <= OverlapToleranceCm) continue;
      FVector N = SeparationDirection(C, Tri, Place);
      if (C.Distance <= 0) {
        // The core pierces the triangle: push along its face until the far end is clear.
        const double Bottom = N.Dot(Core.Bottom - Tri.A), Top = N.Dot(Core.Top - Tri.A);
        Depth = Capsule.Radius - std::min(Bottom, Top);
      }
      if (Depth > Deepest) {
        Deepest = Depth;
        Push = N * (Depth + PushMarginCm);
      }
    }
    if (Deepest <= 0) {
      Location = Place;
      return true;
    }
    Place += Push;
  }
  // Nearby places, nearest first: up, then rings around the spot.
  const double Step = std::max(Capsule.Radius, 1.0);
  for (int Ring = 1; Ring <= 4; ++Ring) {
    const FVector Up(0, 0, Step * Ring);
    if (!OverlapCapsule(Location + Up, Capsule, Params)) {
      Location += Up;
      return true;
    }
    for (int Direction = 0; Direction < 8; ++Direction) {
      const double A = Direction * PiValue / 4;
      for (double Height : {0.0, Step * Ring}) {
        const FVector Try = Location + FVector(std::cos(A) * Step * Ring, std::sin(A) * Step * Ring, Height);
        if (!OverlapCapsule(Try, Capsule, Params)) {
          Location = Try;
          return true;
        }
      }
    }
  }
  return false;
}
