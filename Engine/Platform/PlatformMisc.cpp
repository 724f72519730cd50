#include "Platform/PlatformMisc.h"

#include <sys/utsname.h>
#include <unistd.h>

#include "Core/FileHelper.h"

namespace {
// The PRETTY_NAME of os-release, without its quotes.
std::string DistributionName() {
  for (const char* Path : {"/etc/os-release", "/usr/lib/os-release"}) {
    const auto Text = FFileHelper::LoadFileToString(Path);
    if (!Text) continue;
    const std::string Key = "PRETTY_NAME=";
    std::size_t Start = 0;
    while (Start < Text->size()) {
      auto End = Text->find('\n', Start);
      if (End == std::string::npos) End = Text->size();
      std::string Line = Text->substr(Start, End - Start);
      Start = End + 1;
      if (Line.rfind(Key, 0) != 0) continue;
      std::string Value = Line.substr(Key.size());
      if (Value.size() >= 2 && (Value.front() == '"' || Value.front() == '\'') && Value.back() == Value.front())
        Value = Value.substr(1, Value.size() - 2);
      return Value;
    }
  }
  return {};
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
  if (Pages <= 0 || PageSize <= 0) return 0;
  return static_cast<uint64_t>(Pages) * static_cast<uint64_t>(PageSize);
}
