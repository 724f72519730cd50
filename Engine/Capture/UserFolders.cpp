/*
 * Finds the home folder and the pictures or videos folder set in the desktop's user-dirs.dirs.
 * FindKnownFolder scans that file line by line, and ParseValue turns a matching entry into an
 * absolute path. An empty string stands for "none" throughout.
 */
#include "Capture/UserFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace {

const char* KeyOf(EUserFolder Kind) { return Kind == EUserFolder::Pictures ? "XDG_PICTURES_DIR" : "XDG_VIDEOS_DIR"; }

// Keeps a lone "/". Paths cut alike can be compared as plain text, which the home folder test in
// FindKnownFolder relies on.
std::string WithoutTrailingSlashes(std::string Path) {
  while (Path.size() > 1 && Path.back() == '/') Path.pop_back();
  return Path;
}

// One value of the file: a double-quoted text with "$HOME" allowed only at its start and
// backslash escapes for quotes and backslashes, as the desktop's own tool writes it.
std::string ParseValue(const std::string& Raw, const std::string& Home) {
  if (Raw.size() < 2 || Raw.front() != '"') return {};
  std::string Value;
  for (size_t I = 1; I < Raw.size(); ++I) {
    const char C = Raw[I];
    if (C == '"') {
      // The name must end there: "$HOME/Pictures/" with home /home/me gives /home/me/Pictures,
      // while "$HOMEwork" is not expanded and fails the absolute path test below.
      if (Value.rfind("$HOME", 0) == 0 && (Value.size() == 5 || Value[5] == '/')) {
        if (Home.empty()) return {};
        Value = Home + Value.substr(5);
      }
      return Value.empty() || Value.front() != '/' ? std::string() : WithoutTrailingSlashes(Value);
    }
    // Taking the next character at once keeps an escaped quote from ending the value.
    if (C == '\\' && I + 1 < Raw.size()) {
      Value += Raw[++I];
      continue;
    }
    Value += C;
  }
  return {};  // no closing quote
}

}  // namespace

std::string FUserFolders::GetProfileFolder() {
  if (const char* Home = std::getenv("HOME"); Home && *Home) return WithoutTrailingSlashes(Home);
  // Reached when HOME is unset or empty.
  if (const passwd* Entry = getpwuid(getuid()); Entry && Entry->pw_dir && *Entry->pw_dir) {
    return WithoutTrailingSlashes(Entry->pw_dir);
  }
  return {};
}

std::string FUserFolders::FindKnownFolder(EUserFolder Kind) {
  const std::string Home = GetProfileFolder();
  std::string ConfigHome;
  // A relative XDG_CONFIG_HOME is passed over in favour of the home folder's .config.
  if (const char* Config = std::getenv("XDG_CONFIG_HOME"); Config && Config[0] == '/') ConfigHome = Config;
  else if (!Home.empty()) ConfigHome = Home + "/.config";
  else return {};

  // A file that cannot be opened yields no lines, and so an empty result.
  std::ifstream File(ConfigHome + "/user-dirs.dirs");
  const std::string Prefix = std::string(KeyOf(Kind)) + "=";
  std::string Found;
  for (std::string Line; std::getline(File, Line);) {
    const size_t Start = Line.find_first_not_of(" \t");
    if (Start == std::string::npos || Line.compare(Start, Prefix.size(), Prefix) != 0) continue;
    // A later line with an unusable value also clears an earlier good one.
    Found = ParseValue(Line.substr(Start + Prefix.size()), Home);  // a later line wins, as in a shell
  }
  if (!Found.empty() && Found == Home) return {};
  return Found;
}
