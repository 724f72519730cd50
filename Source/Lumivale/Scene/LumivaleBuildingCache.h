#pragma once
// The cache of neighbouring buildings: one file per building id in the folder "Buildings" of the
// saved folder, named after the id and the version. The names are percent-encoded so that no id
// or version can carry a separator, a dot or a wildcard into a path: every byte outside
// [A-Za-z0-9_] becomes "%XX", so the "-" between them and the ".glb" after them are the only
// ones in a name. Also the check of a building file's address. Pure functions and file-system
// calls, any thread.
#include <optional>
#include <string>

#include "Scene/LumivaleSurroundingsCatalogue.h"

// Longest encoded id plus encoded version that a cache name may hold (the name, with "-",
// ".glb" and ".part", stays well below the file system's 255 bytes).
inline constexpr std::size_t MaxEncodedBuildingName = 200;

std::string EncodeBuildingName(const std::string& Text);
std::string BuildingsFolder();
// Folder / encoded id + "-" + encoded version + ".glb"; nothing when the names are too long.
std::optional<std::string> BuildingCachePath(const std::string& Folder, const FSurroundingsBuilding& Request);
// Deletes the ".glb" files of the folder whose name before the first "-" equals the encoded id
// (ignoring case), except the one at Kept. Lists the folder itself, so no name is a pattern.
void DeleteOtherBuildingVersions(const std::string& Folder, const std::string& Id, const std::string& Kept);
// Server + File when File begins with "/", holds no control character, space or "\\", and the
// joined address keeps the server's scheme, host and port; nothing otherwise.
std::optional<std::string> BuildingFileAddress(const std::string& Server, const std::string& File);
