#pragma once
// A Secret Service of the test's own that can fail mid-run: gnome-keyring-daemon, unlocked, on a
// private session bus (no service activation, so nothing restarts a stopped keyring behind the
// test's back) in a private home. Stop ends the keyring daemon; every Secret Service call then
// fails until Start brings it back with the same keyring files.
// The process's session bus variable points at this bus from construction on: make it before the
// first credential-store call of the process.
#include "../Support/PrivateBus.h"

class FPrivateKeyring {
 public:
  FPrivateKeyring() { Start(); }
  ~FPrivateKeyring() { Stop(); }
  FPrivateKeyring(const FPrivateKeyring&) = delete;
  FPrivateKeyring& operator=(const FPrivateKeyring&) = delete;

  // True once the keyring answers on the bus.
  bool Start() {
    KeyringPid =
        FPrivateBus::Spawn({"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"}, "lumivale-test");
    for (int I = 0; I < 500; ++I) {
      if (FPrivateBus::HasOwner("org.freedesktop.secrets")) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  void Stop() {
    FPrivateBus::End(KeyringPid);
    KeyringPid = -1;
  }
  bool Running() const { return Bus.Running() && KeyringPid > 0; }

 private:
  FPrivateBus Bus;
  pid_t KeyringPid = -1;
};
