#pragma once
// Facts about the machine and the system the program runs on.
#include <cstdint>
#include <string>

class FPlatformMisc {
 public:
  // The system's name as the program states it: "linux".
  static const char* PlatformName() { return "linux"; }
  // "Debian GNU/Linux 12 (bookworm), kernel 6.1.0-18-amd64"; parts that cannot be read are left out.
  static std::string OSVersion();
  static uint64_t PhysicalMemoryBytes();
};
