// The neighbouring building's pure parts: reading "korvix_building", the fit through the
// entrance and the placement, the wall pieces around the product and their box meshes, and the
// cache's file names, which no id can steer out of the "Buildings" folder.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "../Support/TestHome.h"
#include "Scene/LumivaleBuildingCache.h"
#include "Scene/LumivaleBuildingEntrance.h"
#include "Scene/LumivaleBuildingFacts.h"
#include "Shell/LumivaleStrings.h"

namespace {

// Baseline document of the facts tests. Replace edits it by literal text, so the spelling and
// spacing here must match the pieces named in the broken cases. The plot corners run from the
// larger to the smaller values, which makes the reader sort them, and the last two view elements
// are deliberately unusable.
const char* GoodBuilding = R"({"version": 1, "name": {"en": "Shop", "de": "Laden", "fr": ""},
  "entrance": {"width_mm": 1600, "height_mm": 2200, "wall_mm": 300, "setback_mm": 100, "wall_tile_mm": 500},
  "plot": {"from_mm": [8000, 7000], "to_mm": [-6000, -7000], "grade_mm": -50},
  "views": [{"id": "street", "name": {"en": "Street"}, "eye_mm": [-6000, -2500, 1650], "target_mm": [0, 0, 1000]},
            {"id": "no target", "eye_mm": [1, 2, 3]}, 7]})";

// A document whose chosen scene carries the building text (and a decoy scene before it).
FJsonValue DocumentWith(const std::string& Building, const std::string& Chosen = "1") {
  // Chosen is pasted in without quotes, so it must be a JSON number. Scene 0 carries empty extras
  // and scene 1 the building text, so only a reader that follows "scene" finds the facts.
  const std::string Text = R"({"scene": )" + Chosen + R"(, "scenes": [{"extras": {}}, {"extras": {"korvix_building": )" + Building + "}}]}";
  // Text that does not parse becomes a default value instead of an empty optional, so a case whose
  // JSON is refused outright must also come out as having no facts.
  return FJson::Parse(Text).value_or(FJsonValue());
}

// Compares each axis on its own rather than the distance. A coordinate that is not a number makes
// a comparison false, so it never counts as near.
bool Near(const FVector& A, const FVector& B, double Tolerance) {
  return std::abs(A.X - B.X) <= Tolerance && std::abs(A.Y - B.Y) <= Tolerance && std::abs(A.Z - B.Z) <= Tolerance;
}

// Changes the first occurrence only. A piece that is not found fails the test, because the
// unchanged text would otherwise pose as a broken case while still being the good one.
std::string Replace(std::string Text, const std::string& From, const std::string& To) {
  const std::size_t At = Text.find(From);
  EXPECT_NE(At, std::string::npos) << From;
  if (At != std::string::npos) Text.replace(At, From.size(), To);
  return Text;
}

TEST(BuildingFacts, AGoodExtraGivesCentimetresInTheBuildingsOwnFrame) {
  // Lengths in the file are millimetres and come out as centimetres, a tenth of the number: 1600
  // becomes 160 and the grade of -50 becomes -5.
  const std::optional<FBuildingFacts> Facts = ReadBuildingFacts(DocumentWith(GoodBuilding));
  ASSERT_TRUE(Facts);
  EXPECT_FLOAT_EQ(Facts->EntranceWidth, 160);
  EXPECT_FLOAT_EQ(Facts->EntranceHeight, 220);
  EXPECT_FLOAT_EQ(Facts->WallThickness, 30);
  EXPECT_FLOAT_EQ(Facts->Setback, 10);
  EXPECT_FLOAT_EQ(Facts->WallTile, 50);
  // The file gives the corners (8000, 7000) and (-6000, -7000). They are sorted axis by axis, so
  // the minimum takes -600 and -700 from the second corner.
  EXPECT_EQ(Facts->PlotMin.X, -600);
  EXPECT_EQ(Facts->PlotMin.Y, -700);
  EXPECT_EQ(Facts->PlotMax.X, 800);
  EXPECT_FLOAT_EQ(Facts->Grade, -5);
  // The names keep only texts; elements that are no whole view are skipped.
  EXPECT_EQ(Facts->Names.size(), 2u);
  // Of the three elements only "street" has both an eye and a target; the one without a target and
  // the bare 7 are dropped without spoiling the rest.
  ASSERT_EQ(Facts->Views.size(), 1u);
  EXPECT_EQ(Facts->Views[0].Id, "street");
  // Not turned as the maker's shot points are: x stays x, z stays up.
  EXPECT_EQ(Facts->Views[0].Eye, FVector(-600, -250, 165));
  EXPECT_EQ(Facts->Views[0].Target, FVector(0, 0, 100));
}

TEST(BuildingFacts, BrokenExtrasGiveNoFacts) {
  struct FCase {
    const char* Name;
    std::string Document;
  };
  const std::string G = GoodBuilding;
  // Each case changes one thing in a document that is otherwise accepted, so a refusal can only
  // come from that change. 1e400 is beyond a double, while 1e300 is a finite double whose tenth is
  // still far beyond a float. Losing the only whole view refuses the document, although an
  // unusable view beside a whole one is merely skipped.
  const FCase Cases[] = {
      {"version 2", Replace(G, R"("version": 1)", R"("version": 2)")},
      {"version as text", Replace(G, R"("version": 1)", R"("version": "1")")},
      {"no English name", Replace(G, R"("en": "Shop", )", "")},
      {"an empty English name", Replace(G, R"("en": "Shop")", R"("en": "")")},
      {"no entrance", Replace(G, R"("entrance")", R"("porch")")},
      {"no width", Replace(G, R"("width_mm": 1600, )", "")},
      {"zero wall", Replace(G, R"("wall_mm": 300)", R"("wall_mm": 0)")},
      {"negative setback", Replace(G, R"("setback_mm": 100)", R"("setback_mm": -1)")},
      {"no tile", Replace(G, R"(, "wall_tile_mm": 500)", "")},
      {"an infinite width", Replace(G, R"("width_mm": 1600)", R"("width_mm": 1e400)")},
      {"a width too large for centimetres", Replace(G, R"("width_mm": 1600)", R"("width_mm": 1e300)")},
      {"a plot corner of three numbers", Replace(G, "[8000, 7000]", "[8000, 7000, 1]")},
      {"a plot corner as text", Replace(G, "[8000, 7000]", R"(["8000", 7000])")},
      {"no grade", Replace(G, R"(, "grade_mm": -50)", "")},
      {"an infinite grade", Replace(G, R"("grade_mm": -50)", R"("grade_mm": -1e999)")},
      {"no view with a target", Replace(G, R"("target_mm": [0, 0, 1000])", R"("target": [0, 0, 1000])")},
      {"an infinite eye", Replace(G, "[-6000, -2500, 1650]", "[-6000, 1e400, 1650]")},
  };
  for (const FCase& Case : Cases) EXPECT_FALSE(ReadBuildingFacts(DocumentWith(Case.Document))) << Case.Name;
  // The extra must sit on the chosen scene; a "scene" out of range means the first.
  EXPECT_FALSE(ReadBuildingFacts(DocumentWith(G, "0")));
  // There are two scenes, so 5 falls back to scene 0, whose extras are empty. The building on
  // scene 1 must not be picked up instead.
  EXPECT_FALSE(ReadBuildingFacts(DocumentWith(G, "5")));
  EXPECT_FALSE(ReadBuildingFacts(FJsonValue::object()));
}

TEST(BuildingFacts, NamesFollowTheLanguageThenEnglish) {
  // Only English has a string table here, so the current language is "en"; keys ignore case.
  FLumivaleStrings::Get().SetLanguage("en");
  // The language is held by a shared object, so it is set first and not taken from an earlier
  // test. With neither the current language nor English present the answer is an empty text, not
  // whichever language happens to be there.
  EXPECT_EQ(PickLocalisedText({{"De", "Laden"}, {"EN", "Shop"}}), "Shop");
  EXPECT_EQ(PickLocalisedText({{"fr", "Boutique"}}), "");
  EXPECT_EQ(PickLocalisedText({}), "");
}

// Fills only the measurements that the fit, placement and wall piece functions are tested with;
// names, plot and views keep their defaults. All values are centimetres.
FBuildingFacts Entrance(float Width, float Height, float Wall = 30, float Setback = 10) {
  FBuildingFacts Facts;
  Facts.EntranceWidth = Width;
  Facts.EntranceHeight = Height;
  Facts.WallThickness = Wall;
  Facts.Setback = Setback;
  Facts.WallTile = 50;
  return Facts;
}

// Id, version and file are fixed fillers, since these tests vary only the size and the front flag.
// The flag decides which way the building is turned around the product.
FSurroundingsBuilding Product(float Width, float Height, bool bFront = true) {
  FSurroundingsBuilding Request{"shop", "1", "/files/shop.glb", Width, Height, bFront};
  return Request;
}

TEST(BuildingPlacement, AProductFitsWithHalfACentimetreToSpare) {
  struct FCase {
    float Width, Height;
    bool bFits;
  };
  // The entrance is 160 x 220, so the limits are 160.5 and 220.5. A height of exactly 220.5 still
  // fits, which makes the limit inclusive. Zero and negative sizes are refused although they are
  // smaller than the entrance.
  const FCase Cases[] = {{100, 200, true}, {160.4f, 200, true}, {160.6f, 200, false}, {100, 220.5f, true},
                         {100, 220.6f, false}, {0, 200, false}, {100, 0, false}, {-5, 200, false}};
  for (const FCase& Case : Cases)
    EXPECT_EQ(ProductFitsEntrance(Entrance(160, 220), Product(Case.Width, Case.Height)), Case.bFits) << Case.Width << " x " << Case.Height;
}

TEST(BuildingPlacement, TheProductStandsInTheEntranceBehindTheWallsFace) {
  const FBox Box({-30, 40, 5}, {30, 160, 105});  // centred at y 100, bottom at z 5
  // Front flag: the building stays unturned, its wall's face Setback before the product's -x face.
  const FTransform Front = ComputePlacement(Entrance(160, 220), Product(120, 100, true), Box);
  EXPECT_TRUE(Near(Front.Rotation.RotateVector({1, 0, 0}), {1, 0, 0}, 1e-9));
  // The box starts at x -30 and the setback is 10, so the wall's face lies at -30 - 10 = -40.
  // Across, the building takes the box's centre, (40 + 160) / 2 = 100, and its floor takes the
  // box's bottom, 5.
  EXPECT_NEAR(Front.Translation.X, -40, 1e-9);
  EXPECT_NEAR(Front.Translation.Y, 100, 1e-9);
  EXPECT_NEAR(Front.Translation.Z, 5, 1e-9);
  EXPECT_NEAR(Front.TransformPosition({10, 0, 0}).X, Box.Min.X, 1e-9) << "the product's front Setback behind the face";

  // Without it: a half turn, and the face lies Setback beyond the product's +x face; the
  // building's inside (+x locally) lies over the product.
  const FTransform Back = ComputePlacement(Entrance(160, 220), Product(120, 100, false), Box);
  // Mirrored case: 30 + 10 = 40. After the half turn local +x runs towards world -x, so local 10
  // lands on 30, the product's face, and local 100 lands on -60, behind it.
  EXPECT_NEAR(Back.Translation.X, 40, 1e-9);
  EXPECT_NEAR(Back.Translation.Y, 100, 1e-9);
  EXPECT_NEAR(Back.TransformPosition({10, 0, 0}).X, Box.Max.X, 1e-9);
  EXPECT_LT(Back.TransformPosition({100, 0, 0}).X, Box.Max.X);
  EXPECT_NEAR(Back.TransformPosition({0, 50, 0}).Y, 50, 1e-9) << "turned about the vertical: across runs the other way";
}

TEST(BuildingPlacement, MovingTheProductCountsBeyondATenThousandthOfACentimetre) {
  const FBox Box({0, 0, 0}, {10, 10, 10});
  // 0.00005 lies below the threshold of 0.0001 and 0.001 above it. A default box counts as no box:
  // gaining or losing one is a move, while two of them are the same.
  EXPECT_FALSE(ProductBoxMoved(Box, FBox({0.00005, 0, 0}, {10, 10, 10})));
  EXPECT_TRUE(ProductBoxMoved(Box, FBox({0, 0, 0}, {10, 10.001, 10})));
  EXPECT_TRUE(ProductBoxMoved(FBox(), Box));
  EXPECT_TRUE(ProductBoxMoved(Box, FBox()));
  EXPECT_FALSE(ProductBoxMoved(FBox(), FBox()));
}

TEST(BuildingEntrance, ThePiecesCloseTheEntranceAroundTheProduct) {
  struct FCase {
    const char* Name;
    float Width, Height;
    std::vector<FBox> Pieces;
  };
  // The wall fills x 0 to 30 and the entrance y -80 to 80. A product 100 wide takes y -50 to 50,
  // so the jambs run from 50 to 80 on each side over the full 220, and the lintel fills only the
  // span between them, from 200 up. In the last case the jambs are dropped but the lintel keeps
  // the product's width, ending at 79.95.
  const FCase Cases[] = {
      {"narrower and lower", 100, 200,
       {FBox({0, -80, 0}, {30, -50, 220}), FBox({0, 50, 0}, {30, 80, 220}), FBox({0, -50, 200}, {30, 50, 220})}},
      {"as wide, lower: the lintel alone", 160, 200, {FBox({0, -80, 200}, {30, 80, 220})}},
      {"wider but fitting: the entrance's width", 160.3f, 150, {FBox({0, -80, 150}, {30, 80, 220})}},
      {"narrower, as high: the jambs alone", 100, 220, {FBox({0, -80, 0}, {30, -50, 220}), FBox({0, 50, 0}, {30, 80, 220})}},
      {"the entrance's size: nothing", 160, 220, {}},
      {"a jamb of 0.05 cm is left out", 159.9f, 200, {FBox({0, -79.95, 200}, {30, 79.95, 220})}},
  };
  for (const FCase& Case : Cases) {
    const std::vector<FBox> Pieces = EntrancePieces(Entrance(160, 220), Product(Case.Width, Case.Height));
    ASSERT_EQ(Pieces.size(), Case.Pieces.size()) << Case.Name;
    for (std::size_t I = 0; I < Pieces.size(); ++I) {
      // Pieces are compared by position in the list, so the order of the two jambs and then the
      // lintel is part of what is checked. The tolerance absorbs the rounding of widths such as
      // 159.9 held as floats.
      EXPECT_TRUE(Near(Pieces[I].Min, Case.Pieces[I].Min, 1e-3) && Near(Pieces[I].Max, Case.Pieces[I].Max, 1e-3)) << Case.Name << " piece " << I;
    }
  }
}

TEST(BuildingEntrance, ABoxMeshFacesOutwardsWithTiledTexturesAndTangentsAlongThem) {
  const FBox Box({0, -80, 200}, {30, 80, 220});
  const FBoxMesh Mesh = BuildBoxMesh(Box, 50);
  // A corner is shared by three faces that need their own normal and texture position, so each of
  // the 6 faces has 4 vertices of its own, 24 in all, and two triangles, 36 indices in all.
  ASSERT_EQ(Mesh.Vertices.size(), 24u);
  ASSERT_EQ(Mesh.Triangles.size(), 36u);
  ASSERT_EQ(Mesh.Tangents.size(), 24u);
  const FVector Centre = Box.GetCenter();
  // Relies on the layout by face: face F owns vertices 4F to 4F + 3 and triangles 2F and 2F + 1.
  for (std::size_t F = 0; F < 6; ++F) {
    const FVector N = Mesh.Normals[F * 4];
    for (std::size_t K = 0; K < 4; ++K) {
      const std::size_t V = F * 4 + K;
      EXPECT_EQ(Mesh.Normals[V], N);
      EXPECT_GT((Mesh.Vertices[V] - Centre).Dot(N), 0) << "corner on the face's outer side";
      // The tangent lies in the face, a unit vector along the texture's u.
      EXPECT_NEAR(Mesh.Tangents[V].TangentX.Dot(N), 0, 1e-9);
      EXPECT_NEAR(Mesh.Tangents[V].TangentX.Size(), 1, 1e-9);
    }
    // Both triangles of the face wind the same way, so the face is one side of the box.
    for (std::size_t T = F * 2; T < F * 2 + 2; ++T) {
      // The edges' cross product must point into the box, against the face's normal. A triangle
      // without area gives zero and fails too.
      const FVector A = Mesh.Vertices[Mesh.Triangles[T * 3]], B = Mesh.Vertices[Mesh.Triangles[T * 3 + 1]], C = Mesh.Vertices[Mesh.Triangles[T * 3 + 2]];
      EXPECT_LT((B - A).Cross(C - A).Dot(N), 0) << "face " << F << ": wound clockwise seen from outside";
    }
  }
  // The -x face (y, z): corner 1 is at the maximum y, UV in tiles of 50 cm, v running down.
  EXPECT_EQ(Mesh.Vertices[1], FVector(0, 80, 200));
  // Texture positions come from the corner's own coordinates, not from the face's edge: y 80 gives
  // 1.6 tiles and z 200 gives -4.
  EXPECT_NEAR(Mesh.UV0[1].X, 80.0 / 50, 1e-12);
  EXPECT_NEAR(Mesh.UV0[1].Y, -200.0 / 50, 1e-12);
  EXPECT_EQ(Mesh.Tangents[1].TangentX, FVector(0, 1, 0));
  // A tile below 1 cm counts as 1 cm.
  EXPECT_NEAR(BuildBoxMesh(Box, 0.5f).UV0[1].X, 80.0, 1e-12);
}

TEST(BuildingCache, NamesAreEncodedSoNoIdLeavesTheFolder) {
  // Letters, digits and the underscore stay. The hyphen is encoded as well because it separates id
  // from version in the file name; otherwise id "a-b" could be mistaken for id "a" with a version
  // starting with "b".
  EXPECT_EQ(EncodeBuildingName("a-b.c"), "a%2Db%2Ec");
  EXPECT_EQ(EncodeBuildingName("../x"), "%2E%2E%2Fx");
  EXPECT_EQ(EncodeBuildingName("Shop_2"), "Shop_2");
  const std::string Folder = "/saved/Buildings";
  struct FCase {
    std::string Id, Version;
    std::optional<std::string> Path;
  };
  // The length limit applies to the encoded name: 150 dots grow to 450 characters and give no
  // path, just like the 10000 letters.
  const FCase Cases[] = {
      {"../x", "1", Folder + "/%2E%2E%2Fx-1.glb"},
      {"/etc/y", "1", Folder + "/%2Fetc%2Fy-1.glb"},
      {"a*", "..", Folder + "/a%2A-%2E%2E.glb"},
      {std::string(10000, 'a'), "1", std::nullopt},
      {std::string(150, '.'), "1", std::nullopt},
  };
  for (const FCase& Case : Cases) {
    const std::optional<std::string> Path = BuildingCachePath(Folder, {Case.Id, Case.Version, "/f", 1, 1, true});
    EXPECT_EQ(Path, Case.Path) << Case.Id.substr(0, 20);
    if (Path) {
      EXPECT_EQ(std::filesystem::path(*Path).parent_path().string(), Folder);
    }
  }
}

TEST(BuildingCache, OnlyOtherVersionsOfTheSameIdAreDeleted) {
  FTestHome Home;
  const std::string Folder = Home.Path() + "/Buildings";
  std::filesystem::create_directories(Folder);
  const auto Touch = [&](const std::string& Name) { std::ofstream(Folder + "/" + Name) << "x"; };
  // Only "a-1.glb" and "A-2.glb" should go: ids are compared without regard to case. The others
  // differ in the encoded id, in the ending, or are the file to keep.
  for (const char* Name : {"a-1.glb", "A-2.glb", "a-3.glb", "a%2Db-1.glb", "ab-1.glb", "a-1.glb.part", "a-1.txt"}) Touch(Name);
  std::filesystem::create_directories(Home.Path() + "/outside");
  std::ofstream(Home.Path() + "/outside/a-1.glb") << "x";
  DeleteOtherBuildingVersions(Folder, "a", Folder + "/a-3.glb");
  std::vector<std::string> Left;
  for (const auto& Entry : std::filesystem::directory_iterator(Folder)) Left.push_back(Entry.path().filename().string());
  // A directory is listed in no fixed order, so the names are sorted before they are compared.
  std::sort(Left.begin(), Left.end());
  EXPECT_EQ(Left, (std::vector<std::string>{"a%2Db-1.glb", "a-1.glb.part", "a-1.txt", "a-3.glb", "ab-1.glb"}));
  EXPECT_TRUE(std::filesystem::exists(Home.Path() + "/outside/a-1.glb"));
  // A hostile id is encoded before it is compared, so it matches nothing it should not.
  DeleteOtherBuildingVersions(Folder, "*", "");
  // With an empty path to keep, no matching file would be spared, so the files that remain show
  // that neither id matched them.
  DeleteOtherBuildingVersions(Folder, "../outside/a", "");
  EXPECT_TRUE(std::filesystem::exists(Folder + "/a-3.glb"));
  EXPECT_TRUE(std::filesystem::exists(Home.Path() + "/outside/a-1.glb"));
}

TEST(BuildingCache, AFileAddressStaysOnTheServer) {
  const std::string Server = "http://127.0.0.1:8080";
  struct FCase {
    std::string File;
    bool bOk;
  };
  // The file is appended directly to the server, so it has to start with a slash. A text starting
  // with @ would turn the server and port into the user part of an address on another host.
  // Encoded spaces and a query pass; raw spaces, backslashes and control characters do not.
  const FCase Cases[] = {{"/files/a.glb", true},     {"/files/a%20b.glb?x=1", true}, {"files/a.glb", false},
                         {"/files/a b.glb", false},  {"/files\\a.glb", false},        {"/files/a\n.glb", false},
                         {"/files/a\x7F.glb", false}, {"", false},                     {"@evil.test/a.glb", false}};
  for (const FCase& Case : Cases) {
    const std::optional<std::string> Address = BuildingFileAddress(Server, Case.File);
    EXPECT_EQ(Address.has_value(), Case.bOk) << Case.File;
    if (Address) {
      // The two texts are joined unchanged, so an encoded %20 is not encoded a second time.
      EXPECT_EQ(*Address, Server + Case.File);
    }
  }
  EXPECT_FALSE(BuildingFileAddress("127.0.0.1:8080", "/files/a.glb")) << "a server without a scheme";
}

}  // namespace
