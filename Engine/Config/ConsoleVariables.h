#pragma once
// The engine's console variables ("r.DistanceFields.MaxPerMeshResolution" and the like) are
// configuration values: the section "ConsoleVariables" of Game.ini, shipped with their defaults,
// overridden key by key like every other game setting. A variable that is not configured does not
// exist. Safe from any thread.
#include <optional>
#include <string>

struct FConsoleVariables {
  inline static const std::string Section = "ConsoleVariables";
  static std::optional<int> FindInt(const std::string& Name);
  static std::optional<double> FindFloat(const std::string& Name);
};
