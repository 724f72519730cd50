#pragma once
// UTF-8 helpers and the program's one way of each ASCII text job (comparing ignoring case,
// trimming blanks, reading hex digits). Safe for untrusted bytes.
#include <cstdint>
#include <string>
#include <string_view>

// The text with every invalid or cut sequence replaced by U+FFFD.
std::string MakeValidUtf8(std::string_view Bytes);
// Appends the UTF-8 form of one code point (U+FFFD for surrogates and values past U+10FFFF).
void AppendUtf8(std::string& Out, uint32_t CodePoint);
// The length in UTF-16 code units: characters past the basic plane count twice, a stray byte once.
long long Utf16Length(std::string_view Text);
// The number of characters (code points; a stray byte counts as one).
long long CodePointCount(std::string_view Text);
// The first or the last Count characters, never cutting inside a UTF-8 sequence.
std::string_view FirstCodePoints(std::string_view Text, long long Count);
std::string_view LastCodePoints(std::string_view Text, long long Count);
// Letters A-Z folded to a-z; other bytes as they are.
std::string ToLowerAscii(std::string_view Text);
bool EqualsIgnoreCaseAscii(std::string_view A, std::string_view B);
bool StartsWithIgnoreCaseAscii(std::string_view Text, std::string_view Prefix);
// Negative, zero or positive as A sorts before, with or after B, letters A-Z taken as a-z.
int CompareIgnoreCaseAscii(std::string_view A, std::string_view B);
// The value of one hexadecimal digit (either case), or -1 for any other byte.
int HexDigitValue(char C);
// Blanks (space, tab, CR, LF) removed at both ends.
std::string TrimBlanks(std::string_view Text);

struct FCaseInsensitiveLess {
  bool operator()(const std::string& A, const std::string& B) const { return CompareIgnoreCaseAscii(A, B) < 0; }
};
// The code points of the text; every invalid or cut sequence gives U+FFFD.
std::u32string DecodeUtf8(std::string_view Bytes);
