#pragma once
// The neighbouring buildings the test platform serves as binary glTF files, each in two
// versions: a corner shop (names in English and German, marked plants, one nested three nodes
// deep) and a kiosk (English and French). Each file holds the modelled entrance wall, the
// building's other parts and the scene extra "korvix_building" with its entrance, plot and
// views. A building's frame: the origin on the outer face of the entrance wall at the bottom
// centre of the entrance, +x into the building, +y across the entrance, z up.
#include <cstdint>
#include <string>
#include <vector>

#include "GlbBuilder.h"

struct FSampleBuilding {
  std::string Id;
  std::string Version;
  std::string Path;  // where the platform serves it
  float EntranceWidthMm = 0, EntranceHeightMm = 0;
  FGlbModel Shape;
};

std::vector<FSampleBuilding> MakeSampleBuildings();
// The server path of a building's file.
std::string SampleBuildingPath(const std::string& Id, const std::string& Version);
// The "building" member of a model's "korvix_surroundings" that asks for it, for a product of
// that size; Front "-z" puts the building on the product's other side.
std::string SampleBuildingRequestJson(const std::string& Id, const std::string& Version, double WidthMm, double HeightMm,
                                      const std::string& Front = "+z");
