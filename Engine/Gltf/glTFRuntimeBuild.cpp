// Building meshes and textures from a checked model (any thread; see glTFRuntimeParser.h).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>

#include <sys/mman.h>
#include <unistd.h>

#include "Gltf/glTFRuntimeModel.h"
#include "Image/ImageResize.h"
#include "Loop/ThreadPool.h"
#include "Physics/CollisionMesh.h"

using namespace glTFRuntimeDetail;

namespace {
bool Finite(const FVector3f& P) { return std::isfinite(P.X) && std::isfinite(P.Y) && std::isfinite(P.Z); }

FVector3f ToFloat(const FVector& V) { return {static_cast<float>(V.X), static_cast<float>(V.Y), static_cast<float>(V.Z)}; }

// A long array cut into runs for the pool: a mesh of a million triangles is read by every
// thread at once (the builder's own thread works through the runs too), a small one by the
// caller alone.
struct FRuns {
  std::size_t Count = 0, Length = 1;
  FRuns(std::size_t InCount, std::size_t MinLength, std::size_t MaxRuns)
      : Count(InCount), Length(std::max(MinLength, (InCount + MaxRuns - 1) / std::max<std::size_t>(MaxRuns, 1))) {}
  std::size_t Num() const { return (Count + Length - 1) / Length; }
  std::size_t Begin(std::size_t Run) const { return Run * Length; }
  std::size_t End(std::size_t Run) const { return std::min(Count, (Run + 1) * Length); }
  // Body(Run, Begin, End) for every run; returns when all are done.
  template <class FBody>
  void ForEach(FBody&& Body) const {
    if (Num() == 1) return Body(std::size_t{0}, std::size_t{0}, Count);
    ParallelFor(static_cast<int>(Num()), [&](int Run) { Body(std::size_t(Run), Begin(Run), End(Run)); });
  }
};
constexpr std::size_t MinRunLength = 32768;
std::size_t MaxRuns() { return FThreadPool::Get().NumThreads() + 1; }

// The room a mesh's arrays are about to grow into, faulted in by the pool: fresh memory costs
// more than the reading (a fault every 4 KiB, ~3 us each here), and growing an array faults it on
// one thread. A kernel without MADV_POPULATE_WRITE leaves the faults to the growing.
class FFreshRoom {
 public:
  template <class T>
  void Add(const std::vector<T>& Array, std::size_t MoreElements) {
    if (Array.capacity() < Array.size() + MoreElements) return;
    const auto Page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto Begin = (reinterpret_cast<std::uintptr_t>(Array.data() + Array.size()) + Page - 1) / Page * Page;
    const auto End = reinterpret_cast<std::uintptr_t>(Array.data() + Array.size() + MoreElements) / Page * Page;
    for (std::uintptr_t Piece = Begin; Piece < End; Piece += PieceBytes) Pieces.push_back({Piece, std::min<std::uintptr_t>(End - Piece, PieceBytes)});
  }
  void FaultIn() const {
#ifdef MADV_POPULATE_WRITE
    if (Pieces.size() < 2) return;
    ParallelFor(static_cast<int>(Pieces.size()), [this](int I) {
      (void)madvise(reinterpret_cast<void*>(Pieces[I].first), Pieces[I].second, MADV_POPULATE_WRITE);
    });
#endif
  }

 private:
  static constexpr std::uintptr_t PieceBytes = 1 << 20;
  std::vector<std::pair<std::uintptr_t, std::uintptr_t>> Pieces;
};

// Appends one triangle primitive's vertices and, to Triangles, the triangles (indices into the
// mesh) that survive; marks the vertices whose normals must be made from the faces; adds the
// surviving corners to Bounds (vertices that none uses, not finite ones among them, stay out) and
// raises Largest to the largest index kept. A corner that is not finite is stored as the origin:
// no surviving triangle uses it.
void AppendPrimitive(const tinygltf::Model& M, const tinygltf::Primitive& P, FStaticMeshData& Data, std::vector<uint8_t>& NeedsNormal,
                     bool bWithTangents, std::size_t MeshVertices, std::vector<uint32_t>& Triangles, FBox& Bounds, uint32_t& Largest) {
  const std::size_t Base = Data.Positions.size();
  FAccessorView Positions;
  ViewAccessor(M, P.attributes.at("POSITION"), Positions);
  const std::size_t N = Positions.Count;
  auto View = [&](const char* Name, FAccessorView& Out) {
    auto It = P.attributes.find(Name);
    return It != P.attributes.end() && ViewAccessor(M, It->second, Out) == EglTFRuntimeLoadError::None;
  };
  FAccessorView Normals, Tangents;
  const bool bHasNormals = View("NORMAL", Normals);
  if (bWithTangents) View("TANGENT", Tangents);
  FAccessorView UVs[2];
  bool bHasUVs[2] = {false, false};
  for (int Channel = 0; Channel < 2; ++Channel) {
    bHasUVs[Channel] = View(Channel == 0 ? "TEXCOORD_0" : "TEXCOORD_1", UVs[Channel]);
    if (!bHasUVs[Channel] && Data.UVChannels.size() <= static_cast<std::size_t>(Channel)) continue;
    while (Data.UVChannels.size() <= static_cast<std::size_t>(Channel)) {
      Data.UVChannels.emplace_back(Base);
      Data.UVChannels.back().reserve(MeshVertices);
    }
    Data.UVChannels[Channel].resize(Base);
  }
  FAccessorView Indices;
  const bool bIndexed = P.indices >= 0 && ViewAccessor(M, P.indices, Indices) == EglTFRuntimeLoadError::None;
  const FRuns Runs(NumTrianglesOf(P, bIndexed ? Indices.Count : N), MinRunLength, MaxRuns());
  FFreshRoom Room;
  Room.Add(Data.Positions, N);
  Room.Add(Data.Normals, N);
  if (bWithTangents) Room.Add(Data.Tangents, N);
  for (const std::vector<FVector2f>& Channel : Data.UVChannels) Room.Add(Channel, N);
  Room.Add(Triangles, 3 * Runs.Count);
  Room.FaultIn();
  for (std::vector<FVector2f>& Channel : Data.UVChannels) Channel.resize(Base + N);
  Data.Positions.resize(Base + N);
  Data.Normals.resize(Base + N);
  NeedsNormal.resize(Base + N);
  if (bWithTangents) Data.Tangents.resize(Base + N);

  std::vector<uint8_t> FiniteVertex(N);
  FRuns(N, MinRunLength, MaxRuns()).ForEach([&](std::size_t, std::size_t Begin, std::size_t End) {
    for (std::size_t I = Begin; I < End; ++I) {
      // Positions are three floats (the parse checked it): read as such, not component by component.
      float XYZ[3];
      std::memcpy(XYZ, Positions.Data + I * Positions.Stride, sizeof XYZ);
      const FVector3f Position = ToFloat(ToWorldPoint(XYZ[0], XYZ[1], XYZ[2]));
      FiniteVertex[I] = Finite(Position);
      Data.Positions[Base + I] = FiniteVertex[I] ? Position : FVector3f{0, 0, 0};

      FVector Normal = bHasNormals ? ToWorldDirection(ReadFloat(Normals, I, 0), ReadFloat(Normals, I, 1), ReadFloat(Normals, I, 2)) : FVector();
      const double Length = Normal.Size();
      const bool bUsable = std::isfinite(Length) && Length > 1e-6;
      Data.Normals[Base + I] = bUsable ? ToFloat(Normal / Length) : FVector3f{0, 0, 0};
      NeedsNormal[Base + I] = !bUsable;
      if (bWithTangents) {
        const FVector T = ToWorldDirection(ReadFloat(Tangents, I, 0), ReadFloat(Tangents, I, 1), ReadFloat(Tangents, I, 2));
        // The axis map is a mirror, so the bitangent's sign turns over.
        const float W = ReadFloat(Tangents, I, 3) < 0 ? 1.0f : -1.0f;
        Data.Tangents[Base + I] = {static_cast<float>(T.X), static_cast<float>(T.Y), static_cast<float>(T.Z), W};
      }
      for (int Channel = 0; Channel < 2; ++Channel)
        if (bHasUVs[Channel]) Data.UVChannels[Channel][Base + I] = FVector2f{ReadFloat(UVs[Channel], I, 0), ReadFloat(UVs[Channel], I, 1)};
    }
  });

  // Each run writes the triangles it keeps from where its own begin, and the gaps that dropped
  // ones leave are closed after, in order.
  const std::size_t First = Triangles.size();
  Triangles.resize(First + 3 * Runs.Count);
  std::vector<std::size_t> Kept(Runs.Num());
  std::vector<FBox> Boxes(Runs.Num());
  std::vector<uint32_t> Largests(Runs.Num(), 0);
  Runs.ForEach([&](std::size_t Run, std::size_t Begin, std::size_t End) {
    uint32_t* Out = Triangles.data() + First + 3 * Begin;
    FBox Box;  // its own until the end, as is the largest: neighbouring runs' entries share cache lines
    uint32_t RunLargest = 0;
    ForEachTriangleIn(P, bIndexed ? &Indices : nullptr, N, Begin, End, [&](uint32_t A, uint32_t B, uint32_t C) {
      if (A >= N || B >= N || C >= N || !FiniteVertex[A] || !FiniteVertex[B] || !FiniteVertex[C]) return;
      for (uint32_t V : {A, B, C}) {
        *Out++ = static_cast<uint32_t>(Base + V);
        Box += Data.Positions[Base + V].ToVector();
      }
      RunLargest = std::max({RunLargest, A, B, C});
    });
    Kept[Run] = static_cast<std::size_t>(Out - (Triangles.data() + First + 3 * Begin)) / 3;
    Boxes[Run] = Box;
    if (Kept[Run] > 0) Largests[Run] = static_cast<uint32_t>(Base + RunLargest);
  });
  for (const FBox& Box : Boxes) Bounds += Box;
  for (uint32_t RunLargest : Largests) Largest = std::max(Largest, RunLargest);
  std::size_t To = First;
  for (std::size_t Run = 0; Run < Runs.Num(); ++Run) {
    const std::size_t From = First + 3 * Runs.Begin(Run);
    if (From != To) std::memmove(Triangles.data() + To, Triangles.data() + From, 3 * Kept[Run] * sizeof(uint32_t));
    To += 3 * Kept[Run];
  }
  Triangles.resize(To);
}

// Area-weighted face normals for the vertices that had none usable. The world is left-handed,
// so the front side of (A, B, C) is along (C - A) x (B - A). Each run of vertices sums the faces
// round its own in triangle order, so every sum is the one a single pass makes; it looks only at
// the blocks of triangles whose corners can fall in it (in most meshes near neighbours in the
// vertex order are near in the triangle order too, so that is few).
template <class TIndex>
void MakeMissingNormals(FStaticMeshData& Data, const std::vector<TIndex>& Triangles, const std::vector<uint8_t>& NeedsNormal) {
  if (std::find(NeedsNormal.begin(), NeedsNormal.end(), uint8_t{1}) == NeedsNormal.end()) return;
  constexpr std::size_t BlockTriangles = 4096;
  const std::size_t NumTriangles = Triangles.size() / 3;
  const FRuns Blocks(NumTriangles, BlockTriangles, std::max<std::size_t>(NumTriangles, 1));
  std::vector<std::pair<uint32_t, uint32_t>> Corners(Blocks.Num());  // smallest and largest vertex of a block
  FRuns(Blocks.Num(), 8, MaxRuns()).ForEach([&](std::size_t, std::size_t First, std::size_t End) {
    for (std::size_t Block = First; Block < End; ++Block) {
      const auto [Low, High] = std::minmax_element(Triangles.begin() + 3 * Blocks.Begin(Block), Triangles.begin() + 3 * Blocks.End(Block));
      Corners[Block] = {*Low, *High};
    }
  });
  FRuns(Data.Positions.size(), MinRunLength, MaxRuns()).ForEach([&](std::size_t, std::size_t Begin, std::size_t End) {
    std::vector<FVector> Sum(End - Begin);
    auto Mine = [&](uint32_t V) { return V >= Begin && V < End; };
    for (std::size_t Block = 0; Block < Blocks.Num(); ++Block) {
      if (Corners[Block].second < Begin || Corners[Block].first >= End) continue;
      for (std::size_t I = 3 * Blocks.Begin(Block); I < 3 * Blocks.End(Block); I += 3) {
        const uint32_t A = Triangles[I], B = Triangles[I + 1], C = Triangles[I + 2];
        if (!Mine(A) && !Mine(B) && !Mine(C)) continue;
        if (!NeedsNormal[A] && !NeedsNormal[B] && !NeedsNormal[C]) continue;
        const FVector PA = Data.Positions[A].ToVector(), PB = Data.Positions[B].ToVector(), PC = Data.Positions[C].ToVector();
        const FVector Face = (PC - PA).Cross(PB - PA);
        for (uint32_t V : {A, B, C})
          if (Mine(V)) Sum[V - Begin] += Face;
      }
    }
    for (std::size_t V = Begin; V < End; ++V)
      if (NeedsNormal[V]) {
        const FVector N = Sum[V - Begin].GetSafeNormal();
        Data.Normals[V] = N.IsNearlyZero() ? FVector3f{0, 0, 1} : ToFloat(N);
      }
  });
}
}  // namespace

bool FglTFRuntimeParser::BuildStaticMeshData(int32_t MeshIndex, FglTFRuntimeMeshBuild& Out) const { return BuildMesh(MeshIndex, Out, nullptr); }

bool FglTFRuntimeParser::BuildStaticMeshDataWithCollision(int32_t MeshIndex, FglTFRuntimeMeshBuild& Out, const FOnGeometry& OnGeometry) const {
  return BuildMesh(MeshIndex, Out, &OnGeometry);
}

bool FglTFRuntimeParser::BuildMesh(int32_t MeshIndex, FglTFRuntimeMeshBuild& Out, const FOnGeometry* WithCollision) const {
  const tinygltf::Model& M = Model->Gltf;
  if (MeshIndex < 0 || static_cast<std::size_t>(MeshIndex) >= M.meshes.size()) return false;
  const tinygltf::Mesh& Mesh = M.meshes[MeshIndex];
  Out = FglTFRuntimeMeshBuild();
  auto Data = std::make_shared<FStaticMeshData>();
  bool bAllTangents = true;
  for (const tinygltf::Primitive& P : Mesh.primitives)
    if (IsTrianglePrimitive(P)) bAllTangents = bAllTangents && P.attributes.count("TANGENT") > 0;

  // The buffers take their whole size at once: grown vertex by vertex they would be copied, and
  // fresh memory touched, again and again. Positions get room for one more vertex: the
  // collision mesh shares them, and Embree loads a vertex as 16 bytes.
  std::size_t Vertices = 0, Corners = 0;
  for (const tinygltf::Primitive& P : Mesh.primitives) {
    if (!IsTrianglePrimitive(P)) continue;
    FAccessorView Positions, Indices;
    ViewAccessor(M, P.attributes.at("POSITION"), Positions);
    const std::size_t N = P.indices >= 0 && ViewAccessor(M, P.indices, Indices) == EglTFRuntimeLoadError::None ? Indices.Count : Positions.Count;
    Vertices += Positions.Count;
    Corners += 3 * NumTrianglesOf(P, N);
  }
  Data->Positions.reserve(Vertices + 1);
  Data->Normals.reserve(Vertices);
  if (bAllTangents) Data->Tangents.reserve(Vertices);
  std::vector<uint8_t> NeedsNormal;
  NeedsNormal.reserve(Vertices);
  std::vector<uint32_t> AllTriangles;
  AllTriangles.reserve(Corners);
  uint32_t Largest = 0;
  for (const tinygltf::Primitive& P : Mesh.primitives) {
    if (!IsTrianglePrimitive(P)) continue;
    const uint32_t FirstVertex = static_cast<uint32_t>(Data->Positions.size());
    const std::size_t FirstIndex = AllTriangles.size();
    AppendPrimitive(M, P, *Data, NeedsNormal, bAllTangents, Vertices, AllTriangles, Data->LocalBounds, Largest);
    FStaticMeshSection Section;
    Section.MaterialIndex = static_cast<int32_t>(Out.SlotMaterials.size());
    Section.FirstIndex = static_cast<uint32_t>(FirstIndex);
    Section.NumTriangles = static_cast<uint32_t>((AllTriangles.size() - FirstIndex) / 3);
    Section.MinVertexIndex = FirstVertex;
    Section.MaxVertexIndex = Data->Positions.empty() ? 0 : static_cast<uint32_t>(Data->Positions.size() - 1);
    Data->Sections.push_back(Section);
    Out.SlotMaterials.push_back(P.material);
    Out.SlotNames.push_back(P.material >= 0 ? M.materials[P.material].name : std::string());
  }
  for (auto& Channel : Data->UVChannels) Channel.resize(Data->Positions.size());
  Data->Positions.reserve(Data->Positions.size() + 1);  // the room above, kept whatever the count missed
  // 16-bit indices are a copy: the triangles handed over stay as they are, 32 bits wide.
  Data->Indices.Assign(std::move(AllTriangles), Largest);
  // The positions and triangles are final from here on: the collision, the long part of a large
  // mesh, starts on the pool now, beside the normals, and reads nothing written after.
  std::shared_ptr<const FCollisionMesh> Collision;
  std::optional<FParallelWork> CollisionWork;
  if (WithCollision) {
    std::vector<uint32_t> Wide = Data->Indices.Is32Bit() ? std::vector<uint32_t>{} : std::move(AllTriangles);
    CollisionWork.emplace(FThreadPool::Get(), 1, [&Collision, Shared = std::shared_ptr<const FStaticMeshData>(Data), Wide = std::move(Wide)](int) mutable {
      Collision = FCollisionMesh::Build(std::move(Shared), std::move(Wide));
    });
  }
  if (Data->Indices.Is32Bit()) MakeMissingNormals(*Data, Data->Indices.Data32(), NeedsNormal);
  else MakeMissingNormals(*Data, Data->Indices.Data16(), NeedsNormal);
  Out.Data = std::move(Data);
  if (CollisionWork) {
    if (*WithCollision) (*WithCollision)(Out);
    CollisionWork->Finish();
    Out.Collision = std::move(Collision);
  }
  return true;
}

namespace {
// The first of Items in State from Cursor on, or Items.size(); Cursor moves up to it. No item
// comes back to State once it has left it, so those before Cursor never need looking at again
// (a model of many meshes would otherwise be scanned from its first for every claim).
template <class T, class S>
std::size_t FirstIn(const std::vector<T>& Items, S State, std::size_t& Cursor) {
  while (Cursor < Items.size() && Items[Cursor].State != State) ++Cursor;
  return Cursor;
}

// Jobs on the pool that each take the next item Claim gives (its index; nothing when none is
// left) and Build it, until none is left. A parser nobody holds any more (the file failed on a
// picture) builds nothing further.
template <class FClaim, class FBuild>
void PostEarlyJobs(const std::shared_ptr<FglTFRuntimeParser>& Parser, std::size_t Jobs, FClaim Claim, FBuild Build) {
  std::weak_ptr<FglTFRuntimeParser> Weak = Parser;
  for (std::size_t Job = 0; Job < Jobs; ++Job)
    FThreadPool::Get().Post([Weak, Claim, Build] {
      for (;;) {
        const std::shared_ptr<FglTFRuntimeParser> Self = Weak.lock();
        if (!Self) return;
        const std::optional<std::size_t> Index = Claim(*Self);
        if (!Index) return;
        Build(*Self, *Index);
      }
    });
}
}  // namespace

void FglTFRuntimeParser::StartEarlyMeshBuilds(const std::shared_ptr<FglTFRuntimeParser>& Parser) {
  using EEarlyMesh = FModel::EEarlyMesh;
  const int32_t Builders = Parser->Config.EarlyMeshBuilders;
  FModel& Model = *Parser->Model;
  if (Builders <= 0) return;
  std::size_t Shown = 0;
  {
    std::lock_guard Lock(Model.EarlyMeshesMutex);
    Model.EarlyMeshes.resize(Model.Gltf.meshes.size());
    for (const tinygltf::Node& Node : Model.Gltf.nodes)
      if (Node.mesh >= 0 && Model.EarlyMeshes[Node.mesh].State == EEarlyMesh::NotEarly) {
        Model.EarlyMeshes[Node.mesh].State = EEarlyMesh::Waiting;
        ++Shown;
      }
  }
  // Each job takes the next waiting mesh itself until none is left.
  PostEarlyJobs(
      Parser, std::min<std::size_t>(Shown, Builders),
      [](FglTFRuntimeParser& Self) -> std::optional<std::size_t> {
        FModel& M = *Self.Model;
        std::lock_guard Lock(M.EarlyMeshesMutex);
        const std::size_t Index = FirstIn(M.EarlyMeshes, EEarlyMesh::Waiting, M.EarlyMeshesCursor);
        if (Index == M.EarlyMeshes.size()) return std::nullopt;
        M.EarlyMeshes[Index].State = EEarlyMesh::Building;
        return Index;
      },
      [](FglTFRuntimeParser& Self, std::size_t Index) {
        FModel& M = *Self.Model;
        // The geometry is handed over before the collision is built, so a placing waiting for
        // this mesh can show it meanwhile.
        auto Publish = [&](FglTFRuntimeMeshBuild Build, EEarlyMesh State) {
          {
            std::lock_guard Lock(M.EarlyMeshesMutex);
            M.EarlyMeshes[Index].Build = std::move(Build);
            M.EarlyMeshes[Index].State = State;
          }
          M.EarlyMeshBuilt.notify_all();
        };
        FglTFRuntimeMeshBuild Build = Self.BuildEarlyMesh(static_cast<int32_t>(Index), [&](const FglTFRuntimeMeshBuild& Geometry) {
          Publish(Geometry, EEarlyMesh::GeometryBuilt);
        });
        Publish(std::move(Build), EEarlyMesh::Built);
      });
}

bool FglTFRuntimeParser::TakeEarlyMeshBuild(int32_t MeshIndex, FglTFRuntimeMeshBuild& Out, const FOnGeometry& OnGeometry) const {
  using EEarlyMesh = FModel::EEarlyMesh;
  std::unique_lock Lock(Model->EarlyMeshesMutex);
  if (MeshIndex < 0 || static_cast<std::size_t>(MeshIndex) >= Model->EarlyMeshes.size()) return false;
  FModel::FEarlyMesh& Early = Model->EarlyMeshes[MeshIndex];
  // A job building it now finishes it: waiting for that is shorter than building it again.
  Model->EarlyMeshBuilt.wait(Lock, [&] { return Early.State != EEarlyMesh::Building; });
  if (Early.State == EEarlyMesh::GeometryBuilt) {
    if (OnGeometry) {
      const FglTFRuntimeMeshBuild Geometry = Early.Build;
      Lock.unlock();
      OnGeometry(Geometry);
      Lock.lock();
    }
    Model->EarlyMeshBuilt.wait(Lock, [&] { return Early.State != EEarlyMesh::GeometryBuilt; });
  }
  const EEarlyMesh Was = Early.State;
  if (Was == EEarlyMesh::NotEarly || Was == EEarlyMesh::Taken) return false;
  Early.State = EEarlyMesh::Taken;
  if (Was == EEarlyMesh::Built) {
    Out = std::move(Early.Build);
    Early.Build = FglTFRuntimeMeshBuild{};
    return true;
  }
  Lock.unlock();
  Out = BuildEarlyMesh(MeshIndex, OnGeometry);
  return true;
}

FglTFRuntimeMeshBuild FglTFRuntimeParser::BuildEarlyMesh(int32_t MeshIndex, const FOnGeometry& OnGeometry) const {
  FglTFRuntimeMeshBuild Build;
  // A mesh that cannot be built is given empty.
  const bool bBuilt = Config.bEarlyMeshCollision ? BuildStaticMeshDataWithCollision(MeshIndex, Build, OnGeometry) : BuildStaticMeshData(MeshIndex, Build);
  if (!bBuilt) Build = FglTFRuntimeMeshBuild{};
  return Build;
}

std::vector<FglTFRuntimeTextureNeed> FglTFRuntimeParser::TextureNeedsOfMaterial(int32_t MaterialIndex) const {
  std::vector<FglTFRuntimeTextureNeed> Needs;
  FglTFRuntimeMaterialDesc Desc;
  if (!DescribeMaterial(MaterialIndex, Desc)) return Needs;
  for (const FglTFRuntimeTextureSlot& Slot : MaterialTextureSlots) {
    const FglTFRuntimeTextureNeed Need{(Desc.*Slot.Ref).TextureIndex, Slot.bSRGB};
    if (Need.TextureIndex >= 0 && std::find(Needs.begin(), Needs.end(), Need) == Needs.end()) Needs.push_back(Need);
  }
  return Needs;
}

namespace {
// The same levels come of two settings when these parts agree.
bool SameLevels(const FglTFRuntimeMaterialsConfig& A, const FglTFRuntimeMaterialsConfig& B) {
  return A.bGeneratesMipMaps == B.bGeneratesMipMaps && A.bLoadMipMaps == B.bLoadMipMaps && A.ImagesConfig.Group == B.ImagesConfig.Group;
}

// The meshes of the nodes in the order a placing meets them (depth first from each scene's
// roots, each node once, as deep as a placing goes).
void MeshesInPlacingOrder(const tinygltf::Model& M, int Node, int Depth, std::vector<bool>& Visited, std::vector<int>& Out) {
  constexpr int MaxNodeDepth = 256;
  if (Depth > MaxNodeDepth || Node < 0 || static_cast<std::size_t>(Node) >= M.nodes.size() || Visited[Node]) return;
  Visited[Node] = true;
  if (M.nodes[Node].mesh >= 0) Out.push_back(M.nodes[Node].mesh);
  for (int Child : M.nodes[Node].children) MeshesInPlacingOrder(M, Child, Depth + 1, Visited, Out);
}
}  // namespace

void FglTFRuntimeParser::StartEarlyTextureBuilds(const std::shared_ptr<FglTFRuntimeParser>& Parser) {
  using EEarlyMesh = FModel::EEarlyMesh;
  const int32_t Builders = Parser->Config.EarlyTextureBuilders;
  FModel& Model = *Parser->Model;
  if (Builders <= 0) return;
  const tinygltf::Model& Gltf = Model.Gltf;
  std::vector<bool> Visited(Gltf.nodes.size(), false);
  std::vector<int> Meshes;
  for (const tinygltf::Scene& Scene : Gltf.scenes)
    for (int Node : Scene.nodes) MeshesInPlacingOrder(Gltf, Node, 0, Visited, Meshes);
  // Each material is asked once: a model shares a few among many parts, and the parse waits for this.
  std::vector<bool> AskedMaterial(Gltf.materials.size(), false);
  std::vector<FglTFRuntimeTextureNeed> Needs;
  for (int Mesh : Meshes)
    for (const tinygltf::Primitive& P : Gltf.meshes[Mesh].primitives) {
      if (P.material < 0 || static_cast<std::size_t>(P.material) >= AskedMaterial.size() || AskedMaterial[P.material]) continue;
      AskedMaterial[P.material] = true;
      for (const FglTFRuntimeTextureNeed& Need : Parser->TextureNeedsOfMaterial(P.material))
        if (std::find(Needs.begin(), Needs.end(), Need) == Needs.end()) Needs.push_back(Need);
    }
  {
    std::lock_guard Lock(Model.EarlyTexturesMutex);
    for (const FglTFRuntimeTextureNeed& Need : Needs) Model.EarlyTextures.emplace_back().Need = Need;
  }
  // Each job takes the next waiting texture itself, waits for its picture and builds it, until
  // none is left or a placing has asked for one.
  PostEarlyJobs(
      Parser, std::min<std::size_t>(Needs.size(), Builders),
      [](FglTFRuntimeParser& Self) -> std::optional<std::size_t> {
        FModel& M = *Self.Model;
        std::lock_guard Lock(M.EarlyTexturesMutex);
        const std::size_t Index = FirstIn(M.EarlyTextures, EEarlyMesh::Waiting, M.EarlyTexturesCursor);
        if (M.bEarlyTexturesClosed || Index == M.EarlyTextures.size()) return std::nullopt;
        M.EarlyTextures[Index].State = EEarlyMesh::Building;
        ++M.EarlyTexturesBuilding;
        return Index;
      },
      [](FglTFRuntimeParser& Self, std::size_t Index) {
        FModel& M = *Self.Model;
        const FglTFRuntimeTextureNeed Need = M.EarlyTextures[Index].Need;
        const int Source = TextureSource(M.Gltf, Self.Root, Need.TextureIndex);
        bool bPicture = true;
        if (Source >= 0 && static_cast<std::size_t>(Source) < M.Images.size()) {
          std::unique_lock Lock(M.ImagesMutex);
          M.PictureReady.wait(Lock, [&] { return M.PictureSettled[Source] || M.bParseEnded; });
          bPicture = M.PictureSettled[Source];
        }
        FglTFRuntimeTextureBuild Build;
        // A parse that ended before the picture came failed: nothing is built for it.
        const bool bBuilt = bPicture && Self.BuildTexture(Need.TextureIndex, Self.Config.EarlyTextureMaterials, Need.bSRGB, Build);
        {
          std::lock_guard Lock(M.EarlyTexturesMutex);
          FModel::FEarlyTexture& Early = M.EarlyTextures[Index];
          Early.Build = std::move(Build);
          Early.bBuilt = bBuilt;
          Early.State = bPicture ? EEarlyMesh::Built : EEarlyMesh::Taken;
          --M.EarlyTexturesBuilding;
        }
        M.EarlyTextureBuilt.notify_all();
      });
}

void FglTFRuntimeParser::FModel::StopEarlyBuilds() {
  {
    std::unique_lock Lock(EarlyMeshesMutex);
    for (FEarlyMesh& Early : EarlyMeshes)
      if (Early.State == EEarlyMesh::Waiting) Early.State = EEarlyMesh::Taken;
    EarlyMeshBuilt.wait(Lock, [&] {
      return std::none_of(EarlyMeshes.begin(), EarlyMeshes.end(),
                          [](const FEarlyMesh& Early) { return Early.State == EEarlyMesh::Building || Early.State == EEarlyMesh::GeometryBuilt; });
    });
  }
  std::unique_lock Lock(EarlyTexturesMutex);
  bEarlyTexturesClosed = true;
  EarlyTextureBuilt.wait(Lock, [&] { return EarlyTexturesBuilding == 0; });
}

std::optional<bool> FglTFRuntimeParser::TakeEarlyTextureBuild(const FglTFRuntimeTextureNeed& Need, const FglTFRuntimeMaterialsConfig& MaterialsConfig,
                                                              FglTFRuntimeTextureBuild& Out) const {
  using EEarlyMesh = FModel::EEarlyMesh;
  std::unique_lock Lock(Model->EarlyTexturesMutex);
  Model->bEarlyTexturesClosed = true;
  auto It = std::find_if(Model->EarlyTextures.begin(), Model->EarlyTextures.end(), [&](const FModel::FEarlyTexture& T) { return T.Need == Need; });
  if (It != Model->EarlyTextures.end() && SameLevels(MaterialsConfig, Config.EarlyTextureMaterials)) {
    // A job building it now finishes it: waiting for that is shorter than building it again.
    Model->EarlyTextureBuilt.wait(Lock, [&] { return It->State != EEarlyMesh::Building; });
    const EEarlyMesh Was = It->State;
    It->State = EEarlyMesh::Taken;
    if (Was == EEarlyMesh::Built) {
      Out = std::move(It->Build);
      It->Build = FglTFRuntimeTextureBuild{};
      return It->bBuilt;
    }
    if (Was == EEarlyMesh::Waiting) {
      // No job started it: built here in a free place among the early builds, so the builds at
      // once stay as many.
      const int32_t Places = std::max(Config.EarlyTextureBuilders, 1);
      Model->EarlyTextureBuilt.wait(Lock, [&] { return Model->EarlyTexturesBuilding < Places; });
      ++Model->EarlyTexturesBuilding;
      Lock.unlock();
      const bool bBuilt = BuildTexture(Need.TextureIndex, MaterialsConfig, Need.bSRGB, Out);
      Lock.lock();
      --Model->EarlyTexturesBuilding;
      Lock.unlock();
      Model->EarlyTextureBuilt.notify_all();
      return bBuilt;
    }
  }
  // The caller builds it once the early jobs are done.
  Model->EarlyTextureBuilt.wait(Lock, [&] { return Model->EarlyTexturesBuilding == 0; });
  return std::nullopt;
}

namespace {
std::mutex HooksMutex;
uint64_t LastHook = 0;
std::shared_ptr<const std::map<uint64_t, FglTFRuntimeParser::FImageMipsHook>>& Hooks() {
  // Never destroyed: a parse on a background thread may still read the hooks while the process ends.
  static auto* const Instance = new std::shared_ptr<const std::map<uint64_t, FglTFRuntimeParser::FImageMipsHook>>(
      std::make_shared<std::map<uint64_t, FglTFRuntimeParser::FImageMipsHook>>());
  return *Instance;
}

ETextureAddress AddressOf(int Wrap) {
  if (Wrap == TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE) return ETextureAddress::Clamp;
  if (Wrap == TINYGLTF_TEXTURE_WRAP_MIRRORED_REPEAT) return ETextureAddress::Mirror;
  return ETextureAddress::Wrap;
}
}  // namespace

uint64_t FglTFRuntimeParser::AddImageMipsHook(FImageMipsHook Hook) {
  std::lock_guard Lock(HooksMutex);
  auto Next = std::make_shared<std::map<uint64_t, FImageMipsHook>>(*Hooks());
  (*Next)[++LastHook] = std::move(Hook);
  Hooks() = std::move(Next);
  return LastHook;
}

void FglTFRuntimeParser::RemoveImageMipsHook(uint64_t Handle) {
  std::lock_guard Lock(HooksMutex);
  auto Next = std::make_shared<std::map<uint64_t, FImageMipsHook>>(*Hooks());
  Next->erase(Handle);
  Hooks() = std::move(Next);
}

namespace {
// The same bytes decoded the same way as at the parse: the same pixels, and no failure.
FDecodedImage DecodeAgain(const glTFRuntimeDetail::FModelImage& Image, const FImageLimits& Limits) {
  return FImageDecoder::Decode(Image.Encoded.data(), Image.Encoded.size(), Limits);
}
}  // namespace

std::shared_ptr<const FDecodedImage> FglTFRuntimeParser::FModel::Picture(int32_t Index, const FImageLimits& Limits) {
  if (Index < 0 || static_cast<std::size_t>(Index) >= Images.size() || Images[Index].Encoded.empty()) return nullptr;
  {
    std::lock_guard Lock(ImagesMutex);
    if (Images[Index].Decoded) return Images[Index].Decoded;
  }
  auto Image = std::make_shared<FDecodedImage>(DecodeAgain(Images[Index], Limits));
  return Image->Error == EImageError::None ? Image : nullptr;
}

bool FglTFRuntimeParser::FModel::TakePictureForTexture(int32_t Index, const FImageLimits& Limits, FDecodedImage& Out) {
  if (Index < 0 || static_cast<std::size_t>(Index) >= Images.size() || Images[Index].Encoded.empty()) return false;
  std::shared_ptr<const FDecodedImage> Shared;
  {
    std::lock_guard Lock(ImagesMutex);
    glTFRuntimeDetail::FModelImage& Image = Images[Index];
    if (Image.Decoded) {
      const bool bLast = Image.TexturesToBuild <= 1;
      // Every other reader takes its own reference under this lock, so a count of one means
      // nobody is copying the pixels now or can start to.
      if (bLast && Image.Decoded.use_count() == 1) {
        Out = std::move(*Image.Decoded);
        Image.Decoded.reset();
        Image.TexturesToBuild = 0;
        return true;
      }
      Shared = bLast ? std::move(Image.Decoded) : Image.Decoded;
      if (Image.TexturesToBuild > 0) --Image.TexturesToBuild;
    }
  }
  if (Shared) {
    Out = *Shared;
    return true;
  }
  Out = DecodeAgain(Images[Index], Limits);
  return Out.Error == EImageError::None;
}

std::size_t FglTFRuntimeParser::HeldPictureBytes() const {
  std::lock_guard Lock(Model->ImagesMutex);
  std::size_t Bytes = 0;
  for (const glTFRuntimeDetail::FModelImage& Image : Model->Images)
    if (Image.Decoded) Bytes += Image.Decoded->Pixels.size();
  return Bytes;
}

bool FglTFRuntimeParser::LoadImage(int32_t ImageIndex, FglTFRuntimeMipMap& Out) const {
  const std::shared_ptr<const FDecodedImage> Image = Model->Picture(ImageIndex, Config.ImageLimits);
  if (!Image) return false;
  Out = {-1, EPixelFormat::PF_B8G8R8A8, Image->Width, Image->Height, Image->Pixels};
  return true;
}

bool FglTFRuntimeParser::BuildTexture(int32_t TextureIndex, const FglTFRuntimeMaterialsConfig& MaterialsConfig, bool bSRGB,
                                      FglTFRuntimeTextureBuild& Out) const {
  const tinygltf::Model& M = Model->Gltf;
  if (TextureIndex < 0 || static_cast<std::size_t>(TextureIndex) >= M.textures.size()) return false;
  const int Source = TextureSource(M, Root, TextureIndex);
  FDecodedImage Image;
  if (!Model->TakePictureForTexture(Source, Config.ImageLimits, Image)) return false;
  Out = FglTFRuntimeTextureBuild();
  Out.bSRGB = bSRGB;
  const int Sampler = M.textures[TextureIndex].sampler;
  if (Sampler >= 0) {
    Out.AddressX = AddressOf(M.samplers[Sampler].wrapS);
    Out.AddressY = AddressOf(M.samplers[Sampler].wrapT);
  }
  Out.Mips.push_back({TextureIndex, EPixelFormat::PF_B8G8R8A8, Image.Width, Image.Height, std::move(Image.Pixels)});
  std::shared_ptr<const std::map<uint64_t, FImageMipsHook>> Snapshot;
  {
    std::lock_guard Lock(HooksMutex);
    Snapshot = Hooks();
  }
  for (const auto& [Handle, Hook] : *Snapshot) Hook(*this, Out.Mips, MaterialsConfig.ImagesConfig);
  if (Out.Mips.empty()) return false;
  if (!MaterialsConfig.bLoadMipMaps) Out.Mips.resize(1);
  if (MaterialsConfig.bGeneratesMipMaps && Out.Mips.size() == 1) {
    const int32_t Wrap = (Out.AddressX == ETextureAddress::Clamp ? 0 : ResizeWrapFlags::RepeatX) | (Out.AddressY == ETextureAddress::Clamp ? 0 : ResizeWrapFlags::RepeatY);
    while (Out.Mips.back().Width > 1 || Out.Mips.back().Height > 1) {
      const FglTFRuntimeMipMap& Last = Out.Mips.back();
      FglTFRuntimeMipMap Next{TextureIndex, EPixelFormat::PF_B8G8R8A8, std::max(Last.Width / 2, 1), std::max(Last.Height / 2, 1), {}};
      Next.Pixels = FImageResize::ResizeBGRA(Last.Pixels, Last.Width, Last.Height, Next.Width, Next.Height, bSRGB, EResizeFilter::Box, Wrap);
      if (Next.Pixels.empty()) break;
      Out.Mips.push_back(std::move(Next));
    }
  }
  return true;
}
