/*
 * Keeps named settings as text and turns them into numbers when they are read. Callers register a
 * name once, then reach the same object through Find, Set or the returned reference. The objects
 * sit behind unique_ptr, so a reference stays good while the map grows.
 */
#include "Console/ConsoleVariables.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include "Core/Utf8.h"

namespace {
std::string Lower(const std::string& Text) { return ToLowerAscii(Text); }

std::optional<double> ReadNumber(const std::string& Text) {
  if (Text.empty()) return std::nullopt;
  // A leading plus is stepped over because from_chars does not accept one.
  const char* Begin = Text.data() + (Text.front() == '+' ? 1 : 0);
  const char* End = Text.data() + Text.size();
  double Value = 0;
  const auto [Stop, Error] = std::from_chars(Begin, End, Value);
  // Text left over after the number makes the whole text fail, so "12px" falls back to the
  // default.
  if (Error != std::errc() || Stop != End) return std::nullopt;
  return Value;
}
}  // namespace

float FConsoleVariable::GetFloat() const {
  return static_cast<float>(ReadNumber(Value).value_or(ReadNumber(Default).value_or(0.0)));
}

int32_t FConsoleVariable::GetInt() const {
  const double Number = ReadNumber(Value).value_or(ReadNumber(Default).value_or(0.0));
  // The clamp comes before the cast because a double outside the int32 range has no defined
  // conversion: 3e9 gives 2147483647. Fractions are cut toward zero.
  return static_cast<int32_t>(std::clamp(Number, -2147483648.0, 2147483647.0));
}

FConsoleVariables& FConsoleVariables::Get() {
  static FConsoleVariables Instance;
  return Instance;
}

FConsoleVariable& FConsoleVariables::Register(const std::string& Name, const std::string& Default, const std::string& Help) {
  auto& Slot = Variables[Lower(Name)];
  if (!Slot) Slot = std::make_unique<FConsoleVariable>(Name, Default, Help);
  return *Slot;
}

FConsoleVariable* FConsoleVariables::Find(const std::string& Name) const {
  const auto It = Variables.find(Lower(Name));
  return It == Variables.end() ? nullptr : It->second.get();
}

bool FConsoleVariables::Set(const std::string& Name, const std::string& Value) {
  FConsoleVariable* Variable = Find(Name);
  if (!Variable) return false;
  Variable->Set(Value);
  return true;
}

void FConsoleVariables::ResetAll() {
  for (auto& [Name, Variable] : Variables) Variable->Reset();
}
