#pragma once
// The configuration the engine reads: the game configuration "Game.ini" (shipped in the content
// tree's "Config") and the user settings "GameUserSettings.ini". Each is layered: the shipped
// file, overridden key by key by a file of the same name in the saved folder's "Config", so a
// person (or a test) can point the application elsewhere without rebuilding it. Writes go to the
// saved layer only and reach the disk at Flush, atomically (a crash never leaves half a file).
// Every caller that writes flushes at once, or hands the flush to the pool where a frame must not
// wait for the disk. Safe from any thread.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "Config/ConfigFile.h"

enum class EConfigFile { Game, GameUserSettings };

class FConfigCache {
 public:
  static FConfigCache& Get();

  std::optional<std::string> GetString(EConfigFile File, const std::string& Section, const std::string& Key);
  // Numbers and switches; nothing when the key is absent or its text does not read as one.
  std::optional<bool> GetBool(EConfigFile File, const std::string& Section, const std::string& Key);
  std::optional<int> GetInt(EConfigFile File, const std::string& Section, const std::string& Key);
  std::optional<double> GetDouble(EConfigFile File, const std::string& Section, const std::string& Key);

  void SetString(EConfigFile File, const std::string& Section, const std::string& Key, const std::string& Value);
  void SetBool(EConfigFile File, const std::string& Section, const std::string& Key, bool bValue);
  void SetInt(EConfigFile File, const std::string& Section, const std::string& Key, int Value);
  void SetDouble(EConfigFile File, const std::string& Section, const std::string& Key, double Value);
  void RemoveKey(EConfigFile File, const std::string& Section, const std::string& Key);
  // Writes the saved layer of File to disk. Answers whether it was written.
  [[nodiscard]] bool Flush(EConfigFile File);
  // Flush on the thread pool (a synced write can take tens of milliseconds on a busy disk); the
  // layer written is the newest at the time of writing. OnWritten hears on the game thread whether
  // it was written. Reload waits for the writes handed over before it.
  void FlushInBackground(EConfigFile File, std::function<void(bool bWritten)> OnWritten);

  // Reads both files again from the current folders (tests that change them call this).
  void Reload();
  static std::string FileName(EConfigFile File);

 private:
  struct FLayers {
    FConfigFile Shipped;
    FConfigFile Saved;
  };
  FLayers& LayersOf(EConfigFile File);
  void LoadIfNeeded();
  [[nodiscard]] bool Write(EConfigFile File, const std::string& Path);
  std::mutex Lock;
  // Held for each write to disk, apart from Lock so that readers never wait for the disk; one
  // write at a time, each taking the layer as it is then, so the last write holds the newest.
  std::mutex WriteLock;
  int WritesInFlight = 0;  // under Lock
  std::condition_variable WritesDone;
  bool bLoaded = false;
  FLayers Game;
  FLayers UserSettings;
};
