#pragma once
// The engine's scalability system: eleven groups of rendering settings, each at a quality level
// 0 (low) to 3 (best). Setting a group to a level applies the console-variable lines of its
// section "<Group>Quality@<level>" in the scalability configuration ("Scalability.ini" of the
// content tree's "Config", held in memory; the program may add lines at run time, which are
// never written to disk). Lines naming a variable nobody registered are passed over.
// Game thread only.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Scalability {

constexpr int32_t NumGroups = 11;
constexpr int32_t MaxLevel = 3;
// In this order: ViewDistance, AntiAliasing, Shadow, GlobalIllumination, Reflection, PostProcess,
// Texture, Effects, Foliage, Shading, Landscape.
const std::array<const char*, NumGroups>& GroupNames();

struct FQualityLevels {
  std::array<int32_t, NumGroups> Levels{3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3};
  void SetFromSingleQualityLevel(int32_t Level);
  bool operator==(const FQualityLevels&) const = default;
};

// The levels the groups were last set to (every group at 3 before anything was set).
FQualityLevels GetQualityLevels();
// Sets the groups to the levels; a group whose level is unchanged is applied again only when
// forced (so that new lines of its section take effect).
void SetQualityLevels(const FQualityLevels& Levels, bool bForce = false);

// The section of a group at a level, "<Group>Quality@<level>".
std::string SectionName(int32_t Group, int32_t Level);
// Sets one line of the scalability configuration in memory.
void SetConfigValue(const std::string& Section, const std::string& Key, const std::string& Value);
std::vector<std::pair<std::string, std::string>> GetConfigSection(const std::string& Section);
// Reads the shipped scalability configuration again and forgets the lines set at run time, and
// every group back to level 3 unapplied (tests start from a known state).
void Reset();

}  // namespace Scalability
