#pragma once
// What surrounds a model. The catalogue ("Platform/surroundings.json") is what the application
// can show: ground and pad surfaces, looks (presets), plant kinds and a plant limit; loaded once
// per process. The settings are what one model asks for (its "korvix_surroundings" extra, or a
// look's); the overrides are the surroundings panel's choices laid over them. Keys and ids are
// matched ignoring case; values are read leniently (a number may be written as text or a
// boolean, a text as a number or a boolean). Pure functions, except GetCatalogue's one load.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Json/Json.h"

struct FSurroundingsSurface {
  std::string Word;     // key of the surface's localised name
  std::string File;     // glTF file relative to the content folder; its material 0 is the surface
  float TileCm = 250;   // size of one texture repeat
};

struct FPlantKind {
  std::vector<std::string> Shapes;  // "file.glb#Mesh" or an engine object path; at least one
  float CullCm = 0;                 // 0: never culled
};

struct FSurroundingsPad {
  std::string Surface;
  std::string Edge;   // empty or unknown: the pad's surface
  float Margin = 0;   // times the footprint's size
};

struct FSurroundingsBuilding {
  std::string Id, Version, File;  // File: a server path beginning with "/"
  float WidthCm = 0, HeightCm = 0;
  bool bFront = true;  // false when "front" is "-z"
};

struct FLayerPlant {
  std::string Kind;
  float Weight = 1;
};

struct FSurroundingsLayer {
  std::string Id;
  std::vector<FLayerPlant> Plants;
  float BandFrom = 0, BandTo = 0;  // times the footprint's size, from the clear area
  float Density = 0;               // 0..1
  float Spacing = 1;               // cell size, times the layer's largest plant
  int32_t Most = 0;
  float SizeJitter = 0;            // 0..0.9
  bool bBlocksView = true;
  bool bBlocksSun = false;
};

struct FSurroundingsSettings {
  int32_t Seed = 0;
  std::string Preset;
  std::string Catalogue;
  std::string Ground;  // surface id; empty: grey ground
  std::optional<FSurroundingsPad> Pad;
  float ClearMargin = 0;
  float Reach = 0;     // 0: no cap
  std::vector<FSurroundingsLayer> Layers;
  std::optional<FSurroundingsBuilding> Building;
};

struct FSurroundingsPreset {
  std::string Id, Word;
  FSurroundingsSettings Settings;
};

struct FSurroundingsCatalogue {
  std::map<std::string, FSurroundingsSurface> Surfaces;  // by lower-case id
  std::vector<std::string> SurfaceIds;                   // file order
  std::vector<std::string> PadSurfaceIds;
  std::map<std::string, FPlantKind> PlantKinds;          // by lower-case name
  std::vector<FSurroundingsPreset> Presets;
  std::string PadEdge;
  float PadMargin = 0;
  int32_t MaxPlants = 4000;
  std::string CatalogueName;
  std::string IndoorsPreset;
};

struct FSurroundingsOverrides {
  std::optional<std::string> Look, Ground, Pad;  // Pad: a surface id, or empty for no pad
  float DensityFactor = 1, ReachFactor = 1;
  std::optional<bool> bRoom, bBuilding;
};

const FSurroundingsCatalogue& GetCatalogue();
FSurroundingsCatalogue LoadCatalogue();
// In the file's order: of two plant kinds whose names differ only in case, the later one counts.
FSurroundingsCatalogue ParseCatalogue(const FOrderedJsonValue& Object);
FSurroundingsSettings ParseSurroundingsSettings(const FJsonValue* Object);
// Set when the extras hold "korvix_surroundings" whose "version" truncates to 1.
std::optional<FSurroundingsSettings> ReadSurroundingsExtra(const FJsonValue& Extras);
std::optional<FSurroundingsSettings> ChooseSurroundingsSettings(const std::optional<FSurroundingsSettings>& Model, bool bInterior,
                                                                const FSurroundingsCatalogue& Catalogue);
std::optional<FSurroundingsSettings> ApplySurroundingsOverrides(const std::optional<FSurroundingsSettings>& Settings,
                                                                const FSurroundingsOverrides& Overrides,
                                                                const FSurroundingsCatalogue& Catalogue);
const FPlantKind* FindPlantKind(const FSurroundingsCatalogue& Catalogue, const std::string& Name);
const FSurroundingsSurface* FindSurface(const FSurroundingsCatalogue& Catalogue, const std::string& Id);
