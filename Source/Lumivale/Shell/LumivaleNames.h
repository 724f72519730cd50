#pragma once
// Component tags that the scene and the room put on parts (tags compare ignoring case), and the
// project's name.
namespace LumivaleTags {
inline constexpr const char* ExcludeFromBounds = "lumivale.excludeFromBounds";
inline constexpr const char* Terrain = "lumivale.terrain";
inline constexpr const char* Slab = "lumivale.slab";
inline constexpr const char* Room = "lumivale.room";
}  // namespace LumivaleTags

inline constexpr const char* LumivaleProjectName = "Lumivale";
