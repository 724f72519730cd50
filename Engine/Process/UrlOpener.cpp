/*
 * Hands web addresses to xdg-open as a single argument and refuses other schemes, so a file path
 * or custom scheme launches nothing.
 */
#include "Process/UrlOpener.h"

#include <strings.h>

#include "Process/ProcessLauncher.h"
#include "Core/Utf8.h"

bool FXdgUrlOpener::OpenUrl(const std::string& Url) {
  const bool bWeb = StartsWithIgnoreCaseAscii(Url, "https://") || StartsWithIgnoreCaseAscii(Url, "http://");
  if (!bWeb) return false;
  return FProcessLauncher::LaunchDetached("xdg-open", {Url});
}

std::shared_ptr<IUrlOpener> MakeDefaultUrlOpener() { return std::make_shared<FXdgUrlOpener>(); }
