#pragma once
// Writes small but complete binary glTF 2.0 files made of boxes: a body mesh with positions,
// normals and 16-bit indices and one material, in metres, so the models the test platform exports
// load in any glTF reader; optionally further parts, each a node of its own with its node extras
// (room walls, slabs) and, for glass, a see-through material; a terrain part can ask for relief
// through its material, with texture coordinates from its plan and the model's height image.
#include <cstdint>
#include <string>
#include <vector>

struct FGlbBox {
  float Min[3];
  float Max[3];
};

// A part of its own node: glTF axes (y up), metres. A part without boxes is a node without a
// mesh (a marker); a part with a parent (an index into the model's parts, earlier in the list)
// is that node's child instead of a node of the scene.
struct FGlbPart {
  std::string Name;
  std::vector<FGlbBox> Boxes;
  std::string ExtrasJson{};  // JSON object text for the node's "extras", empty = none
  bool bGlass = false;
  float Translation[3] = {0, 0, 0};
  int Parent = -1;
  bool bOwnColour = false;  // a material of its own in Colour
  float Colour[4] = {0.8f, 0.8f, 0.8f, 1.0f};
  bool bRelief = false;  // the relief material; texture coordinates: glTF x and z, a metre a tile
};

struct FGlbModel {
  std::string Name;
  std::vector<FGlbBox> Boxes;
  float BaseColor[4] = {0.8f, 0.8f, 0.8f, 1.0f};
  std::string SceneExtrasJson;  // JSON object text for the scene's "extras", empty = none
  std::vector<FGlbPart> Parts{};
  // For relief parts: the full relief height and the height picture (PNG, red channel).
  float ReliefMm = 0;
  std::vector<uint8_t> HeightPng{};
};

std::vector<uint8_t> BuildGlb(const FGlbModel& Model);
