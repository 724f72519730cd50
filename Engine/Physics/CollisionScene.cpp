#include "Physics/CollisionScene.h"

#include <embree3/rtcore.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "Physics/SegmentTriangleDistance.h"

namespace {

// One Embree device for the process: making one starts a thread pool, so it is shared.
RTCDevice SharedDevice() {
  static RTCDevice Device = rtcNewDevice("threads=0");
  return Device;
}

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
  uint32_t Body;
  uint32_t Triangle;
};

}  // namespace

struct FCollisionScene::FImpl {
  std::vector<FCollisionBody> Bodies;
  std::vector<int> BodyOfGeometry;  // Embree geometry id -> body index
  RTCScene Scene = nullptr;
  size_t TriangleCount = 0;

  ~FImpl() { Release(); }
  void Release() {
    if (Scene) rtcReleaseScene(Scene);
    Scene = nullptr;
  }

  bool Ignored(unsigned GeomId, const FCollisionQueryParams& Params) const {
    if ((Params.IgnoredActors.empty() && Params.IgnoredComponents.empty()) || GeomId >= BodyOfGeometry.size()) return false;
    const FCollisionBody& Body = Bodies[BodyOfGeometry[GeomId]];
    return Params.IsIgnored(Body.Owner) || Params.IsComponentIgnored(Body.Component);
  }

  FTriangle TriangleAt(const FTriangleRef& Ref) const {
    const FCollisionBody& B = Bodies[Ref.Body];
    auto Vertex = [&](uint32_t I) {
      const float* P = &B.Positions[size_t(B.Indices[Ref.Triangle * 3 + I]) * 3];
      return FVector(P[0], P[1], P[2]);
    };
    return {Vertex(0), Vertex(1), Vertex(2)};
  }

  // Every triangle whose box meets Box, minus the ignored actors'. The search runs over the
  // sphere around Box; the box test keeps the exact distance tests to the few that matter.
  void Gather(const FBox& Box, const FCollisionQueryParams& Params, std::vector<FTriangleRef>& Out) const;
};

namespace {

void RejectIgnored(const RTCFilterFunctionNArguments* Args) {
  const auto* Context = reinterpret_cast<const FRayContext*>(Args->context);
  const unsigned GeomId = RTCHitN_geomID(Args->hit, Args->N, 0);
  if (Context->Impl->Ignored(GeomId, *Context->Params)) Args->valid[0] = 0;
}

struct FGatherState {
  const FCollisionScene::FImpl* Impl;
  const FCollisionQueryParams* Params;
  std::vector<FTriangleRef>* Out;
  float Min[3], Max[3];
};

bool GatherOne(RTCPointQueryFunctionArguments* Args) {
  auto* State = static_cast<FGatherState*>(Args->userPtr);
  if (State->Impl->Ignored(Args->geomID, *State->Params)) return false;
  const uint32_t Body = uint32_t(State->Impl->BodyOfGeometry[Args->geomID]);
  const FCollisionBody& B = State->Impl->Bodies[Body];
  const uint32_t* Corner = &B.Indices[size_t(Args->primID) * 3];
  for (int Axis = 0; Axis < 3; ++Axis) {
    const float A = B.Positions[size_t(Corner[0]) * 3 + Axis], Bv = B.Positions[size_t(Corner[1]) * 3 + Axis],
                C = B.Positions[size_t(Corner[2]) * 3 + Axis];
    if (std::max({A, Bv, C}) < State->Min[Axis] || std::min({A, Bv, C}) > State->Max[Axis]) return false;
  }
  State->Out->push_back({Body, Args->primID});
  return false;
}

// Keeps the triangles whose indices and positions can be trusted.
void SanitiseBody(FCollisionBody& Body) {
  const size_t VertexCount = Body.Positions.size() / 3;
  Body.Positions.resize(VertexCount * 3);
  std::vector<uint32_t> Kept;
  Kept.reserve(Body.Indices.size() / 3 * 3);
  for (size_t T = 0; T + 2 < Body.Indices.size(); T += 3) {
    bool bGood = true;
    for (size_t I = 0; I < 3 && bGood; ++I) {
      const uint32_t V = Body.Indices[T + I];
      bGood = V < VertexCount && std::isfinite(Body.Positions[V * 3]) && std::isfinite(Body.Positions[V * 3 + 1]) &&
              std::isfinite(Body.Positions[V * 3 + 2]);
    }
    if (bGood) Kept.insert(Kept.end(), Body.Indices.begin() + T, Body.Indices.begin() + T + 3);
  }
  Body.Indices = std::move(Kept);
  // Embree reads vertices as 16 bytes, so the last one needs a float of padding.
  Body.Positions.push_back(0.0f);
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
    State.Min[Axis] = float(Axis == 0 ? Padded.Min.X : Axis == 1 ? Padded.Min.Y : Padded.Min.Z);
    State.Max[Axis] = float(Axis == 0 ? Padded.Max.X : Axis == 1 ? Padded.Max.Y : Padded.Max.Z);
  }
  rtcPointQuery(Scene, &Query, &Context, GatherOne, &State);
}

FCollisionScene::FCollisionScene() : Impl(std::make_unique<FImpl>()) {}
FCollisionScene::~FCollisionScene() = default;

void FCollisionScene::Build(std::vector<FCollisionBody> Bodies) {
  ++BuildCount;
  Impl->Release();
  Impl->Bodies.clear();
  Impl->BodyOfGeometry.clear();
  Impl->TriangleCount = 0;
  for (auto& B : Bodies) {
    SanitiseBody(B);
    if (!B.Indices.empty()) Impl->Bodies.push_back(std::move(B));
  }
  RTCDevice Device = SharedDevice();
  if (!Device) return;
  Impl->Scene = rtcNewScene(Device);
  rtcSetSceneFlags(Impl->Scene, RTC_SCENE_FLAG_ROBUST | RTC_SCENE_FLAG_CONTEXT_FILTER_FUNCTION);
  rtcSetSceneBuildQuality(Impl->Scene, RTC_BUILD_QUALITY_MEDIUM);
  for (size_t BodyIndex = 0; BodyIndex < Impl->Bodies.size(); ++BodyIndex) {
    FCollisionBody& B = Impl->Bodies[BodyIndex];
    RTCGeometry Geometry = rtcNewGeometry(Device, RTC_GEOMETRY_TYPE_TRIANGLE);
    rtcSetSharedGeometryBuffer(Geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, B.Positions.data(), 0,
                               sizeof(float) * 3, (B.Positions.size() - 1) / 3);
    rtcSetSharedGeometryBuffer(Geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, B.Indices.data(), 0,
                               sizeof(uint32_t) * 3, B.Indices.size() / 3);
    rtcCommitGeometry(Geometry);
    const unsigned GeomId = rtcAttachGeometry(Impl->Scene, Geometry);
    rtcReleaseGeometry(Geometry);
    if (Impl->BodyOfGeometry.size() <= GeomId) Impl->BodyOfGeometry.resize(GeomId + 1, 0);
    Impl->BodyOfGeometry[GeomId] = int(BodyIndex);
    Impl->TriangleCount += B.Indices.size() / 3;
  }
  rtcCommitScene(Impl->Scene);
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
  const uint32_t BodyIndex = uint32_t(Impl->BodyOfGeometry[RayHit.hit.geomID]);
  const FTriangle Tri = Impl->TriangleAt({BodyIndex, RayHit.hit.primID});
  FVector Normal = Tri.Normal();
  double Time = std::clamp(double(RayHit.ray.tfar), 0.0, 1.0);
  if (const double Along = Normal.Dot(Delta); std::abs(Along) > 1e-12) {
    const double Exact = Normal.Dot(Tri.A - Start) / Along;
    if (std::abs(Exact - Time) < 1e-3) Time = std::clamp(Exact, 0.0, 1.0);
  }
  if (Normal.IsNearlyZero()) Normal = FVector(RayHit.hit.Ng_x, RayHit.hit.Ng_y, RayHit.hit.Ng_z).GetSafeNormal(1e-30);
  if (Normal.Dot(Delta) > 0) Normal = -Normal;
  const FCollisionBody& Body = Impl->Bodies[BodyIndex];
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
    const FCollisionBody& Body = Impl->Bodies[BestRef.Body];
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
