#pragma once
// Starting other programs. Arguments travel as a list straight to the program (posix_spawn of
// the program found on PATH): nothing is ever handed to a shell, so no text in an argument can
// change what runs.
#include <string>
#include <vector>

class FProcessLauncher {
 public:
  // Starts the program detached from us (we never wait for it; it is reaped when it ends).
  // False when it could not be started.
  [[nodiscard]] static bool LaunchDetached(const std::string& Program, const std::vector<std::string>& Arguments);
  // Starts the program at this absolute path (no search on PATH) so that it outlives us: in a
  // session of its own, its standard streams on the null device, none of our other descriptors
  // open in it. We never wait for it. False when it could not be started.
  [[nodiscard]] static bool StartInOwnSession(const std::string& ExecutablePath, const std::vector<std::string>& Arguments);
};
