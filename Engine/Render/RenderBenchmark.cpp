/*
 * Times the scene renderer on a fixed scene and turns the seconds per frame into scores. The run
 * borrows the thread's current context or makes a headless one, draws one untimed frame, then
 * draws the timed frames, each followed by a wait for the GPU. The time spent inside Render alone
 * gives the processor score, and the whole loop gives the graphics score. Renderer and target live
 * in an inner block so that they are gone before the context is.
 */
#include "Render/RenderBenchmark.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>

#include "Render/RenderContext.h"
#include "Render/RenderTarget.h"
#include "Render/SceneRenderer.h"
#include "Scene/LightComponent.h"
#include "Scene/Material.h"
#include "Scene/StaticMeshComponent.h"
#include "World/World.h"

namespace {

// Drawn smaller than the reference size and scaled by the pixel count, so the test stays short
// on a processor-only driver.
constexpr int32_t Width = 640, Height = 360;
// The scale to this size is linear in pixels: 2,073,600 / 230,400 makes each measured second count
// as 9.
constexpr double ReferencePixels = 1920.0 * 1080.0;
constexpr double ReferenceSecondsPerFrame = 1.0 / 60.0;
// Work scale 10, the usual, draws two timed frames.
constexpr int32_t WorkUnitsPerFrame = 5;

// Builds a box 100 units on a side, centred in x and y and standing on z = 0, so that scaling its
// height leaves its foot in place. Faces share no vertices, because each needs its own normal: 6 x
// 4 gives 24 vertices and 36 indices.
std::shared_ptr<FStaticMeshData> UnitBox() {
  auto Data = std::make_shared<FStaticMeshData>();
  std::vector<uint32_t> Indices;
  const FVector3f Normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const FVector3f& N : Normals) {
    const uint32_t First = static_cast<uint32_t>(Data->Positions.size());
    // U only has to be perpendicular to N, so the z faces take the x axis and the others the z
    // axis.
    const FVector3f U = N.Z != 0 ? FVector3f{1, 0, 0} : FVector3f{0, 0, 1};
    // V is N cross U, which makes U cross V equal N, so all six faces wind the same way about
    // their normals. For N = (0, 0, 1), U is (1, 0, 0), V is (0, 1, 0) and the first corner lands
    // at (-50, -50, 100).
    const FVector3f V{N.Y * U.Z - N.Z * U.Y, N.Z * U.X - N.X * U.Z, N.X * U.Y - N.Y * U.X};
    const float Corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& C : Corners) {
      Data->Positions.push_back({(N.X + U.X * C[0] + V.X * C[1]) * 50, (N.Y + U.Y * C[0] + V.Y * C[1]) * 50, (N.Z + U.Z * C[0] + V.Z * C[1]) * 50 + 50});
      Data->Normals.push_back(N);
    }
    for (uint32_t I : {0u, 1u, 2u, 0u, 2u, 3u}) Indices.push_back(First + I);
  }
  Data->UVChannels.emplace_back(Data->Positions.size(), FVector2f{});
  Data->Indices.Assign(Indices);
  // The 12 triangles and the last vertex, 23, follow from the six faces above; a change to the
  // shape must change them too.
  Data->Sections.push_back({0, 0, 12, 0, 23});
  Data->UpdateBounds();
  return Data;
}

// Every placed actor shares the one mesh; only the transform differs.
void Place(UWorld& World, const std::shared_ptr<UStaticMesh>& Mesh, const FVector& Location, const FVector& Scale) {
  AActor* Actor = World.SpawnActor<AActor>(Location);
  auto* Component = Actor->CreateComponent<UStaticMeshComponent>("Mesh");
  Actor->SetRootComponent(Component);
  Component->SetWorldTransform(FTransform(FRotator(), Location, Scale));
  Component->SetStaticMesh(Mesh);
}

}  // namespace

// The fixed scene: ground, 16 x 16 boxes of four heights, a low sun.
std::shared_ptr<UWorld> MakeRenderBenchmarkScene() {
  auto World = NewObject<UWorld>(nullptr);
  auto Mesh = NewObject<UStaticMesh>(nullptr);
  auto Material = UMaterialInstanceDynamic::Create(GetBaseMaterial(EBaseMaterialKind::Opaque));
  Material->SetVectorParameterValue(MaterialParameterNames::BaseColorFactor, {0.6f, 0.5f, 0.4f, 1});
  Mesh->StaticMaterials.push_back({Material, "Slot"});
  Mesh->SetRenderData(UnitBox());
  // The ground is the same box, 6000 units wide and 1 high. Starting at z = -1, its top lies at 0,
  // where the boxes stand.
  Place(*World, Mesh, {0, 0, -1}, {60, 60, 0.01});
  // Boxes stand 250 units apart from -2000 to 1750 on both axes. The height factor runs from 1 to
  // 4: X = 1, Y = 3 gives 4, a box 400 units high.
  for (int X = 0; X < 16; ++X)
    for (int Y = 0; Y < 16; ++Y) Place(*World, Mesh, {X * 250.0 - 2000, Y * 250.0 - 2000, 0}, {1, 1, 1.0 + (X * Y) % 4});
  AActor* SunActor = World->SpawnActor<AActor>();
  auto* Sun = SunActor->CreateComponent<UDirectionalLightComponent>("Sun");
  SunActor->SetRootComponent(Sun);
  Sun->SetWorldRotation(FRotator(-40, 30, 0));
  Sun->SetIntensity(127500);
  return World;
}

FSceneView RenderBenchmarkView() {
  FSceneView View;
  View.ViewLocation = {-3000, -2500, 1200};
  View.ViewRotation = FRotator(-20, 40, 0);
  return View;
}

namespace {

// Converts a measured frame time to a score, with 0 for a time that is not positive. A frame of 10
// ms counts as 90 ms at the reference size, and 16.67 / 90 gives about 18.5.
float Score(double SecondsPerFrame) {
  if (SecondsPerFrame <= 0) return 0;
  const double AtReferenceSize = SecondsPerFrame * ReferencePixels / (double(Width) * Height);
  return static_cast<float>(100.0 * ReferenceSecondsPerFrame / AtReferenceSize);
}

}  // namespace

FRenderBenchmarkResult RunRenderBenchmark(int32_t WorkScale) {
  // Remembered so that the caller's context can be made current again at the end.
  FRenderContext* Previous = FRenderContext::GetCurrent();
  std::unique_ptr<FRenderContext> Own;
  if (!Previous) {
    ERenderContextError Error = ERenderContextError::None;
    // Quiet keeps this short-lived context from replacing the process-wide graphics information.
    Own = FRenderContext::CreateHeadless(Error, EGraphicsInfoReport::Quiet);
    if (!Own) return {};
  } else if (!Previous->MakeCurrent()) {
    return {};
  }
  FRenderBenchmarkResult Result;
  {
    FSceneRenderer Renderer;
    auto Target = FRenderTarget::Create(Width, Height, ERenderTargetFormat::Color8, false);
    if (Renderer.IsReady() && Target) {
      const std::shared_ptr<UWorld> World = MakeRenderBenchmarkScene();
      const FSceneView View = RenderBenchmarkView();
      FSceneViewState State;
      // The first frame uploads the meshes and builds the driver's shaders: not timed.
      Renderer.Render(*World, View, State, *Target, 1 / 60.0f);
      // Waits for the untimed frame's work, which would otherwise run on into the first timed
      // frame.
      glFinish();
      // Integer division, with at least one frame: a scale of 10 gives 2 frames, and 3 gives 1.
      const int32_t Frames = std::max(1, WorkScale / WorkUnitsPerFrame);
      using FClock = std::chrono::steady_clock;
      double IssueSeconds = 0;
      const auto Start = FClock::now();
      for (int32_t Frame = 0; Frame < Frames; ++Frame) {
        const auto Issue = FClock::now();
        Renderer.Render(*World, View, State, *Target, 1 / 60.0f);
        // Taken before the wait below, so it holds only the time Render took to return.
        IssueSeconds += std::chrono::duration<double>(FClock::now() - Issue).count();
        // Without a wait in each pass, commands of one frame could still be queued while the next
        // is being issued, and block it.
        glFinish();
      }
      Result.SecondsPerFrame = std::chrono::duration<double>(FClock::now() - Start).count() / Frames;
      Result.GpuScore = Score(Result.SecondsPerFrame);
      Result.CpuScore = Score(IssueSeconds / Frames);
      Result.bRan = true;
      Result.Graphics = FRenderContext::DescribeCurrent();
    }
  }
  // Must stay after the block above, whose renderer and target need a living context when they are
  // destroyed.
  Own.reset();
  if (Previous) Previous->MakeCurrent();
  return Result;
}
