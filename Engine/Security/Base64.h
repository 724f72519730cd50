#pragma once
// Base64 (RFC 4648) in the standard and the URL-safe alphabet. Decoding is strict and safe for
// untrusted text: any character outside the alphabet, misplaced or missing padding, or non-zero
// trailing bits make it fail instead of being skipped.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class EBase64Alphabet : uint8_t {
  Standard,  // "+" and "/", padded with "="
  UrlSafe,   // "-" and "_", never padded
};

class FBase64 {
 public:
  static std::string Encode(const void* Data, size_t Size, EBase64Alphabet Alphabet = EBase64Alphabet::Standard);
  static std::string Encode(const std::vector<uint8_t>& Bytes, EBase64Alphabet Alphabet = EBase64Alphabet::Standard) {
    return Encode(Bytes.data(), Bytes.size(), Alphabet);
  }
  // Standard text must be padded to a multiple of four; URL-safe text must carry no padding.
  static std::optional<std::vector<uint8_t>> Decode(std::string_view Text, EBase64Alphabet Alphabet = EBase64Alphabet::Standard);
};
