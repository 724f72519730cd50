/*
 * Converts text to percent-encoding and back one byte at a time, so a multi-byte character becomes
 * several escapes; decoding leaves "+" as it is.
 */
#include "Http/UrlEncoding.h"

#include "Core/Utf8.h"

namespace {
int HexValue(char C) { return HexDigitValue(C); }
}  // namespace

std::string UrlEncode(std::string_view Text) {
  static const char* Hex = "0123456789ABCDEF";
  std::string Out;
  Out.reserve(Text.size());
  for (const char C : Text) {
    // Where char is signed, bytes from 0x80 up would index Hex negatively; 0xE9 gives "%E9".
    const auto B = static_cast<unsigned char>(C);
    const bool bKept = (B >= 'A' && B <= 'Z') || (B >= 'a' && B <= 'z') || (B >= '0' && B <= '9') || B == '-' ||
                       B == '_' || B == '.' || B == '~';
    if (bKept) {
      Out += C;
    } else {
      Out += '%';
      Out += Hex[B >> 4];
      Out += Hex[B & 15];
    }
  }
  return Out;
}

std::string UrlDecode(std::string_view Text) {
  std::string Out;
  Out.reserve(Text.size());
  for (size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] == '%' && i + 2 < Text.size()) {
      const int High = HexValue(Text[i + 1]);
      const int Low = HexValue(Text[i + 2]);
      if (High >= 0 && Low >= 0) {
        Out += static_cast<char>(High * 16 + Low);
        // Skips both digits, so output is not decoded twice: "%2541" gives "%41".
        i += 2;
        continue;
      }
    }
    Out += Text[i];
  }
  return Out;
}
