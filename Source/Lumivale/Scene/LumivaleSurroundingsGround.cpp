// The ground, pad and plants of the surroundings actor: the ground plane and its walkable body,
// the ground's surface and tiling, the pad under the model, the scattered plants and the plants
// a neighbouring building marks. Surface and plant files load synchronously through the glTF kit
// the first time they are needed and stay cached (failures too) for the actor's life.
#include <cmath>

#include "Core/FileHelper.h"
#include "Gltf/glTFRuntimeAsset.h"
#include "Image/ImageResize.h"
#include "Paths/Paths.h"
#include "Physics/BoxComponent.h"
#include "Scene/ExponentialHeightFogComponent.h"
#include "Scene/InstancedStaticMeshComponent.h"
#include "Scene/LumivaleSurroundings.h"
#include "Scene/Material.h"
#include "Scene/ProceduralMeshComponent.h"
#include "Scene/SkyAtmosphereComponent.h"
#include "Scene/StaticMeshComponent.h"
#include "Viewing/LumivaleSettings.h"

namespace {

// 1 / tan(1/12 degree) in single precision: seen from eye height, the ground's edge lies 1/12
// degree below the horizon.
constexpr float EdgeBelowHorizon = 687.548828125f;

// A content file: relative to the content folder and inside it.
std::optional<std::string> ContentFile(const std::string& Relative) {
  // The ".." test looks for the two dots anywhere, so a file name such as "a..b.glb" is refused as
  // well.
  if (Relative.empty() || Relative[0] == '/' || Relative.find("..") != std::string::npos || Relative.find('\\') != std::string::npos)
    return std::nullopt;
  return FPaths::Combine(FPaths::ProjectContentDir(), Relative);
}

std::shared_ptr<UglTFRuntimeAsset> LoadAsset(const std::string& Relative) {
  const std::optional<std::string> Path = ContentFile(Relative);
  // A refused path gets size -1, so the one test below covers it together with a missing or empty
  // file.
  const int64_t Size = Path ? FFileHelper::FileSize(*Path) : -1;
  if (Size <= 0) return nullptr;
  std::vector<uint8_t> Bytes(static_cast<size_t>(Size));
  if (!FFileHelper::ReadFileRange(*Path, 0, Bytes)) return nullptr;
  FglTFRuntimeParser::FResult Result = FglTFRuntimeParser::FromData(std::move(Bytes), FglTFRuntimeConfig());
  if (!Result.Parser) return nullptr;
  auto Asset = NewObject<UglTFRuntimeAsset>(nullptr);
  if (!Asset->SetParser(Result.Parser)) return nullptr;
  return Asset;
}

// The average colour of material 0's base colour picture, times its base colour factor.
std::optional<FLinearColor> AverageBaseColour(const FglTFRuntimeParser& Parser) {
  const nlohmann::json& Root = Parser.GetJsonRoot();
  const nlohmann::json* Pbr = nullptr;
  // Reading a missing key or element of a const JSON value is undefined in this library, so each
  // level is tested before it is entered.
  if (Root.contains("materials") && Root["materials"].is_array() && !Root["materials"].empty() && Root["materials"][0].is_object() &&
      Root["materials"][0].contains("pbrMetallicRoughness"))
    Pbr = &Root["materials"][0]["pbrMetallicRoughness"];
  // A material with a colour factor but no picture gives no average, and the atmosphere then keeps
  // its default albedo.
  if (!Pbr || !Pbr->is_object() || !Pbr->contains("baseColorTexture")) return std::nullopt;
  const nlohmann::json& Info = (*Pbr)["baseColorTexture"];
  if (!Info.is_object() || !Info.contains("index") || !Info["index"].is_number_integer()) return std::nullopt;
  const int64_t TextureIndex = Info["index"].get<int64_t>();
  if (TextureIndex < 0 || TextureIndex >= Parser.NumTextures()) return std::nullopt;
  FglTFRuntimeTextureBuild Build;
  if (!Parser.BuildTexture(static_cast<int32_t>(TextureIndex), FglTFRuntimeMaterialsConfig(), true, Build) || Build.Mips.empty())
    return std::nullopt;
  const FglTFRuntimeMipMap& Mip = Build.Mips[0];
  // The loop below reads four bytes per pixel in the order blue, green, red, alpha, so other
  // formats are refused.
  if (Mip.PixelFormat != EPixelFormat::PF_B8G8R8A8) return std::nullopt;
  FLinearColor Colour{0, 0, 0, 1};
  // Keeps the loop's index inside Pixels and makes sure at least one pixel is counted, so the
  // division by Count is defined. A picture that falls short gives black.
  if (Mip.Width < 1 || Mip.Height < 1 || Mip.Pixels.size() < static_cast<size_t>(Mip.Width) * Mip.Height * 4) return Colour;
  // Samples a grid instead of all pixels: 2048 x 1024 gives step 8 and 256 x 128 samples. Pictures
  // whose longer side is under 512 are read in full.
  const int32_t Step = std::max(std::max(Mip.Width, Mip.Height) / 256, 1);
  double R = 0, G = 0, B = 0;
  int64_t Count = 0;
  for (int32_t Y = 0; Y < Mip.Height; Y += Step)
    for (int32_t X = 0; X < Mip.Width; X += Step) {
      const uint8_t* P = &Mip.Pixels[(static_cast<size_t>(Y) * Mip.Width + X) * 4];
      // Averaged in linear light, because the mean of sRGB bytes would come out too dark.
      B += FImageResize::SrgbToLinear(P[0]);
      G += FImageResize::SrgbToLinear(P[1]);
      R += FImageResize::SrgbToLinear(P[2]);
      ++Count;
    }
  Colour = {static_cast<float>(R / Count), static_cast<float>(G / Count), static_cast<float>(B / Count), 1};
  // The factor is linear in glTF, so it multiplies the linear average directly. Its alpha is not
  // used.
  if (Pbr->contains("baseColorFactor") && (*Pbr)["baseColorFactor"].is_array() && (*Pbr)["baseColorFactor"].size() >= 3) {
    const nlohmann::json& F = (*Pbr)["baseColorFactor"];
    if (F[0].is_number() && F[1].is_number() && F[2].is_number()) {
      Colour.R *= F[0].get<float>();
      Colour.G *= F[1].get<float>();
      Colour.B *= F[2].get<float>();
    }
  }
  return Colour;
}

}  // namespace

int32_t ALumivaleSurroundings::GetPlantCount() const {
  int32_t Count = 0;
  // Counts the scattered plants; those in MarkedPlants are not included.
  for (const UHierarchicalInstancedStaticMeshComponent* P : Plants) Count += P->GetInstanceCount();
  return Count;
}

void ALumivaleSurroundings::ClearSurroundings() {
  // The rectangles are emptied first because PlacePad derives the ground level from them. Passing
  // no settings and no pad to the two calls makes them remove what they placed earlier; marked
  // plants stay.
  PlotRect = FPlanRect();
  SlabRect = FPlanRect();
  Obstacles.clear();
  ApplyGroundAndPlants(std::nullopt, FPlanRect(), {}, {});
  PlacePad(std::nullopt, FPlanRect());
}

// Sizes the ground for a view around Centre. It sets the scale and extent that ApplyGroundLevel
// and ApplyGroundTiling read, so those two run after it has done so.
void ALumivaleSurroundings::PlaceGround(const FVector2D& Centre, float Radius, float EyeHeight) {
  float Far = 0;
  if (PlotRect.bValid) {
    // Far is the distance from Centre to the furthest corner of the plot, so the walkable area
    // still reaches its full distance when seen from there.
    for (const FVector2D Corner : {FVector2D(PlotRect.MinX, PlotRect.MinY), FVector2D(PlotRect.MaxX, PlotRect.MinY),
                                   FVector2D(PlotRect.MaxX, PlotRect.MaxY), FVector2D(PlotRect.MinX, PlotRect.MaxY)})
      Far = std::max(Far, static_cast<float>((Corner - Centre).Size()));
  }
  // R is half the side of the walkable body. With an eye height of 160, a radius of 1000 and no
  // plot, it is the larger of about 110008 and 10000.
  const float R = std::max(EyeHeight * EdgeBelowHorizon + Far, Radius * 10.0f);
  // H is half the side of the drawn plane and never less than R. For the same radius of 1000 it is
  // about 687549, so the drawn ground reaches well past the walkable part.
  const float H = std::max(Radius * EdgeBelowHorizon, R);
  if (Ground) {
    Ground->SetWorldLocation({Centre.X, Centre.Y, GroundLevel});
    // The plane mesh is 100 wide at scale 1, as ApplyGroundTiling also assumes, so H * 0.02 makes
    // it 2 * H wide.
    Ground->SetRelativeScale3D({H * 0.02, H * 0.02, 1});
  }
  if (GroundBody) {
    // The body's thickness grows with its width, and the lower limit keeps it from becoming flat
    // when R is tiny.
    GroundBody->SetBoxExtent({R, R, std::max(R * 0.001f, 0.0001f)}, true);
    // The old height is kept for the moment; ApplyGroundLevel corrects it from the new extent.
    GroundBody->SetWorldLocation({Centre.X, Centre.Y, GroundBody->GetComponentLocation().Z});
  }
  ApplyGroundLevel();
  if (Fog) Fog->SetStartDistance(std::max(Radius * 2.0f, 0.0f));
  // The number of texture repeats depends on the plane's scale, so resizing without this would
  // stretch the surface.
  ApplyGroundTiling();
}

void ALumivaleSurroundings::ApplyGroundLevel() {
  if (Ground) {
    const FVector At = Ground->GetComponentLocation();
    Ground->SetWorldLocation({At.X, At.Y, GroundLevel});
  }
  if (GroundBody) {
    const FVector At = GroundBody->GetComponentLocation();
    // The box's position is its centre, so it is lowered by half its thickness to put its top face
    // at GroundLevel: at level 0 with a half thickness of 110, the centre is at -110.
    GroundBody->SetWorldLocation({At.X, At.Y, GroundLevel - GroundBody->GetUnscaledBoxExtent().Z});
  }
}

void ALumivaleSurroundings::ApplyGroundTiling() {
  // A tile size of 0 marks the grey ground, which has no tiling; the test also guards the division
  // below.
  if (!Ground || !(GroundTileCm > 0)) return;
  auto Material = std::dynamic_pointer_cast<UMaterialInstanceDynamic>(Ground->GetMaterial(0));
  if (!Material) return;
  // Plane width divided by tile size: a scale of 20 is 2000 wide, and tiles of 250 repeat 8 times.
  const float N = static_cast<float>(Ground->GetRelativeTransform().Scale3D.X) * 100.0f / GroundTileCm;
  // The four textures get the same scale so that bumps, roughness and shading stay lined up with
  // the colour.
  for (const char* Texture : {"baseColor", "normal", "metallicRoughness", "occlusion"})
    Material->SetVectorParameterValue(std::string(Texture) + "Scale", {N, N, 0, 0});
}

// The returned material is the cached one and may be in use by the pad's top and edge at once, so
// a caller that wants to change parameters must copy it first.
std::shared_ptr<UMaterialInstanceDynamic> ALumivaleSurroundings::MakeGroundMaterial(const std::string& File) {
  if (const auto It = Surfaces.find(File); It != Surfaces.end()) return It->second;
  std::shared_ptr<UMaterialInstanceDynamic> Result;
  if (std::shared_ptr<UglTFRuntimeAsset> Asset = LoadAsset(File)) {
    Result = std::dynamic_pointer_cast<UMaterialInstanceDynamic>(Asset->LoadMaterial(0, FglTFRuntimeMaterialsConfig()));
    // A colour is stored only beside a loaded material. A file without an entry in SurfaceColours
    // leaves the default albedo in place.
    if (Result)
      if (const std::optional<FLinearColor> Colour = AverageBaseColour(*Asset->GetParser())) SurfaceColours[File] = *Colour;
  }
  Surfaces[File] = Result;
  return Result;
}

// Replaces the pad and settles GroundLevel. Plants are placed using PadRect and GroundLevel, so
// when both change this has to run before ApplyGroundAndPlants.
void ALumivaleSurroundings::PlacePad(const std::optional<FSurroundingsPad>& PadWanted, const FPlanRect& Footprint) {
  const FSurroundingsCatalogue& Catalogue = GetCatalogue();
  const FSurroundingsSurface* Surface = PadWanted ? FindSurface(Catalogue, PadWanted->Surface) : nullptr;
  const FSurroundingsSurface* EdgeSurface = PadWanted ? FindSurface(Catalogue, PadWanted->Edge) : nullptr;
  if (Pad) {
    Pad->DestroyComponent();
    Pad = nullptr;
  }
  PadRect = FPlanRect();
  // The level without a pad is set first, so it holds on the paths where no pad is built.
  GroundLevel = GroundLevels(PlotRect, SlabRect, false).GroundLevel;
  std::shared_ptr<UMaterialInstanceDynamic> M = Surface ? MakeGroundMaterial(Surface->File) : nullptr;
  // A pad needs both a surface that loaded and a valid footprint; GroundLevels then has the final
  // say through bPadAllowed.
  const bool bWanted = M && Footprint.bValid;
  const FGroundLevels L = GroundLevels(PlotRect, SlabRect, bWanted);
  // PadWanted and Surface are dereferenced below without another test, which relies on bPadAllowed
  // being set only when bWanted is true.
  if (L.bPadAllowed) {
    // The edge surface is optional; the top's surface stands in for an unknown one.
    const FSurroundingsSurface* Edge = EdgeSurface ? EdgeSurface : Surface;
    PadRect = GrowRect(Footprint, PadWanted->Margin);
    if (SlabRect.bValid) {
      // The slab is widened by the same distance that the footprint's size and margin give, not by
      // a share of its own size: a RectSize of 1000 with margin 0.1 adds 100 on all four sides.
      const float G = RectSize(Footprint) * PadWanted->Margin;
      FPlanRect Slab = SlabRect;
      Slab.MinX -= G;
      Slab.MinY -= G;
      Slab.MaxX += G;
      Slab.MaxY += G;
      PadRect = UnionRect(PadRect, Slab);
    }
    FMeshSectionData Top, Side;
    BuildGroundMesh(PadRect, Surface->TileCm, Edge->TileCm, Top, Side);
    Pad = CreateComponent<UProceduralMeshComponent>("Pad");
    Pad->AttachToComponent(GetRootComponent());
    const FRotator Kept = Pad->GetRelativeTransform().Rotator();
    Pad->SetRelativeLocation({0, 0, L.PadTop});
    Pad->SetRelativeRotation(Kept);
    Pad->CastShadow = false;
    // Simple collision queries then use the mesh's own triangles, so the pad can be walked on
    // without a separate collision shape.
    Pad->bUseComplexAsSimpleCollision = true;
    Pad->SetCollisionEnabled(ECollisionEnabled::QueryAndPhysics);
    // Section 0 is the top and section 1 the side; the material slots set below use the same
    // numbers.
    Pad->CreateMeshSection(0, Top.Vertices, Top.Triangles, Top.Normals, Top.UVs, {}, true);
    Pad->CreateMeshSection(1, Side.Vertices, Side.Triangles, Side.Normals, Side.UVs, {}, true);
    Pad->SetMaterial(0, M);
    std::shared_ptr<UMaterialInstanceDynamic> EdgeMaterial = MakeGroundMaterial(Edge->File);
    // If the edge's file does not load, the top's material covers the side too.
    Pad->SetMaterial(1, EdgeMaterial ? EdgeMaterial : M);
    GroundLevel = L.GroundLevel;
  }
  // Runs with or without a pad, because removing one also changes the level.
  ApplyGroundLevel();
}

// Resolves a shape in one of two ways: "file.glb#Mesh" is looked up by mesh name in a glTF file,
// and a text without "#" goes to the static mesh library.
std::shared_ptr<UStaticMesh> ALumivaleSurroundings::LoadPlantMesh(const std::string& Shape) {
  if (const auto It = PlantMeshes.find(Shape); It != PlantMeshes.end()) return It->second;
  std::shared_ptr<UStaticMesh> Mesh;
  if (const size_t Hash = Shape.find('#'); Hash != std::string::npos) {
    const std::string File = Shape.substr(0, Hash), Name = Shape.substr(Hash + 1);
    auto Found = PlantFiles.find(File);
    // The file is cached apart from its meshes, so several shapes naming the same file parse it
    // once.
    if (Found == PlantFiles.end()) Found = PlantFiles.emplace(File, LoadAsset(File)).first;
    if (const std::shared_ptr<UglTFRuntimeAsset>& Asset = Found->second) {
      const nlohmann::json& Root = Asset->GetParser()->GetJsonRoot();
      if (Root.contains("meshes") && Root["meshes"].is_array())
        for (size_t I = 0; I < Root["meshes"].size() && !Mesh; ++I) {
          const nlohmann::json& Entry = Root["meshes"][I];
          if (!Entry.is_object() || !Entry.contains("name") || !Entry["name"].is_string() || Entry["name"].get<std::string>() != Name) continue;
          // A mesh the asset already holds is reused; otherwise it is built and handed back to the
          // asset for the next request.
          Mesh = Asset->FindStaticMesh(static_cast<int32_t>(I));
          FglTFRuntimeMeshBuild Build;
          if (!Mesh && Asset->GetParser()->BuildStaticMeshData(static_cast<int32_t>(I), Build)) {
            Mesh = Asset->MakeStaticMesh(std::move(Build), FglTFRuntimeStaticMeshConfig());
            if (Mesh) Asset->KeepStaticMesh(static_cast<int32_t>(I), Mesh);
          }
        }
    }
  } else {
    Mesh = FStaticMeshLibrary::Find(Shape);
  }
  PlantMeshes[Shape] = Mesh;
  return Mesh;
}

float ALumivaleSurroundings::PlantSizeOf(const std::string& Kind, std::map<std::string, float>& Sizes) {
  if (const auto It = Sizes.find(Kind); It != Sizes.end()) return It->second;
  float Size = 0;
  if (const FPlantKind* Record = FindPlantKind(GetCatalogue(), Kind))
    for (const std::string& Shape : Record->Shapes)
      if (std::shared_ptr<UStaticMesh> Mesh = LoadPlantMesh(Shape)) {
        const FVector Extent = Mesh->GetBoundingBox().GetExtent();
        // An extent is half a side, hence the factor 2: half sides of 40 and 60 give 120. Height
        // is ignored, and the widest shape decides for the kind.
        Size = std::max(Size, static_cast<float>(2 * std::max(Extent.X, Extent.Y)));
      }
  // An unknown kind or one whose meshes all failed is remembered as size 0.
  Sizes[Kind] = Size;
  return Size;
}

UHierarchicalInstancedStaticMeshComponent* ALumivaleSurroundings::MakePlantComponent(std::shared_ptr<UStaticMesh> Mesh, float CullCm) {
  auto* Component = CreateComponent<UHierarchicalInstancedStaticMeshComponent>("Plants");
  Component->SetStaticMesh(std::move(Mesh));
  // Instances fade out over the last fifth of the distance: 5000 gives a range of 4000 to 5000.
  if (CullCm > 0) Component->SetCullDistances(static_cast<int32_t>(CullCm * 0.8f), static_cast<int32_t>(CullCm));
  Component->SetCollisionEnabled(ECollisionEnabled::NoCollision);
  // Beyond this distance the material no longer moves the vertices, which spares that work for far
  // plants; at quality level 0 it is off at any distance.
  Component->WorldPositionOffsetDisableDistance = 2500;
  if (FLumivaleSettings::GetQualityLevelOrBest() == 0) Component->SetEvaluateWorldPositionOffset(false);
  Component->AttachToComponent(GetRootComponent());
  return Component;
}

// Returns the component that draws one shape of one kind, creating it on first request so that
// plants of the same shape share it. Made lasts for one placing pass, while Into is the actor's
// list through which the components are later destroyed.
UHierarchicalInstancedStaticMeshComponent* ALumivaleSurroundings::ComponentFor(
    const std::string& Kind, int32_t Shape, std::vector<UHierarchicalInstancedStaticMeshComponent*>& Into,
    std::map<std::pair<std::string, int32_t>, UHierarchicalInstancedStaticMeshComponent*>& Made) {
  const auto Key = std::make_pair(Kind, Shape);
  if (const auto It = Made.find(Key); It != Made.end()) return It->second;
  UHierarchicalInstancedStaticMeshComponent* Component = nullptr;
  const FPlantKind* Record = FindPlantKind(GetCatalogue(), Kind);
  if (Record && Shape >= 0 && Shape < static_cast<int32_t>(Record->Shapes.size()))
    if (std::shared_ptr<UStaticMesh> Mesh = LoadPlantMesh(Record->Shapes[Shape])) {
      Component = MakePlantComponent(std::move(Mesh), Record->CullCm);
      Into.push_back(Component);
    }
  // A null result is stored too, so a shape that cannot be shown is looked up once per pass.
  Made[Key] = Component;
  return Component;
}

void ALumivaleSurroundings::ApplyGroundAndPlants(const std::optional<FSurroundingsSettings>& Settings, const FPlanRect& Footprint,
                                                 const std::vector<FPlanSegment>& ViewLines, const FVector2D& SunDirection) {
  // The state is first reset to grey ground without plants, so calling this with no settings
  // clears the scene and repeated calls do not pile up plants.
  for (UHierarchicalInstancedStaticMeshComponent* P : Plants) P->DestroyComponent();
  Plants.clear();
  GroundTileCm = 0;
  if (Ground) Ground->SetMaterial(0, GroundGrey);
  if (Atmosphere) Atmosphere->SetGroundAlbedo(DefaultGroundAlbedo);
  if (!Settings || !Ground) return;

  const FSurroundingsCatalogue& Catalogue = GetCatalogue();
  if (const FSurroundingsSurface* Surface = FindSurface(Catalogue, Settings->Ground))
    if (std::shared_ptr<UMaterialInstanceDynamic> M = MakeGroundMaterial(Surface->File)) {
      // ApplyGroundTiling writes texture scales into the ground's material. A copy keeps them out
      // of the cached one, which a pad with the same surface may be using.
      auto Material = UMaterialInstanceDynamic::Create(M->GetParent(), this);
      Material->CopyParameterOverrides(*M);
      Ground->SetMaterial(0, Material);
      // Tile size and material must both be set before ApplyGroundTiling, which reads them.
      GroundTileCm = Surface->TileCm;
      ApplyGroundTiling();
      if (const auto Colour = SurfaceColours.find(Surface->File); Colour != SurfaceColours.end() && Atmosphere)
        Atmosphere->SetGroundAlbedo(FColor(FImageResize::LinearToSrgb(Colour->second.R), FImageResize::LinearToSrgb(Colour->second.G), FImageResize::LinearToSrgb(Colour->second.B)));
    }

  // The area kept free of scattered plants. A pad's rectangle already contains the footprint, so
  // it replaces it; plot and slab are then added.
  FPlanRect Clear = PadRect.bValid ? PadRect : Footprint;
  Clear = UnionRect(UnionRect(Clear, PlotRect), SlabRect);
  std::map<std::string, float> Sizes;
  // Sizes are asked for through a callback, so plant files load for the kinds the scattering asks
  // about, and Sizes keeps the answers for this call.
  const std::vector<FPlacedPlant> Placed = ScatterPlants(
      *Settings, Catalogue, Footprint, Clear, ViewLines, SunDirection, [&](const std::string& Kind) { return PlantSizeOf(Kind, Sizes); },
      Obstacles);
  std::map<std::pair<std::string, int32_t>, UHierarchicalInstancedStaticMeshComponent*> Made;
  // Plants whose mesh is unavailable are skipped. The others stand upright at GroundLevel, turned
  // about the vertical axis and scaled evenly.
  for (const FPlacedPlant& P : Placed)
    if (UHierarchicalInstancedStaticMeshComponent* Component = ComponentFor(P.Kind, P.Shape, Plants, Made))
      Component->AddInstance(FTransform(FRotator(0, P.Yaw, 0).Quaternion(), {P.X, P.Y, GroundLevel}, {P.Scale, P.Scale, P.Scale}), true);
}

void ALumivaleSurroundings::PlaceMarkedPlants(const std::vector<FPlantMarker>& Markers) {
  // Marked plants live in a list of their own, so ApplyGroundAndPlants can rebuild the scattered
  // ones without touching them.
  for (UHierarchicalInstancedStaticMeshComponent* P : MarkedPlants) P->DestroyComponent();
  MarkedPlants.clear();
  std::map<std::pair<std::string, int32_t>, UHierarchicalInstancedStaticMeshComponent*> Made;
  for (const FPlantMarker& Marker : Markers) {
    const FPlantKind* Record = FindPlantKind(GetCatalogue(), Marker.Kind);
    // Also keeps N above zero for the remainder below.
    if (!Record || Record->Shapes.empty()) continue;
    const int32_t N = static_cast<int32_t>(Record->Shapes.size());
    // Wraps a number of either sign into 0..N-1. With N = 3, -1 % 3 is -1 in C++ and becomes 2,
    // while 7 becomes 1.
    const int32_t Shape = (N + (Marker.Shape % N)) % N;
    // The marker's transform is used as given, without moving the plant to GroundLevel.
    if (UHierarchicalInstancedStaticMeshComponent* Component = ComponentFor(Marker.Kind, Shape, MarkedPlants, Made))
      Component->AddInstance(Marker.Transform, true);
  }
}
