/*
 * Turns lengths in millimetres into display text using a table of units read from a JSON file. Get
 * loads the table on first use, FindUnit looks a unit up, and FormatLength divides by the unit's
 * size and rounds to its decimals.
 */
#include "Shell/LumivaleUnits.h"

#include "Core/FileHelper.h"
#include "Json/Json.h"
#include "Paths/Paths.h"
#include "Text/NumberFormat.h"

FLumivaleUnits& FLumivaleUnits::Get() {
  static FLumivaleUnits Instance;
  Instance.Load();
  return Instance;
}

void FLumivaleUnits::Load() {
  if (bLoaded) return;
  LoadFrom(FPaths::Combine(FPaths::ProjectContentDir(), "Platform/units.json"));
}

void FLumivaleUnits::LoadFrom(const std::string& Path) {
  // Set before the read, so a missing or malformed file also counts as loaded and Load does not
  // try again.
  bLoaded = true;
  Units.clear();
  const auto Text = FFileHelper::LoadFileToString(Path);
  const auto Object = Text ? FJson::ParseObject(*Text) : std::nullopt;
  if (!Object) return;
  for (auto It = Object->begin(); It != Object->end(); ++It) {
    if (!It->is_object()) continue;
    FLumivaleUnit Unit;
    // A missing field keeps its default: 1 mm per unit, no decimals.
    if (const auto Mm = FJson::GetNumber(*It, "mm")) Unit.MillimetresPerUnit = *Mm;
    if (const auto Decimals = FJson::GetInt32(*It, "decimals")) Unit.Decimals = *Decimals;
    // Keys that differ only in case share one entry, and the later one wins.
    Units[It.key()] = Unit;
  }
}

// The pointer leads into the table and dangles once LoadFrom clears it.
const FLumivaleUnit* FLumivaleUnits::FindUnit(const std::string& Name) const {
  const auto It = Units.find(Name);
  return It == Units.end() ? nullptr : &It->second;
}

std::string FLumivaleUnits::FormatLength(double Millimetres, const std::string& UnitName) const {
  FLumivaleUnit Unit;
  if (const FLumivaleUnit* Found = FindUnit(UnitName)) {
    Unit = *Found;
  } else if (const FLumivaleUnit* Mm = FindUnit(DefaultDisplayUnit)) {
    Unit = *Mm;
  }
  FNumberFormattingOptions Options;
  Options.bUseGrouping = false;
  Options.MinimumIntegralDigits = 1;
  Options.MinimumFractionalDigits = Options.MaximumFractionalDigits = Unit.Decimals;
  // A unit of zero millimetres would divide by zero: such a unit counts as millimetres.
  const double PerUnit = Unit.MillimetresPerUnit != 0 ? Unit.MillimetresPerUnit : 1.0;
  // With 10 mm and 1 decimal for "cm", 1234 mm becomes 123.4.
  return FormatNumber(Millimetres / PerUnit, Options);
}

std::string DisplayUnitOrDefault(const std::string& UnitName) { return UnitName.empty() ? DefaultDisplayUnit : UnitName; }
