/*
 * Serves settings from two ini files held in memory, each as a saved layer over a shipped one. The
 * first access loads both files; reads try the saved layer before the shipped one, and the typed
 * getters and setters convert to and from strings. One mutex guards the layers and a second puts
 * disk writes in order. Background writes are counted so that a reload can wait for them.
 */
#include "Config/Config.h"

#include <cctype>
#include <charconv>

#include "Core/FileHelper.h"
#include "Loop/GameThreadTasks.h"
#include "Loop/ThreadPool.h"
#include "Paths/Paths.h"
#include "Core/Utf8.h"

namespace {
// A file that gives no text counts as empty, so lookups go on to the other layer or find nothing.
FConfigFile ReadOrEmpty(const std::string& Path) {
  const auto Text = FFileHelper::LoadFileToString(Path);
  return Text ? FConfigFile::Parse(*Text) : FConfigFile();
}

std::string Lower(const std::string& Text) { return ToLowerAscii(Text); }
// The whole text as one number (a leading "+" allowed); nothing for anything else.
template <class T>
std::optional<T> ParseNumber(const std::optional<std::string>& Text) {
  if (!Text || Text->empty()) return std::nullopt;
  const char* Begin = Text->data() + (Text->front() == '+' ? 1 : 0);
  const char* End = Text->data() + Text->size();
  T Value{};
  const auto [Stop, Error] = std::from_chars(Begin, End, Value);
  // Rejects overflow and leftover characters: as an int, "42" reads as 42, but "42px" and "1.5"
  // give nothing.
  if (Error != std::errc() || Stop != End) return std::nullopt;
  return Value;
}
}  // namespace

FConfigCache& FConfigCache::Get() {
  // Never destroyed: a flush handed to the pool may still be waiting for a worker while the
  // program's statics go, and the pool (made before or after this) runs it as it ends.
  static FConfigCache* const Cache = new FConfigCache;
  return *Cache;
}

std::string FConfigCache::FileName(EConfigFile File) {
  return File == EConfigFile::Game ? "Game.ini" : "GameUserSettings.ini";
}

FConfigCache::FLayers& FConfigCache::LayersOf(EConfigFile File) { return File == EConfigFile::Game ? Game : UserSettings; }

// The caller must hold Lock. A file that could not be read is not tried again until Reload.
void FConfigCache::LoadIfNeeded() {
  if (bLoaded) return;
  bLoaded = true;
  for (EConfigFile File : {EConfigFile::Game, EConfigFile::GameUserSettings}) {
    FLayers& Layers = LayersOf(File);
    Layers.Shipped = ReadOrEmpty(FPaths::Combine(FPaths::SourceConfigDir(), FileName(File)));
    Layers.Saved = ReadOrEmpty(FPaths::Combine(FPaths::GeneratedConfigDir(), FileName(File)));
  }
}

void FConfigCache::Reload() {
  std::unique_lock Guard(Lock);
  // The wait lets go of Lock, which the pool tasks need to finish. Changes not yet flushed are
  // lost when the files are read again.
  WritesDone.wait(Guard, [this] { return WritesInFlight == 0; });
  bLoaded = false;
  LoadIfNeeded();
}

std::optional<std::string> FConfigCache::GetString(EConfigFile File, const std::string& Section, const std::string& Key) {
  std::lock_guard Guard(Lock);
  LoadIfNeeded();
  const FLayers& Layers = LayersOf(File);
  if (auto Value = Layers.Saved.Get(Section, Key)) return Value;
  return Layers.Shipped.Get(Section, Key);
}

std::optional<bool> FConfigCache::GetBool(EConfigFile File, const std::string& Section, const std::string& Key) {
  // GetString takes Lock itself and the mutex is not recursive, so the typed functions must not
  // hold it here.
  const auto Text = GetString(File, Section, Key);
  if (!Text) return std::nullopt;
  const std::string Value = Lower(*Text);
  if (Value == "true" || Value == "yes" || Value == "on" || Value == "1") return true;
  if (Value == "false" || Value == "no" || Value == "off" || Value == "0") return false;
  return std::nullopt;
}

std::optional<int> FConfigCache::GetInt(EConfigFile File, const std::string& Section, const std::string& Key) {
  return ParseNumber<int>(GetString(File, Section, Key));
}

std::optional<double> FConfigCache::GetDouble(EConfigFile File, const std::string& Section, const std::string& Key) {
  return ParseNumber<double>(GetString(File, Section, Key));
}

void FConfigCache::SetString(EConfigFile File, const std::string& Section, const std::string& Key, const std::string& Value) {
  std::lock_guard Guard(Lock);
  // Loading has to come first: a load after the change would replace the saved layer and drop it.
  LoadIfNeeded();
  LayersOf(File).Saved.Set(Section, Key, Value);
}

void FConfigCache::SetBool(EConfigFile File, const std::string& Section, const std::string& Key, bool bValue) {
  SetString(File, Section, Key, bValue ? "True" : "False");
}

void FConfigCache::SetInt(EConfigFile File, const std::string& Section, const std::string& Key, int Value) {
  SetString(File, Section, Key, std::to_string(Value));
}

void FConfigCache::SetDouble(EConfigFile File, const std::string& Section, const std::string& Key, double Value) {
  char Buffer[64];
  const auto Result = std::to_chars(Buffer, Buffer + sizeof Buffer, Value);  // shortest exact form, no locale
  SetString(File, Section, Key, std::string(Buffer, Result.ptr));
}

void FConfigCache::RemoveKey(EConfigFile File, const std::string& Section, const std::string& Key) {
  std::lock_guard Guard(Lock);
  LoadIfNeeded();
  // Only the override goes, so a shipped value for the key shows through again.
  LayersOf(File).Saved.Remove(Section, Key);
}

bool FConfigCache::Flush(EConfigFile File) { return Write(File, FPaths::Combine(FPaths::GeneratedConfigDir(), FileName(File))); }

void FConfigCache::FlushInBackground(EConfigFile File, std::function<void(bool bWritten)> OnWritten) {
  {
    std::lock_guard Guard(Lock);
    // Counted before posting, so a Reload called right after this already waits for the write.
    ++WritesInFlight;
  }
  // The folder as it is now: a test that points the saved folder elsewhere afterwards gets no
  // stray file there.
  std::string Path = FPaths::Combine(FPaths::GeneratedConfigDir(), FileName(File));
  FThreadPool::Get().Post([this, File, Path = std::move(Path), OnWritten = std::move(OnWritten)]() mutable {
    const bool bWritten = Write(File, Path);
    {
      std::lock_guard Guard(Lock);
      // Changed under Lock, so a Reload between its check and its sleep cannot miss the
      // notification.
      --WritesInFlight;
    }
    WritesDone.notify_all();
    // Posted after the count drops, so a callback that calls Reload does not wait for its own
    // write.
    if (OnWritten) FGameThreadTasks::Post([OnWritten = std::move(OnWritten), bWritten] { OnWritten(bWritten); });
  });
}

bool FConfigCache::Write(EConfigFile File, const std::string& Path) {
  // WriteLock is taken before Lock; calling this with Lock held would deadlock.
  std::lock_guard Writing(WriteLock);
  std::string Text;
  {
    std::lock_guard Guard(Lock);
    LoadIfNeeded();
    Text = LayersOf(File).Saved.ToString();
  }
  return FFileHelper::SaveStringToFileAtomically(Path, Text);
}
