#pragma once
// A mutex named across the processes of one user: an exclusive flock on a file named after the
// mutex in the runtime folder. The file is opened close-on-exec, so programs we start never hold
// it; the system releases the lock when the process ends, however it ends.
#include <string>

enum class ENamedMutexResult {
  Acquired,     // this process holds it now
  HeldElsewhere,// another process holds it
  Failed,       // no runtime folder, or the file could not be opened or locked
};

class FNamedMutex {
 public:
  // Takes the mutex for the rest of the process's life (the descriptor is kept, never closed).
  [[nodiscard]] static ENamedMutexResult AcquireForProcess(const std::string& Name);
  // The file that stands for a mutex or socket name: characters other than letters, digits, ".",
  // "-" and "_" become "_" (the name cannot climb out of the folder).
  static std::string PathFor(const std::string& Name, const std::string& Extension);
};
