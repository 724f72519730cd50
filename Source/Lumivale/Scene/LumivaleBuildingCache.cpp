/*
 * Turns a building's id and version into one cache file name, removes the other files kept for an
 * id, and joins a server with a file path into a download address. Naming and deleting share one
 * encoding, in which the first "-" of a name ends the id, so the two must change together. Input
 * that cannot be used yields nothing rather than a repaired value.
 */
#include "Scene/LumivaleBuildingCache.h"

#include <filesystem>
#include <system_error>

#include "Json/Json.h"
#include "Paths/Paths.h"

namespace {
// Compared by range, because the answer of std::isalnum depends on the locale.
bool IsPlainByte(unsigned char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '_'; }

// "scheme://authority" of an address, lower-cased; empty when it has none.
std::string OriginOf(const std::string& Address) {
  const std::size_t Scheme = Address.find("://");
  if (Scheme == std::string::npos || Scheme == 0) return {};
  // The search starts behind "://", whose slashes would otherwise end the authority at once. When
  // nothing is found, the whole address is taken.
  const std::size_t End = Address.find_first_of("/?#", Scheme + 3);
  std::string Origin = Address.substr(0, End);
  for (char& C : Origin) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
  return Origin.size() > Scheme + 3 ? Origin : std::string();
}
}  // namespace

std::string EncodeBuildingName(const std::string& Text) {
  static constexpr char Hex[] = "0123456789ABCDEF";
  std::string Out;
  Out.reserve(Text.size());
  for (const char Raw : Text) {
    // A plain char can be negative, and shifting it would index Hex out of range. The byte 0x2D of
    // "-" becomes "%2D".
    const auto C = static_cast<unsigned char>(Raw);
    if (IsPlainByte(C)) {
      Out += Raw;
    } else {
      Out += '%';
      Out += Hex[C >> 4];
      Out += Hex[C & 15];
    }
  }
  return Out;
}

std::string BuildingsFolder() { return FPaths::ProjectSavedDir() + "/Buildings"; }

std::optional<std::string> BuildingCachePath(const std::string& Folder, const FSurroundingsBuilding& Request) {
  // Checked before encoding, so a huge id costs nothing.
  if (Request.Id.size() + Request.Version.size() > MaxEncodedBuildingName) return std::nullopt;
  const std::string Name = EncodeBuildingName(Request.Id) + "-" + EncodeBuildingName(Request.Version);
  // Checked again because encoding can triple the length: 100 dots pass the first check but become
  // 300 characters. The extra 1 is the "-".
  if (Name.size() > MaxEncodedBuildingName + 1) return std::nullopt;
  return Folder + "/" + Name + ".glb";
}

void DeleteOtherBuildingVersions(const std::string& Folder, const std::string& Id, const std::string& Kept) {
  const std::string Encoded = EncodeBuildingName(Id);
  std::error_code Error;
  std::filesystem::directory_iterator It(Folder, Error);
  // A folder that does not exist or cannot be listed has nothing to delete.
  if (Error) return;
  for (const std::filesystem::directory_entry& Entry : It) {
    if (!Entry.is_regular_file(Error)) continue;
    const std::string Name = Entry.path().filename().string();
    if (Name.size() < 4 || Name.compare(Name.size() - 4, 4, ".glb") != 0) continue;
    const std::size_t Dash = Name.find('-');
    if (Dash == std::string::npos || !FJson::EqualsIgnoreCase(Name.substr(0, Dash), Encoded)) continue;
    if (Entry.path().string() == Kept) continue;
    std::filesystem::remove(Entry.path(), Error);
  }
}

std::optional<std::string> BuildingFileAddress(const std::string& Server, const std::string& File) {
  if (File.empty() || File[0] != '/') return std::nullopt;
  for (const char Raw : File) {
    const auto C = static_cast<unsigned char>(Raw);
    if (C < 0x20 || C == 0x7F || C == ' ' || C == '\\') return std::nullopt;
  }
  // A server without a scheme or host ends here with nothing. Both origins are lower-cased, so the
  // comparison ignores case.
  const std::string Origin = OriginOf(Server);
  std::string Address = Server + File;
  if (Origin.empty() || OriginOf(Address) != Origin) return std::nullopt;
  return Address;
}
