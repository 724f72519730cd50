/*
 * Asks GLib, uname and sysconf about the system; what cannot be read is left out or given as 0.
 */
#include "Platform/PlatformMisc.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <glib.h>

namespace {
// The system's own name for itself (os-release's PRETTY_NAME, read by GLib).
std::string DistributionName() {
  gchar* Name = g_get_os_info(G_OS_INFO_KEY_PRETTY_NAME);
  // GLib gives null when it has no value, and g_free accepts null.
  std::string Text = Name ? Name : "";
  g_free(Name);
  return Text;
}
}  // namespace

std::string FPlatformMisc::OSVersion() {
  std::string Text = DistributionName();
  utsname Names{};
  if (uname(&Names) == 0) {
    if (!Text.empty()) Text += ", ";
    Text += std::string("kernel ") + Names.release;
  }
  return Text;
}

uint64_t FPlatformMisc::PhysicalMemoryBytes() {
  const long Pages = sysconf(_SC_PHYS_PAGES);
  const long PageSize = sysconf(_SC_PAGESIZE);
  // sysconf answers -1 on failure, which the casts below would turn into a huge size.
  if (Pages <= 0 || PageSize <= 0) return 0;
  return static_cast<uint64_t>(Pages) * static_cast<uint64_t>(PageSize);
}
