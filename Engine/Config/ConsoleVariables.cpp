/*
 * Answers typed lookups from one fixed section of the game configuration, asking the shared cache
 * at each call.
 */
#include "Config/ConsoleVariables.h"

#include "Config/Config.h"

std::optional<int> FConsoleVariables::FindInt(const std::string& Name) {
  return FConfigCache::Get().GetInt(EConfigFile::Game, Section, Name);
}

std::optional<double> FConsoleVariables::FindFloat(const std::string& Name) {
  return FConfigCache::Get().GetDouble(EConfigFile::Game, Section, Name);
}
