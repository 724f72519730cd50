#pragma once
// What a neighbouring building's file says about itself: its names, the entrance (width,
// height, wall thickness, how far a product stands behind the wall's face, the wall material's
// repeat), its plot and its views, read from the scene extra "korvix_building". The values are
// millimetres in the building's own frame (origin on the outer face of the entrance wall at the
// bottom centre of the entrance, +x into the building, +y across the entrance, z up) and are kept
// as centimetres; they are not turned as the maker's shot points are. Pure functions, any thread;
// safe for untrusted JSON.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Math.h"
#include "Json/Json.h"

using FLocalisedNames = std::map<std::string, std::string>;  // language -> name, keys as written

struct FBuildingView {
  std::string Id;
  FLocalisedNames Names;
  FVector Eye, Target;  // cm, building frame
};

struct FBuildingFacts {
  FLocalisedNames Names;  // always holds "en"
  float EntranceWidth = 0, EntranceHeight = 0, WallThickness = 0, Setback = 0, WallTile = 0;  // cm
  FVector2D PlotMin, PlotMax;  // cm, component-wise minimum and maximum
  bool bHasPlot = false;
  float Grade = 0;  // cm, height of the plot's ground in the building frame
  std::vector<FBuildingView> Views;  // at least one
};

// Every member whose value is a text of at least one character, under its key as written.
FLocalisedNames ReadLocalisedNames(const FJsonValue* Object);
// The facts of a building file's document (its root object); nothing when the chosen scene's
// "korvix_building" is missing or not valid. A number that is not finite, or too large for the
// centimetre value to be finite, counts as missing.
std::optional<FBuildingFacts> ReadBuildingFacts(const FJsonValue& Root);
// The entry of Names whose key is Language, ignoring case; null when there is none.
const std::string* PickLocalisedEntry(const FLocalisedNames& Names, std::string_view Language);
// The entry of Names for the current language of the string tables, else "en", else empty.
std::string PickLocalisedText(const FLocalisedNames& Names);
