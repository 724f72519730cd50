/*
 * Starts programs through posix_spawn in two ways: one cut off from this process, with its own
 * session, null streams and default signals, and one that inherits our streams and is reaped by a
 * background thread. Both build their argument list with the same helper, which must stay alive
 * until the spawn call returns.
 */
#include "Process/ProcessLauncher.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <thread>

extern char** environ;

namespace {
// The argument vector a spawned program receives: its own name first, then the arguments.
struct FArgumentVector {
  FArgumentVector(const std::string& Program, const std::vector<std::string>& Arguments) {
    Owned.reserve(Arguments.size() + 1);
    Owned.push_back(Program);
    Owned.insert(Owned.end(), Arguments.begin(), Arguments.end());
    // Pointers are taken only once Owned is complete: adding a string later could move the others
    // and leave these dangling.
    for (auto& Argument : Owned) Pointers.push_back(Argument.data());
    Pointers.push_back(nullptr);
  }
  char* const* Get() { return Pointers.data(); }
  std::vector<std::string> Owned;
  std::vector<char*> Pointers;
};
}  // namespace

bool FProcessLauncher::StartInOwnSession(const std::string& ExecutablePath, const std::vector<std::string>& Arguments) {
  // A relative path would be resolved against the current folder, so only a path from the root
  // passes.
  if (ExecutablePath.empty() || ExecutablePath.front() != '/') return false;
  FArgumentVector Argv(ExecutablePath, Arguments);
  posix_spawn_file_actions_t Files;
  posix_spawnattr_t Attributes;
  if (posix_spawn_file_actions_init(&Files) != 0) return false;
  if (posix_spawnattr_init(&Attributes) != 0) {
    posix_spawn_file_actions_destroy(&Files);
    return false;
  }
  // The chain stops at the first failing step; the spawn is then skipped, but the cleanup below
  // still runs. The child performs the file actions in this order: streams 0 to 2 go to the null
  // device, then everything from 3 up is closed.
  bool bPrepared = posix_spawn_file_actions_addopen(&Files, 0, "/dev/null", O_RDONLY, 0) == 0 &&
                   posix_spawn_file_actions_addopen(&Files, 1, "/dev/null", O_WRONLY, 0) == 0 &&
                   posix_spawn_file_actions_addopen(&Files, 2, "/dev/null", O_WRONLY, 0) == 0 &&
                   posix_spawn_file_actions_addclosefrom_np(&Files, 3) == 0 &&
                   posix_spawnattr_setflags(&Attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK |
                                                             POSIX_SPAWN_SETSIGDEF) == 0;
  // It starts with no signal blocked and every signal at its default, whatever ours are.
  sigset_t None, All;
  sigemptyset(&None);
  sigfillset(&All);
  bPrepared = bPrepared && posix_spawnattr_setsigmask(&Attributes, &None) == 0 &&
              posix_spawnattr_setsigdefault(&Attributes, &All) == 0;
  pid_t Child = 0;
  const bool bStarted =
      bPrepared && posix_spawn(&Child, ExecutablePath.c_str(), &Files, &Attributes, Argv.Get(), environ) == 0;
  posix_spawnattr_destroy(&Attributes);
  posix_spawn_file_actions_destroy(&Files);
  return bStarted;
}

bool FProcessLauncher::LaunchDetached(const std::string& Program, const std::vector<std::string>& Arguments) {
  FArgumentVector Argv(Program, Arguments);
  pid_t Child = 0;
  // posix_spawnp gives an error number directly, so anything but 0 is a failure.
  if (posix_spawnp(&Child, Program.c_str(), nullptr, nullptr, Argv.Get(), environ) != 0) return false;
  // Reap it in the background so it never lingers as a zombie.
  std::thread([Child] {
    int Status = 0;
    waitpid(Child, &Status, 0);
  }).detach();
  return true;
}
