#pragma once
// A session bus of the test's own: a private dbus-daemon with no service activation, so only
// what the test starts answers on it, and parallel tests never see one another's names. The
// process's session bus variable points at it from construction on: make it before the first
// session-bus call of the process. Programs started with Spawn meet the same bus.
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

#include "TestHome.h"

extern char** environ;

class FPrivateBus {
 public:
  FPrivateBus() {
    const std::string Bus = Home.Path() + "/bus";
    std::ofstream(Home.Path() + "/bus.conf")
        << "<busconfig><type>session</type><listen>unix:path=" << Bus << "</listen><auth>EXTERNAL</auth>"
           "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
           "<allow own=\"*\"/></policy></busconfig>\n";
    BusPid = Spawn({"dbus-daemon", "--nofork", "--config-file=" + Home.Path() + "/bus.conf"}, {});
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + Bus).c_str(), 1);
    for (int I = 0; I < 500 && access(Bus.c_str(), F_OK) != 0; ++I) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ~FPrivateBus() { End(BusPid); }
  FPrivateBus(const FPrivateBus&) = delete;
  FPrivateBus& operator=(const FPrivateBus&) = delete;

  bool Running() const { return BusPid > 0; }

  // Starts a program with the test's environment; a non-empty Input arrives on its standard
  // input, which is then closed. Its standard output goes nowhere.
  static pid_t Spawn(std::vector<std::string> Arguments, const std::string& Input) {
    std::vector<char*> Argv;
    for (auto& A : Arguments) Argv.push_back(A.data());
    Argv.push_back(nullptr);
    int Pipe[2] = {-1, -1};
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    if (!Input.empty() && pipe(Pipe) == 0) {
      posix_spawn_file_actions_adddup2(&Actions, Pipe[0], 0);
      posix_spawn_file_actions_addclose(&Actions, Pipe[1]);
    }
    posix_spawn_file_actions_addopen(&Actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t Pid = -1;
    if (posix_spawnp(&Pid, Argv[0], &Actions, nullptr, Argv.data(), environ) != 0) Pid = -1;
    posix_spawn_file_actions_destroy(&Actions);
    if (Pipe[0] >= 0) {
      close(Pipe[0]);
      [[maybe_unused]] const ssize_t Written = write(Pipe[1], Input.data(), Input.size());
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

 private:
  FTestHome Home;
  pid_t BusPid = -1;
};
