#include "Process/ProcessLauncher.h"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>

extern char** environ;

bool FProcessLauncher::LaunchDetached(const std::string& Program, const std::vector<std::string>& Arguments) {
  std::vector<std::string> Owned;
  Owned.reserve(Arguments.size() + 1);
  Owned.push_back(Program);
  Owned.insert(Owned.end(), Arguments.begin(), Arguments.end());
  std::vector<char*> Argv;
  for (auto& Argument : Owned) Argv.push_back(Argument.data());
  Argv.push_back(nullptr);

  pid_t Child = 0;
  if (posix_spawnp(&Child, Program.c_str(), nullptr, nullptr, Argv.data(), environ) != 0) return false;
  // Reap it in the background so it never lingers as a zombie.
  std::thread([Child] {
    int Status = 0;
    waitpid(Child, &Status, 0);
  }).detach();
  return true;
}
