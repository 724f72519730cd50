#include "Process/UrlOpener.h"

#include <strings.h>

#include "Process/ProcessLauncher.h"

bool FXdgUrlOpener::OpenUrl(const std::string& Url) {
  const bool bWeb = strncasecmp(Url.c_str(), "https://", 8) == 0 || strncasecmp(Url.c_str(), "http://", 7) == 0;
  if (!bWeb) return false;
  return FProcessLauncher::LaunchDetached("xdg-open", {Url});
}

std::shared_ptr<IUrlOpener> MakeDefaultUrlOpener() { return std::make_shared<FXdgUrlOpener>(); }
