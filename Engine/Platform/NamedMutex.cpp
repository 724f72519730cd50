/*
 * Turns a name into a file in the runtime folder and takes a non-blocking exclusive flock on it;
 * the open descriptor itself carries the lock.
 */
#include "Platform/NamedMutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "Paths/Paths.h"

std::string FNamedMutex::PathFor(const std::string& Name, const std::string& Extension) {
  const std::string Folder = FPaths::RuntimeDir();
  if (Folder.empty()) return {};
  std::string Safe;
  for (const char C : Name) {
    const bool bPlain = (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '.' ||
                        C == '-' || C == '_';
    // Different names can meet here: "a/b" and "a b" both become "a_b" and so share one file.
    Safe += bPlain ? C : '_';
  }
  return FPaths::Combine(Folder, Safe + Extension);
}

ENamedMutexResult FNamedMutex::AcquireForProcess(const std::string& Name) {
  const std::string Path = PathFor(Name, ".lock");
  if (Path.empty()) return ENamedMutexResult::Failed;
  const int Descriptor = open(Path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (Descriptor < 0) return ENamedMutexResult::Failed;
  if (flock(Descriptor, LOCK_EX | LOCK_NB) == 0) return ENamedMutexResult::Acquired;  // kept open on purpose
  // Saved first, because close may overwrite errno, and EWOULDBLOCK is what tells a held lock from
  // a real failure.
  const int Error = errno;
  close(Descriptor);
  return Error == EWOULDBLOCK ? ENamedMutexResult::HeldElsewhere : ENamedMutexResult::Failed;
}
