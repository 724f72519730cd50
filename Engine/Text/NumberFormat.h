#pragma once
// Numbers as a person reads them in the current culture: the culture's decimal separator and
// digit grouping, a chosen number of fractional digits, rounding half to even.
#include <string>

struct FNumberFormattingOptions {
  bool bUseGrouping = true;
  int MinimumIntegralDigits = 1;
  int MinimumFractionalDigits = 0;
  int MaximumFractionalDigits = 3;
};

class FCulture {
 public:
  // The current culture's language code ("en" at first).
  static const std::string& GetCurrentLanguage();
  // Takes the two-letter language of Code ("de-AT" is "de").
  static void SetCurrentLanguage(const std::string& Code);
  static char DecimalSeparator();
  static char GroupingSeparator();
};

// Value formatted in the current culture. Not-a-number and infinities read "NaN", "∞", "-∞".
std::string FormatNumber(double Value, const FNumberFormattingOptions& Options);
