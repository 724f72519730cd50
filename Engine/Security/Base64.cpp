/*
 * Converts bytes to Base64 text and back by moving 6-bit groups through an integer. Encode packs
 * three bytes into four characters; Decode reverses this with one lookup table per alphabet and
 * returns no value at the first rule the text breaks. Both directions take their characters from
 * AlphabetOf, so they stay in step.
 */
#include "Security/Base64.h"

#include <array>

namespace {

const char* AlphabetOf(EBase64Alphabet Alphabet) {
  return Alphabet == EBase64Alphabet::UrlSafe ? "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"
                                              : "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

std::array<int8_t, 256> DecodeTable(EBase64Alphabet Alphabet) {
  std::array<int8_t, 256> Table{};
  // -1 marks a character outside the alphabet; Decode rejects the text on a negative entry.
  Table.fill(-1);
  const char* Chars = AlphabetOf(Alphabet);
  for (int8_t i = 0; i < 64; ++i) Table[static_cast<uint8_t>(Chars[i])] = i;
  return Table;
}

}  // namespace

std::string FBase64::Encode(const void* Data, size_t Size, EBase64Alphabet Alphabet) {
  const auto* Bytes = static_cast<const uint8_t*>(Data);
  const char* Chars = AlphabetOf(Alphabet);
  const bool bPad = Alphabet == EBase64Alphabet::Standard;
  std::string Out;
  // Rounds up to whole groups: 4 bytes reserve (4 + 2) / 3 * 4 = 8 characters.
  Out.reserve((Size + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= Size; i += 3) {
    const uint32_t V = (Bytes[i] << 16) | (Bytes[i + 1] << 8) | Bytes[i + 2];
    Out += Chars[(V >> 18) & 63];
    Out += Chars[(V >> 12) & 63];
    Out += Chars[(V >> 6) & 63];
    Out += Chars[V & 63];
  }
  const size_t Rest = Size - i;
  if (Rest > 0) {
    // Missing bytes count as zero bits. The single byte 0x4D gives V = 0x4D0000 and the indices 19
    // and 16, hence "TQ==", or "TQ" in the URL-safe alphabet.
    const uint32_t V = (Bytes[i] << 16) | (Rest == 2 ? Bytes[i + 1] << 8 : 0);
    Out += Chars[(V >> 18) & 63];
    Out += Chars[(V >> 12) & 63];
    if (Rest == 2) Out += Chars[(V >> 6) & 63];
    if (bPad) Out.append(Rest == 1 ? "==" : "=");
  }
  return Out;
}

std::optional<std::vector<uint8_t>> FBase64::Decode(std::string_view Text, EBase64Alphabet Alphabet) {
  static const std::array<int8_t, 256> StandardTable = DecodeTable(EBase64Alphabet::Standard);
  static const std::array<int8_t, 256> UrlTable = DecodeTable(EBase64Alphabet::UrlSafe);
  const auto& Table = Alphabet == EBase64Alphabet::UrlSafe ? UrlTable : StandardTable;

  size_t Padding = 0;
  if (Alphabet == EBase64Alphabet::Standard) {
    if (Text.size() % 4 != 0) return std::nullopt;
    while (Padding < 2 && Padding < Text.size() && Text[Text.size() - 1 - Padding] == '=') ++Padding;
    // At most two signs are stripped, so a third one stays in the text and fails the table lookup.
    Text.remove_suffix(Padding);
  }
  if (Text.size() % 4 == 1) return std::nullopt;  // one leftover character can hold no whole byte

  std::vector<uint8_t> Out;
  Out.reserve(Text.size() * 3 / 4);
  uint32_t Accumulator = 0;
  int Bits = 0;
  for (const char C : Text) {
    const int8_t V = Table[static_cast<uint8_t>(C)];
    if (V < 0) return std::nullopt;
    // Bits shifted out at the top belong to bytes already written. For "TQ" the value is 19 * 64 +
    // 16 = 1232: the upper 8 bits give 0x4D and 4 zero bits are left over.
    Accumulator = (Accumulator << 6) | static_cast<uint32_t>(V);
    Bits += 6;
    if (Bits >= 8) {
      Bits -= 8;
      Out.push_back(static_cast<uint8_t>((Accumulator >> Bits) & 0xFF));
    }
  }
  // Leftover bits must be zero, or two texts would decode to the same bytes.
  if (Bits > 0 && (Accumulator & ((1u << Bits) - 1)) != 0) return std::nullopt;
  return Out;
}
