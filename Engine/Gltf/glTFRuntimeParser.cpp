#include "Gltf/glTFRuntimeParser.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <span>

#include "Gltf/glTFRuntimeModel.h"
#include "Loop/ThreadPool.h"

using namespace glTFRuntimeDetail;
using Json = nlohmann::json;

const char* LoadErrorText(EglTFRuntimeLoadError Error) {
  switch (Error) {
    case EglTFRuntimeLoadError::None: return "none";
    case EglTFRuntimeLoadError::Empty: return "no bytes";
    case EglTFRuntimeLoadError::NotGltf: return "not a glTF file";
    case EglTFRuntimeLoadError::TruncatedHeader: return "truncated header";
    case EglTFRuntimeLoadError::BadChunkLength: return "bad chunk length";
    case EglTFRuntimeLoadError::MalformedJson: return "malformed JSON";
    case EglTFRuntimeLoadError::Malformed: return "malformed document";
    case EglTFRuntimeLoadError::OutsideReference: return "outside reference";
    case EglTFRuntimeLoadError::BufferViewOutOfRange: return "buffer view out of range";
    case EglTFRuntimeLoadError::AccessorOutOfRange: return "accessor out of range";
    case EglTFRuntimeLoadError::IndexOutOfRange: return "index out of range";
    case EglTFRuntimeLoadError::BadReference: return "bad reference";
    case EglTFRuntimeLoadError::ImageTooLarge: return "image too large";
    case EglTFRuntimeLoadError::ImageMalformed: return "image malformed";
    case EglTFRuntimeLoadError::TooLarge: return "too large";
  }
  return "unknown";
}

namespace {
using EError = EglTFRuntimeLoadError;

struct FFailure {
  EError Error = EError::None;
  std::string Detail;
  explicit operator bool() const { return Error != EError::None; }
};
FFailure Fail(EError Error, std::string Detail = {}) { return {Error, std::move(Detail)}; }

uint32_t Read32(const uint8_t* P) { return uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24; }

// The document's chunks inside the file's bytes.
struct FContainer {
  const uint8_t* Json = nullptr;
  std::size_t JsonSize = 0;
  const uint8_t* Bin = nullptr;
  std::size_t BinSize = 0;
  const uint8_t* Whole = nullptr;  // the binary file as tinygltf reads it
  std::size_t WholeSize = 0;
  bool bBinary = false;
};

constexpr uint32_t ChunkJson = 0x4E4F534A;
constexpr uint32_t ChunkBin = 0x004E4942;

FFailure ReadContainer(const uint8_t* Bytes, std::size_t Size, FContainer& Out) {
  if (Size == 0) return Fail(EError::Empty);
  if (Size >= 4 && std::memcmp(Bytes, "glTF", 4) == 0) {
    if (Size < 20) return Fail(EError::TruncatedHeader, "shorter than the 20-byte header");
    const uint32_t Version = Read32(Bytes + 4), Length = Read32(Bytes + 8);
    if (Version != 2) return Fail(EError::NotGltf, "binary glTF version " + std::to_string(Version));
    if (Length > Size) return Fail(EError::TruncatedHeader, "file shorter than its stated length");
    if (Length < 20) return Fail(EError::BadChunkLength, "stated length below the header");
    const uint32_t JsonLength = Read32(Bytes + 12);
    if (Read32(Bytes + 16) != ChunkJson) return Fail(EError::BadChunkLength, "first chunk is not JSON");
    if (JsonLength == 0 || uint64_t{20} + JsonLength > Length) return Fail(EError::BadChunkLength, "JSON chunk past the end");
    Out.Json = Bytes + 20;
    Out.JsonSize = JsonLength;
    const uint64_t BinStart = uint64_t{20} + JsonLength;
    if (BinStart < Length) {
      if (BinStart + 8 > Length) return Fail(EError::BadChunkLength, "binary chunk header past the end");
      const uint32_t BinLength = Read32(Bytes + BinStart);
      if (Read32(Bytes + BinStart + 4) != ChunkBin) return Fail(EError::BadChunkLength, "second chunk is not BIN");
      if (BinStart + 8 + BinLength > Length) return Fail(EError::BadChunkLength, "binary chunk past the end");
      if (BinLength < 4) return Fail(EError::BadChunkLength, "binary chunk below 4 bytes");
      Out.Bin = Bytes + BinStart + 8;
      Out.BinSize = BinLength;
    }
    Out.Whole = Bytes;
    Out.WholeSize = Length;
    Out.bBinary = true;
    return {};
  }
  std::size_t First = 0;
  while (First < Size && (Bytes[First] == ' ' || Bytes[First] == '\t' || Bytes[First] == '\r' || Bytes[First] == '\n')) ++First;
  if (First < Size && Bytes[First] == '{') {
    Out.Json = Bytes;
    Out.JsonSize = Size;
    return {};
  }
  return Fail(EError::NotGltf);
}

// Unpacks gzip bytes, refusing more than Cap bytes.
FFailure Gunzip(const uint8_t* Bytes, std::size_t Size, uint64_t Cap, std::vector<uint8_t>& Out) {
  z_stream Stream{};
  if (inflateInit2(&Stream, 16 + MAX_WBITS) != Z_OK) return Fail(EError::NotGltf, "gzip");
  Stream.next_in = const_cast<Bytef*>(Bytes);
  Stream.avail_in = static_cast<uInt>(std::min<std::size_t>(Size, UINT32_MAX));
  std::size_t Fed = Stream.avail_in;
  int Status = Z_OK;
  uint8_t Chunk[65536];
  while (Status != Z_STREAM_END) {
    if (Stream.avail_in == 0 && Fed < Size) {
      Stream.avail_in = static_cast<uInt>(std::min<std::size_t>(Size - Fed, UINT32_MAX));
      Fed += Stream.avail_in;
    }
    Stream.next_out = Chunk;
    Stream.avail_out = sizeof Chunk;
    Status = inflate(&Stream, Z_NO_FLUSH);
    if (Status != Z_OK && Status != Z_STREAM_END) {
      inflateEnd(&Stream);
      return Fail(EError::NotGltf, "broken gzip data");
    }
    const std::size_t Produced = sizeof Chunk - Stream.avail_out;
    if (Out.size() + Produced > Cap) {
      inflateEnd(&Stream);
      return Fail(EError::TooLarge, "gzip unpacks past the limit");
    }
    Out.insert(Out.end(), Chunk, Chunk + Produced);
    if (Produced == 0 && Stream.avail_in == 0 && Fed >= Size && Status != Z_STREAM_END) {
      inflateEnd(&Stream);
      return Fail(EError::NotGltf, "truncated gzip data");
    }
  }
  inflateEnd(&Stream);
  return {};
}

bool IsDataUri(const std::string& Uri) { return Uri.rfind("data:", 0) == 0; }

// A non-negative integer member, or nothing.
std::optional<uint64_t> Unsigned(const Json& Object, const char* Key) {
  auto It = Object.find(Key);
  if (It == Object.end()) return std::nullopt;
  if (It->is_number_unsigned()) return It->get<uint64_t>();
  if (It->is_number_integer() && It->get<int64_t>() >= 0) return static_cast<uint64_t>(It->get<int64_t>());
  if (It->is_number_float()) {
    const double D = It->get<double>();
    if (D >= 0 && D < 1.8e19 && D == static_cast<double>(static_cast<uint64_t>(D))) return static_cast<uint64_t>(D);
  }
  return std::nullopt;
}

// Checks, before tinygltf reads anything, what it would otherwise trust: that every buffer and
// picture is inside the file and every buffer view inside its buffer.
// Documents nested deeper than this are refused: readers of extras may then recurse safely.
constexpr int MaxJsonDepth = 64;
bool WithinDepth(const Json& Root) {
  std::vector<std::pair<const Json*, int>> Stack = {{&Root, 1}};
  while (!Stack.empty()) {
    auto [Value, Depth] = Stack.back();
    Stack.pop_back();
    if (Depth > MaxJsonDepth) return false;
    if (Value->is_structured())
      for (const Json& Child : *Value) Stack.emplace_back(&Child, Depth + 1);
  }
  return true;
}

FFailure CheckReferences(const Json& Root, const FContainer& File) {
  if (!WithinDepth(Root)) return Fail(EError::Malformed, "the document is nested too deeply");
  std::vector<uint64_t> BufferLengths;
  if (auto It = Root.find("buffers"); It != Root.end()) {
    if (!It->is_array()) return Fail(EError::Malformed, "buffers is not an array");
    for (const Json& B : *It) {
      if (!B.is_object()) return Fail(EError::Malformed, "a buffer is not an object");
      const auto Length = Unsigned(B, "byteLength");
      if (!Length || *Length == 0) return Fail(EError::Malformed, "a buffer without a byte length");
      auto Uri = B.find("uri");
      if (Uri != B.end()) {
        if (!Uri->is_string() || !IsDataUri(Uri->get<std::string>())) return Fail(EError::OutsideReference, "a buffer outside the file");
        // A data URI holds at most three bytes for every four characters.
        if (*Length > Uri->get<std::string>().size()) return Fail(EError::BufferViewOutOfRange, "a data buffer shorter than its length");
      } else if (!File.bBinary || BufferLengths.size() != 0 || *Length > File.BinSize) {
        return Fail(EError::BufferViewOutOfRange, "a buffer past the binary chunk");
      }
      BufferLengths.push_back(*Length);
    }
  }
  if (auto It = Root.find("bufferViews"); It != Root.end()) {
    if (!It->is_array()) return Fail(EError::Malformed, "bufferViews is not an array");
    for (const Json& V : *It) {
      if (!V.is_object()) return Fail(EError::Malformed, "a buffer view is not an object");
      const auto Buffer = Unsigned(V, "buffer");
      const auto Length = Unsigned(V, "byteLength");
      const uint64_t Offset = Unsigned(V, "byteOffset").value_or(0);
      if (!Buffer || *Buffer >= BufferLengths.size()) return Fail(EError::BadReference, "a buffer view names no buffer");
      if (!Length || *Length == 0) return Fail(EError::Malformed, "a buffer view without a byte length");
      if (Offset > BufferLengths[*Buffer] || *Length > BufferLengths[*Buffer] - Offset)
        return Fail(EError::BufferViewOutOfRange, "a buffer view past its buffer");
    }
  }
  if (auto It = Root.find("images"); It != Root.end()) {
    if (!It->is_array()) return Fail(EError::Malformed, "images is not an array");
    for (const Json& I : *It) {
      if (!I.is_object()) return Fail(EError::Malformed, "an image is not an object");
      auto Uri = I.find("uri");
      if (Uri != I.end()) {
        if (!Uri->is_string() || !IsDataUri(Uri->get<std::string>())) return Fail(EError::OutsideReference, "an image outside the file");
        const std::string& Text = Uri->get_ref<const std::string&>();
        const auto Comma = Text.find(',');
        if (Comma == std::string::npos || Comma + 1 >= Text.size()) return Fail(EError::ImageMalformed, "an empty data image");
      } else if (I.find("bufferView") == I.end()) {
        return Fail(EError::Malformed, "an image with neither data nor buffer view");
      }
    }
  }
  return {};
}

// tinygltf's file system: every path refused.
bool RefuseExists(const std::string&, void*) { return false; }
std::string RefuseExpand(const std::string&, void*) { return {}; }
bool RefuseRead(std::vector<unsigned char>*, std::string* Err, const std::string&, void*) {
  if (Err) *Err += "outside files are not read\n";
  return false;
}
bool RefuseWrite(std::string* Err, const std::string&, const std::vector<unsigned char>&, void*) {
  if (Err) *Err += "files are not written\n";
  return false;
}

// tinygltf copies a binary file's binary chunk into the model's first buffer: tens of megabytes
// into fresh pages, most of the time reading such a file takes. So it reads a document that names
// that buffer by an address only its file system here answers, with the file's own bytes, handed
// over whole without a copy; the views into that buffer are moved by where the chunk starts.
constexpr const char* HandedOverFile = "the file itself";
struct FFileHandover {
  std::vector<uint8_t>* Bytes = nullptr;  // until tinygltf has taken them
};
bool HandedOverExists(const std::string& Path, void* User) {
  return Path == HandedOverFile && static_cast<FFileHandover*>(User)->Bytes;
}
std::string PathAsGiven(const std::string& Path, void*) { return Path; }
bool HandOver(std::vector<unsigned char>* Out, std::string* Err, const std::string& Path, void* User) {
  auto* Handover = static_cast<FFileHandover*>(User);
  if (Path != HandedOverFile || !Handover->Bytes) return RefuseRead(Out, Err, Path, nullptr);
  Out->swap(*Handover->Bytes);
  Handover->Bytes = nullptr;
  return true;
}

// The checked document as tinygltf is to read it with the file handed over (see above); Root is
// left as written. Empty when the first buffer is not the binary chunk.
std::string DocumentWithFileHandedOver(Json& Root, const FContainer& File, const std::vector<uint8_t>& Bytes) {
  const auto Buffers = Root.find("buffers");
  if (!File.bBinary || !File.Bin || Buffers == Root.end() || !Buffers->is_array() || Buffers->empty() ||
      (*Buffers)[0].contains("uri"))
    return {};
  const uint64_t ChunkStart = static_cast<uint64_t>(File.Bin - Bytes.data());
  Json& First = (*Buffers)[0];
  const Json FirstAsWritten = First;
  First["uri"] = HandedOverFile;
  First["byteLength"] = Bytes.size();
  struct FMovedView {
    Json* View;
    std::optional<Json> OffsetAsWritten;
  };
  std::vector<FMovedView> Moved;
  if (const auto Views = Root.find("bufferViews"); Views != Root.end() && Views->is_array()) {
    for (Json& View : *Views) {
      if (Unsigned(View, "buffer") != 0u) continue;
      const auto Offset = View.find("byteOffset");
      Moved.push_back({&View, Offset != View.end() ? std::optional<Json>(*Offset) : std::nullopt});
      View["byteOffset"] = Unsigned(View, "byteOffset").value_or(0) + ChunkStart;
    }
  }
  std::string Document = Root.dump(-1, ' ', false, Json::error_handler_t::replace);
  First = FirstAsWritten;
  for (FMovedView& Each : Moved) {
    if (Each.OffsetAsWritten) (*Each.View)["byteOffset"] = std::move(*Each.OffsetAsWritten);
    else Each.View->erase("byteOffset");
  }
  return Document;
}

// Keeps where each picture's bytes are; they are decoded after the document is read, on several
// threads. A picture in a buffer view is read where tinygltf keeps the buffer for the model's
// life; one unpacked from a data address comes in a scratch buffer and is copied.
struct FStashedPicture {
  std::span<const uint8_t> Bytes;
  std::vector<uint8_t> Unpacked;
};
struct FImageStash {
  std::map<int, FStashedPicture> Pictures;
};
bool StashImage(tinygltf::Image* Image, const int Index, std::string*, std::string*, int, int, const unsigned char* Bytes, int Size, void* User) {
  if (!Bytes || Size <= 0) return false;
  FStashedPicture& Picture = static_cast<FImageStash*>(User)->Pictures[Index];
  if (Image && Image->bufferView >= 0) {
    Picture.Bytes = {Bytes, static_cast<std::size_t>(Size)};
  } else {
    Picture.Unpacked.assign(Bytes, Bytes + Size);
    Picture.Bytes = Picture.Unpacked;
  }
  return true;
}

bool InRange(int Index, std::size_t Size) { return Index >= 0 && static_cast<std::size_t>(Index) < Size; }
bool InRangeOrNone(int Index, std::size_t Size) { return Index == -1 || InRange(Index, Size); }

const Json* FindPath(const Json& Root, std::initializer_list<const char*> Path) {
  const Json* At = &Root;
  for (const char* Key : Path) {
    if (!At->is_object()) return nullptr;
    auto It = At->find(Key);
    if (It == At->end()) return nullptr;
    At = &*It;
  }
  return At;
}

}  // namespace

int glTFRuntimeDetail::TextureSource(const tinygltf::Model& Model, const Json& Root, int TextureIndex) {
  const tinygltf::Texture& T = Model.textures[TextureIndex];
  if (T.source >= 0) return T.source;
  const Json* Textures = FindPath(Root, {"textures"});
  if (!Textures || !Textures->is_array() || static_cast<std::size_t>(TextureIndex) >= Textures->size()) return -1;
  const Json* Webp = FindPath((*Textures)[TextureIndex], {"extensions", "EXT_texture_webp", "source"});
  return Webp && Webp->is_number_integer() ? Webp->get<int>() : -1;
}

namespace {
int NodeLight(const Json& Root, int NodeIndex) {
  const Json* Nodes = FindPath(Root, {"nodes"});
  if (!Nodes || !Nodes->is_array() || static_cast<std::size_t>(NodeIndex) >= Nodes->size()) return -1;
  const Json* Light = FindPath((*Nodes)[NodeIndex], {"extensions", "KHR_lights_punctual", "light"});
  return Light && Light->is_number_integer() ? Light->get<int>() : -1;
}

// The scenes name nodes, the nodes meshes, children and lights that exist.
FFailure CheckNodeReferences(const tinygltf::Model& M, const Json& Root) {
  for (const tinygltf::Scene& S : M.scenes)
    for (int N : S.nodes)
      if (!InRange(N, M.nodes.size())) return Fail(EError::BadReference, "a scene names a missing node");
  for (std::size_t I = 0; I < M.nodes.size(); ++I) {
    const tinygltf::Node& N = M.nodes[I];
    if (!InRangeOrNone(N.mesh, M.meshes.size())) return Fail(EError::BadReference, "a node names a missing mesh");
    for (int C : N.children)
      if (!InRange(C, M.nodes.size())) return Fail(EError::BadReference, "a node names a missing child");
    if (!InRangeOrNone(NodeLight(Root, static_cast<int>(I)), M.lights.size())) return Fail(EError::BadReference, "a node names a missing light");
  }
  return {};
}

// The textures name images and samplers, the materials textures that exist.
FFailure CheckTextureReferences(const tinygltf::Model& M, const Json& Root) {
  for (const tinygltf::Texture& T : M.textures)
    if (!InRangeOrNone(T.source, M.images.size()) || !InRangeOrNone(T.sampler, M.samplers.size()))
      return Fail(EError::BadReference, "a texture names a missing image or sampler");
  for (std::size_t T = 0; T < M.textures.size(); ++T)
    if (!InRangeOrNone(TextureSource(M, Root, static_cast<int>(T)), M.images.size())) return Fail(EError::BadReference, "a texture names a missing image");
  for (const tinygltf::Material& Mat : M.materials) {
    for (int T : {Mat.pbrMetallicRoughness.baseColorTexture.index, Mat.pbrMetallicRoughness.metallicRoughnessTexture.index,
                  Mat.normalTexture.index, Mat.occlusionTexture.index, Mat.emissiveTexture.index})
      if (!InRangeOrNone(T, M.textures.size())) return Fail(EError::BadReference, "a material names a missing texture");
  }
  return {};
}

// The normals, tangents and texture coordinates a mesh build reads: of their kind and one per position.
FFailure CheckVertexAttributes(const tinygltf::Model& M, const tinygltf::Primitive& P, const FAccessorView& Positions) {
  for (const auto& [Name, Accessor] : P.attributes) {
    const bool bNormal = Name == "NORMAL", bTangent = Name == "TANGENT", bUV = Name == "TEXCOORD_0" || Name == "TEXCOORD_1";
    if (!bNormal && !bTangent && !bUV) continue;
    FAccessorView View;
    if (auto E = ViewAccessor(M, Accessor, View); E != EError::None) return Fail(E, Name);
    const int Wanted = bNormal ? 3 : bTangent ? 4 : 2;
    const bool bTypeOk = View.NumComponents == Wanted && (View.ComponentType == TINYGLTF_COMPONENT_TYPE_FLOAT ||
                                                           (bUV && View.bNormalized && View.ComponentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT));
    if (!bTypeOk || View.Count != Positions.Count) return Fail(EError::AccessorOutOfRange, Name + " does not match the positions");
  }
  return {};
}

// The largest of indices [First, End) of a view of type T, in one typed pass.
template <class T>
uint32_t LargestIndex(const FAccessorView& Indices, std::size_t First, std::size_t End) {
  uint32_t Largest = 0;
  if (Indices.Stride == sizeof(T)) {
    for (std::size_t I = First; I < End; ++I) Largest = std::max<uint32_t>(Largest, LoadUnaligned<T>(Indices.Data + I * sizeof(T)));
  } else {
    for (std::size_t I = First; I < End; ++I) Largest = std::max<uint32_t>(Largest, LoadUnaligned<T>(Indices.Data + I * Indices.Stride));
  }
  return Largest;
}

// The largest index of a view, a large one in pieces on the pool: checking millions of indices
// is part of reading a large model, and one core alone waits on memory for it.
uint32_t LargestIndex(const FAccessorView& Indices) {
  constexpr std::size_t Piece = 1 << 18;
  const std::size_t Pieces = (Indices.Count + Piece - 1) / Piece;
  std::vector<uint32_t> Largest(Pieces, 0);
  const auto Scan = [&](int P) {
    const std::size_t First = static_cast<std::size_t>(P) * Piece, End = std::min(Indices.Count, First + Piece);
    switch (Indices.ComponentType) {
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: Largest[P] = LargestIndex<uint8_t>(Indices, First, End); break;
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: Largest[P] = LargestIndex<uint16_t>(Indices, First, End); break;
      default: Largest[P] = LargestIndex<uint32_t>(Indices, First, End); break;
    }
  };
  if (Pieces > 1) ParallelFor(static_cast<int>(Pieces), Scan);
  else if (Pieces == 1) Scan(0);
  return Largest.empty() ? 0 : *std::max_element(Largest.begin(), Largest.end());
}

// Unsigned integer scalars, every one naming a vertex; adds their count to Corners.
FFailure CheckIndices(const tinygltf::Model& M, int IndicesAccessor, const FAccessorView& Positions, uint64_t& Corners) {
  FAccessorView Indices;
  if (auto E = ViewAccessor(M, IndicesAccessor, Indices); E != EError::None) return Fail(E, "indices");
  if (Indices.NumComponents != 1 || Indices.bNormalized) return Fail(EError::AccessorOutOfRange, "indices are not scalars");
  if (Indices.ComponentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE && Indices.ComponentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
      Indices.ComponentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT)
    return Fail(EError::AccessorOutOfRange, "indices are not unsigned integers");
  if (Indices.Count > 0 && LargestIndex(Indices) >= Positions.Count) return Fail(EError::IndexOutOfRange, "an index past the vertices");
  Corners += Indices.Count;
  return {};
}

// Every triangle primitive of every mesh: positions of three floats, the attributes and indices
// that go with them, and no mesh over the vertex limit.
FFailure CheckMeshes(const tinygltf::Model& M, const FglTFRuntimeConfig& Config) {
  for (const tinygltf::Mesh& Mesh : M.meshes) {
    uint64_t Vertices = 0, Corners = 0;
    for (const tinygltf::Primitive& P : Mesh.primitives) {
      if (!InRangeOrNone(P.material, M.materials.size())) return Fail(EError::BadReference, "a primitive names a missing material");
      if (!IsTrianglePrimitive(P)) continue;
      auto Position = P.attributes.find("POSITION");
      if (Position == P.attributes.end()) return Fail(EError::AccessorOutOfRange, "a primitive without positions");
      FAccessorView Positions;
      if (auto E = ViewAccessor(M, Position->second, Positions); E != EError::None) return Fail(E, "positions");
      if (Positions.ComponentType != TINYGLTF_COMPONENT_TYPE_FLOAT || Positions.NumComponents != 3)
        return Fail(EError::AccessorOutOfRange, "positions are not three floats");
      if (FFailure F = CheckVertexAttributes(M, P, Positions)) return F;
      Vertices += Positions.Count;
      if (P.indices >= 0) {
        if (FFailure F = CheckIndices(M, P.indices, Positions, Corners)) return F;
      } else {
        Corners += Positions.Count;
      }
    }
    if (Vertices > Config.MaxMeshVertices || Corners > 3 * Config.MaxMeshVertices) return Fail(EError::TooLarge, "a mesh over the vertex limit");
  }
  return {};
}

// What tinygltf leaves to the user: every cross reference and every accessor a mesh reads.
FFailure CheckModel(const tinygltf::Model& M, const Json& Root, const FglTFRuntimeConfig& Config) {
  if (FFailure F = CheckNodeReferences(M, Root)) return F;
  if (FFailure F = CheckTextureReferences(M, Root)) return F;
  return CheckMeshes(M, Config);
}

// A picture's bytes inside the file, known before tinygltf has read the document.
struct FPictureBytes {
  int Index = -1;
  const uint8_t* Bytes = nullptr;
  std::size_t Size = 0;
};

// The pictures a binary file keeps in its binary chunk, from the checked document: they can be
// decoded while tinygltf reads the rest. Anything unusual is left to the decoding after it.
std::vector<FPictureBytes> PicturesInBinaryChunk(const Json& Root, const FContainer& File) {
  std::vector<FPictureBytes> Out;
  const Json* Images = FindPath(Root, {"images"});
  const Json* Views = FindPath(Root, {"bufferViews"});
  const Json* Buffers = FindPath(Root, {"buffers"});
  if (!File.bBinary || !File.Bin || !Images || !Images->is_array() || !Views || !Views->is_array() || !Buffers || !Buffers->is_array()) return Out;
  for (std::size_t I = 0; I < Images->size(); ++I) {
    const Json& Image = (*Images)[I];
    const auto View = Unsigned(Image, "bufferView");
    if (Image.contains("uri") || !View || *View >= Views->size()) continue;
    const Json& V = (*Views)[*View];
    const auto Buffer = Unsigned(V, "buffer");
    const auto Length = Unsigned(V, "byteLength");
    const uint64_t Offset = Unsigned(V, "byteOffset").value_or(0);
    if (Buffer != 0u || Buffers->empty() || (*Buffers)[0].contains("uri") || !Length || Offset > File.BinSize || *Length > File.BinSize - Offset)
      continue;
    Out.push_back({static_cast<int>(I), File.Bin + Offset, static_cast<std::size_t>(*Length)});
  }
  return Out;
}

// A picture that could not be decoded fails the file (one in a format we do not decode does not).
FFailure PictureFailure(EImageError Error) {
  if (Error == EImageError::TooLarge) return Fail(EError::ImageTooLarge, "a picture over the size limits");
  if (Error == EImageError::Malformed) return Fail(EError::ImageMalformed, "a picture that cannot be decoded");
  return {};
}

// How many textures show each picture; a picture no texture shows is not held past the parse.
void CountTexturesToBuild(const tinygltf::Model& M, const Json& Root, std::vector<FModelImage>& Images) {
  for (std::size_t T = 0; T < M.textures.size(); ++T) {
    const int Source = TextureSource(M, Root, static_cast<int>(T));
    if (InRange(Source, Images.size())) ++Images[Source].TexturesToBuild;
  }
  for (auto& Image : Images)
    if (Image.TexturesToBuild == 0) Image.Decoded.reset();
}

void ComputeParents(const tinygltf::Model& M, std::vector<int32_t>& Parents) {
  Parents.assign(M.nodes.size(), -1);
  for (std::size_t I = 0; I < M.nodes.size(); ++I)
    for (int C : M.nodes[I].children)
      if (C != static_cast<int>(I) && Parents[C] == -1) Parents[C] = static_cast<int32_t>(I);
  // Break cycles: a node whose chain of parents comes back to it becomes a root.
  for (std::size_t I = 0; I < Parents.size(); ++I) {
    int32_t Up = Parents[I];
    for (std::size_t Steps = 0; Up != -1 && Steps <= Parents.size(); ++Steps) {
      if (Up == static_cast<int32_t>(I)) {
        Parents[I] = -1;
        break;
      }
      Up = Parents[Up];
    }
  }
}
}  // namespace

FglTFRuntimeParser::FglTFRuntimeParser() : Model(std::make_unique<FModel>()) {}
FglTFRuntimeParser::~FglTFRuntimeParser() = default;

FglTFRuntimeParser::FResult FglTFRuntimeParser::FromData(std::vector<uint8_t> Bytes, const FglTFRuntimeConfig& Config) {
  FResult Result;
  auto Report = [&](FFailure F) {
    Result.Error = F.Error;
    Result.Detail = std::move(F.Detail);
    return Result;
  };
  if (Bytes.empty()) return Report(Fail(EError::Empty));
  if (Bytes.size() >= 2 && Bytes[0] == 0x1F && Bytes[1] == 0x8B) {
    std::vector<uint8_t> Unpacked;
    if (auto F = Gunzip(Bytes.data(), Bytes.size(), Config.MaxUnpackedBytes, Unpacked)) return Report(F);
    Bytes = std::move(Unpacked);
  }
  if (Bytes.size() > UINT32_MAX) return Report(Fail(EError::TooLarge, "4 GiB or more"));
  FContainer File;
  if (auto F = ReadContainer(Bytes.data(), Bytes.size(), File)) return Report(F);

  std::shared_ptr<FglTFRuntimeParser> Parser(new FglTFRuntimeParser());
  Parser->Config = Config;
  Parser->Root = Json::parse(File.Json, File.Json + File.JsonSize, nullptr, /*allow_exceptions=*/false);
  if (!Parser->Root.is_object()) return Report(Fail(EError::MalformedJson));
  if (auto F = CheckReferences(Parser->Root, File)) return Report(F);

  // Every picture is decoded once, so that a broken one fails the file and building cannot fail
  // later. Those of the binary chunk decode on the pool while tinygltf reads the document; each
  // goes to its image as soon as tinygltf has handed over the same bytes for it and it is
  // decoded (the early texture jobs start on it while the others still decode); a picture whose
  // bytes differ is decoded again after the early decodes.
  FModel& Model = *Parser->Model;
  const std::vector<FPictureBytes> EarlyBytes = PicturesInBinaryChunk(Parser->Root, File);
  std::vector<FDecodedImage> Early(EarlyBytes.size());
  struct FHandover {
    std::mutex Lock;
    std::vector<int> ImageOf;  // per early decode, once known: its image, or -1
    std::vector<bool> bDecoded;
    bool bKnown = false;
  } Handover;
  Handover.bDecoded.assign(EarlyBytes.size(), false);
  // Gives image Index its decoded picture (held only while a texture is to show it) and marks it
  // settled; a picture in a format we do not decode keeps no bytes. Under Handover.Lock.
  auto Settle = [&Model](int Index, FDecodedImage& Picture) {
    {
      std::lock_guard Guard(Model.ImagesMutex);
      FModelImage& Image = Model.Images[Index];
      if (Picture.Error == EImageError::None) {
        if (Image.TexturesToBuild > 0) Image.Decoded = std::make_shared<FDecodedImage>(std::move(Picture));
      } else {
        Image.Encoded = {};
        Image.Unpacked.clear();
      }
      Model.PictureSettled[Index] = true;
    }
    Model.PictureReady.notify_all();
  };
  // Whatever way the parse ends, nobody waits for a picture after it,
  // and nothing of a failed parse goes on after it.
  struct FParseEnd {
    FModel& Model;
    bool bSucceeded = false;
    ~FParseEnd() {
      {
        std::lock_guard Guard(Model.ImagesMutex);
        Model.bParseEnded = true;
      }
      Model.PictureReady.notify_all();
      if (!bSucceeded) Model.StopEarlyBuilds();
    }
  } ParseEnd{Model};
  FParallelWork EarlyDecoding(FThreadPool::Get(), static_cast<int>(EarlyBytes.size()), [&](int E) {
    Early[E] = FImageDecoder::Decode(EarlyBytes[E].Bytes, EarlyBytes[E].Size, Config.ImageLimits);
    std::lock_guard Guard(Handover.Lock);
    Handover.bDecoded[E] = true;
    if (Handover.bKnown && Handover.ImageOf[E] >= 0) Settle(Handover.ImageOf[E], Early[E]);
  });
  tinygltf::TinyGLTF Loader;
  FImageStash Stash;
  Loader.SetImageLoader(&StashImage, &Stash);
  std::string Error, Warning;
  // The file's bytes stay where they are (the pointers into them good) wherever they end up.
  FFileHandover FileHandover{&Bytes};
  const std::string HandedOverDocument = DocumentWithFileHandedOver(Parser->Root, File, Bytes);
  bool bLoaded = false;
  if (!HandedOverDocument.empty()) {
    Loader.SetFsCallbacks({&HandedOverExists, &PathAsGiven, &HandOver, &RefuseWrite, &FileHandover});
    bLoaded = Loader.LoadASCIIFromString(&Model.Gltf, &Error, &Warning, HandedOverDocument.data(),
                                         static_cast<unsigned>(HandedOverDocument.size()), "");
  } else {
    Loader.SetFsCallbacks({&RefuseExists, &RefuseExpand, &RefuseRead, &RefuseWrite, nullptr});
    bLoaded = File.bBinary ? Loader.LoadBinaryFromMemory(&Model.Gltf, &Error, &Warning, File.Whole, static_cast<unsigned>(File.WholeSize), "")
                           : Loader.LoadASCIIFromString(&Model.Gltf, &Error, &Warning, reinterpret_cast<const char*>(File.Json),
                                                        static_cast<unsigned>(File.JsonSize), "");
  }
  if (!bLoaded) return Report(Fail(EError::Malformed, Error));

  const tinygltf::Model& M = Model.Gltf;
  if (auto F = CheckModel(M, Parser->Root, Config)) return Report(F);
  // The meshes need only the read document: they build while the pictures decode.
  ComputeParents(M, Model.NodeParents);

  // Where each picture's bytes are is known now.
  const std::size_t NumImages = M.images.size();
  std::vector<int> EarlyOf(NumImages, -1);
  for (std::size_t E = 0; E < EarlyBytes.size(); ++E)
    if (InRange(EarlyBytes[E].Index, NumImages)) EarlyOf[EarlyBytes[E].Index] = static_cast<int>(E);
  std::vector<int> Late;
  {
    std::lock_guard Guard(Model.ImagesMutex);
    Model.Images.resize(NumImages);
    Model.PictureSettled.assign(NumImages, true);
    for (auto& [Index, Picture] : Stash.Pictures) {
      if (!InRange(Index, NumImages)) continue;
      FModelImage& Image = Model.Images[Index];
      // A moved vector keeps its storage, so a view of the scratch copy stays good.
      Image.Unpacked = std::move(Picture.Unpacked);
      Image.Encoded = Picture.Bytes;
      Model.PictureSettled[Index] = false;
    }
  }
  CountTexturesToBuild(M, Parser->Root, Model.Images);
  // Texture jobs first: they wait for the first pictures, the meshes for nothing.
  StartEarlyTextureBuilds(Parser);
  StartEarlyMeshBuilds(Parser);
  {
    std::lock_guard Guard(Handover.Lock);
    Handover.ImageOf.assign(EarlyBytes.size(), -1);
    for (const auto& [Index, Picture] : Stash.Pictures) {
      if (!InRange(Index, NumImages)) continue;
      const int E = EarlyOf[Index];
      const std::span<const uint8_t> Stashed = Picture.Bytes;
      const bool bSameBytes = E >= 0 && EarlyBytes[E].Size == Stashed.size() && std::memcmp(EarlyBytes[E].Bytes, Stashed.data(), Stashed.size()) == 0;
      if (bSameBytes) Handover.ImageOf[E] = Index;
      else Late.push_back(Index);
    }
    Handover.bKnown = true;
    for (std::size_t E = 0; E < EarlyBytes.size(); ++E)
      if (Handover.bDecoded[E] && Handover.ImageOf[E] >= 0) Settle(Handover.ImageOf[E], Early[E]);
  }
  EarlyDecoding.Finish();

  std::vector<FDecodedImage> LateDecoded(Late.size());
  ParallelFor(static_cast<int>(Late.size()), [&](int L) {
    const std::span<const uint8_t> Encoded = Model.Images[Late[L]].Encoded;
    LateDecoded[L] = FImageDecoder::Decode(Encoded.data(), Encoded.size(), Config.ImageLimits);
  });
  // The first broken picture by index names the failure.
  std::map<int, EImageError> Errors;
  for (std::size_t E = 0; E < EarlyBytes.size(); ++E)
    if (Handover.ImageOf[E] >= 0) Errors[Handover.ImageOf[E]] = Early[E].Error;
  for (std::size_t L = 0; L < Late.size(); ++L) Errors[Late[L]] = LateDecoded[L].Error;
  for (const auto& [Index, PictureError] : Errors)
    if (FFailure F = PictureFailure(PictureError)) return Report(F);
  {
    std::lock_guard Guard(Handover.Lock);
    for (std::size_t L = 0; L < Late.size(); ++L) Settle(Late[L], LateDecoded[L]);
  }
  ParseEnd.bSucceeded = true;
  Result.Parser = std::move(Parser);
  return Result;
}

int32_t FglTFRuntimeParser::NumScenes() const { return static_cast<int32_t>(Model->Gltf.scenes.size()); }
int32_t FglTFRuntimeParser::NumNodes() const { return static_cast<int32_t>(Model->Gltf.nodes.size()); }
int32_t FglTFRuntimeParser::NumMeshes() const { return static_cast<int32_t>(Model->Gltf.meshes.size()); }
int32_t FglTFRuntimeParser::NumMaterials() const { return static_cast<int32_t>(Model->Gltf.materials.size()); }
int32_t FglTFRuntimeParser::NumTextures() const { return static_cast<int32_t>(Model->Gltf.textures.size()); }

std::vector<int32_t> FglTFRuntimeParser::GetSceneNodes(int32_t SceneIndex) const {
  if (!InRange(SceneIndex, Model->Gltf.scenes.size())) return {};
  const auto& Nodes = Model->Gltf.scenes[SceneIndex].nodes;
  return {Nodes.begin(), Nodes.end()};
}

namespace {
// A rotation matrix (rows) from a unit quaternion, and back.
using FMatrix3 = std::array<std::array<double, 3>, 3>;
FMatrix3 MatrixOf(double X, double Y, double Z, double W) {
  return {{{1 - 2 * (Y * Y + Z * Z), 2 * (X * Y - Z * W), 2 * (X * Z + Y * W)},
           {2 * (X * Y + Z * W), 1 - 2 * (X * X + Z * Z), 2 * (Y * Z - X * W)},
           {2 * (X * Z - Y * W), 2 * (Y * Z + X * W), 1 - 2 * (X * X + Y * Y)}}};
}
FQuat QuatOf(const FMatrix3& R) {
  const double Trace = R[0][0] + R[1][1] + R[2][2];
  FQuat Q;
  if (Trace > 0) {
    const double S = std::sqrt(Trace + 1.0) * 2;
    Q = {(R[2][1] - R[1][2]) / S, (R[0][2] - R[2][0]) / S, (R[1][0] - R[0][1]) / S, 0.25 * S};
  } else if (R[0][0] > R[1][1] && R[0][0] > R[2][2]) {
    const double S = std::sqrt(1.0 + R[0][0] - R[1][1] - R[2][2]) * 2;
    Q = {0.25 * S, (R[0][1] + R[1][0]) / S, (R[0][2] + R[2][0]) / S, (R[2][1] - R[1][2]) / S};
  } else if (R[1][1] > R[2][2]) {
    const double S = std::sqrt(1.0 + R[1][1] - R[0][0] - R[2][2]) * 2;
    Q = {(R[0][1] + R[1][0]) / S, 0.25 * S, (R[1][2] + R[2][1]) / S, (R[0][2] - R[2][0]) / S};
  } else {
    const double S = std::sqrt(1.0 + R[2][2] - R[0][0] - R[1][1]) * 2;
    Q = {(R[0][2] + R[2][0]) / S, (R[1][2] + R[2][1]) / S, 0.25 * S, (R[1][0] - R[0][1]) / S};
  }
  return Q.GetNormalized();
}

// The node's transform in glTF axes (translation, rotation matrix, scale), from TRS or a matrix.
bool GltfTransform(const tinygltf::Node& N, FVector& T, FMatrix3& R, FVector& S) {
  T = FVector::Zero();
  S = FVector::One();
  R = MatrixOf(0, 0, 0, 1);
  if (N.matrix.size() == 16) {
    const auto& M = N.matrix;  // column major
    T = {M[12], M[13], M[14]};
    FVector Columns[3] = {{M[0], M[1], M[2]}, {M[4], M[5], M[6]}, {M[8], M[9], M[10]}};
    S = {Columns[0].Size(), Columns[1].Size(), Columns[2].Size()};
    if (Columns[0].Dot(Columns[1].Cross(Columns[2])) < 0) S.X = -S.X;
    const double Scales[3] = {S.X, S.Y, S.Z};
    for (int C = 0; C < 3; ++C) {
      if (std::abs(Scales[C]) < 1e-12) return false;
      const FVector Axis = Columns[C] / Scales[C];
      R[0][C] = Axis.X;
      R[1][C] = Axis.Y;
      R[2][C] = Axis.Z;
    }
  } else {
    if (N.translation.size() == 3) T = {N.translation[0], N.translation[1], N.translation[2]};
    if (N.scale.size() == 3) S = {N.scale[0], N.scale[1], N.scale[2]};
    if (N.rotation.size() == 4) {
      FQuat Q{N.rotation[0], N.rotation[1], N.rotation[2], N.rotation[3]};
      const double L = std::sqrt(Q.X * Q.X + Q.Y * Q.Y + Q.Z * Q.Z + Q.W * Q.W);
      if (!(L > 1e-12)) return false;
      R = MatrixOf(Q.X / L, Q.Y / L, Q.Z / L, Q.W / L);
    }
  }
  bool bFinite = T.IsFinite() && S.IsFinite();
  for (const auto& Row : R)
    for (double V : Row) bFinite = bFinite && std::isfinite(V);
  return bFinite;
}

// The same transform in the world's axes: with A the axis map (x, y, z) -> (-z, x, y), the
// rotation becomes A R A^T, the scale's axes move with A and the translation turns into
// centimetres.
FTransform WorldTransformOf(const tinygltf::Node& N) {
  FVector T, S;
  FMatrix3 R;
  if (!GltfTransform(N, T, R, S)) return FTransform();
  static constexpr int Row[3] = {2, 0, 1};           // world axis i reads glTF axis Row[i]
  static constexpr double Sign[3] = {-1, 1, 1};
  FMatrix3 W{};
  for (int I = 0; I < 3; ++I)
    for (int J = 0; J < 3; ++J) W[I][J] = Sign[I] * Sign[J] * R[Row[I]][Row[J]];
  return FTransform(QuatOf(W), ToWorldPoint(T.X, T.Y, T.Z), FVector(S.Z, S.X, S.Y));
}

float Number(const std::vector<double>& V, std::size_t I, float Default) { return I < V.size() && std::isfinite(V[I]) ? static_cast<float>(V[I]) : Default; }
FLinearColor Colour(const std::vector<double>& V, FLinearColor Default) {
  return {Number(V, 0, Default.R), Number(V, 1, Default.G), Number(V, 2, Default.B), Number(V, 3, Default.A)};
}
float JsonNumber(const Json* Object, const char* Key, float Default) {
  if (!Object || !Object->is_object()) return Default;
  auto It = Object->find(Key);
  return It != Object->end() && It->is_number() && std::isfinite(It->get<double>()) ? It->get<float>() : Default;
}
}  // namespace

bool FglTFRuntimeParser::LoadNode(int32_t Index, FglTFRuntimeNode& Out) const {
  if (!InRange(Index, Model->Gltf.nodes.size())) return false;
  const tinygltf::Node& N = Model->Gltf.nodes[Index];
  Out = FglTFRuntimeNode();
  Out.Index = Index;
  Out.Name = N.name;
  Out.Transform = WorldTransformOf(N);
  Out.ParentIndex = Model->NodeParents[Index];
  for (int C : N.children)
    if (Model->NodeParents[C] == Index) Out.ChildrenIndices.push_back(C);
  Out.MeshIndex = N.mesh;
  Out.LightIndex = NodeLight(Root, Index);
  return true;
}

bool FglTFRuntimeParser::LoadLight(int32_t Index, FglTFRuntimeLight& Out) const {
  if (!InRange(Index, Model->Gltf.lights.size())) return false;
  const tinygltf::Light& L = Model->Gltf.lights[Index];
  Out = FglTFRuntimeLight();
  Out.Name = L.name;
  Out.Type = L.type == "directional" ? EglTFRuntimeLightType::Directional
             : L.type == "spot"      ? EglTFRuntimeLightType::Spot
                                     : EglTFRuntimeLightType::Point;
  Out.Color = Colour(L.color, FLinearColor::White());
  Out.Color.A = 1;
  Out.Intensity = std::isfinite(L.intensity) ? static_cast<float>(std::max(0.0, L.intensity)) : 1.0f;
  Out.RangeCm = std::isfinite(L.range) && L.range > 0 ? static_cast<float>(L.range * 100.0) : 0.0f;
  Out.InnerConeDegrees = static_cast<float>(RadiansToDegrees(std::isfinite(L.spot.innerConeAngle) ? L.spot.innerConeAngle : 0.0));
  Out.OuterConeDegrees = static_cast<float>(RadiansToDegrees(std::isfinite(L.spot.outerConeAngle) ? L.spot.outerConeAngle : PiValue / 4));
  return true;
}

bool FglTFRuntimeParser::DescribeMaterial(int32_t Index, FglTFRuntimeMaterialDesc& Out) const {
  if (!InRange(Index, Model->Gltf.materials.size())) return false;
  const tinygltf::Material& M = Model->Gltf.materials[Index];
  Out = FglTFRuntimeMaterialDesc();
  Out.Name = M.name;
  const bool bTwoSided = M.doubleSided;
  if (M.alphaMode == "BLEND") Out.Type = bTwoSided ? EglTFRuntimeMaterialType::TwoSidedTranslucent : EglTFRuntimeMaterialType::Translucent;
  else if (M.alphaMode == "MASK") Out.Type = bTwoSided ? EglTFRuntimeMaterialType::TwoSidedMasked : EglTFRuntimeMaterialType::Masked;
  else Out.Type = bTwoSided ? EglTFRuntimeMaterialType::TwoSided : EglTFRuntimeMaterialType::Opaque;
  const auto& Pbr = M.pbrMetallicRoughness;
  Out.BaseColorFactor = Colour(Pbr.baseColorFactor, FLinearColor::White());
  Out.MetallicFactor = std::isfinite(Pbr.metallicFactor) ? static_cast<float>(Pbr.metallicFactor) : 1.0f;
  Out.RoughnessFactor = std::isfinite(Pbr.roughnessFactor) ? static_cast<float>(Pbr.roughnessFactor) : 1.0f;
  Out.NormalScale = std::isfinite(M.normalTexture.scale) ? static_cast<float>(M.normalTexture.scale) : 1.0f;
  Out.OcclusionStrength = std::isfinite(M.occlusionTexture.strength) ? static_cast<float>(M.occlusionTexture.strength) : 1.0f;
  Out.AlphaCutoff = std::isfinite(M.alphaCutoff) ? static_cast<float>(M.alphaCutoff) : 0.5f;
  Out.EmissiveFactor = Colour(M.emissiveFactor, FLinearColor::Black());
  Out.EmissiveFactor.A = 1;
  Out.BaseColorTexture = {Pbr.baseColorTexture.index, Pbr.baseColorTexture.texCoord};
  Out.MetallicRoughnessTexture = {Pbr.metallicRoughnessTexture.index, Pbr.metallicRoughnessTexture.texCoord};
  Out.NormalTexture = {M.normalTexture.index, M.normalTexture.texCoord};
  Out.OcclusionTexture = {M.occlusionTexture.index, M.occlusionTexture.texCoord};
  Out.EmissiveTexture = {M.emissiveTexture.index, M.emissiveTexture.texCoord};

  const Json* Materials = FindPath(Root, {"materials"});
  const Json* Extensions = Materials && Materials->is_array() && static_cast<std::size_t>(Index) < Materials->size()
                               ? FindPath((*Materials)[Index], {"extensions"})
                               : nullptr;
  if (Extensions && Extensions->is_object()) {
    if (const Json* Transmission = FindPath(*Extensions, {"KHR_materials_transmission"})) {
      Out.bTransmission = true;
      Out.TransmissionFactor = JsonNumber(Transmission, "transmissionFactor", 0.0f);
    }
    if (const Json* Specular = FindPath(*Extensions, {"KHR_materials_specular"}); Specular && Specular->is_object()) {
      Out.bHasSpecular = true;
      Out.SpecularFactor = JsonNumber(Specular, "specularFactor", 1.0f);
      if (const Json* C = FindPath(*Specular, {"specularColorFactor"}); C && C->is_array() && C->size() >= 3) {
        float V[3];
        for (int I = 0; I < 3; ++I) V[I] = (*C)[I].is_number() && std::isfinite((*C)[I].get<double>()) ? (*C)[I].get<float>() : 1.0f;
        Out.SpecularColorFactor = {V[0], V[1], V[2], 1.0f};
      }
    }
    const float Strength = JsonNumber(FindPath(*Extensions, {"KHR_materials_emissive_strength"}), "emissiveStrength", 1.0f);
    Out.EmissiveFactor = {Out.EmissiveFactor.R * Strength, Out.EmissiveFactor.G * Strength, Out.EmissiveFactor.B * Strength, 1.0f};
  }
  return true;
}
