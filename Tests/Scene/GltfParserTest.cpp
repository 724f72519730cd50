/*
 * Builds small glTF files in memory, edits their document or bytes, and sends them through one
 * loading call that gives either a parser or an error with a detail. The tests then ask the parser
 * for nodes, meshes, textures and pictures and compare them with values worked out by hand or by a
 * plain second computation. Direct builds can be repeated, while builds prepared during loading
 * are handed over once and depend on the configuration given at load. Decoded pictures are state
 * shared within a parser: they are held until the textures showing them are built, then decoded
 * again on demand.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <limits>
#include <thread>

#include "Gltf/glTFRuntimeParser.h"
#include "Physics/CollisionMesh.h"
#include "Security/Base64.h"
#include "TestGltf.h"
#include "TestImages.h"

namespace {
using EError = EglTFRuntimeLoadError;

// The default configuration prepares nothing ahead, so tests of early builds or of the unpacking
// limit pass their own. Callers check the parser for null first; on failure the error and detail
// tell why.
FglTFRuntimeParser::FResult Parse(const std::vector<uint8_t>& Bytes, const FglTFRuntimeConfig& Config = {}) {
  return FglTFRuntimeParser::FromData(Bytes, Config);
}

// A file of one box node, one textured material and one picture.
FTestGltf TexturedBox() {
  // The order of the calls matters: the picture is added first, so its bytes are buffer view 0 at
  // the start of the chunk, and the tests edit views, accessors, images and materials by such
  // fixed indices.
  FTestGltf G;
  const int Texture = G.AddTexture(TestImages::EncodePng(4, 2, TestImages::Solid(4, 2, 10, 20, 30)), "image/png");
  const int Material = G.AddMaterial({{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", Texture}}}}}});
  G.AddNode({{"mesh", G.AddBoxMesh(Material)}});
  return G;
}

std::vector<uint8_t> Gzip(const std::vector<uint8_t>& In) {
  // Makes a gzip stream in one call. The output buffer is sized by deflateBound beforehand, so a
  // single deflate with Z_FINISH has room to complete.
  z_stream S{};
  // Adding 16 to the window bits asks zlib for a gzip header and trailer instead of its own
  // wrapper.
  deflateInit2(&S, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::vector<uint8_t> Out(deflateBound(&S, static_cast<uLong>(In.size())) + 32);
  S.next_in = const_cast<Bytef*>(In.data());
  S.avail_in = static_cast<uInt>(In.size());
  S.next_out = Out.data();
  S.avail_out = static_cast<uInt>(Out.size());
  deflate(&S, Z_FINISH);
  // The buffer was sized for the worst case; cut it to the bytes written so that no zeros trail
  // the stream.
  Out.resize(S.total_out);
  deflateEnd(&S);
  return Out;
}
// The mesh as the builder makes it, shown by a node of its own; null when it cannot be.
std::shared_ptr<const FStaticMeshData> BuildShownMesh(FTestGltf& G, int Mesh) {
  // The node is added to the caller's file, which therefore stays changed. The returned data is
  // shared, so it outlives the parser, which goes away with Result at the end of this function.
  G.AddNode({{"mesh", Mesh}});
  const auto Result = Parse(G.Glb());
  EXPECT_NE(Result.Parser, nullptr) << Result.Detail;
  FglTFRuntimeMeshBuild Build;
  if (!Result.Parser || !Result.Parser->BuildStaticMeshData(Mesh, Build)) return nullptr;
  return Build.Data;
}
}  // namespace

TEST(GltfParserTest, EachShapeOfTroubleFailsWithItsReason) {
  // Each row makes its bytes only when the loop reaches it, so a row's file exists just for its
  // own check.
  struct Case {
    const char* Name;
    std::function<std::vector<uint8_t>()> Make;
    EError Expected;
  };
  const std::vector<uint8_t> Good = TexturedBox().Glb();
  // Wraps an edit in a maker that starts from a fresh textured box, so edits cannot leak from one
  // row into the next. The edit is captured by value because it runs later, in the loop.
  auto Edited = [](auto Edit) {
    return [Edit] {
      FTestGltf G = TexturedBox();
      Edit(G);
      return G.Glb();
    };
  };
  // Every row expects one particular error, not just a failure, so a check that fires for the
  // wrong reason shows up as well.
  const Case Cases[] = {
      {"empty", [] { return std::vector<uint8_t>(); }, EError::Empty},
      {"not glTF", [] { return std::vector<uint8_t>{'P', 'K', 3, 4, 0, 0}; }, EError::NotGltf},
      {"truncated header", [&] { return std::vector<uint8_t>(Good.begin(), Good.begin() + 16); }, EError::TruncatedHeader},
      {"file shorter than its length", [&] { return std::vector<uint8_t>(Good.begin(), Good.end() - 4); }, EError::TruncatedHeader},
      {"JSON chunk longer than the file",
       [&] {
         auto B = Good;
         // Bytes 12 to 15 hold the JSON chunk's length, low byte first. Setting the lower three to
         // 0xFF claims at least 16,777,215 bytes, far more than the file has.
         B[12] = 0xFF, B[13] = 0xFF, B[14] = 0xFF;
         return B;
       },
       EError::BadChunkLength},
      {"binary chunk longer than the file",
       [&] {
         auto B = Good;
         // Rebuilds the JSON chunk's length from its lower three bytes; the fourth is zero for a
         // file this small.
         const uint32_t JsonLength = B[12] | B[13] << 8 | B[14] << 16;
         // The JSON starts at byte 20, after the 12-byte header and its own 8-byte chunk header,
         // so the binary chunk's length starts at 20 + JsonLength. Its third byte set to 0x7F
         // alone claims 8,323,072 bytes.
         B[20 + JsonLength + 2] = 0x7F;
         return B;
       },
       EError::BadChunkLength},
      {"broken JSON", [] { return FTestGltf::MakeGlb("{\"asset\": ", {}); }, EError::MalformedJson},
      {"buffer longer than the binary chunk", [] { return FTestGltf::MakeGlb(R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":64}]})", std::vector<uint8_t>(8)); }, EError::BufferViewOutOfRange},
      {"buffer view past its buffer", Edited([](FTestGltf& G) { G.Doc["bufferViews"][0]["byteLength"] = G.Bin.size() + 4; }), EError::BufferViewOutOfRange},
      {"accessor past its buffer view", Edited([](FTestGltf& G) { G.Doc["accessors"][0]["count"] = 9; }), EError::AccessorOutOfRange},
      {"accessor offset past its buffer view", Edited([](FTestGltf& G) { G.Doc["accessors"][0]["byteOffset"] = 4; }), EError::AccessorOutOfRange},
      {"index past the vertices",
       [] {
         FTestGltf G;
         // Three vertices allow the indices 0 to 2, so 3 is the first one out of range.
         G.AddNode({{"mesh", G.AddMesh({0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 3})}});
         return G.Glb();
       },
       EError::IndexOutOfRange},
      {"index past the vertices, last of a million",
       [] {
         // All indices but the last are valid, so a check that samples the list or stops early
         // would accept the file.
         std::vector<uint32_t> Indices(999999, 1);
         Indices.back() = 3;
         FTestGltf G;
         G.AddNode({{"mesh", G.AddMesh({0, 0, 0, 1, 0, 0, 0, 1, 0}, Indices)}});
         return G.Glb();
       },
       EError::IndexOutOfRange},
      {"a primitive with no positions", Edited([](FTestGltf& G) { G.Doc["meshes"][0]["primitives"][0]["attributes"].erase("POSITION"); }), EError::AccessorOutOfRange},
      {"a node naming a missing mesh", Edited([](FTestGltf& G) { G.Doc["nodes"][0]["mesh"] = 7; }), EError::BadReference},
      {"a material naming a missing texture", Edited([](FTestGltf& G) { G.Doc["materials"][0]["pbrMetallicRoughness"]["baseColorTexture"]["index"] = 3; }), EError::BadReference},
      {"outside buffer file", [] { return FTestGltf::MakeGlb(R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":4,"uri":"model.bin"}]})", {}); }, EError::OutsideReference},
      {"outside picture path", Edited([](FTestGltf& G) { G.Doc["images"][0] = {{"uri", "/etc/passwd"}}; }), EError::OutsideReference},
      {"outside picture address", Edited([](FTestGltf& G) { G.Doc["images"][0] = {{"uri", "https://example.com/a.png"}}; }), EError::OutsideReference},
      {"empty data picture", Edited([](FTestGltf& G) { G.Doc["images"][0] = {{"uri", "data:image/png;base64,"}}; }), EError::ImageMalformed},
      {"picture of 100000 x 100000 pixels",
       [] {
         FTestGltf G;
         // The 16 x 16 picture from the same helper counts as malformed, while this one is
         // reported as too large, so the size is judged before the pixels are decoded. At four
         // bytes a pixel it would need 40 billion bytes.
         G.AddTexture(TestImages::PngClaiming(100000, 100000), "image/png");
         G.AddNode({{"mesh", G.AddBoxMesh()}});
         return G.Glb();
       },
       EError::ImageTooLarge},
      {"picture with broken pixels",
       [] {
         FTestGltf G;
         // The file has no mesh and no node; a picture that cannot be decoded is enough to fail
         // the load.
         G.AddTexture(TestImages::PngClaiming(16, 16), "image/png");
         return G.Glb();
       },
       EError::ImageMalformed},
      {"a missing mesh beside a broken picture",
       [] {
         // Two faults in one file. The missing mesh must be the one reported, so the error does
         // not depend on which check happens to finish first.
         FTestGltf G;
         G.AddTexture(TestImages::PngClaiming(16, 16), "image/png");
         G.AddNode({{"mesh", 3}});
         return G.Glb();
       },
       EError::BadReference},
      {"a document nested too deeply", Edited([](FTestGltf& G) {
         // A hundred arrays inside each other are valid JSON, and extras carry no geometry, yet
         // the depth alone refuses the file with the general error.
         nlohmann::json Deep = 1;
         for (int I = 0; I < 100; ++I) Deep = nlohmann::json::array({Deep});
         G.Doc["nodes"][0]["extras"] = {{"deep", Deep}};
       }), EError::Malformed},
      {"JSON glTF with an outside buffer", [] {
         // The same refusal as in the binary container, reached through plain JSON text.
         const std::string Text = R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":4,"uri":"../../etc/shadow"}]})";
         return std::vector<uint8_t>(Text.begin(), Text.end());
       }, EError::OutsideReference},
  };
  for (const Case& C : Cases) {
    const auto Result = Parse(C.Make());
    // Both halves of the result are checked: no parser may come with an error, and the error must
    // be the row's own.
    EXPECT_EQ(Result.Parser, nullptr) << C.Name;
    EXPECT_EQ(Result.Error, C.Expected) << C.Name << ": " << LoadErrorText(Result.Error) << " " << Result.Detail;
  }
}

TEST(GltfParserTest, EveryTruncatedPrefixFailsCleanly) {
  const std::vector<uint8_t> Good = TexturedBox().Glb();
  // The whole file has to load first; otherwise every shorter one would fail for some other reason
  // and the loop would show nothing.
  ASSERT_NE(Parse(Good).Parser, nullptr);
  // Runs from the empty file to one that lacks just its last byte, so every cut inside the header,
  // the JSON and the binary chunk is covered.
  for (std::size_t Length = 0; Length < Good.size(); ++Length)
    EXPECT_EQ(Parse(std::vector<uint8_t>(Good.begin(), Good.begin() + Length)).Parser, nullptr) << Length;
}

TEST(GltfParserTest, ReadsJsonGltfWithDataUrisAndGzip) {
  // The data address holds 36 bytes, three positions of three 4-byte floats. The primitive has no
  // indices, so its corners are taken in order and make one triangle.
  const std::string Text =
      R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":36,"uri":"data:application/octet-stream;base64,AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAA"}],)"
      R"("bufferViews":[{"buffer":0,"byteLength":36}],"accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"}],)"
      R"("meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],"nodes":[{"mesh":0}],"scenes":[{"nodes":[0]}]})";
  const std::vector<uint8_t> Json(Text.begin(), Text.end());
  // Plain JSON, packed JSON and a packed binary file go the same way, so the kind of file must be
  // recognised after unpacking, not before.
  for (const auto& Bytes : {Json, Gzip(Json), Gzip(TexturedBox().Glb())}) {
    const auto Result = Parse(Bytes);
    ASSERT_NE(Result.Parser, nullptr) << Result.Detail;
    FglTFRuntimeMeshBuild Mesh;
    ASSERT_TRUE(Result.Parser->BuildStaticMeshData(0, Mesh));
    EXPECT_GE(Mesh.Data->NumTriangles(), 1u);
  }
  FglTFRuntimeConfig Small;
  // The limit counts unpacked bytes. The packed box grows beyond 100, and that is reported as too
  // large rather than as a truncated file.
  Small.MaxUnpackedBytes = 100;
  EXPECT_EQ(Parse(Gzip(TexturedBox().Glb()), Small).Error, EError::TooLarge);
}

// A binary file's chunk is read where the file's bytes are: views into it with and without an
// offset, beside a buffer of a data address and a picture in the chunk, all read as written.
TEST(GltfParserTest, ReadsTheBinaryChunkBesideDataBuffersWithTheDocumentAsWritten) {
  FTestGltf G;
  G.AddTexture(TestImages::EncodePng(4, 2, TestImages::Solid(4, 2, 10, 20, 30)), "image/png");
  const int InChunk = G.AddMesh({0, 0, 0, 1, 0, 0, 0, 0, 1}, {0, 1, 2});
  // An absent offset means 0, which is right for this view only because the picture was added
  // first.
  G.Doc["bufferViews"][0].erase("byteOffset");  // the picture's view, first in the chunk
  const std::vector<float> Outside = {0, 0, 0, 0, 2, 0, 3, 0, 0};
  // Replaces the whole list: buffer 0 has no address and therefore means the file's binary chunk,
  // while buffer 1 brings its own 36 bytes, nine floats.
  G.Doc["buffers"] = {{{"byteLength", G.Bin.size()}},
                      {{"byteLength", 36}, {"uri", "data:application/octet-stream;base64," + FBase64::Encode(Outside.data(), 36)}}};
  G.Doc["bufferViews"].push_back({{"buffer", 1}, {"byteOffset", 0}, {"byteLength", 36}});
  // Views are numbered by their place in the list, so the one just appended is the last. The mesh
  // index below is found the same way.
  const int View = static_cast<int>(G.Doc["bufferViews"].size()) - 1;
  G.Doc["meshes"].push_back({{"primitives", {{{"attributes", {{"POSITION", G.AddAccessor(View, 5126, 3, "VEC3")}}}}}}});
  const int InData = static_cast<int>(G.Doc["meshes"].size()) - 1;
  const nlohmann::json Written = G.Doc;
  const auto Result = Parse(FTestGltf::MakeGlb(Written.dump(), G.Bin));
  ASSERT_NE(Result.Parser, nullptr) << Result.Detail;
  // The parser must keep the document as it was, without filling in the missing offset or dropping
  // the data address.
  EXPECT_EQ(Result.Parser->GetJsonRoot(), Written);
  FglTFRuntimeMeshBuild A, B;
  ASSERT_TRUE(Result.Parser->BuildStaticMeshData(InChunk, A));
  ASSERT_TRUE(Result.Parser->BuildStaticMeshData(InData, B));
  // glTF (x, y, z) metres become (-z, x, y) centimetres.
  EXPECT_EQ(A.Data->Positions[1], (FVector3f{0, 100, 0}));
  EXPECT_EQ(A.Data->Positions[2], (FVector3f{-100, 0, 0}));
  // From the data buffer: (0, 2, 0) goes to z 200 and (3, 0, 0) to y 300, so both buffers go
  // through the same change of axes.
  EXPECT_EQ(B.Data->Positions[1], (FVector3f{0, 0, 200}));
  EXPECT_EQ(B.Data->Positions[2], (FVector3f{0, 300, 0}));
  FglTFRuntimeMipMap Picture;
  ASSERT_TRUE(Result.Parser->LoadImage(0, Picture));
  EXPECT_EQ(Picture.Pixels[0], 10);  // blue first, in BGRA order
}

TEST(GltfParserTest, TurnsGltfAxesIntoTheWorlds) {
  FTestGltf G;
  // Translation (1, 2, 3) m, a quarter turn about glTF's up axis, scale (1, 2, 3).
  const double H = std::sqrt(0.5);
  // H is both the sine and the cosine of 45 degrees, so the quaternion (0, H, 0, H) turns by 90
  // degrees about y. Three different values in the translation and in the scale make any swapped
  // axis visible.
  G.AddNode({{"translation", {1, 2, 3}}, {"rotation", {0, H, 0, H}}, {"scale", {1, 2, 3}}, {"mesh", G.AddMesh({0, 0, 0, 0, 0, 2, 0, 1, 0}, {})}});
  const auto Result = Parse(G.Glb());
  ASSERT_NE(Result.Parser, nullptr) << Result.Detail;
  FglTFRuntimeNode Node;
  ASSERT_TRUE(Result.Parser->LoadNode(0, Node));
  const FTransform& T = Node.Transform;
  // (1, 2, 3) becomes (-3, 1, 2) times 100.
  EXPECT_NEAR(T.Translation.X, -300, 1e-9);
  EXPECT_NEAR(T.Translation.Y, 100, 1e-9);
  EXPECT_NEAR(T.Translation.Z, 200, 1e-9);
  // The scale is reordered like the axes, (1, 2, 3) to (3, 1, 2), but takes neither the minus sign
  // nor the factor 100.
  EXPECT_EQ(T.Scale3D, FVector(3, 1, 2));
  // glTF's +x (the world's +y) turns onto glTF's -z (the world's +x).
  const FVector Turned = T.Rotation.RotateVector({0, 1, 0});
  EXPECT_NEAR(Turned.X, 1, 1e-9);
  EXPECT_NEAR(Turned.Y, 0, 1e-9);

  FglTFRuntimeMeshBuild Mesh;
  ASSERT_TRUE(Result.Parser->BuildStaticMeshData(0, Mesh));
  // Mesh data stays in the mesh's own space: (0, 0, 2) becomes (-200, 0, 0) without the node's
  // translation, turn or scale.
  EXPECT_EQ(Mesh.Data->Positions[1], (FVector3f{-200, 0, 0}));
  // Index order is kept; the made normal faces the side from which the corners run
  // counter-clockwise in glTF (-x there, -y here).
  EXPECT_EQ(Mesh.Data->Indices.Get(1), 1u);
  EXPECT_NEAR(Mesh.Data->Normals[1].Y, -1, 1e-6);
}

// One mesh of three primitives: a strip, a fan over the same square, and a list whose first
// triangle has a corner at infinity. Every primitive is a section of its own, in file order.
TEST(GltfParserTest, UnrollsStripsAndFansAndLeavesBrokenTrianglesOut) {
  FTestGltf G;
  // The four corners of a unit square, which a strip and a fan over the same indices cut into
  // different triangles.
  const int Mesh = G.AddMesh({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}, {0, 1, 2, 3});
  nlohmann::json& Primitives = G.Doc["meshes"][Mesh]["primitives"];
  // In glTF, mode 5 is a triangle strip and mode 6 a triangle fan; a primitive without a mode,
  // like the third one, is a list.
  Primitives[0]["mode"] = 5;
  Primitives.push_back(Primitives[0]);
  Primitives[1]["mode"] = 6;
  const float Inf = std::numeric_limits<float>::infinity();
  // Six vertices without indices, so each three in a row are a triangle. The second vertex is
  // infinite and spoils only the first triangle.
  const std::vector<float> List = {100, 0, 0, Inf, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 2, 1, 0, 2};
  Primitives.push_back({{"attributes", {{"POSITION", G.AddAccessor(G.AddBufferView(List.data(), List.size() * 4), 5126, 6, "VEC3")}}}});
  const std::shared_ptr<const FStaticMeshData> Built = BuildShownMesh(G, Mesh);
  ASSERT_NE(Built, nullptr);
  const FStaticMeshData& Data = *Built;
  std::vector<uint32_t> Indices;
  for (std::size_t I = 0; I < Data.Indices.Num(); ++I) Indices.push_back(Data.Indices.Get(I));
  // The strip gives 0 1 2 and then 2 1 3, with two corners swapped so that both face the same way.
  // The fan's vertices start at 4 although it shares the strip's accessors. The list starts at 8;
  // its first triangle, 8 9 10, is left out, but the numbers of the next, 11 12 13, do not move
  // up.
  EXPECT_EQ(Indices, (std::vector<uint32_t>{0, 1, 2, 2, 1, 3, 4, 5, 6, 4, 6, 7, 11, 12, 13}));
  ASSERT_EQ(Data.Sections.size(), 3u);
  const uint32_t First[] = {0, 6, 12}, Triangles[] = {2, 2, 1};
  for (int S = 0; S < 3; ++S) {
    // Sections count kept triangles only, so the third has one triangle and starts at index 12,
    // after two sections of six.
    EXPECT_EQ(Data.Sections[S].FirstIndex, First[S]) << S;
    EXPECT_EQ(Data.Sections[S].NumTriangles, Triangles[S]) << S;
  }
  // The far vertex of the left-out triangle is in no triangle, so not in the box.
  EXPECT_EQ(Data.LocalBounds.Min, FVector(-200, 0, 0));
  // Had the unused vertex (100, 0, 0) been counted, the largest y would be 10000 instead of 100.
  EXPECT_EQ(Data.LocalBounds.Max, FVector(0, 100, 100));
}

// A mesh large enough for its build to be shared among the pool's threads: a wavy grid without
// normals, its triangles in a scrambled order with broken ones (corners not finite) spread
// through it, then a long strip over the same vertices. Whatever the
// threads, every triangle, normal and the box are what one pass in file order gives.
TEST(GltfParserTest, ALargeMeshBuildsAsOnePassInFileOrderWould) {
  // 90,000 vertices are too many for 16-bit indices, and the grid has 299 x 299 x 2 = 178,802
  // triangles.
  constexpr uint32_t Side = 300, NumVertices = Side * Side;
  std::vector<float> Positions;
  for (uint32_t Y = 0; Y < Side; ++Y)
    for (uint32_t X = 0; X < Side; ++X) Positions.insert(Positions.end(), {X * 0.1f, std::sin(X * 0.3f) * std::cos(Y * 0.2f), Y * 0.1f});
  // One coordinate that is not a number makes the whole vertex unusable, and with it every
  // triangle touching it. The three lie far apart, so that different shares of a divided build
  // meet one.
  for (uint32_t Broken : {4321u, 40000u, 77777u}) Positions[3 * Broken + 1] = std::numeric_limits<float>::quiet_NaN();
  std::vector<uint32_t> Cells;
  for (uint32_t Y = 0; Y + 1 < Side; ++Y)
    for (uint32_t X = 0; X + 1 < Side; ++X) {
      // A and B are neighbours in a row, C and D lie below them in the next. Both triangles of the
      // cell wind the same way.
      const uint32_t A = Y * Side + X, B = A + 1, C = A + Side, D = C + 1;
      Cells.insert(Cells.end(), {A, C, B, B, C, D});
    }
  const std::size_t NumCells = Cells.size() / 3;
  std::vector<uint32_t> List;
  for (std::size_t T = 0; T < NumCells; ++T) {
    // Since the step shares no factor with the count, each triangle is taken exactly once, only in
    // another order.
    const std::size_t From = (T * 7919) % NumCells;  // 7919 is prime and does not divide the count
    List.insert(List.end(), Cells.begin() + 3 * From, Cells.begin() + 3 * From + 3);
  }
  FTestGltf G;
  const int Mesh = G.AddMesh(Positions, List);
  std::vector<uint32_t> StripIndices;
  for (uint32_t I = 0; I < 70001; ++I) StripIndices.push_back((I * 104729u) % NumVertices);
  // A copy of the list's primitive, so it keeps the same position accessor; only the indices and
  // the mode are replaced.
  nlohmann::json Strip = G.Doc["meshes"][Mesh]["primitives"][0];
  Strip["indices"] = G.AddAccessor(G.AddBufferView(StripIndices.data(), StripIndices.size() * 4), 5125, static_cast<int>(StripIndices.size()), "SCALAR");
  Strip["mode"] = 5;
  G.Doc["meshes"][Mesh]["primitives"].push_back(Strip);
  const std::shared_ptr<const FStaticMeshData> Built = BuildShownMesh(G, Mesh);
  ASSERT_NE(Built, nullptr);
  const FStaticMeshData& Data = *Built;

  // One pass, in file order, over both primitives (the strip's vertices come after the list's).
  std::vector<FVector> World(2 * NumVertices);
  std::vector<bool> Finite(2 * NumVertices);
  for (uint32_t V = 0; V < 2 * NumVertices; ++V) {
    const float* P = &Positions[3 * (V % NumVertices)];
    // Computed in float first and widened afterwards. The normals and the box are compared exactly
    // below, so the rounding at this point matters.
    World[V] = FVector(FVector3f{-P[2] * 100, P[0] * 100, P[1] * 100}.ToVector());
    Finite[V] = std::isfinite(P[0]) && std::isfinite(P[1]) && std::isfinite(P[2]);
  }
  std::vector<uint32_t> Expected;
  // A triangle is dropped as a whole when any corner is out of range or not finite. Base moves the
  // kept corners to the primitive's own copy of the vertices: 0 for the list, NumVertices for the
  // strip.
  auto Keep = [&](uint32_t Base, uint32_t A, uint32_t B, uint32_t C) {
    if (A >= NumVertices || B >= NumVertices || C >= NumVertices || !Finite[A] || !Finite[B] || !Finite[C]) return;
    Expected.insert(Expected.end(), {Base + A, Base + B, Base + C});
  };
  for (std::size_t I = 0; I < List.size(); I += 3) Keep(0, List[I], List[I + 1], List[I + 2]);
  // A strip's triangle ends at each index from the third on. Every other one swaps its first two
  // corners to keep the facing, and this follows the position in the strip, so dropped triangles
  // do not shift it.
  for (std::size_t I = 2; I < StripIndices.size(); ++I) {
    if (I % 2 == 0) Keep(NumVertices, StripIndices[I - 2], StripIndices[I - 1], StripIndices[I]);
    else Keep(NumVertices, StripIndices[I - 1], StripIndices[I - 2], StripIndices[I]);
  }
  std::vector<FVector> Sum(2 * NumVertices);
  FBox Box;
  for (std::size_t I = 0; I < Expected.size(); I += 3) {
    const FVector PA = World[Expected[I]], PB = World[Expected[I + 1]], PC = World[Expected[I + 2]];
    // The change of axes mirrors the space, so the cross product's operands are swapped to keep
    // the normal on the same side as in glTF. Its length is twice the triangle's area, so larger
    // triangles weigh more in the sum.
    const FVector Face = (PC - PA).Cross(PB - PA);
    for (int C = 0; C < 3; ++C) {
      // Rounding makes a sum depend on its order, so adding in file order is part of what the
      // exact comparison below demands.
      Sum[Expected[I + C]] += Face;
      Box += World[Expected[I + C]];
    }
  }

  ASSERT_EQ(Data.Indices.Num(), Expected.size());
  EXPECT_EQ(Data.Indices.Largest(), *std::max_element(Expected.begin(), Expected.end()));
  std::size_t Wrong = 0;
  // Mismatches are counted and reported once; a check for each index could print hundreds of
  // thousands of messages.
  for (std::size_t I = 0; I < Expected.size(); ++I) Wrong += Data.Indices.Get(I) != Expected[I];
  EXPECT_EQ(Wrong, 0u) << "triangle corners out of place";
  ASSERT_EQ(Data.Normals.size(), 2 * NumVertices);
  Wrong = 0;
  for (uint32_t V = 0; V < 2 * NumVertices; ++V) {
    const FVector N = Sum[V].GetSafeNormal();
    // A vertex that no kept triangle uses has an empty sum and gets the upward normal instead of a
    // zero one.
    const FVector3f Made = N.IsNearlyZero() ? FVector3f{0, 0, 1} : FVector3f{float(N.X), float(N.Y), float(N.Z)};
    Wrong += !(Data.Normals[V] == Made);
  }
  EXPECT_EQ(Wrong, 0u) << "normals that differ from one pass's";
  // The broken vertex stays in the list with zeros in its place, so the numbers of the vertices
  // after it do not change.
  EXPECT_EQ(Data.Positions[4321], (FVector3f{0, 0, 0}));  // not finite, in no triangle
  EXPECT_EQ(Data.LocalBounds.Min, Box.Min);
  EXPECT_EQ(Data.LocalBounds.Max, Box.Max);
  ASSERT_EQ(Data.Sections.size(), 2u);
  // The second section starts right after the triangles kept in the first, three indices each, not
  // after those the file lists.
  EXPECT_EQ(Data.Sections[1].FirstIndex, Data.Sections[0].NumTriangles * 3);
}

TEST(GltfParserTest, BuildsTexturesThroughTheImageEvent) {
  const auto Result = Parse(TexturedBox().Glb());
  ASSERT_NE(Result.Parser, nullptr);
  int Calls = 0;
  // The hook is registered for the parser class, not for this one parser, and it refers to the
  // local counter. It must therefore be removed before the counter goes away.
  const uint64_t Hook = FglTFRuntimeParser::AddImageMipsHook([&](const FglTFRuntimeParser&, std::vector<FglTFRuntimeMipMap>& Mips, const FglTFRuntimeImagesConfig&) {
    ++Calls;
    // The hook gets only the full-size picture; the smaller levels are made after it has run, as
    // the finished texture has three.
    EXPECT_EQ(Mips.size(), 1u);
    EXPECT_EQ(Mips[0].TextureIndex, 0);
  });
  FglTFRuntimeMaterialsConfig Config;
  Config.bGeneratesMipMaps = true;
  FglTFRuntimeTextureBuild Texture;
  ASSERT_TRUE(Result.Parser->BuildTexture(0, Config, true, Texture));
  FglTFRuntimeParser::RemoveImageMipsHook(Hook);
  EXPECT_EQ(Calls, 1);
  ASSERT_EQ(Texture.Mips.size(), 3u);  // 4x2, 2x1, 1x1
  EXPECT_EQ(Texture.Mips[2].Width, 1);
  EXPECT_EQ(Texture.Mips[0].Pixels[0], 10);
  // The file has one texture, so index 1 is out of range and gives false.
  EXPECT_FALSE(Result.Parser->BuildTexture(1, Config, true, Texture));
}

TEST(GltfParserTest, LoadsAnImageByItsIndexAlsoWhenNoTextureShowsIt) {
  FTestGltf G = TexturedBox();
  const std::vector<uint8_t> Png = TestImages::EncodePng(3, 1, TestImages::Solid(3, 1, 1, 2, 200));
  // Appended as image 1 with no texture pointing at it, so it can be reached only by its image
  // index.
  G.Doc["images"].push_back({{"bufferView", G.AddBufferView(Png.data(), Png.size())}, {"mimeType", "image/png"}});
  const auto Result = Parse(G.Glb());
  ASSERT_NE(Result.Parser, nullptr);
  FglTFRuntimeMipMap Image;
  ASSERT_TRUE(Result.Parser->LoadImage(1, Image));
  EXPECT_EQ(Image.PixelFormat, EPixelFormat::PF_B8G8R8A8);
  EXPECT_EQ(Image.Width, 3);
  EXPECT_EQ(Image.Height, 1);
  // 3 x 1 pixels of four bytes each, without padding.
  ASSERT_EQ(Image.Pixels.size(), 12u);
  EXPECT_EQ(Image.Pixels[2], 200);  // red, in BGRA order
  // There are two images, so -1 and 2 are the nearest indices outside the list on either side.
  for (const int32_t Missing : {-1, 2}) EXPECT_FALSE(Result.Parser->LoadImage(Missing, Image)) << Missing;
}

TEST(GltfParserTest, DecodesAPictureAgainFromTheBytesItKeepsInABufferViewOrADataAddress) {
  for (const bool bDataAddress : {false, true}) {
    FTestGltf G = TexturedBox();  // its picture in a buffer view
    if (bDataAddress) {
      const std::vector<uint8_t> Png = TestImages::EncodePng(4, 2, TestImages::Solid(4, 2, 10, 20, 30));
      // Replaces the whole image entry, so the old buffer view is still in the file but no longer
      // used by the picture.
      G.Doc["images"][0] = {{"uri", "data:image/png;base64," + FBase64::Encode(Png)}};
    }
    const auto Result = Parse(G.Glb());
    ASSERT_NE(Result.Parser, nullptr) << Result.Detail;
    FglTFRuntimeTextureBuild Built;
    ASSERT_TRUE(Result.Parser->BuildTexture(0, FglTFRuntimeMaterialsConfig(), true, Built));
    // The only texture showing the picture has been built, so its pixels are gone. The load below
    // can succeed only by decoding the kept bytes again.
    ASSERT_EQ(Result.Parser->HeldPictureBytes(), 0u);
    FglTFRuntimeMipMap Again;
    ASSERT_TRUE(Result.Parser->LoadImage(0, Again)) << bDataAddress;
    EXPECT_EQ(Again.Pixels, Built.Mips[0].Pixels) << bDataAddress;
    EXPECT_EQ(Again.Pixels[0], 10) << bDataAddress;  // blue first, in BGRA order
  }
}

TEST(GltfParserTest, LetsADecodedPictureGoOnceTheTexturesShowingItAreBuilt) {
  // Two textures showing one picture, and a picture no texture shows.
  FTestGltf G = TexturedBox();
  // A second texture with the same source, so the picture has two users and may go only after both
  // are built.
  G.Doc["textures"].push_back({{"source", 0}});
  const std::vector<uint8_t> Png = TestImages::EncodePng(3, 1, TestImages::Solid(3, 1, 1, 2, 200));
  G.Doc["images"].push_back({{"bufferView", G.AddBufferView(Png.data(), Png.size())}, {"mimeType", "image/png"}});
  const auto Result = Parse(G.Glb());
  ASSERT_NE(Result.Parser, nullptr);
  const FglTFRuntimeParser& Parser = *Result.Parser;
  // 4 x 2 pixels of four bytes are 32 bytes. The 3 x 1 picture would add 12 if it were held as
  // well.
  EXPECT_EQ(Parser.HeldPictureBytes(), 4u * 2 * 4);  // only the shown picture

  FglTFRuntimeMipMap Before;
  ASSERT_TRUE(Parser.LoadImage(0, Before));
  FglTFRuntimeMaterialsConfig Config;
  Config.bGeneratesMipMaps = true;
  FglTFRuntimeTextureBuild First, Second;
  ASSERT_TRUE(Parser.BuildTexture(0, Config, true, First));
  EXPECT_EQ(Parser.HeldPictureBytes(), 4u * 2 * 4);  // the second texture still needs it
  // Textures are built on the pool: the last one built elsewhere lets the picture go.
  bool bBuilt = false;
  std::thread Builder([&] { bBuilt = Parser.BuildTexture(1, Config, true, Second); });
  // The flag and the second texture are written by the other thread, so they may be read only
  // after the join.
  Builder.join();
  ASSERT_TRUE(bBuilt);
  EXPECT_EQ(Parser.HeldPictureBytes(), 0u);

  FglTFRuntimeMipMap After, Unshown;
  ASSERT_TRUE(Parser.LoadImage(0, After));
  EXPECT_EQ(After.Width, 4);
  EXPECT_EQ(After.Height, 2);
  // The picture loaded after the release must match the one loaded while it was held, and so must
  // the first level of both textures.
  EXPECT_EQ(After.Pixels, Before.Pixels);
  EXPECT_EQ(First.Mips[0].Pixels, Before.Pixels);
  EXPECT_EQ(Second.Mips[0].Pixels, Before.Pixels);
  ASSERT_TRUE(Parser.LoadImage(1, Unshown));
  EXPECT_EQ(Unshown.Pixels[2], 200);
  EXPECT_EQ(Parser.HeldPictureBytes(), 0u);  // decoded on demand, not held again
}

TEST(GltfParserTest, BuildsTheShownMeshesEarlyAndGivesEachBuildOnce) {
  // Mesh 0 shown by two nodes, mesh 1 by one, mesh 2 by none.
  FTestGltf G;
  // The box comes first and the triangle second, so they are meshes 0 and 1; the mesh added after
  // them is 2 and gets no node.
  const int Box = G.AddBoxMesh();
  const int Triangle = G.AddMesh({0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2});
  G.AddMesh({0, 0, 0, 0, 0, 1, 1, 0, 0}, {0, 1, 2});
  G.AddNode({{"mesh", Box}});
  G.AddNode({{"mesh", Box}});
  G.AddNode({{"mesh", Triangle}});
  FglTFRuntimeConfig Config;
  // With more than zero builders, shown meshes are built while the file loads, and the next
  // setting makes their collision ready as well.
  Config.EarlyMeshBuilders = 2;
  Config.bEarlyMeshCollision = true;
  const auto Result = Parse(G.Glb(), Config);
  ASSERT_NE(Result.Parser, nullptr) << Result.Detail;
  const FglTFRuntimeParser& Parser = *Result.Parser;

  FglTFRuntimeMeshBuild Early, Direct;
  ASSERT_TRUE(Parser.TakeEarlyMeshBuild(Box, Early));
  ASSERT_TRUE(Parser.BuildStaticMeshData(Box, Direct));
  ASSERT_NE(Early.Data, nullptr);
  // The two builds are separate objects, so their contents are compared, not their addresses.
  // Preparing a mesh ahead must not change its result.
  EXPECT_EQ(Early.Data->Positions, Direct.Data->Positions);
  EXPECT_EQ(Early.Data->Normals, Direct.Data->Normals);
  EXPECT_EQ(Early.Data->Indices.Num(), Direct.Data->Indices.Num());
  for (std::size_t I = 0; I < Direct.Data->Indices.Num(); ++I) EXPECT_EQ(Early.Data->Indices.Get(I), Direct.Data->Indices.Get(I)) << I;
  EXPECT_EQ(Early.SlotMaterials, Direct.SlotMaterials);
  ASSERT_NE(Early.Collision, nullptr);
  // Six faces of two triangles each.
  EXPECT_EQ(Early.Collision->GetTriangleCount(), 12u);

  // Each build is given once; a mesh no node shows, or that is not there, is not built early.
  FglTFRuntimeMeshBuild Again;
  EXPECT_FALSE(Parser.TakeEarlyMeshBuild(Box, Again));
  // Taking the box has not used up the triangle's build: each mesh is handed over on its own.
  EXPECT_TRUE(Parser.TakeEarlyMeshBuild(Triangle, Again));
  EXPECT_FALSE(Parser.TakeEarlyMeshBuild(2, Again));
  EXPECT_FALSE(Parser.TakeEarlyMeshBuild(-1, Again));
  EXPECT_FALSE(Parser.TakeEarlyMeshBuild(3, Again));

  // Without early builders nothing is built ahead.
  const auto Plain = Parse(G.Glb());
  ASSERT_NE(Plain.Parser, nullptr);
  EXPECT_FALSE(Plain.Parser->TakeEarlyMeshBuild(Box, Again));
}

TEST(GltfParserTest, AnEarlyMeshsGeometryCanBeShownBeforeItsCollisionIsBuilt) {
  // One builder, busy with the large grid (mesh 0) while the triangle (mesh 1) is taken, which the
  // taker then most likely builds itself; the grid is taken while its builder may still be at it.
  // Either way the build comes whole, and a geometry told ahead is the build's own.
  FTestGltf G;
  // 399 x 399 x 2 = 318,402 triangles, enough to keep the single builder busy while the small mesh
  // is asked for.
  constexpr int Side = 400;
  std::vector<float> Positions;
  std::vector<uint32_t> Indices;
  for (int Y = 0; Y < Side; ++Y)
    for (int X = 0; X < Side; ++X) Positions.insert(Positions.end(), {X * 0.01f, 0.0f, Y * 0.01f});
  for (int Y = 0; Y + 1 < Side; ++Y)
    for (int X = 0; X + 1 < Side; ++X) {
      const uint32_t A = Y * Side + X, B = A + 1, C = A + Side, D = C + 1;
      Indices.insert(Indices.end(), {A, C, B, B, C, D});
    }
  G.AddNode({{"mesh", G.AddMesh(Positions, Indices)}});
  G.AddNode({{"mesh", G.AddMesh({0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2})}});
  FglTFRuntimeConfig Config;
  Config.EarlyMeshBuilders = 1;
  Config.bEarlyMeshCollision = true;
  const auto Result = Parse(G.Glb(), Config);
  ASSERT_NE(Result.Parser, nullptr) << Result.Detail;
  size_t ToldInAll = 0;
  // The small mesh is asked for first, while the large one still occupies the builder; the other
  // way round the large one would be waited for and the small one could be ready.
  for (int32_t Mesh : {1, 0}) {
    SCOPED_TRACE(Mesh);
    std::vector<FglTFRuntimeMeshBuild> Told;
    FglTFRuntimeMeshBuild Build;
    // The list is read right after the call without a lock, so this relies on the callback having
    // finished by the time the call returns.
    ASSERT_TRUE(Result.Parser->TakeEarlyMeshBuild(Mesh, Build, [&](const FglTFRuntimeMeshBuild& Geometry) { Told.push_back(Geometry); }));
    ASSERT_NE(Build.Data, nullptr);
    ASSERT_NE(Build.Collision, nullptr) << "the collision still comes with the build";
    EXPECT_EQ(Build.Collision->GetTriangleCount(), Build.Data->NumTriangles());
    ASSERT_LE(Told.size(), 1u);
    // Told at most once, and then of the very geometry the build and its collision have.
    for (const FglTFRuntimeMeshBuild& Geometry : Told) {
      // The same object, not just equal contents: what was shown early needs no replacement when
      // the collision arrives.
      EXPECT_EQ(Geometry.Data, Build.Data);
      EXPECT_EQ(Geometry.Collision, nullptr);
      EXPECT_EQ(Geometry.SlotMaterials, Build.SlotMaterials);
    }
    ToldInAll += Told.size();
  }
  // The triangle is asked for while the one builder is still at the grid's collision: a mesh
  // not finished when it is asked for tells its geometry ahead of its collision.
  EXPECT_GT(ToldInAll, 0u);
}

TEST(GltfParserTest, AMeshBuiltWithItsCollisionTracesItsOwnTrianglesInEitherIndexWidth) {
  // Grids without normals (they are made while the collision builds), one corner not finite.
  struct Case {
    // 120 x 120 = 14,400 vertices fit 16-bit indices, while 300 x 300 = 90,000 need 32 bits, so
    // both widths are covered.
    int Side;
    bool b32Bit;
  } Cases[] = {{120, false}, {300, true}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Side);
    std::vector<float> Positions;
    std::vector<uint32_t> Indices;
    for (int Y = 0; Y < C.Side; ++Y)
      for (int X = 0; X < C.Side; ++X) Positions.insert(Positions.end(), {X * 0.1f, std::sin(X * 0.5f) * 0.2f, Y * 0.1f});
    // Vertex 777 lies inside the grid in both sizes, at row 6, column 57 of the small one and row
    // 2, column 177 of the large one.
    Positions[3 * 777 + 1] = std::numeric_limits<float>::infinity();
    for (int Y = 0; Y + 1 < C.Side; ++Y)
      for (int X = 0; X + 1 < C.Side; ++X) {
        const uint32_t A = Y * C.Side + X, B = A + 1, D = A + C.Side, E = D + 1;
        Indices.insert(Indices.end(), {A, D, B, B, D, E});
      }
    FTestGltf G;
    G.AddNode({{"mesh", G.AddMesh(Positions, Indices)}});
    const auto Result = Parse(G.Glb());
    ASSERT_NE(Result.Parser, nullptr) << Result.Detail;
    FglTFRuntimeMeshBuild Plain, Build;
    ASSERT_TRUE(Result.Parser->BuildStaticMeshData(0, Plain));
    std::vector<FVector3f> NormalsWhenTold;
    int Told = 0;
    ASSERT_TRUE(Result.Parser->BuildStaticMeshDataWithCollision(0, Build, [&](const FglTFRuntimeMeshBuild& Geometry) {
      ++Told;
      EXPECT_EQ(Geometry.Collision, nullptr);
      // Copied at the moment of the call, so that the comparison below shows the normals were
      // complete then and not only at the end.
      NormalsWhenTold = Geometry.Data->Normals;
    }));
    ASSERT_NE(Build.Data, nullptr);
    const FStaticMeshData& Data = *Build.Data;
    // Exactly once here, while taking an early build tells at most once, because that build may
    // already be finished.
    EXPECT_EQ(Told, 1);
    EXPECT_EQ(NormalsWhenTold, Data.Normals) << "told of the geometry before its normals were made";
    EXPECT_EQ(Data.Normals, Plain.Data->Normals);
    EXPECT_EQ(Data.Positions, Plain.Data->Positions);
    EXPECT_EQ(Data.Indices.Is32Bit(), C.b32Bit);
    ASSERT_EQ(Data.Indices.Num(), Plain.Data->Indices.Num());
    // An inner vertex touches six triangles, so the small grid keeps 28,322 - 6 = 28,316.
    EXPECT_LT(Data.NumTriangles(), Indices.size() / 3) << "the triangles at the broken corner stay out";
    uint32_t Largest = 0;
    for (std::size_t I = 0; I < Data.Indices.Num(); ++I) {
      EXPECT_EQ(Data.Indices.Get(I), Plain.Data->Indices.Get(I));
      Largest = std::max(Largest, Data.Indices.Get(I));
    }
    // The stored largest index must belong to the kept triangles, so it is worked out again from
    // the indices themselves.
    EXPECT_EQ(Data.Indices.Largest(), Largest);

    // The collision traces the mesh's own corners, whether it shares the indices or keeps the
    // builder's wide ones; handed wide ones that are not the mesh's, it takes the mesh's own.
    auto Wrong = [&](const FCollisionMesh& Collision) {
      // A different triangle count already counts as one mistake and keeps the loop from running,
      // so no corner beyond either mesh is read. Otherwise the loop ends after the first triangle
      // with a wrong corner.
      std::size_t Count = Collision.GetTriangleCount() == Data.NumTriangles() ? 0 : 1;
      for (uint32_t T = 0; T < Data.NumTriangles() && Count == 0; ++T)
        for (int Corner = 0; Corner < 3; ++Corner) Count += !(Collision.GetCorner(T, Corner) == Data.Positions[Data.Indices.Get(3 * T + Corner)].ToVector());
      return Count;
    };
    ASSERT_NE(Build.Collision, nullptr);
    EXPECT_EQ(Wrong(*Build.Collision), 0u);
    // The right number of indices but all of them 5, so checking the count alone would not notice.
    // Used as they are, they would collapse every triangle into one point.
    const auto Handed = FCollisionMesh::Build(Build.Data, std::vector<uint32_t>(Data.Indices.Num(), 5));
    ASSERT_NE(Handed, nullptr);
    EXPECT_EQ(Wrong(*Handed), 0u);
  }
}

TEST(GltfParserTest, AFileThatFailsOnAPictureLeavesItsEarlyBuildsBehindCleanly) {
  FTestGltf G = TexturedBox();
  // The eight bytes every PNG starts with and then three that form no chunk, so the picture is
  // recognised but cannot be decoded.
  const std::vector<uint8_t> Broken = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 1, 2, 3};
  G.Doc["images"][0]["bufferView"] = G.AddBufferView(Broken.data(), Broken.size());
  FglTFRuntimeConfig Config;
  Config.EarlyMeshBuilders = 4;
  Config.bEarlyMeshCollision = true;
  Config.EarlyTextureBuilders = 2;
  // The builders run beside the picture's decoding, and how far they get before the failure
  // varies; repeating gives different timings a chance. The error must be the same each time.
  for (int Round = 0; Round < 20; ++Round) {
    const auto Result = Parse(G.Glb(), Config);
    EXPECT_EQ(Result.Parser, nullptr);
    EXPECT_EQ(Result.Error, EError::ImageMalformed);
  }
}

TEST(GltfParserTest, BuildsTheShownTexturesEarlyAsAPlacingWouldAndGivesEachOnce) {
  // A box whose material shows a colour and a normal picture, and a picture no material shows.
  FTestGltf G = TexturedBox();
  const std::vector<uint8_t> Normal = TestImages::EncodePng(8, 4, TestImages::Solid(8, 4, 128, 128, 255));
  G.Doc["images"].push_back({{"bufferView", G.AddBufferView(Normal.data(), Normal.size())}, {"mimeType", "image/png"}});
  G.Doc["textures"].push_back({{"source", 1}});
  // The material now needs texture 0 for its colour and texture 1 for its normals. The texture
  // added next gets index 2 and is used by nothing.
  G.Doc["materials"][0]["normalTexture"] = {{"index", 1}};
  G.AddTexture(TestImages::EncodePng(2, 2, TestImages::Solid(2, 2, 9, 9, 9)), "image/png");
  FglTFRuntimeMaterialsConfig Levels;
  Levels.bGeneratesMipMaps = true;
  FglTFRuntimeConfig Config;
  Config.EarlyTextureBuilders = 1;
  // The levels are fixed at load, since the builds start then. Taking a build names them again,
  // and the same settings are used in both places here.
  Config.EarlyTextureMaterials = Levels;
  const auto Result = Parse(G.Glb(), Config);
  ASSERT_NE(Result.Parser, nullptr) << Result.Detail;
  // The same file without early builders, whose directly built textures serve as the reference.
  const auto Plain = Parse(G.Glb());
  ASSERT_NE(Plain.Parser, nullptr);

  // Colour pictures are read as sRGB and normal pictures as plain numbers, so the flag is part of
  // what a material needs.
  EXPECT_EQ(Result.Parser->TextureNeedsOfMaterial(0), (std::vector<FglTFRuntimeTextureNeed>{{0, true}, {1, false}}));
  for (const FglTFRuntimeTextureNeed Need : {FglTFRuntimeTextureNeed{0, true}, FglTFRuntimeTextureNeed{1, false}}) {
    FglTFRuntimeTextureBuild Early, Direct;
    // The answer has three states: nothing means no such build was prepared, while true or false
    // tells whether a prepared one succeeded. Comparing with a filled optional keeps the first
    // apart from a failure.
    EXPECT_EQ(Result.Parser->TakeEarlyTextureBuild(Need, Levels, Early), std::optional<bool>(true)) << Need.TextureIndex;
    ASSERT_TRUE(Plain.Parser->BuildTexture(Need.TextureIndex, Levels, Need.bSRGB, Direct));
    ASSERT_EQ(Early.Mips.size(), Direct.Mips.size()) << Need.TextureIndex;
    for (std::size_t L = 0; L < Direct.Mips.size(); ++L) EXPECT_EQ(Early.Mips[L].Pixels, Direct.Mips[L].Pixels) << Need.TextureIndex << " level " << L;
    EXPECT_EQ(Early.bSRGB, Need.bSRGB);
  }
  // Given once; not for a texture no shown material needs, nor for other levels.
  FglTFRuntimeTextureBuild Again;
  EXPECT_EQ(Result.Parser->TakeEarlyTextureBuild({0, true}, Levels, Again), std::nullopt);
  EXPECT_EQ(Result.Parser->TakeEarlyTextureBuild({2, true}, Levels, Again), std::nullopt);
  // The material needs texture 1 without sRGB, so asking for it with sRGB is a different need and
  // finds nothing.
  EXPECT_EQ(Result.Parser->TakeEarlyTextureBuild({1, true}, Levels, Again), std::nullopt);
  EXPECT_EQ(Plain.Parser->TakeEarlyTextureBuild({0, true}, Levels, Again), std::nullopt);
  // A picture taken over by its one texture is decoded again when asked for.
  FglTFRuntimeMipMap Picture;
  // The early build has used up the held pixels, so this decodes the picture from the file's bytes
  // and must still give the full width of 4.
  ASSERT_TRUE(Result.Parser->LoadImage(0, Picture));
  EXPECT_EQ(Picture.Width, 4);
}
