#pragma once
// Display units: lengths are kept in millimetres and shown in the unit the model's file names,
// read once from the content file "Platform/units.json" ({"cm": {"mm": 10, "decimals": 1}, ...}).
// Unit names compare ignoring case. Game thread only.
#include <map>
#include <string>

#include "Core/Utf8.h"

struct FLumivaleUnit {
  double MillimetresPerUnit = 1.0;
  int Decimals = 0;
};

class FLumivaleUnits {
 public:
  // The process-wide table, loaded on first use.
  static FLumivaleUnits& Get();
  // Reads the file once (a failed read is not retried: the table stays empty).
  void Load();
  // Reads the given file in place of the shipped one (tests).
  void LoadFrom(const std::string& Path);
  const FLumivaleUnit* FindUnit(const std::string& Name) const;
  // The length in the unit, with the unit's decimals, in the current culture, without grouping.
  // An unknown unit formats like "mm", or as whole millimetres when there is no "mm" either.
  std::string FormatLength(double Millimetres, const std::string& UnitName) const;

 private:
  bool bLoaded = false;
  std::map<std::string, FLumivaleUnit, FCaseInsensitiveLess> Units;
};

inline const char* const DefaultDisplayUnit = "mm";
// The unit name, or "mm" when it is empty.
std::string DisplayUnitOrDefault(const std::string& UnitName);
