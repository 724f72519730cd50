/*
 * Repairs, measures, cuts and compares UTF-8 text held as plain bytes. MakeValidUtf8 checks each
 * sequence in full and writes its replacements through AppendUtf8; DecodeUtf8 runs it first and
 * can then decode without checks. The counting and cutting functions do not validate: they only
 * tell continuation bytes (binary 10xxxxxx) from the rest. The ASCII helpers change only A-Z, so
 * the bytes of longer sequences pass through them untouched.
 */
#include "Core/Utf8.h"

#include <algorithm>

void AppendUtf8(std::string& Out, uint32_t CodePoint) {
  if ((CodePoint >= 0xD800 && CodePoint <= 0xDFFF) || CodePoint > 0x10FFFF) CodePoint = 0xFFFD;
  if (CodePoint < 0x80) {
    Out += static_cast<char>(CodePoint);
  } else if (CodePoint < 0x800) {
    Out += static_cast<char>(0xC0 | (CodePoint >> 6));
    Out += static_cast<char>(0x80 | (CodePoint & 0x3F));
  } else if (CodePoint < 0x10000) {
    // The top four bits go in the lead byte and six in each byte after it: U+20AC becomes E2 82
    // AC.
    Out += static_cast<char>(0xE0 | (CodePoint >> 12));
    Out += static_cast<char>(0x80 | ((CodePoint >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (CodePoint & 0x3F));
  } else {
    Out += static_cast<char>(0xF0 | (CodePoint >> 18));
    Out += static_cast<char>(0x80 | ((CodePoint >> 12) & 0x3F));
    Out += static_cast<char>(0x80 | ((CodePoint >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (CodePoint & 0x3F));
  }
}

std::string MakeValidUtf8(std::string_view Bytes) {
  std::string Out;
  Out.reserve(Bytes.size());
  std::size_t I = 0;
  while (I < Bytes.size()) {
    const auto Lead = static_cast<unsigned char>(Bytes[I]);
    int Length = 0;
    // Minimum is the smallest code point that needs this length. It rejects overlong forms: C0 AF
    // would decode to 0x2F, below 0x80, so it is not taken as a slash.
    uint32_t CodePoint = 0, Minimum = 0;
    if (Lead < 0x80) { Out += static_cast<char>(Lead); ++I; continue; }
    if ((Lead & 0xE0) == 0xC0) { Length = 2; CodePoint = Lead & 0x1F; Minimum = 0x80; }
    else if ((Lead & 0xF0) == 0xE0) { Length = 3; CodePoint = Lead & 0x0F; Minimum = 0x800; }
    else if ((Lead & 0xF8) == 0xF0) { Length = 4; CodePoint = Lead & 0x07; Minimum = 0x10000; }
    // Length stays 0 for a stray continuation byte or a lead of F8 and up. The size test comes
    // before the loop, so a sequence cut off by the end of the text is never read past it.
    bool bValid = Length > 0 && I + Length <= Bytes.size();
    for (int K = 1; bValid && K < Length; ++K) {
      const auto Next = static_cast<unsigned char>(Bytes[I + K]);
      if ((Next & 0xC0) != 0x80) bValid = false;
      CodePoint = (CodePoint << 6) | (Next & 0x3F);
    }
    if (bValid && (CodePoint < Minimum || CodePoint > 0x10FFFF || (CodePoint >= 0xD800 && CodePoint <= 0xDFFF))) bValid = false;
    if (!bValid) {
      AppendUtf8(Out, 0xFFFD);
      // Only one byte is skipped, so a good character after a broken sequence survives: E2 82 41
      // gives U+FFFD twice and then A.
      ++I;  // resynchronise on the next byte
      continue;
    }
    Out.append(Bytes.substr(I, static_cast<std::size_t>(Length)));
    I += static_cast<std::size_t>(Length);
  }
  return Out;
}

long long Utf16Length(std::string_view Text) {
  long long Units = 0;
  for (const char C : Text) {
    const auto Byte = static_cast<unsigned char>(C);
    if ((Byte & 0xC0) == 0x80) continue;
    // A lead of F0 or more starts a four-byte sequence, a code point past U+FFFF that UTF-16
    // writes as a surrogate pair.
    Units += Byte >= 0xF0 ? 2 : 1;
  }
  return Units;
}

namespace {
bool IsContinuationByte(char C) { return (static_cast<unsigned char>(C) & 0xC0) == 0x80; }
}  // namespace

long long CodePointCount(std::string_view Text) {
  long long Count = 0;
  for (const char C : Text)
    if (!IsContinuationByte(C)) ++Count;
  return Count;
}

std::string_view FirstCodePoints(std::string_view Text, long long Count) {
  if (Count <= 0) return Text.substr(0, 0);
  std::size_t I = 0;
  long long Seen = 0;
  for (; I < Text.size(); ++I) {
    if (IsContinuationByte(Text[I])) continue;
    // Tested at the start of the next character, not right after counting, so the last kept
    // character keeps its continuation bytes: with Count 1, C3 A9 41 is cut before 41. A Count
    // beyond the text returns all of it.
    if (Seen == Count) break;
    ++Seen;
  }
  return Text.substr(0, I);
}

std::string_view LastCodePoints(std::string_view Text, long long Count) {
  if (Count <= 0) return Text.substr(Text.size());
  std::size_t I = Text.size();
  long long Seen = 0;
  // Going backwards, a character is counted once its lead byte is reached, so the cut falls just
  // before that byte: with Count 1, 41 C3 A9 gives C3 A9.
  while (I > 0 && Seen < Count) {
    --I;
    if (!IsContinuationByte(Text[I])) ++Seen;
  }
  return Text.substr(I);
}

std::string ToLowerAscii(std::string_view Text) {
  std::string Out(Text);
  for (auto& C : Out)
    if (C >= 'A' && C <= 'Z') C = static_cast<char>(C - 'A' + 'a');
  return Out;
}

namespace {
char LowerAscii(char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C; }
}  // namespace

bool EqualsIgnoreCaseAscii(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (std::size_t I = 0; I < A.size(); ++I)
    if (LowerAscii(A[I]) != LowerAscii(B[I])) return false;
  return true;
}

int CompareIgnoreCaseAscii(std::string_view A, std::string_view B) {
  const std::size_t N = std::min(A.size(), B.size());
  for (std::size_t I = 0; I < N; ++I) {
    // Compared as unsigned, so bytes from 0x80 up sort after ASCII whether or not char is signed.
    const auto X = static_cast<unsigned char>(LowerAscii(A[I]));
    const auto Y = static_cast<unsigned char>(LowerAscii(B[I]));
    if (X != Y) return X < Y ? -1 : 1;
  }
  // When the shared part is equal, the shorter text sorts first: "ab" comes before "ABC".
  return A.size() == B.size() ? 0 : (A.size() < B.size() ? -1 : 1);
}

int HexDigitValue(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

bool StartsWithIgnoreCaseAscii(std::string_view Text, std::string_view Prefix) {
  return Text.size() >= Prefix.size() && EqualsIgnoreCaseAscii(Text.substr(0, Prefix.size()), Prefix);
}

std::string TrimBlanks(std::string_view Text) {
  const auto Begin = Text.find_first_not_of(" \t\r\n");
  // Empty or all-blank text ends here, so the search for End is sure to find something.
  if (Begin == std::string_view::npos) return {};
  const auto End = Text.find_last_not_of(" \t\r\n");
  return std::string(Text.substr(Begin, End - Begin + 1));
}

std::u32string DecodeUtf8(std::string_view Bytes) {
  // Validated first, so the walk below only meets whole, well-formed sequences.
  const std::string Valid = MakeValidUtf8(Bytes);
  std::u32string Out;
  Out.reserve(Valid.size());
  for (std::size_t I = 0; I < Valid.size();) {
    const auto Lead = static_cast<unsigned char>(Valid[I]);
    // Plain range tests are enough because validated text has no continuation byte or F8 and up in
    // lead position.
    const int Length = Lead < 0x80 ? 1 : Lead < 0xE0 ? 2 : Lead < 0xF0 ? 3 : 4;
    uint32_t CodePoint = Length == 1 ? Lead : Length == 2 ? Lead & 0x1F : Length == 3 ? Lead & 0x0F : Lead & 0x07;
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    for (int K = 1; K < Length; ++K) CodePoint = (CodePoint << 6) | (static_cast<unsigned char>(Valid[I + K]) & 0x3F);
    Out += static_cast<char32_t>(CodePoint);
    I += static_cast<std::size_t>(Length);
  }
  return Out;
}
