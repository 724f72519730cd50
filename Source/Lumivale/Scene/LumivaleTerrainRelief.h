#pragma once
// Relief on a model's terrain part: when the part's glTF material asks for it (a relief height
// and a height image), its flat top face is rebuilt on a worker as a fine surface and attached to
// the part's actor as a procedural mesh without collision; the flat part stays underneath with
// its collision and stops casting shadows. Every refusal is quiet. Game thread, except the build.
#include <cstdint>
#include <optional>

#include "Core/Object.h"
#include "Json/Json.h"
#include "Scene/LumivaleRelief.h"

class UStaticMeshComponent;
class UglTFRuntimeAsset;

struct FReliefMaterial {
  float HeightCm = 0;
  int32_t HeightImage = -1;  // into the document's "images"
};

// The first primitive of mesh MeshIndex whose material carries "korvix_triplanar" with a
// "relief_mm" above 0 and a "height_image" of 0 or more; nothing when none does.
std::optional<FReliefMaterial> FindReliefMaterial(const FJsonValue& Document, int32_t MeshIndex);

// The component's top face in world space: its triangles facing straight up or down that lie
// within 0.1 cm of the highest of them, renumbered; nothing without a readable mesh with texture
// coordinates or without a triangle left.
std::optional<FReliefTriangles> CollectTerrainTriangles(const UStaticMeshComponent& Component);

// Offers a finished terrain part: starts the relief build when it qualifies.
void ApplyRelief(UStaticMeshComponent* Terrain, const UglTFRuntimeAsset& Asset, int32_t MeshIndex);

// Attaches the built surface to the terrain's actor, if the terrain still exists.
void ApplyReliefMesh(const TWeakObjectPtr<UStaticMeshComponent>& Terrain, FProcMeshPrepared Sections);
