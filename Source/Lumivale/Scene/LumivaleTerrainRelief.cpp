/*
 * Lays a raised relief mesh over the top face of a flat terrain part, with heights from a picture
 * that its glTF material names. ApplyRelief makes the cheap checks, then a worker task collects
 * the top triangles, decodes the picture and builds the mesh. ApplyReliefMesh attaches the result
 * on the game thread, and the terrain is held weakly in between because it may be destroyed
 * meanwhile. An unsuitable input ends the work without a message and leaves the flat part as it
 * was.
 */
#include "Scene/LumivaleTerrainRelief.h"

#include <cmath>
#include <unordered_map>

#include "Gltf/glTFRuntimeAsset.h"
#include "Scene/LumivaleSceneTasks.h"
#include "Scene/ProceduralMeshComponent.h"
#include "Scene/StaticMeshComponent.h"
#include "World/Actor.h"

// Returns the first primitive's material that has a usable relief; unsuitable ones are passed
// over, so a later primitive can still supply it.
std::optional<FReliefMaterial> FindReliefMaterial(const FJsonValue& Document, int32_t MeshIndex) {
  const FJsonValue* Meshes = FJson::GetArray(Document, "meshes");
  const FJsonValue* Materials = FJson::GetArray(Document, "materials");
  if (!Meshes || !Materials || MeshIndex < 0 || static_cast<std::size_t>(MeshIndex) >= Meshes->size()) return std::nullopt;
  const FJsonValue* Primitives = FJson::GetArray((*Meshes)[MeshIndex], "primitives");
  if (!Primitives) return std::nullopt;
  for (const FJsonValue& Primitive : *Primitives) {
    const FJsonValue* Material = FJson::Find(Primitive, "material");
    if (!Material || !Material->is_number_integer()) continue;
    const int64_t Index = Material->get<int64_t>();
    if (Index < 0 || static_cast<std::size_t>(Index) >= Materials->size()) continue;
    const FJsonValue* Extras = FJson::GetObject((*Materials)[Index], "extras");
    const FJsonValue* Triplanar = Extras ? FJson::GetObject(*Extras, "korvix_triplanar") : nullptr;
    if (!Triplanar) continue;
    const std::optional<double> ReliefMm = FJson::GetNumber(*Triplanar, "relief_mm");
    const FJsonValue* Image = FJson::Find(*Triplanar, "height_image");
    // The negated comparison refuses NaN as well as zero and negative heights.
    if (!ReliefMm || !(*ReliefMm > 0) || !Image || !Image->is_number_integer()) continue;
    const int64_t ImageIndex = Image->get<int64_t>();
    // Checks only that the number fits an int32; whether such an image exists shows later, when
    // LoadImage is called.
    if (ImageIndex < 0 || ImageIndex > INT32_MAX) continue;
    // Millimetres to centimetres: a relief of 25 becomes 2.5.
    return FReliefMaterial{static_cast<float>(*ReliefMm * 0.1), static_cast<int32_t>(ImageIndex)};
  }
  return std::nullopt;
}

namespace {
// The mesh data a relief is built from, when the mesh keeps it readable.
std::shared_ptr<const FStaticMeshData> ReadableMeshData(const UStaticMeshComponent& Component) {
  const UStaticMesh* Mesh = Component.GetStaticMesh();
  // Without CPU access the mesh counts as unreadable, and no relief is built.
  return Mesh && Mesh->bAllowCPUAccess ? Mesh->GetRenderData() : nullptr;
}

std::optional<FReliefTriangles> CollectTopTriangles(const FStaticMeshData& Data, const FTransform& ToWorld) {
  // The first UV channel is read with the position's index, so the two arrays must be equally
  // long.
  if (Data.UVChannels.empty() || Data.UVChannels[0].size() != Data.Positions.size()) return std::nullopt;
  const std::vector<FVector2f>& SourceUVs = Data.UVChannels[0];

  // The triangles facing straight up or down, each source vertex added once.
  FReliefTriangles Level;
  std::unordered_map<uint32_t, uint32_t> Added;
  const auto Add = [&](uint32_t Source, const FVector& World) {
    // For a vertex seen before, emplace adds nothing and returns the existing entry, so triangles
    // go on sharing corners.
    const auto [It, bNew] = Added.emplace(Source, static_cast<uint32_t>(Level.Positions.size()));
    if (bNew) {
      Level.Positions.push_back(World);
      Level.UVs.push_back({SourceUVs[Source].X, SourceUVs[Source].Y});
    }
    Level.Indices.push_back(It->second);
  };
  const std::size_t NumVertices = Data.Positions.size();
  for (std::size_t T = 0; T + 2 < Data.Indices.Num(); T += 3) {
    const uint32_t I[3] = {Data.Indices.Get(T), Data.Indices.Get(T + 1), Data.Indices.Get(T + 2)};
    if (I[0] >= NumVertices || I[1] >= NumVertices || I[2] >= NumVertices) continue;
    // Positions are taken to world space first, because the facing and height tests below concern
    // the placed part, which may be rotated or scaled.
    const FVector A = ToWorld.TransformPosition(Data.Positions[I[0]].ToVector());
    const FVector B = ToWorld.TransformPosition(Data.Positions[I[1]].ToVector());
    const FVector C = ToWorld.TransformPosition(Data.Positions[I[2]].ToVector());
    const FVector Cross = (B - A).Cross(C - A);
    const double Squared = Cross.SizeSquared();
    // The quotient is the cosine of the tilt, so 0.999 allows about 2.6 degrees. Its absolute
    // value accepts both windings, and the first test removes triangles of almost no area before
    // the division.
    if (Squared < 1e-8 || std::abs(Cross.Z) / std::sqrt(Squared) < 0.999) continue;
    Add(I[0], A);
    Add(I[1], B);
    Add(I[2], C);
  }
  if (Level.Positions.empty()) return std::nullopt;

  // Only the top face: every corner within 0.1 of the highest.
  double Top = Level.Positions.front().Z;
  for (const FVector& P : Level.Positions) Top = std::max(Top, P.Z);
  FReliefTriangles Kept;
  // Maps a vertex of Level to its place in Kept; -1 means not copied yet. Vertices used only by
  // dropped triangles are left out.
  std::vector<int64_t> Renumbered(Level.Positions.size(), -1);
  for (std::size_t T = 0; T + 2 < Level.Indices.size(); T += 3) {
    const uint32_t* I = &Level.Indices[T];
    // With the highest corner at 300, a corner at 299.95 stays and one at 299.8 removes its
    // triangle, such as one of the part's underside.
    if (std::abs(Level.Positions[I[0]].Z - Top) >= 0.1 || std::abs(Level.Positions[I[1]].Z - Top) >= 0.1 ||
        std::abs(Level.Positions[I[2]].Z - Top) >= 0.1)
      continue;
    for (int Corner = 0; Corner < 3; ++Corner) {
      int64_t& New = Renumbered[I[Corner]];
      if (New < 0) {
        New = static_cast<int64_t>(Kept.Positions.size());
        Kept.Positions.push_back(Level.Positions[I[Corner]]);
        Kept.UVs.push_back(Level.UVs[I[Corner]]);
      }
      Kept.Indices.push_back(static_cast<uint32_t>(New));
    }
  }
  if (Kept.Indices.size() < 3) return std::nullopt;
  return Kept;
}
}  // namespace

// Runs on the calling thread with the same filter ApplyRelief uses, so both see the same top face.
std::optional<FReliefTriangles> CollectTerrainTriangles(const UStaticMeshComponent& Component) {
  const std::shared_ptr<const FStaticMeshData> Data = ReadableMeshData(Component);
  return Data ? CollectTopTriangles(*Data, Component.GetComponentTransform()) : std::nullopt;
}

void ApplyRelief(UStaticMeshComponent* Terrain, const UglTFRuntimeAsset& Asset, int32_t MeshIndex) {
  const FglTFRuntimeParser* Parser = Asset.GetParser().get();
  if (!Terrain || !Parser) return;
  const std::optional<FReliefMaterial> Material = FindReliefMaterial(Parser->GetJsonRoot(), MeshIndex);
  // The whole relief is drawn with the terrain's material 0, so a part with several materials is
  // left flat.
  if (!Material || Terrain->GetNumMaterials() != 1) return;
  std::shared_ptr<const FStaticMeshData> Data = ReadableMeshData(*Terrain);
  if (!Data) return;

  // Finding the top face walks every triangle of the part, so it runs on the worker with the
  // reading of the height picture (the parser decodes it anew once its textures are built), the
  // build and the merge into the drawn mesh; only the hand-over happens on the game thread. The
  // mesh data is shared and never changed once built.
  FLumivaleSceneTasks::LaunchTrackedTask([Weak = TWeakObjectPtr<UStaticMeshComponent>(Terrain), Data = std::move(Data),
                                          ToWorld = Terrain->GetComponentTransform(), Parser = Asset.GetParser(),
                                          HeightImage = Material->HeightImage, Height = Material->HeightCm] {
    const std::optional<FReliefTriangles> Triangles = CollectTopTriangles(*Data, ToWorld);
    if (!Triangles) return;
    double PlanArea = 0;
    for (std::size_t T = 0; T + 2 < Triangles->Indices.size(); T += 3) {
      const FVector& A = Triangles->Positions[Triangles->Indices[T]];
      const FVector& B = Triangles->Positions[Triangles->Indices[T + 1]];
      const FVector& C = Triangles->Positions[Triangles->Indices[T + 2]];
      // Area seen from above, from the X and Y parts alone: corners (0,0), (400,0) and (0,300) add
      // 60000. The absolute value keeps opposite windings from cancelling out.
      PlanArea += 0.5 * std::abs((B.X - A.X) * (C.Y - A.Y) - (B.Y - A.Y) * (C.X - A.X));
    }
    const std::optional<float> Cell = ReliefCellSize(PlanArea);
    // No cell size for this area means no relief, decided before the costly decoding of the
    // picture.
    if (!Cell) return;
    FglTFRuntimeMipMap Image;
    // The byte count must match exactly, since the copy below reads four bytes for every pixel of
    // the map.
    if (!Parser->LoadImage(HeightImage, Image) || Image.PixelFormat != EPixelFormat::PF_B8G8R8A8 || Image.Width < 1 || Image.Height < 1 ||
        Image.Pixels.size() != static_cast<std::size_t>(Image.Width) * Image.Height * 4)
      return;
    FReliefHeightMap Map{Image.Width, Image.Height, {}};
    Map.Pixels.resize(static_cast<std::size_t>(Image.Width) * Image.Height);
    for (std::size_t P = 0; P < Map.Pixels.size(); ++P) Map.Pixels[P] = Image.Pixels[P * 4 + 2];  // red of BGRA
    // Held by a shared pointer so that copying the posted closure does not copy the mesh. The
    // closure moves the sections out and so can deliver them once.
    auto Sections = std::make_shared<FProcMeshPrepared>(UProceduralMeshComponent::PrepareMeshSections(BuildReliefMesh(*Triangles, Map, Height, *Cell)));
    FLumivaleSceneTasks::PostToGameThread([Weak, Sections] { ApplyReliefMesh(Weak, std::move(*Sections)); });
  });
}

void ApplyReliefMesh(const TWeakObjectPtr<UStaticMeshComponent>& Terrain, FProcMeshPrepared Sections) {
  UStaticMeshComponent* Flat = Terrain.Get();
  // The terrain may have gone while the worker ran; the finished mesh is then discarded.
  AActor* Owner = Flat ? Flat->GetOwner() : nullptr;
  if (!Owner || Sections.Sections.empty()) return;
  // Counted now, because the sections are moved away before the material loop needs the number.
  const std::size_t NumSections = Sections.Sections.size();
  auto* Relief = Owner->CreateComponent<UProceduralMeshComponent>(Flat->GetName() + " relief");
  Relief->AttachToComponent(Owner->GetRootComponent());
  Relief->SetWorldTransform(FTransform());  // the vertices are in world space already
  Relief->SetCollisionEnabled(ECollisionEnabled::NoCollision);
  Relief->SetPreparedMeshSections(std::move(Sections));
  for (std::size_t Section = 0; Section < NumSections; ++Section) Relief->SetMaterial(static_cast<int32_t>(Section), Flat->GetMaterial(0));
  // The flat part stays in place and keeps its collision, which the relief does not have; only its
  // shadow is switched off.
  Flat->SetCastShadow(false);
}
