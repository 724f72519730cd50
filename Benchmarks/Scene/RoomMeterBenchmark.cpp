// The room meter's five traces, as every frame inside a room runs them, from inside the test
// platform's closed room with a 1,000,000-triangle relief panel before its back wall, beside
// Embree tracing the same five rays through the same triangles in the same run.
// Goal: the five traces under 0.1 ms. Run: build/bin/benchmarks/room-meter
#include <benchmark/benchmark.h>

#include <embree3/rtcore.h>

#include <cmath>
#include <cstdio>

#include "BenchmarkRun.h"
#include "GlbBuilder.h"
#include "Physics/PhysicsScene.h"
#include "SampleRooms.h"
#include "Scene/LumivaleRoom.h"
#include "Scene/StaticMeshComponent.h"
#include "SceneTestWorld.h"

namespace {

constexpr int Columns = 1000, Rows = 500;  // two triangles a cell: 1,000,000

// A bumpy upright panel of Columns x Rows cells over the room's back half, facing the room.
std::shared_ptr<FStaticMeshData> Panel() {
  // Builds (Columns + 1) x (Rows + 1) = 501,501 vertices in centimetres: Y runs from -140 to 140,
  // Z from 5 to 255, and the sine and cosine move X by at most 3 around 150.
  auto Data = std::make_shared<FStaticMeshData>();
  for (int R = 0; R <= Rows; ++R)
    for (int C = 0; C <= Columns; ++C) {
      const float Y = -140.0f + 280.0f * C / Columns, Z = 5.0f + 250.0f * R / Rows;
      Data->Positions.push_back({150.0f + 3.0f * std::sin(C * 0.2f) * std::cos(R * 0.3f), Y, Z});
    }
  std::vector<uint32_t> Indices;
  for (int R = 0; R < Rows; ++R)
    for (int C = 0; C < Columns; ++C) {
      // A and B are neighbours in one row, D and E the two above them. The first cell gives A = 0,
      // B = 1, D = 1001, E = 1002, so its triangles 0, 1, 1001 and 1, 1002, 1001 share the edge
      // B-D and wind the same way.
      const uint32_t A = R * (Columns + 1) + C, B = A + 1, D = A + Columns + 1, E = D + 1;
      Indices.insert(Indices.end(), {A, B, D, B, E, D});
    }
  Data->Indices.Assign(Indices);
  // One section spans the whole panel: 3,000,000 indices make 1,000,000 triangles, and the highest
  // vertex index is 501,500.
  Data->Sections.push_back({0, 0, static_cast<uint32_t>(Indices.size() / 3), 0, static_cast<uint32_t>(Data->Positions.size() - 1)});
  Data->UpdateBounds();
  return Data;
}

// Holds one world in two forms, the engine's own and Embree's. Embree reads Vertices and Triangles
// in place, so neither may grow or be freed while the Embree scene is in use.
struct FMeterRoom {
  FSceneTestWorld W;
  ALumivaleRoom* Room = nullptr;
  RTCDevice Device = nullptr;
  RTCScene Embree = nullptr;
  std::vector<float> Vertices;
  std::vector<uint32_t> Triangles;

  FMeterRoom() {
    Room = W.World.SpawnActor<ALumivaleRoom>();
    W.Scene->LoadSceneBytes("room", BuildGlb(RoomGlb(SampleRooms::Closed(), {0.5f, 0.5f, 0.5f, 1})), 1);
    if (!W.PumpUntilAnswers(1)) std::fprintf(stderr, "the room did not load\n");
    Room->FitToScene(W.Scene, true, 165);
    auto Mesh = NewObject<UStaticMesh>(nullptr);
    Mesh->StaticMaterials.resize(1);
    if (!Mesh->SetRenderData(Panel())) std::fprintf(stderr, "the panel was refused\n");
    AActor* Holder = W.World.SpawnActor<AActor>();
    auto* Sculpture = Holder->CreateComponent<UStaticMeshComponent>("Panel");
    (void)Sculpture->SetStaticMesh(Mesh);
    for (int Frame = 0; Frame < 3; ++Frame) W.Step();
    FHitResult Hit;
    // The trace starts at X = -50 and the panel lies between 147 and 153, so a hit on it is 197 to
    // 203 away. Anything beyond 210 has missed the panel and met something behind it.
    if (!FPhysicsScene::Get(W.World).LineTraceSingleByChannel(Hit, {-50, 0, 150}, {400, 0, 150}, ECollisionChannel::Visibility, {}) ||
        Hit.Distance > 210)
      std::fprintf(stderr, "the traces do not meet the panel\n");

    // The same world for Embree: every static mesh's collision triangles in world space.
    for (const auto& Actor : W.World.GetActors()) {
      std::vector<UStaticMeshComponent*> Parts;
      Actor->GetComponents(Parts);
      for (const UStaticMeshComponent* Part : Parts) {
        const std::shared_ptr<const FStaticMeshData> Data = Part->GetCollisionData();
        // Parts that cannot be hit are left out, so Embree gets no triangles that collision would
        // ignore.
        if (!Data || !Part->IsCollisionEnabled()) continue;
        // Each mesh counts its indices from 0, so they are shifted by the vertices gathered before
        // it: after a mesh of 24 vertices, index 0 of the next becomes 24. This must be read
        // before the mesh's own vertices are added.
        const uint32_t Base = static_cast<uint32_t>(Vertices.size() / 3);
        for (const FVector3f& P : Data->Positions) {
          const FVector World = Part->GetComponentTransform().TransformPosition(P.ToVector());
          Vertices.insert(Vertices.end(), {float(World.X), float(World.Y), float(World.Z)});
        }
        for (std::size_t I = 0; I < Data->Indices.Num(); ++I) Triangles.push_back(Base + Data->Indices.Get(I));
      }
    }
    Vertices.insert(Vertices.end(), {0, 0, 0});  // Embree reads a vertex's fourth float
    Device = rtcNewDevice(nullptr);
    Embree = rtcNewScene(Device);
    RTCGeometry Geometry = rtcNewGeometry(Device, RTC_GEOMETRY_TYPE_TRIANGLE);
    // Shared buffers are not copied, so the pointers are taken only after the last append. The
    // stride is three floats, 12 bytes, and the count leaves out the padding vertex.
    rtcSetSharedGeometryBuffer(Geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, Vertices.data(), 0, 12, Vertices.size() / 3 - 1);
    rtcSetSharedGeometryBuffer(Geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, Triangles.data(), 0, 12, Triangles.size() / 3);
    rtcCommitGeometry(Geometry);
    rtcAttachGeometry(Embree, Geometry);
    // The scene keeps its own reference to the attached geometry.
    rtcReleaseGeometry(Geometry);
    // Committing builds Embree's search tree, here in the constructor and so outside the timed
    // loops.
    rtcCommitScene(Embree);
  }
  ~FMeterRoom() {
    // The destructor's body runs before the members are destroyed, so the scene is gone before the
    // arrays it reads.
    rtcReleaseScene(Embree);
    rtcReleaseDevice(Device);
  }
};

FMeterRoom& Shared() {
  // Built on the first call and kept for both benchmarks, so they measure the same triangles.
  static FMeterRoom Room;
  return Room;
}

// The camera in the middle of the room, looking at the panel.
const FVector Camera{-50, 0, 150};
const FRotator Look{0, 0, 0};
constexpr float FieldOfView = 90;

void BM_FiveRoomTraces(benchmark::State& State) {
  FMeterRoom& R = Shared();
  if (!R.Room->HasRoom()) State.SkipWithError("no room");
  (void)R.Room->MeasureRoom(Camera, Look, FieldOfView, nullptr, false);  // the collision scene builds once
  for (auto _ : State) benchmark::DoNotOptimize(R.Room->MeasureRoom(Camera, Look, FieldOfView, nullptr, false));
  State.counters["triangles"] = double(R.Triangles.size() / 3);
}
BENCHMARK(BM_FiveRoomTraces)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_EmbreeFiveRays(benchmark::State& State) {
  FMeterRoom& R = Shared();
  // A quarter of the 90 degree view is 22.5 degrees, half way from the centre to the edge at 45.
  const float Quarter = FieldOfView / 4;
  const FRotator Offsets[5] = {{0, 0, 0}, {0, -Quarter, 0}, {0, Quarter, 0}, {-Quarter, 0, 0}, {Quarter, 0, 0}};
  FVector Directions[5];
  // The offset turns the forward axis first and the camera's rotation follows, so the offsets are
  // relative to the view.
  for (int I = 0; I < 5; ++I) Directions[I] = (Look.Quaternion() * Offsets[I].Quaternion()).RotateVector({1, 0, 0});
  // One iteration is all five rays, to compare directly with one MeasureRoom call.
  for (auto _ : State) {
    for (const FVector& D : Directions) {
      RTCIntersectContext Context;
      rtcInitIntersectContext(&Context);
      RTCRayHit Ray{};
      Ray.ray.org_x = float(Camera.X), Ray.ray.org_y = float(Camera.Y), Ray.ray.org_z = float(Camera.Z);
      Ray.ray.dir_x = float(D.X), Ray.ray.dir_y = float(D.Y), Ray.ray.dir_z = float(D.Z);
      // The directions have unit length, so this is a reach of 600 cm. A hit overwrites it with
      // its distance, which is why each ray is set up afresh.
      Ray.ray.tfar = 600.0f;
      Ray.ray.mask = 0xFFFFFFFFu;
      // Embree needs this set before the call; it stays invalid when nothing is hit.
      Ray.hit.geomID = RTC_INVALID_GEOMETRY_ID;
      rtcIntersect1(R.Embree, &Context, &Ray);
      benchmark::DoNotOptimize(Ray.ray.tfar);
    }
  }
}
BENCHMARK(BM_EmbreeFiveRays)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarksThenSummarise(argc, argv, [] { std::printf("Goal: the five room traces under 100 us a frame.\n"); });
}
