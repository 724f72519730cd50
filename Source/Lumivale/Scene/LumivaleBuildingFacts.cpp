/*
 * Reads the building record from the extras of a file's chosen scene and turns it into checked
 * facts in centimetres. ReadBuildingFacts goes down to the record and stops at the first required
 * part that is missing or out of range, so a caller gets usable facts or nothing. Views are
 * treated more mildly: a bad one is skipped, and the record fails when none is left. The language
 * lookup serves both the check for an English name and the choice of a text to show.
 */
#include "Scene/LumivaleBuildingFacts.h"

#include <cmath>

#include "Shell/LumivaleStrings.h"

namespace {
// A number of the object that is finite also as a float centimetre value; nothing otherwise.
std::optional<double> FiniteMillimetres(const FJsonValue& Value) {
  if (!Value.is_number()) return std::nullopt;
  const double Mm = Value.get<double>();
  // The second test covers the later narrowing: 1e40 mm is finite as a double, but its 1e39 cm is
  // not as a float.
  if (!std::isfinite(Mm) || !std::isfinite(static_cast<float>(Mm * 0.1))) return std::nullopt;
  return Mm;
}

std::optional<double> MemberMillimetres(const FJsonValue& Object, std::string_view Name) {
  const FJsonValue* Value = FJson::Find(Object, Name);
  return Value ? FiniteMillimetres(*Value) : std::nullopt;
}

// An array of exactly N finite numbers, in centimetres.
bool ReadPoint(const FJsonValue& Object, std::string_view Name, std::size_t N, double* Out) {
  // Out needs room for N values. A failure partway leaves the earlier ones written, so Out may be
  // used only after a true result.
  const FJsonValue* Array = FJson::GetArray(Object, Name);
  if (!Array || Array->size() != N) return false;
  for (std::size_t I = 0; I < N; ++I) {
    const std::optional<double> Mm = FiniteMillimetres((*Array)[I]);
    if (!Mm) return false;
    Out[I] = *Mm * 0.1;
  }
  return true;
}

const FJsonValue* ChosenScene(const FJsonValue& Root) {
  const FJsonValue* Scenes = FJson::GetArray(Root, "scenes");
  if (!Scenes || Scenes->empty()) return nullptr;
  std::size_t Index = 0;
  if (const FJsonValue* Chosen = FJson::Find(Root, "scene"); Chosen && Chosen->is_number()) {
    const double Number = Chosen->get<double>();
    // The range is tested before the cast, because casting a number that does not fit is
    // undefined. A negative or too large index falls back to scene 0, and 1.7 selects scene 1.
    if (Number >= 0 && Number < static_cast<double>(Scenes->size())) Index = static_cast<std::size_t>(Number);
  }
  return &(*Scenes)[Index];
}
}  // namespace

FLocalisedNames ReadLocalisedNames(const FJsonValue* Object) {
  FLocalisedNames Names;
  if (!Object || !Object->is_object()) return Names;
  for (const auto& [Key, Value] : Object->items())
    if (Value.is_string() && !Value.get<std::string>().empty()) Names[Key] = Value.get<std::string>();
  return Names;
}

std::optional<FBuildingFacts> ReadBuildingFacts(const FJsonValue& Root) {
  const FJsonValue* Scene = ChosenScene(Root);
  const FJsonValue* Extras = Scene ? FJson::GetObject(*Scene, "extras") : nullptr;
  const FJsonValue* Building = Extras ? FJson::GetObject(*Extras, "korvix_building") : nullptr;
  if (!Building) return std::nullopt;
  const FJsonValue* Version = FJson::Find(*Building, "version");
  if (!Version || !Version->is_number() || Version->get<double>() != 1.0) return std::nullopt;

  FBuildingFacts Facts;
  Facts.Names = ReadLocalisedNames(FJson::GetObject(*Building, "name"));
  // English is required because PickLocalisedText falls back to it when the current language has
  // no entry.
  if (PickLocalisedEntry(Facts.Names, "en") == nullptr) return std::nullopt;

  const FJsonValue* Entrance = FJson::GetObject(*Building, "entrance");
  if (!Entrance) return std::nullopt;
  // A missing or unusable number becomes 0. The check below refuses that for each size but the
  // setback, where 0 puts the product level with the wall's outer face. A width_mm of 1200 is kept
  // as 120.
  const auto Cm = [&](std::string_view Name) { return static_cast<float>(MemberMillimetres(*Entrance, Name).value_or(0.0) * 0.1); };
  Facts.EntranceWidth = Cm("width_mm");
  Facts.EntranceHeight = Cm("height_mm");
  Facts.WallThickness = Cm("wall_mm");
  Facts.Setback = Cm("setback_mm");
  Facts.WallTile = Cm("wall_tile_mm");
  if (!(Facts.EntranceWidth > 0 && Facts.EntranceHeight > 0 && Facts.WallThickness > 0 && Facts.WallTile > 0 && Facts.Setback >= 0))
    return std::nullopt;

  const FJsonValue* Plot = FJson::GetObject(*Building, "plot");
  double From[2], To[2];
  if (!Plot || !ReadPoint(*Plot, "from_mm", 2, From) || !ReadPoint(*Plot, "to_mm", 2, To)) return std::nullopt;
  // The ground may lie below, at or above the entrance's bottom, so the grade is tested for being
  // there and not for its sign.
  const std::optional<double> Grade = MemberMillimetres(*Plot, "grade_mm");
  if (!Grade) return std::nullopt;
  // The file may give any two opposite corners: from (500, -300) to (-500, 900) mm becomes the
  // minimum (-50, -30) and the maximum (50, 90) cm.
  Facts.PlotMin = {std::min(From[0], To[0]), std::min(From[1], To[1])};
  Facts.PlotMax = {std::max(From[0], To[0]), std::max(From[1], To[1])};
  Facts.Grade = static_cast<float>(*Grade * 0.1);
  Facts.bHasPlot = true;

  if (const FJsonValue* Views = FJson::GetArray(*Building, "views")) {
    for (const FJsonValue& Element : *Views) {
      double Eye[3], Target[3];
      // A view needs both points to be of use; its id and names may stay empty.
      if (!Element.is_object() || !ReadPoint(Element, "eye_mm", 3, Eye) || !ReadPoint(Element, "target_mm", 3, Target)) continue;
      FBuildingView View;
      View.Id = FJson::GetString(Element, "id").value_or("");
      View.Names = ReadLocalisedNames(FJson::GetObject(Element, "name"));
      View.Eye = {Eye[0], Eye[1], Eye[2]};
      View.Target = {Target[0], Target[1], Target[2]};
      Facts.Views.push_back(std::move(View));
    }
  }
  if (Facts.Views.empty()) return std::nullopt;
  return Facts;
}

// The result points into Names and is valid no longer than that map's entry. The map is sorted by
// key, so of "EN" and "en" the first in byte order, "EN", is found.
const std::string* PickLocalisedEntry(const FLocalisedNames& Names, std::string_view Language) {
  for (const auto& [Key, Name] : Names)
    if (FJson::EqualsIgnoreCase(Key, Language)) return &Name;
  return nullptr;
}

std::string PickLocalisedText(const FLocalisedNames& Names) {
  if (const std::string* Own = PickLocalisedEntry(Names, FLumivaleStrings::Get().GetLanguage())) return *Own;
  if (const std::string* English = PickLocalisedEntry(Names, "en")) return *English;
  return {};
}
