#pragma once
// Whole-file reads and safe writes. Failures are answered as values, never thrown.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class FFileHelper {
 public:
  // The file's bytes, or nothing when it cannot be read.
  [[nodiscard]] static std::optional<std::string> LoadFileToString(const std::string& Path);
  // Writes Text to a temporary file beside Path, flushes it to disk and renames it over Path, so
  // a crash leaves either the old file or the new one, never half of one. Makes missing folders.
  [[nodiscard]] static bool SaveStringToFileAtomically(const std::string& Path, const std::string& Text);
  // Appends and closes at once (nothing buffered). Answers whether every byte was written.
  [[nodiscard]] static bool AppendToFile(const std::string& Path, const std::string& Text);
  // The size in bytes, or -1 when the file does not exist.
  static int64_t FileSize(const std::string& Path);
  // Fills Out (its size is the length asked for) with the bytes from Offset on; false when the
  // file cannot be opened or positioned, or ends before Out is full.
  [[nodiscard]] static bool ReadFileRange(const std::string& Path, int64_t Offset, std::vector<uint8_t>& Out);
  static bool FileExists(const std::string& Path);
  static bool DirectoryExists(const std::string& Path);
  [[nodiscard]] static bool MakeDirectoryTree(const std::string& Path);
  // Moves From over To (replacing it). Same file system only.
  [[nodiscard]] static bool MoveFile(const std::string& From, const std::string& To);
  [[nodiscard]] static bool DeleteFile(const std::string& Path);
};
