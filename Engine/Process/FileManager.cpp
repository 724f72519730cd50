/*
 * Asks the session bus to show a file, and starts a folder opener on the parent folder when that
 * call brings no reply. Each GLib result is held by a unique_ptr whose deleter calls the matching
 * free function, so the early returns release whatever was obtained.
 */
#include "Process/FileManager.h"

#include <gio/gio.h>

#include <filesystem>
#include <memory>

#include "Process/ProcessLauncher.h"

namespace {

constexpr int FileManagerTimeoutMs = 5000;

// The free function is a template argument, so the deleter carries no state. unique_ptr calls it
// only for non-null pointers, which g_error_free and the unref functions require.
template <class T, void (*Free)(T*)>
struct FGFree {
  void operator()(T* Pointer) const { Free(Pointer); }
};
void FreeText(gchar* Text) { g_free(Text); }
void FreeError(GError* Error) { g_error_free(Error); }
void FreeObject(GDBusConnection* Bus) { g_object_unref(Bus); }
void FreeVariant(GVariant* Variant) { g_variant_unref(Variant); }

bool AskFileManager(const std::string& Path) {
  GError* RawError = nullptr;
  const std::unique_ptr<gchar, FGFree<gchar, FreeText>> Uri(g_filename_to_uri(Path.c_str(), nullptr, &RawError));
  std::unique_ptr<GError, FGFree<GError, FreeError>> Error(RawError);
  if (!Uri) return false;
  // GLib expects the error location to hold null on entry, so it is cleared before each reuse;
  // Error already owns the earlier one.
  RawError = nullptr;
  const std::unique_ptr<GDBusConnection, FGFree<GDBusConnection, FreeObject>> Bus(
      g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &RawError));
  Error.reset(RawError);
  if (!Bus) return false;
  // The "^as" format below reads strings up to a null pointer.
  const gchar* Uris[] = {Uri.get(), nullptr};
  RawError = nullptr;
  // The bus may start a file manager that is installed but not running.
  const std::unique_ptr<GVariant, FGFree<GVariant, FreeVariant>> Reply(g_dbus_connection_call_sync(
      Bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
      "ShowItems", g_variant_new("(^ass)", Uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, FileManagerTimeoutMs, nullptr,
      &RawError));
  Error.reset(RawError);
  return Reply != nullptr;
}

}  // namespace

EShowInFolder ShowFileInFolder(const std::string& AbsolutePath, const std::string& FolderOpener) {
  const std::filesystem::path Path(AbsolutePath);
  if (!Path.is_absolute()) return EShowInFolder::Failed;
  if (AskFileManager(AbsolutePath)) return EShowInFolder::FileManager;
  return FProcessLauncher::LaunchDetached(FolderOpener, {Path.parent_path().string()}) ? EShowInFolder::FolderOpened
                                                                                        : EShowInFolder::Failed;
}
