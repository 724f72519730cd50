#pragma once
// Small worlds for the render tests, built from the scene graph as a loader would.
#include <memory>

#include "Render/RenderContext.h"
#include "Render/RenderTarget.h"
#include "Render/SceneRenderer.h"
#include "Scene/LightComponent.h"
#include "Scene/Material.h"
#include "Scene/StaticMeshComponent.h"
#include "World/World.h"

namespace RenderTest {

// A box from Min to Max with outward normals, triangles wound so their cross product points out.
inline std::shared_ptr<FStaticMeshData> MakeBoxData(const FVector& Min, const FVector& Max) {
  auto Data = std::make_shared<FStaticMeshData>();
  std::vector<uint32_t> Indices;
  const FVector Normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const FVector& N : Normals) {
    // Two axes across the face, ordered so that U x V = N.
    const FVector U = std::abs(N.Z) > 0.5 ? FVector(1, 0, 0) : FVector(0, 0, 1);
    const FVector V = N.Cross(U);
    const FVector Centre = (Min + Max) * 0.5 + (Max - Min) * 0.5 * N;
    const FVector Half = (Max - Min) * 0.5;
    const uint32_t First = static_cast<uint32_t>(Data->Positions.size());
    const double Corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& C : Corners) {
      const FVector P = Centre + U * (Half * U).Size() * C[0] + V * (Half * V).Size() * C[1];
      Data->Positions.push_back({static_cast<float>(P.X), static_cast<float>(P.Y), static_cast<float>(P.Z)});
      Data->Normals.push_back({static_cast<float>(N.X), static_cast<float>(N.Y), static_cast<float>(N.Z)});
    }
    for (uint32_t I : {0u, 1u, 2u, 0u, 2u, 3u}) Indices.push_back(First + I);
  }
  Data->UVChannels.emplace_back(Data->Positions.size(), FVector2f{});
  Data->Indices.Assign(Indices);
  Data->Sections.push_back({0, 0, static_cast<uint32_t>(Indices.size() / 3), 0, static_cast<uint32_t>(Data->Positions.size() - 1)});
  Data->UpdateBounds();
  return Data;
}

inline std::shared_ptr<UMaterialInstanceDynamic> MakeColourMaterial(const FLinearColor& Colour, EBaseMaterialKind Kind = EBaseMaterialKind::Opaque) {
  auto Material = UMaterialInstanceDynamic::Create(GetBaseMaterial(Kind));
  Material->SetVectorParameterValue(MaterialParameterNames::BaseColorFactor, Colour);
  Material->SetScalarParameterValue(MaterialParameterNames::RoughnessFactor, 0.8f);
  return Material;
}

inline UStaticMeshComponent* SpawnMesh(UWorld& World, std::shared_ptr<FStaticMeshData> Data, std::shared_ptr<UMaterialInterface> Material,
                                       const FVector& Location = FVector::Zero()) {
  AActor* Actor = World.SpawnActor<AActor>(Location);
  auto* Component = Actor->CreateComponent<UStaticMeshComponent>("Mesh");
  Actor->SetRootComponent(Component);
  Component->SetWorldLocation(Location);
  auto Mesh = NewObject<UStaticMesh>(nullptr);
  Mesh->StaticMaterials.push_back({std::move(Material), "Slot"});
  Mesh->SetRenderData(std::move(Data));
  Component->SetStaticMesh(Mesh);
  return Component;
}

inline UDirectionalLightComponent* SpawnSun(UWorld& World, const FRotator& Rotation, float Lux = 127500.0f) {
  AActor* Actor = World.SpawnActor<AActor>();
  auto* Sun = Actor->CreateComponent<UDirectionalLightComponent>("Sun");
  Actor->SetRootComponent(Sun);
  Sun->SetWorldRotation(Rotation);
  Sun->SetIntensity(Lux);
  return Sun;
}

// A headless context with a renderer; the context stays current on the test's thread.
struct FHeadless {
  std::unique_ptr<FRenderContext> Context;
  std::unique_ptr<FSceneRenderer> Renderer;
  FHeadless() {
    ERenderContextError Error = ERenderContextError::None;
    Context = FRenderContext::CreateHeadless(Error);
    if (Context) Renderer = std::make_unique<FSceneRenderer>();
  }
  ~FHeadless() {
    if (Context) Context->MakeCurrent();
    Renderer.reset();
  }
};

// The colour at a pixel of a picture, rows top first.
inline FColor PixelAt(const std::vector<FColor>& Pixels, int32_t Width, const FVector2D& At) {
  return Pixels[static_cast<size_t>(static_cast<int32_t>(At.Y)) * Width + static_cast<int32_t>(At.X)];
}
inline double Brightness(const FColor& C) { return 0.2126 * C.R + 0.7152 * C.G + 0.0722 * C.B; }

}  // namespace RenderTest

namespace RenderTest {

// One square of Size centimetres in the y-z plane at x = 0, its normal along +x or -x.
inline std::shared_ptr<FStaticMeshData> MakeQuadData(double Size, bool bFacingPlusX) {
  auto Data = std::make_shared<FStaticMeshData>();
  const float H = static_cast<float>(Size / 2), N = bFacingPlusX ? 1.0f : -1.0f;
  Data->Positions = {{0, -H, -H}, {0, H, -H}, {0, H, H}, {0, -H, H}};
  Data->Normals.assign(4, FVector3f{N, 0, 0});
  Data->UVChannels.push_back({{0, 1}, {1, 1}, {1, 0}, {0, 0}});
  // Wound so that the cross product follows the normal.
  Data->Indices.Assign(bFacingPlusX ? std::vector<uint32_t>{0, 1, 2, 0, 2, 3} : std::vector<uint32_t>{0, 2, 1, 0, 3, 2});
  Data->Sections.push_back({0, 0, 2, 0, 3});
  Data->UpdateBounds();
  return Data;
}

}  // namespace RenderTest
