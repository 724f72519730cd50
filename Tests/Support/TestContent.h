#pragma once
// A content folder of the test's own: every entry of the shipped content folder linked in, and
// "Platform/update.json" written by the test (the public half of the test platform's key, or any
// text). LUMIVALE_CONTENT_DIR points at it while the object lives. Lives in Root, a test's folder.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "Paths/Paths.h"

class FTestContent {
 public:
  explicit FTestContent(const std::string& Root) : Folder(Root + "/content") {
    if (const char* Before = std::getenv("LUMIVALE_CONTENT_DIR")) Previous = Before;
    const std::filesystem::path Shipped = std::filesystem::absolute(FPaths::ProjectContentDir());
    std::filesystem::create_directories(Folder + "/Platform");
    for (const auto& Entry : std::filesystem::directory_iterator(Shipped))
      if (Entry.path().filename() != "Platform")
        std::filesystem::create_symlink(Entry.path(), std::filesystem::path(Folder) / Entry.path().filename());
    for (const auto& Entry : std::filesystem::directory_iterator(Shipped / "Platform"))
      if (Entry.path().filename() != "update.json")
        std::filesystem::create_symlink(Entry.path(), std::filesystem::path(Folder) / "Platform" / Entry.path().filename());
    setenv("LUMIVALE_CONTENT_DIR", Folder.c_str(), 1);
  }
  ~FTestContent() {
    if (Previous)
      setenv("LUMIVALE_CONTENT_DIR", Previous->c_str(), 1);
    else
      unsetenv("LUMIVALE_CONTENT_DIR");
  }
  FTestContent(const FTestContent&) = delete;
  FTestContent& operator=(const FTestContent&) = delete;

  void WriteUpdateJson(const std::string& Text) const { std::ofstream(Folder + "/Platform/update.json") << Text; }
  void WriteSigningKey(const std::string& Base64) const {
    WriteUpdateJson("{\"signingKey\": \"" + Base64 + "\"}");
  }
  void RemoveUpdateJson() const { std::filesystem::remove(Folder + "/Platform/update.json"); }

 private:
  std::string Folder;
  std::optional<std::string> Previous;
};
