#include "SampleOrganization.h"

#include <nlohmann/json.hpp>

#include "PngBuilder.h"
#include "SampleBuildings.h"
#include "SampleRooms.h"

namespace {

using Json = nlohmann::json;

// Where a model stands and what grows around it, as the maker's tools write them: "korvix_sun"
// (a real place, its time zone and offsets), "korvix_sky" and "korvix_surroundings" after one of
// the catalogue's looks.
std::string Outdoors(double Latitude, double Longitude, const char* TimeZone, Json Offsets, const char* Date, double Hour,
                     const char* Weather, const char* Look, int32_t Seed, const char* Ground, const char* PadSurface, Json Layers) {
  Json Surroundings = {{"version", 1}, {"seed", Seed}, {"preset", Look}, {"catalogue", "lumivale-outdoors-1"},
                       {"ground", {{"surface", Ground}}}, {"clear", {{"margin", 0.25}, {"reach", 0}}}, {"layers", std::move(Layers)}};
  if (PadSurface) Surroundings["pad"] = {{"surface", PadSurface}, {"edge", "concrete"}, {"margin", 0.15}};
  const Json Extras = {
      {"korvix_sun", {{"latitude", Latitude}, {"longitude", Longitude}, {"northOffsetDeg", 0}, {"timeZone", TimeZone},
                      {"utcOffsets", std::move(Offsets)}, {"date", Date}, {"hour", Hour}}},
      {"korvix_sky", {{"name", Weather}, {"sunLit", true}, {"weather", Weather}}},
      {"korvix_surroundings", std::move(Surroundings)}};
  return Extras.dump();
}

Json Layer(const char* Id, Json Plants, double From, double To, double Density, int Most, bool bBlocksView = true) {
  return {{"id", Id}, {"plants", std::move(Plants)}, {"band", {{"from", From}, {"to", To}}}, {"density", Density},
          {"most", Most}, {"sizeJitter", 0.25}, {"blocksView", bBlocksView}};
}

// A chair: seat, back and four legs, 45 cm seat height.
FGlbModel Chair() {
  FGlbModel M{"Garden chair", {}, {0.55f, 0.38f, 0.22f, 1.0f}, {}};
  M.Boxes.push_back({{-0.22f, 0.42f, -0.22f}, {0.22f, 0.46f, 0.22f}});
  M.Boxes.push_back({{-0.22f, 0.46f, 0.18f}, {0.22f, 0.90f, 0.22f}});
  for (const float X : {-0.22f, 0.18f})
    for (const float Z : {-0.22f, 0.18f}) M.Boxes.push_back({{X, 0.0f, Z}, {X + 0.04f, 0.42f, Z + 0.04f}});
  // In a Lisbon garden on a summer afternoon, on a paved pad.
  M.SceneExtrasJson = Outdoors(38.7223, -9.1393, "Europe/Lisbon",
                               Json::array({{{"fromUtc", "2026-03-29T01:00:00Z"}, {"minutes", 60}}, {{"fromUtc", "2026-10-25T01:00:00Z"}, {"minutes", 0}}}),
                               "2026-07-15", 16.5, "clear", "garden", 101, "grass", "paving",
                               Json::array({Layer("trees", Json::array({{{"kind", "oak"}}, {{"kind", "birch"}, {"weight", 2}}}), 15, 60, 0.5, 30),
                                            Layer("shrubs", Json::array({{{"kind", "shrub"}}}), 4, 20, 0.4, 80),
                                            Layer("flowers", Json::array({{{"kind", "flowers"}}, {{"kind", "grass"}, {"weight", 2}}}), 2, 12, 0.5,
                                                  400, false)}));
  return M;
}

// The sofa stands in its studio room: an interior model, walls and ceiling included.
FGlbModel Sofa() { return RoomGlb(SampleRooms::Closed(), {0.30f, 0.42f, 0.55f, 1.0f}); }

FGlbModel Lamp() {
  FGlbModel M{"Reading lamp", {}, {0.85f, 0.82f, 0.70f, 1.0f}, {}};
  M.Boxes.push_back({{-0.15f, 0.0f, -0.15f}, {0.15f, 0.03f, 0.15f}});
  M.Boxes.push_back({{-0.015f, 0.03f, -0.015f}, {0.015f, 1.40f, 0.015f}});
  M.Boxes.push_back({{-0.20f, 1.40f, -0.20f}, {0.20f, 1.65f, 0.20f}});
  return M;
}

FGlbModel Pavilion() {
  FGlbModel M{"Garden pavilion", {}, {0.90f, 0.90f, 0.88f, 1.0f}, {}};
  M.Boxes.push_back({{-2.0f, 0.0f, -2.0f}, {2.0f, 0.15f, 2.0f}});
  for (const float X : {-1.9f, 1.7f})
    for (const float Z : {-1.9f, 1.7f}) M.Boxes.push_back({{X, 0.15f, Z}, {X + 0.2f, 2.6f, Z + 0.2f}});
  M.Boxes.push_back({{-2.2f, 2.6f, -2.2f}, {2.2f, 2.8f, 2.2f}});
  // In a Kyoto meadow on a cloudy spring morning.
  M.SceneExtrasJson = Outdoors(35.0116, 135.7681, "Asia/Tokyo", Json::array({{{"fromUtc", "1951-09-08T15:00:00Z"}, {"minutes", 540}}}),
                               "2026-04-10", 10.0, "cloudy", "meadow", 7, "grass", nullptr,
                               Json::array({Layer("grass", Json::array({{{"kind", "grass"}, {"weight", 3}}, {{"kind", "flowers"}}}), 0.1, 3, 0.6, 1200,
                                                  false),
                                            Layer("trees", Json::array({{{"kind", "birch"}}}), 1.5, 5, 0.25, 20)}));
  return M;
}

FGlbModel Cabin() {
  FGlbModel M{"Sauna cabin", {}, {0.62f, 0.45f, 0.30f, 1.0f}, {}};
  M.Boxes.push_back({{-1.2f, 0.0f, -1.0f}, {1.2f, 2.2f, -0.9f}});
  M.Boxes.push_back({{-1.2f, 0.0f, 0.9f}, {1.2f, 2.2f, 1.0f}});
  M.Boxes.push_back({{-1.2f, 0.0f, -0.9f}, {-1.1f, 2.2f, 0.9f}});
  M.Boxes.push_back({{1.1f, 0.0f, -0.9f}, {1.2f, 2.2f, 0.9f}});
  M.Boxes.push_back({{-1.3f, 2.2f, -1.1f}, {1.3f, 2.35f, 1.1f}});
  // A stone terrace before the door: a terrain part whose material asks for 3 cm of relief.
  const uint8_t Stone[3] = {200, 200, 200}, Joint[3] = {40, 40, 40};
  FGlbPart Terrace{"Stone terrace", {{{-1.5f, 0.0f, 1.1f}, {1.5f, 0.08f, 2.3f}}}, R"({"korvix_type_id": 23})"};
  Terrace.bRelief = true;
  M.Parts.push_back(Terrace);
  M.ReliefMm = 30;
  M.HeightPng = BuildPng(32, 32, Stone, Joint);
  // In a Finnish forest clearing under an overcast autumn sky, on gravel.
  M.SceneExtrasJson = Outdoors(61.4978, 23.761, "Europe/Helsinki",
                               Json::array({{{"fromUtc", "2026-03-29T01:00:00Z"}, {"minutes", 180}}, {{"fromUtc", "2026-10-25T01:00:00Z"}, {"minutes", 120}}}),
                               "2026-10-02", 13.0, "overcast", "forest", 3, "soil", "gravel",
                               Json::array({Layer("pines", Json::array({{{"kind", "pine"}, {"weight", 3}}, {{"kind", "oak"}}}), 1.2, 10, 0.6, 300),
                                            Layer("undergrowth", Json::array({{{"kind", "shrub"}}, {{"kind", "grass"}}}), 0.2, 4, 0.4, 400, false)}));
  return M;
}

// Stands in the entrance of a neighbouring building from the platform, on the building's plot.
std::string InBuilding(const char* Id, double WidthMm, double HeightMm, const char* Front, int32_t Seed) {
  Json Surroundings = {{"version", 1}, {"seed", Seed}, {"catalogue", "lumivale-outdoors-1"}, {"ground", {{"surface", "grass"}}},
                       {"clear", {{"margin", 0.25}, {"reach", 0}}},
                       {"layers", Json::array({Layer("shrubs", Json::array({{{"kind", "shrub"}}}), 4, 20, 0.3, 40)})},
                       {"building", Json::parse(SampleBuildingRequestJson(Id, "1", WidthMm, HeightMm, Front))}};
  return Json{{"korvix_surroundings", std::move(Surroundings)}}.dump();
}

// A shop counter, 1.2 m wide and 1 m high, standing in the corner shop's entrance.
FGlbModel ShopCounter() {
  FGlbModel M{"Shop counter", {}, {0.75f, 0.60f, 0.42f, 1.0f}, {}};
  M.Boxes.push_back({{-0.60f, 0.0f, -0.30f}, {0.60f, 0.95f, 0.30f}});
  M.Boxes.push_back({{-0.60f, 0.95f, -0.32f}, {0.60f, 1.0f, 0.32f}});
  M.SceneExtrasJson = InBuilding("shopfront", 1200, 1000, "+z", 11);
  return M;
}

// A market stall, 0.9 m wide and 1.8 m high, standing in the kiosk's entrance with its back to it.
FGlbModel Stall() {
  FGlbModel M{"Market stall", {}, {0.80f, 0.30f, 0.25f, 1.0f}, {}};
  M.Boxes.push_back({{-0.45f, 0.0f, -0.25f}, {0.45f, 0.90f, 0.25f}});
  for (const float X : {-0.45f, 0.41f}) M.Boxes.push_back({{X, 0.90f, -0.25f}, {X + 0.04f, 1.75f, -0.21f}});
  M.Boxes.push_back({{-0.45f, 1.75f, -0.30f}, {0.45f, 1.80f, 0.25f}});
  M.SceneExtrasJson = InBuilding("kiosk", 900, 1800, "-z", 12);
  return M;
}

}  // namespace

FSampleData MakeSampleData() {
  FSampleData Data;
  Data.Organizations = {{42, "Sample Studio"}};
  Data.Users = {
      {7, SampleEmail, SamplePassword, "Sam", "Sample", "en", {42}},
      {8, NoCompanyEmail, SamplePassword, "Ada", "Alone", "en", {}},
  };
  // The en dash checks that titles travel as UTF-8.
  Data.Models = {
      {101, "Garden chair", 1766300000, Chair()},
      {102, "Lounge sofa \xE2\x80\x93 linen", 1766200000, Sofa()},
      {103, "Reading lamp", 1766100000, Lamp()},
      {104, "Shop counter", 1766000000, ShopCounter()},
  };
  Data.Demos = {
      {"pavilion", "cfg-pavilion", "demoPavilion", "/api/native-apps/lumivale/demos/pavilion/picture",
       "/configurator/pavilion", true, Pavilion()},
      {"cabin", "cfg-cabin", "demoCabin", "/api/native-apps/lumivale/demos/cabin/picture", "", false, Cabin()},
      {"stall", "cfg-stall", "demoStall", "/api/native-apps/lumivale/demos/stall/picture", "", false, Stall()},
  };
  return Data;
}

std::string MakeDemosJson(const FSampleData& Data) {
  nlohmann::ordered_json List = nlohmann::ordered_json::array();
  for (const FSampleDemo& Demo : Data.Demos) {
    nlohmann::ordered_json Entry = {{"id", Demo.Id}, {"pluginId", Demo.PluginId}, {"word", Demo.Word},
                            {"picture", Demo.Picture}, {"page", Demo.Page}, {"pageLink", Demo.bPageLink}};
    List.push_back(Entry);
  }
  return List.dump(2) + "\n";
}
