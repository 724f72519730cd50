#pragma once
// A Secret Service of the test's own that can fail mid-run: a private session bus (no service
// activation, so nothing restarts a stopped keyring behind the test's back) with
// gnome-keyring-daemon on it, unlocked, in a private home. Stop ends the keyring daemon; every
// Secret Service call then fails until Start brings it back with the same keyring files.
// The process's session bus variable points at this bus from construction on: make it before the
// first credential-store call of the process.
#include <signal.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gio/gio.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "../Support/TestHome.h"

extern char** environ;

class FPrivateKeyring {
 public:
  FPrivateKeyring() {
    const std::string Bus = Home.Path() + "/bus";
    std::ofstream(Home.Path() + "/bus.conf")
        << "<busconfig><type>session</type><listen>unix:path=" << Bus << "</listen><auth>EXTERNAL</auth>"
           "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
           "<allow own=\"*\"/></policy></busconfig>\n";
    BusPid = Spawn({"dbus-daemon", "--nofork", "--config-file=" + Home.Path() + "/bus.conf"}, false);
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + Bus).c_str(), 1);
    for (int I = 0; I < 500 && access(Bus.c_str(), F_OK) != 0; ++I) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Start();
  }
  ~FPrivateKeyring() {
    Stop();
    End(BusPid);
  }
  FPrivateKeyring(const FPrivateKeyring&) = delete;
  FPrivateKeyring& operator=(const FPrivateKeyring&) = delete;

  // True once the keyring answers on the bus.
  bool Start() {
    KeyringPid = Spawn({"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"}, true);
    for (int I = 0; I < 500; ++I) {
      if (HasOwner("org.freedesktop.secrets")) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  void Stop() {
    End(KeyringPid);
    KeyringPid = -1;
  }
  bool Running() const { return BusPid > 0 && KeyringPid > 0; }

 private:
  // Starts a program with the test's environment; with bPassword the keyring's password arrives
  // on its standard input, which is then closed.
  pid_t Spawn(std::vector<std::string> Arguments, bool bPassword) {
    std::vector<char*> Argv;
    for (auto& A : Arguments) Argv.push_back(A.data());
    Argv.push_back(nullptr);
    int Pipe[2] = {-1, -1};
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    if (bPassword && pipe(Pipe) == 0) {
      posix_spawn_file_actions_adddup2(&Actions, Pipe[0], 0);
      posix_spawn_file_actions_addclose(&Actions, Pipe[1]);
    }
    posix_spawn_file_actions_addopen(&Actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t Pid = -1;
    if (posix_spawnp(&Pid, Argv[0], &Actions, nullptr, Argv.data(), environ) != 0) Pid = -1;
    posix_spawn_file_actions_destroy(&Actions);
    if (Pipe[0] >= 0) {
      close(Pipe[0]);
      const char Password[] = "lumivale-test";
      [[maybe_unused]] const ssize_t Written = write(Pipe[1], Password, sizeof(Password) - 1);
      close(Pipe[1]);
    }
    return Pid;
  }
  static void End(pid_t Pid) {
    if (Pid <= 0) return;
    kill(Pid, SIGTERM);
    int Status = 0;
    waitpid(Pid, &Status, 0);
  }
  static bool HasOwner(const char* Name) {
    GError* Error = nullptr;
    GDBusConnection* Connection = g_dbus_connection_new_for_address_sync(
        getenv("DBUS_SESSION_BUS_ADDRESS"),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &Error);
    if (!Connection) {
      g_clear_error(&Error);
      return false;
    }
    GVariant* Reply = g_dbus_connection_call_sync(Connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", Name),
                                                  G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &Error);
    gboolean bOwned = FALSE;
    if (Reply) {
      g_variant_get(Reply, "(b)", &bOwned);
      g_variant_unref(Reply);
    }
    g_clear_error(&Error);
    g_object_unref(Connection);
    return bOwned;
  }

  FTestHome Home;
  pid_t BusPid = -1;
  pid_t KeyringPid = -1;
};
