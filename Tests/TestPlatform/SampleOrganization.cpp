#include "SampleOrganization.h"

#include <nlohmann/json.hpp>

#include "SampleRooms.h"

namespace {

// A chair: seat, back and four legs, 45 cm seat height.
FGlbModel Chair() {
  FGlbModel M{"Garden chair", {}, {0.55f, 0.38f, 0.22f, 1.0f}, {}};
  M.Boxes.push_back({{-0.22f, 0.42f, -0.22f}, {0.22f, 0.46f, 0.22f}});
  M.Boxes.push_back({{-0.22f, 0.46f, 0.18f}, {0.22f, 0.90f, 0.22f}});
  for (const float X : {-0.22f, 0.18f})
    for (const float Z : {-0.22f, 0.18f}) M.Boxes.push_back({{X, 0.0f, Z}, {X + 0.04f, 0.42f, Z + 0.04f}});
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
  return M;
}

FGlbModel Cabin() {
  FGlbModel M{"Sauna cabin", {}, {0.62f, 0.45f, 0.30f, 1.0f}, {}};
  M.Boxes.push_back({{-1.2f, 0.0f, -1.0f}, {1.2f, 2.2f, -0.9f}});
  M.Boxes.push_back({{-1.2f, 0.0f, 0.9f}, {1.2f, 2.2f, 1.0f}});
  M.Boxes.push_back({{-1.2f, 0.0f, -0.9f}, {-1.1f, 2.2f, 0.9f}});
  M.Boxes.push_back({{1.1f, 0.0f, -0.9f}, {1.2f, 2.2f, 0.9f}});
  M.Boxes.push_back({{-1.3f, 2.2f, -1.1f}, {1.3f, 2.35f, 1.1f}});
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
  };
  Data.Demos = {
      {"pavilion", "cfg-pavilion", "demoPavilion", "/api/native-apps/lumivale/demos/pavilion/picture",
       "/configurator/pavilion", true, Pavilion()},
      {"cabin", "cfg-cabin", "demoCabin", "/api/native-apps/lumivale/demos/cabin/picture", "", false, Cabin()},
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
