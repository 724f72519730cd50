/*
 * Turns SIGINT and SIGTERM into one process-wide flag, which stays set until ResetForTests clears
 * it.
 */
#include "Loop/QuitSignals.h"

#include <atomic>
#include <csignal>

namespace {
std::atomic<bool> QuitRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");
std::atomic<bool> Installed{false};

extern "C" void OnQuitSignal(int) { QuitRequested.store(true); }
}  // namespace

void FQuitSignals::Install() {
  // The exchange lets a single caller through, even when threads race.
  if (Installed.exchange(true)) return;
  struct sigaction Action {};
  Action.sa_handler = OnQuitSignal;
  sigemptyset(&Action.sa_mask);
  // Restartable system calls resume after the handler instead of failing with EINTR.
  Action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &Action, nullptr);
  sigaction(SIGTERM, &Action, nullptr);
}

bool FQuitSignals::IsQuitRequested() { return QuitRequested.load(); }

void FQuitSignals::ResetForTests() { QuitRequested.store(false); }
