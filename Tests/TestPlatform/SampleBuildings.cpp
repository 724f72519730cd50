/*
 * Builds the glTF shapes of two small buildings from measurements in centimetres, and the JSON
 * that describes them or asks for them. A shell of boxes comes first, then plant markers as nodes
 * without a mesh, then the scene extras derived from the same shell sizes. Everything is laid out
 * in the building's own frame and turned into glTF axes by two small helpers. The served path
 * comes from one function, so a building and a request for it name the same file.
 */
#include "SampleBuildings.h"

#include <nlohmann/json.hpp>

namespace {
using Json = nlohmann::json;

// A box given in the building's frame (centimetres) as glTF's y-up metres: x into the building
// is glTF's -z, y across is glTF's x, z up is glTF's y.
FGlbBox LocalBox(double X0, double Y0, double Z0, double X1, double Y1, double Z1) {
  const auto M = [](double Cm) { return static_cast<float>(Cm / 100.0); };
  // Negating x swaps its ends, so X1 supplies the minimum: a wall from x 0 to 30 becomes z -0.3 to
  // 0.
  return {{M(Y0), M(Z0), M(-X1)}, {M(Y1), M(Z1), M(-X0)}};
}

// Uses the same axis change as LocalBox: (-150, -250, 0) cm becomes (-2.5, 0, 1.5) m.
void SetLocalTranslation(FGlbPart& Part, double X, double Y, double Z) {
  Part.Translation[0] = static_cast<float>(Y / 100.0);
  Part.Translation[1] = static_cast<float>(Z / 100.0);
  Part.Translation[2] = static_cast<float>(-X / 100.0);
}

// Outer sizes, with Depth measured from the entrance wall's outer face; the roof slab lies on top
// of Height.
struct FShell {
  double EntranceWidth, EntranceHeight, Wall, Depth, Width, Height;  // cm
};

// Floor, roof, back and side walls, and the façade around the entrance; then the modelled
// entrance wall, which closes the entrance and carries its own material.
void AddShell(FGlbModel& M, const FShell& S, const float WallColour[4]) {
  // Halves, because y = 0 is the middle of the entrance: the shop's opening spans -80 to 80 in a
  // front from -400 to 400.
  const double W = S.EntranceWidth / 2, Half = S.Width / 2;
  FGlbPart Facade{"facade", {}};
  // Two full-height pieces beside the opening and one above it; for the shop the upper one runs
  // from 220 to 320 cm.
  Facade.Boxes = {LocalBox(0, -Half, 0, S.Wall, -W, S.Height), LocalBox(0, W, 0, S.Wall, Half, S.Height),
                  LocalBox(0, -W, S.EntranceHeight, S.Wall, W, S.Height)};
  M.Parts.push_back(Facade);
  FGlbPart Body{"walls", {}};
  // The side walls stop at the façade and the back wall, so the boxes meet without overlapping.
  // The roof is 20 cm thick, and the floor is 2 cm thick with its top at zero.
  Body.Boxes = {LocalBox(S.Depth - S.Wall, -Half, 0, S.Depth, Half, S.Height), LocalBox(S.Wall, -Half, 0, S.Depth - S.Wall, -Half + S.Wall, S.Height),
                LocalBox(S.Wall, Half - S.Wall, 0, S.Depth - S.Wall, Half, S.Height), LocalBox(0, -Half, S.Height, S.Depth, Half, S.Height + 20),
                LocalBox(S.Wall, -Half + S.Wall, -2, S.Depth - S.Wall, Half - S.Wall, 0)};
  M.Parts.push_back(Body);
  // Fills exactly the hole the façade leaves, as a part of its own so that its colour stays
  // separate from the building's.
  FGlbPart Entrance{"korvix_entrance_wall", {LocalBox(0, -W, 0, S.Wall, W, S.EntranceHeight)}};
  Entrance.bOwnColour = true;
  for (int I = 0; I < 4; ++I) Entrance.Colour[I] = WallColour[I];
  M.Parts.push_back(Entrance);
}

// Returns the new part's index, which a later call can pass as Parent; a parent therefore has to
// be added before its children. The position is relative to that parent. An empty Kind writes no
// extras, which makes a plain grouping node.
int AddMarker(FGlbModel& M, const std::string& Name, const std::string& Kind, int Shape, double X, double Y, double Z, int Parent = -1) {
  FGlbPart Marker{Name, {}};
  if (!Kind.empty()) Marker.ExtrasJson = Json{{"korvix_plant", Kind}, {"shape", Shape}}.dump();
  SetLocalTranslation(Marker, X, Y, Z);
  Marker.Parent = Parent;
  M.Parts.push_back(Marker);
  return static_cast<int>(M.Parts.size()) - 1;
}

// Shell sizes are centimetres and are multiplied by ten here; the setback, tile, plot and views
// must already be in millimetres.
std::string BuildingExtras(const Json& Names, const FShell& S, double SetbackMm, double TileMm, Json PlotFrom, Json PlotTo, Json Views) {
  return Json{{"korvix_building",
               {{"version", 1},
                {"name", Names},
                {"entrance",
                 {{"width_mm", S.EntranceWidth * 10}, {"height_mm", S.EntranceHeight * 10}, {"wall_mm", S.Wall * 10},
                  {"setback_mm", SetbackMm}, {"wall_tile_mm", TileMm}}},
                {"plot", {{"from_mm", PlotFrom}, {"to_mm", PlotTo}, {"grade_mm", 0}}},
                {"views", Views}}}}
      .dump();
}

// Any version other than "1" gives the renovated shop, which changes the names, the body colour
// and the plot's far edge (9000 instead of 8000 mm); the shell and the plants stay the same.
FSampleBuilding Shop(const std::string& Version) {
  const bool bRenovated = Version != "1";
  const FShell S{160, 220, 30, 600, 800, 320};
  // The entrance size is repeated in millimetres and has to match the shell: 160 by 220 cm is 1600
  // by 2200 mm.
  FSampleBuilding B{"shopfront", Version, SampleBuildingPath("shopfront", Version), 1600, 2200, {}};
  B.Shape.Name = bRenovated ? "Corner shop, renovated" : "Corner shop";
  const float Plaster[4] = {0.86f, 0.80f, 0.70f, 1.0f}, Renovated[4] = {0.70f, 0.78f, 0.86f, 1.0f};
  for (int I = 0; I < 4; ++I) B.Shape.BaseColor[I] = bRenovated ? Renovated[I] : Plaster[I];
  const float WallColour[4] = {0.55f, 0.25f, 0.20f, 1.0f};
  AddShell(B.Shape, S, WallColour);
  AddMarker(B.Shape, "planter left", "shrub", 0, -150, -250, 0);
  AddMarker(B.Shape, "planter right", "shrub", 1, -150, 250, 0);
  // A bed of flowers three nodes deep: a group, a row in it, the plant in the row.
  const int Group = AddMarker(B.Shape, "flower bed", "", 0, -300, 0, 0);
  // Offsets add up along the parents: -300 in x from the group, 100 in y from the row and 5 in z
  // from the plant put the flowers at (-300, 100, 5) cm.
  const int Row = AddMarker(B.Shape, "flower row", "", 0, 0, 100, 0, Group);
  AddMarker(B.Shape, "flowers", "flowers", 3, 0, 0, 5, Row);
  B.Shape.SceneExtrasJson = BuildingExtras(
      {{"en", bRenovated ? "Corner shop (renovated)" : "Corner shop"}, {"de", "Eckladen"}}, S, 100, 500, Json::array({-6000, -7000}),
      Json::array({bRenovated ? 9000 : 8000, 7000}),
      Json::array({{{"id", "street"}, {"name", {{"en", "From the street"}, {"de", "Von der Straße"}}}, {"eye_mm", {-6000, -2500, 1650}}, {"target_mm", {0, 0, 1000}}},
                   {{"id", "inside"}, {"name", {{"en", "Inside the shop"}, {"de", "Im Laden"}}}, {"eye_mm", {4500, 2500, 1650}}, {"target_mm", {0, 0, 1000}}}}));
  return B;
}

// The versions differ in body colour alone; the shell, plot, marker and view are shared.
FSampleBuilding Kiosk(const std::string& Version) {
  const FShell S{100, 200, 20, 250, 300, 260};
  FSampleBuilding B{"kiosk", Version, SampleBuildingPath("kiosk", Version), 1000, 2000, {}};
  B.Shape.Name = "Kiosk";
  const float Green[4] = {0.30f, 0.50f, 0.35f, 1.0f}, Blue[4] = {0.30f, 0.40f, 0.60f, 1.0f};
  for (int I = 0; I < 4; ++I) B.Shape.BaseColor[I] = Version == "1" ? Green[I] : Blue[I];
  const float WallColour[4] = {0.90f, 0.90f, 0.85f, 1.0f};
  AddShell(B.Shape, S, WallColour);
  AddMarker(B.Shape, "tree", "birch", 0, -250, 300, 0);
  B.Shape.SceneExtrasJson = BuildingExtras({{"en", "Kiosk"}, {"fr", "Kiosque"}}, S, 50, 400, Json::array({-4000, -4000}), Json::array({4000, 4000}),
                                           Json::array({{{"id", "front"}, {"name", {{"en", "In front"}, {"fr", "Devant"}}},
                                                         {"eye_mm", {-4000, 1000, 1600}}, {"target_mm", {0, 0, 1000}}}}));
  return B;
}
}  // namespace

// Id "kiosk" with version "2" gives /files/buildings/kiosk-2.glb.
std::string SampleBuildingPath(const std::string& Id, const std::string& Version) { return "/files/buildings/" + Id + "-" + Version + ".glb"; }

std::vector<FSampleBuilding> MakeSampleBuildings() { return {Shop("1"), Shop("2"), Kiosk("1"), Kiosk("2")}; }

// The id and version are not looked up, so a request can also name a building that
// MakeSampleBuildings does not list.
std::string SampleBuildingRequestJson(const std::string& Id, const std::string& Version, double WidthMm, double HeightMm, const std::string& Front) {
  return Json{{"id", Id}, {"version", Version}, {"file", SampleBuildingPath(Id, Version)}, {"size", {{"width_mm", WidthMm}, {"height_mm", HeightMm}}},
              {"front", Front}}
      .dump();
}
