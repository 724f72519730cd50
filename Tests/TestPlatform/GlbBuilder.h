#pragma once
// Writes small but complete binary glTF 2.0 files made of boxes: one mesh with positions,
// normals and 16-bit indices, one material, in metres, so the models the test platform exports
// load in any glTF reader.
#include <cstdint>
#include <string>
#include <vector>

struct FGlbBox {
  float Min[3];
  float Max[3];
};

struct FGlbModel {
  std::string Name;
  std::vector<FGlbBox> Boxes;
  float BaseColor[4] = {0.8f, 0.8f, 0.8f, 1.0f};
  std::string SceneExtrasJson;  // JSON object text for the scene's "extras", empty = none
};

std::vector<uint8_t> BuildGlb(const FGlbModel& Model);
