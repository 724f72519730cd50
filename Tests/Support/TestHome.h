#pragma once
// A private home for one test: a fresh temporary folder with HOME, XDG_DATA_HOME, XDG_CACHE_HOME,
// XDG_CONFIG_HOME and XDG_RUNTIME_DIR inside it, so nothing touches the user's own files. The
// configuration cache is reloaded from the new folders. At the end the folder is removed and the
// variables are restored.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "Config/Config.h"

class FTestHome {
 public:
  FTestHome() {
    std::string Pattern = (std::filesystem::temp_directory_path() / "lumivale-test-XXXXXX").string();
    Root = mkdtemp(Pattern.data()) ? Pattern : std::string();
    std::filesystem::create_directories(Root + "/runtime");
    std::filesystem::permissions(Root + "/runtime", std::filesystem::perms::owner_all);
    for (const char* Name : Variables) {
      const char* Value = getenv(Name);
      Saved.push_back(Value ? std::optional<std::string>(Value) : std::nullopt);
    }
    setenv("HOME", Root.c_str(), 1);
    setenv("XDG_DATA_HOME", (Root + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (Root + "/cache").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (Root + "/config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (Root + "/runtime").c_str(), 1);
    FConfigCache::Get().Reload();
  }
  // The folder goes, and the variables are what they were before (also those a test changed).
  ~FTestHome() {
    for (std::size_t I = 0; I < Saved.size(); ++I) {
      if (Saved[I]) {
        setenv(Variables[I], Saved[I]->c_str(), 1);
      } else {
        unsetenv(Variables[I]);
      }
    }
    std::error_code Error;
    std::filesystem::remove_all(Root, Error);
  }
  FTestHome(const FTestHome&) = delete;
  FTestHome& operator=(const FTestHome&) = delete;

  const std::string& Path() const { return Root; }
  std::string SavedDir() const { return Root + "/data/lumivale"; }

  // Writes a file below the root, making its folders.
  std::string Write(const std::string& Relative, const std::string& Text) const {
    const std::filesystem::path File = std::filesystem::path(Root) / Relative;
    std::filesystem::create_directories(File.parent_path());
    std::ofstream(File, std::ios::binary) << Text;
    return File.string();
  }

 private:
  static constexpr const char* Variables[] = {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "TMPDIR"};
  std::string Root;
  std::vector<std::optional<std::string>> Saved;
};
