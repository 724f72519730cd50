/*
 * Wraps POSIX file calls so that failures come back as values. Reads and writes loop, because one
 * system call may move fewer bytes than asked or be interrupted by a signal. An atomic save goes
 * through a temporary file in the target's own folder, since rename replaces a file in one step
 * only within one file system.
 */
#include "Core/FileHelper.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {
bool WriteAll(int Descriptor, const std::string& Text) {
  std::size_t Written = 0;
  while (Written < Text.size()) {
    const ssize_t N = write(Descriptor, Text.data() + Written, Text.size() - Written);
    // An interrupted call wrote nothing, so it is simply tried again.
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) return false;
    Written += static_cast<std::size_t>(N);
  }
  return true;
}

// Gives "a" for "a/b.ini", "." for "b.ini" and "/" for "/b.ini".
std::string ParentOf(const std::string& Path) {
  const auto Slash = Path.find_last_of('/');
  if (Slash == std::string::npos) return ".";
  return Slash == 0 ? "/" : Path.substr(0, Slash);
}
}  // namespace

std::optional<std::string> FFileHelper::LoadFileToString(const std::string& Path) {
  const int Descriptor = open(Path.c_str(), O_RDONLY | O_CLOEXEC);
  if (Descriptor < 0) return std::nullopt;
  std::string Text;
  char Buffer[65536];
  for (;;) {
    const ssize_t N = read(Descriptor, Buffer, sizeof Buffer);
    if (N < 0 && errno == EINTR) continue;
    if (N < 0) {
      close(Descriptor);
      return std::nullopt;
    }
    // Zero bytes mean the end of the file; an empty file therefore gives an empty string, not
    // nullopt.
    if (N == 0) break;
    Text.append(Buffer, static_cast<std::size_t>(N));
  }
  close(Descriptor);
  return Text;
}

bool FFileHelper::SaveStringToFileAtomically(const std::string& Path, const std::string& Text) {
  const std::string Folder = ParentOf(Path);
  if (!MakeDirectoryTree(Folder)) return false;
  // mkostemp replaces the six X characters in place, so Temporary holds the real name afterwards.
  std::string Temporary = Path + ".XXXXXX";
  const int Descriptor = mkostemp(Temporary.data(), O_CLOEXEC);
  if (Descriptor < 0) return false;
  // The data has to reach the disk before the rename, or a crash could leave the new name on a
  // file without its contents.
  const bool bWritten = WriteAll(Descriptor, Text) && fsync(Descriptor) == 0;
  const bool bClosed = close(Descriptor) == 0;
  // The tests stop at the first failure, so Path is replaced only after a complete write and a
  // good close.
  if (!bWritten || !bClosed || rename(Temporary.c_str(), Path.c_str()) != 0) {
    unlink(Temporary.c_str());
    return false;
  }
  // The rename itself reaches the disk with the folder's entry.
  if (const int FolderDescriptor = open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); FolderDescriptor >= 0) {
    fsync(FolderDescriptor);
    close(FolderDescriptor);
  }
  return true;
}

bool FFileHelper::AppendToFile(const std::string& Path, const std::string& Text) {
  const int Descriptor = open(Path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (Descriptor < 0) return false;
  const bool bWritten = WriteAll(Descriptor, Text);
  // close stands first so that it runs even when writing failed.
  return close(Descriptor) == 0 && bWritten;
}

int64_t FFileHelper::FileSize(const std::string& Path) {
  struct stat Info {};
  if (stat(Path.c_str(), &Info) != 0 || !S_ISREG(Info.st_mode)) return -1;
  return static_cast<int64_t>(Info.st_size);
}

bool FFileHelper::ReadFileRange(const std::string& Path, int64_t Offset, std::vector<uint8_t>& Out) {
  if (Offset < 0) return false;
  const int Descriptor = open(Path.c_str(), O_RDONLY | O_CLOEXEC);
  if (Descriptor < 0) return false;
  size_t Done = 0;
  while (Done < Out.size()) {
    // pread takes its own offset, so each round continues at Offset + Done without a seek.
    const ssize_t Got = pread(Descriptor, Out.data() + Done, Out.size() - Done, static_cast<off_t>(Offset) + static_cast<off_t>(Done));
    if (Got < 0 && errno == EINTR) continue;
    if (Got <= 0) break;
    Done += static_cast<size_t>(Got);
  }
  close(Descriptor);
  return Done == Out.size();
}

bool FFileHelper::FileExists(const std::string& Path) {
  struct stat Info {};
  return stat(Path.c_str(), &Info) == 0 && S_ISREG(Info.st_mode);
}

bool FFileHelper::DirectoryExists(const std::string& Path) {
  struct stat Info {};
  return stat(Path.c_str(), &Info) == 0 && S_ISDIR(Info.st_mode);
}

bool FFileHelper::MakeDirectoryTree(const std::string& Path) {
  std::error_code Error;
  std::filesystem::create_directories(Path, Error);
  // The answer is whether the folder exists now, so one that was already there counts as success.
  return DirectoryExists(Path);
}

bool FFileHelper::MoveFile(const std::string& From, const std::string& To) { return rename(From.c_str(), To.c_str()) == 0; }

bool FFileHelper::DeleteFile(const std::string& Path) { return unlink(Path.c_str()) == 0; }
