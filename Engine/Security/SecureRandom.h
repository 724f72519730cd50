#pragma once
// Random bytes from the kernel's generator (getrandom). There is no fallback: a caller that
// cannot get random bytes must fail rather than use something weaker.
#include <cstddef>
#include <cstdint>
#include <vector>

class FSecureRandom {
 public:
  // Fills the buffer; false when the kernel could not give enough bytes (the buffer's content
  // is then unspecified and must not be used).
  [[nodiscard]] static bool Fill(uint8_t* Data, size_t Size);
  // Count bytes, or an empty array when the generator failed.
  static std::vector<uint8_t> Bytes(size_t Count);

  // Tests of the callers' failure paths make every later draw fail while set.
  static void SetFailForTesting(bool bFail);
};
