#pragma once
// Percent-encoding of RFC 3986: every byte but letters, digits and "-", "_", ".", "~" is written
// "%" and two upper-case hex digits. Decoding is safe for untrusted text: a "%" not followed by
// two hex digits is kept as it is.
#include <string>
#include <string_view>

std::string UrlEncode(std::string_view Text);
std::string UrlDecode(std::string_view Text);
