/*
 * Checks both ways ShowFileInFolder can reveal a file: a D-Bus call to a file manager, and an
 * opener program run on the folder. A fake file manager answers the call on a thread with its own
 * GLib context and passes the items it was sent to the test under a mutex. The private bus must be
 * up before the fake connects; with no file manager on the bus, the opener gets the folder
 * instead.
 */
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "../Support/PrivateBus.h"
#include "../Support/TestHome.h"
#include "Process/FileManager.h"

namespace {

// A file manager on the session bus, on a thread of its own: it owns the well-known name and
// records the items each ShowItems call names.
class FFakeFileManager {
 public:
  FFakeFileManager() {
    // Started in the body, not in an initializer, because Run uses Loop, Mutex and Changed, which
    // are built after Thread. The wait below makes Owns() final once the constructor returns.
    Thread = std::thread([this] { Run(); });
    std::unique_lock Lock(Mutex);
    Changed.wait(Lock, [this] { return bReady; });
  }
  ~FFakeFileManager() {
    g_main_loop_quit(Loop);
    Thread.join();
  }
  bool Owns() const { return bOwner; }
  std::vector<std::string> Shown() {
    std::lock_guard Lock(Mutex);
    return Items;
  }

 private:
  static void OnCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* Method,
                     GVariant* Parameters, GDBusMethodInvocation* Invocation, gpointer Data) {
    auto* Self = static_cast<FFakeFileManager*>(Data);
    if (std::string(Method) == "ShowItems") {
      gchar** Uris = nullptr;
      const gchar* StartupId = nullptr;
      // "^as" hands over a copied array that g_strfreev must release; "&s" only borrows from
      // Parameters and must not be freed.
      g_variant_get(Parameters, "(^as&s)", &Uris, &StartupId);
      std::lock_guard Lock(Self->Mutex);
      for (gchar** Uri = Uris; Uri && *Uri; ++Uri) Self->Items.push_back(*Uri);
      g_strfreev(Uris);
    }
    g_dbus_method_invocation_return_value(Invocation, nullptr);
  }

  void Run() {
    GMainContext* Context = g_main_context_new();
    // GDBus delivers an object's calls to the context that is thread-default at registration, so
    // this push must come first for OnCall to run in this thread's loop.
    g_main_context_push_thread_default(Context);
    Loop = g_main_loop_new(Context, FALSE);
    gchar* Address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    GDBusConnection* Bus =
        Address ? g_dbus_connection_new_for_address_sync(
                      Address,
                      GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                           G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                      nullptr, nullptr, nullptr)
                : nullptr;
    g_free(Address);
    GDBusNodeInfo* Node = g_dbus_node_info_new_for_xml(
        "<node><interface name='org.freedesktop.FileManager1'><method name='ShowItems'>"
        "<arg type='as' name='URIs' direction='in'/><arg type='s' name='StartupId' direction='in'/>"
        "</method></interface></node>",
        nullptr);
    static const GDBusInterfaceVTable Table = {&FFakeFileManager::OnCall, nullptr, nullptr, {}};
    if (Bus) {
      // Registered before the name is requested, so a caller that finds the name owned also finds
      // ShowItems there.
      g_dbus_connection_register_object(Bus, "/org/freedesktop/FileManager1", Node->interfaces[0], &Table, this,
                                        nullptr, nullptr);
      GVariant* Reply = g_dbus_connection_call_sync(
          Bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
          g_variant_new("(su)", "org.freedesktop.FileManager1", 4u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
          5000, nullptr, nullptr);
      if (Reply) {
        guint32 Answer = 0;
        g_variant_get(Reply, "(u)", &Answer);
        bOwner = Answer == 1;
        g_variant_unref(Reply);
      }
    }
    {
      // bOwner is written before this lock and read after the constructor has seen bReady under
      // it, so Owns() needs no lock.
      std::lock_guard Lock(Mutex);
      bReady = true;
    }
    Changed.notify_all();
    g_main_loop_run(Loop);
    if (Bus) {
      g_dbus_connection_close_sync(Bus, nullptr, nullptr);
      g_object_unref(Bus);
    }
    g_dbus_node_info_unref(Node);
    g_main_loop_unref(Loop);
    g_main_context_pop_thread_default(Context);
    g_main_context_unref(Context);
  }

  std::thread Thread;
  GMainLoop* Loop = nullptr;
  std::mutex Mutex;
  std::condition_variable Changed;
  bool bReady = false;
  bool bOwner = false;
  std::vector<std::string> Items;
};

// Each test has a bus of its own: a file manager one test puts up must not answer another's call.
TEST(ShowInFolderTest, TheFileManagerIsAskedToShowTheFileByItsUri) {
  FPrivateBus Bus;
  FTestHome Home;
  const std::string Folder = Home.Path() + "/KORVIX Lumivale";
  std::filesystem::create_directories(Folder);
  // The literal is split because a hex escape swallows every hex digit after it, and the c of
  // "che" is one.
  const std::string File = Folder + "/K\xC3\xBC" "che #1.png";
  std::ofstream(File) << "x";
  FFakeFileManager Manager;
  if (!Manager.Owns()) GTEST_SKIP() << "no session bus to own the file manager's name on";
  EXPECT_EQ(ShowFileInFolder(File, Home.Path() + "/no-opener"), EShowInFolder::FileManager);
  // The space becomes %20, the two UTF-8 bytes %C3%BC and the # %23, which left bare would start a
  // fragment; the slashes stay.
  EXPECT_EQ(Manager.Shown(), std::vector<std::string>{"file://" + Home.Path() + "/KORVIX%20Lumivale/K%C3%BCche%20%231.png"});
}

TEST(ShowInFolderTest, WithoutAFileManagerTheFolderIsOpenedAsOneArgument) {
  FPrivateBus Bus;
  FTestHome Home;
  const std::string Folder = Home.Path() + "/pics; rm -rf $HOME";
  std::filesystem::create_directories(Folder);
  const std::string Record = Home.Path() + "/opened.txt";
  const std::string Opener = Home.Path() + "/opener";
  // printf repeats its format for each argument, so the record is the argument count and then the
  // arguments: one folder gives "1|folder|", while a path split at its spaces would give a higher
  // count.
  std::ofstream(Opener) << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" << Record << "'\n";
  std::filesystem::permissions(Opener, std::filesystem::perms::owner_all);
  EXPECT_EQ(ShowFileInFolder(Folder + "/a.png", Opener), EShowInFolder::FolderOpened);
  // The opener's shell makes the record before it writes it: wait for the write.
  std::error_code Error;
  // On failure file_size returns the largest value, so "> 0" alone would accept a missing file;
  // Error, set by that call, is read after it. The loop gives up after 500 waits of 10 ms, 5 s.
  for (int i = 0; i < 500 && !(std::filesystem::file_size(Record, Error) > 0 && !Error); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::ifstream In(Record);
  const std::string Seen((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  EXPECT_EQ(Seen, "1|" + Folder + "|");

  EXPECT_EQ(ShowFileInFolder("relative/a.png", Opener), EShowInFolder::Failed);
  EXPECT_EQ(ShowFileInFolder(Folder + "/a.png", Home.Path() + "/no-such-opener"), EShowInFolder::Failed);
}

}  // namespace
