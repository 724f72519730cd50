/*
 * Parses the kernel's session number strictly and turns every failure into 0.
 */
#include "Platform/SessionId.h"

#include <charconv>
#include <string>

#include "Core/FileHelper.h"

uint32_t GetCurrentSessionId() {
  const auto Text = FFileHelper::LoadFileToString("/proc/self/sessionid");
  if (!Text) return 0;
  std::string Digits = *Text;
  while (!Digits.empty() && (Digits.back() == '\n' || Digits.back() == ' ')) Digits.pop_back();
  uint64_t Value = 0;
  // Parsed as 64 bits, so that 4294967295 and larger values can be seen and refused before the
  // narrowing cast.
  const auto [End, Error] = std::from_chars(Digits.data(), Digits.data() + Digits.size(), Value);
  // The kernel writes (unsigned)-1 for a process outside any session.
  if (Error != std::errc() || End != Digits.data() + Digits.size() || Value >= 0xFFFFFFFFull) return 0;
  return static_cast<uint32_t>(Value);
}
