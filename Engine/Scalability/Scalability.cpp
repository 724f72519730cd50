/*
 * Keeps the current level of each group and turns a level change into console-variable writes.
 * SetQualityLevels compares the request with the stored levels, and ApplyGroup then sets every key
 * and value found in the section of the new level. The levels and the parsed configuration share
 * one state object that has no lock; the configuration is read at first need and serves both
 * lookups and run-time edits.
 */
#include "Scalability/Scalability.h"

#include <algorithm>
#include <optional>

#include "Config/ConfigFile.h"
#include "Console/ConsoleVariables.h"
#include "Core/FileHelper.h"
#include "Paths/Paths.h"

namespace Scalability {
namespace {

struct FState {
  std::optional<FConfigFile> Config;
  FQualityLevels Levels;
};

FState& State() {
  static FState Instance;
  return Instance;
}

FConfigFile& Config() {
  FState& S = State();
  // A file that could not be loaded leaves an empty configuration that still counts as present, so
  // the disk is not tried again until Reset.
  if (!S.Config) {
    const auto Text = FFileHelper::LoadFileToString(FPaths::Combine(FPaths::SourceConfigDir(), "Scalability.ini"));
    S.Config = Text ? FConfigFile::Parse(*Text) : FConfigFile();
  }
  return *S.Config;
}

void ApplyGroup(int32_t Group, int32_t Level) {
  for (const auto& [Key, Value] : Config().GetSection(SectionName(Group, Level))) FConsoleVariables::Get().Set(Key, Value);
}

}  // namespace

const std::array<const char*, NumGroups>& GroupNames() {
  static const std::array<const char*, NumGroups> Names{"ViewDistance", "AntiAliasing", "Shadow",  "GlobalIllumination",
                                                        "Reflection",   "PostProcess",  "Texture", "Effects",
                                                        "Foliage",      "Shading",      "Landscape"};
  return Names;
}

void FQualityLevels::SetFromSingleQualityLevel(int32_t Level) { Levels.fill(std::clamp(Level, 0, MaxLevel)); }

FQualityLevels GetQualityLevels() { return State().Levels; }

void SetQualityLevels(const FQualityLevels& Levels, bool bForce) {
  FState& S = State();
  for (int32_t Group = 0; Group < NumGroups; ++Group) {
    const int32_t Level = std::clamp(Levels.Levels[Group], 0, MaxLevel);
    // The stored levels start at 3 with no section applied, so a first request for level 3 sets no
    // variables unless bForce is true.
    if (!bForce && Level == S.Levels.Levels[Group]) continue;
    S.Levels.Levels[Group] = Level;
    ApplyGroup(Group, Level);
  }
}

std::string SectionName(int32_t Group, int32_t Level) {
  // Only the group is clamped, the level is used as given: group 2 at level 1 gives
  // "ShadowQuality@1".
  return std::string(GroupNames()[static_cast<size_t>(std::clamp(Group, 0, NumGroups - 1))]) + "Quality@" + std::to_string(Level);
}

void SetConfigValue(const std::string& Section, const std::string& Key, const std::string& Value) { Config().Set(Section, Key, Value); }

std::vector<std::pair<std::string, std::string>> GetConfigSection(const std::string& Section) { return Config().GetSection(Section); }

void Reset() {
  // Dropping the parsed configuration makes the next use load it again. Console variables already
  // set keep their values.
  State() = FState();
}

}  // namespace Scalability
