/*
 * Turns a double into text using the separators of one process-wide current language. FormatNumber
 * rounds to decimal digits first, then trims, pads and groups the pieces before joining them. The
 * separators are looked up at each call, so a language change affects later results and not
 * strings already made.
 */
#include "Text/NumberFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>
#include "Core/Utf8.h"

namespace {
std::string& CurrentLanguage() {
  static std::string Language = "en";
  return Language;
}

// Languages that write a decimal comma (and group with a point or a blank).
const std::set<std::string>& CommaLanguages() {
  static const std::set<std::string> Languages = {"de", "fr", "es", "it", "nl", "pt", "pl", "cs", "sk", "sv", "da",
                                                  "nb", "fi", "ru", "uk", "tr", "hu", "ro", "el", "sl", "hr", "id"};
  return Languages;
}
}  // namespace

const std::string& FCulture::GetCurrentLanguage() { return CurrentLanguage(); }

void FCulture::SetCurrentLanguage(const std::string& Code) {
  const std::string Language = ToLowerAscii(Code.substr(0, 2));
  // An empty code falls back to English, so the current language is never empty.
  CurrentLanguage() = Language.empty() ? "en" : Language;
}

char FCulture::DecimalSeparator() { return CommaLanguages().count(CurrentLanguage()) ? ',' : '.'; }

// Derived from the decimal separator, so the two always differ.
char FCulture::GroupingSeparator() { return DecimalSeparator() == ',' ? '.' : ','; }

std::string FormatNumber(double Value, const FNumberFormattingOptions& Options) {
  if (std::isnan(Value)) return "NaN";
  if (std::isinf(Value)) return Value < 0 ? "-\xe2\x88\x9e" : "\xe2\x88\x9e";
  const int MaxFraction = std::clamp(Options.MaximumFractionalDigits, 0, 30);
  // The maximum wins over a larger minimum: a minimum of 5 with a maximum of 3 gives 3.
  const int MinFraction = std::clamp(Options.MinimumFractionalDigits, 0, MaxFraction);
  // Fixed notation of the exact binary value: a true tie rounds to even.
  char Buffer[400];
  // The largest double has 309 integral digits; with a sign, a point and 30 decimals it still fits
  // the buffer.
  const auto Result = std::to_chars(Buffer, Buffer + sizeof Buffer, Value, std::chars_format::fixed, MaxFraction);
  std::string Digits(Buffer, Result.ptr);
  const bool bNegative = !Digits.empty() && Digits.front() == '-';
  if (bNegative) Digits.erase(0, 1);
  std::string Integral = Digits.substr(0, Digits.find('.'));
  std::string Fraction = Digits.find('.') == std::string::npos ? "" : Digits.substr(Digits.find('.') + 1);
  while (static_cast<int>(Fraction.size()) > MinFraction && !Fraction.empty() && Fraction.back() == '0') Fraction.pop_back();
  const auto MinIntegral = static_cast<std::size_t>(std::clamp(Options.MinimumIntegralDigits, 1, 30));
  if (Integral.size() < MinIntegral) Integral = std::string(MinIntegral - Integral.size(), '0') + Integral;
  // Going from right to left keeps the positions still to come valid: 1234567 gets a separator at
  // 4, then at 1, giving 1,234,567 in English.
  if (Options.bUseGrouping)
    for (int At = static_cast<int>(Integral.size()) - 3; At > 0; At -= 3)
      Integral.insert(static_cast<std::size_t>(At), 1, FCulture::GroupingSeparator());
  // Tested on the rounded digits, so -0.0004 with three decimals reads "0" and not "-0".
  const bool bAllZero = std::all_of(Digits.begin(), Digits.end(), [](char C) { return C == '0' || C == '.'; });
  std::string Text = (bNegative && !bAllZero) ? "-" : "";
  Text += Integral;
  if (!Fraction.empty()) {
    Text += FCulture::DecimalSeparator();
    Text += Fraction;
  }
  return Text;
}
