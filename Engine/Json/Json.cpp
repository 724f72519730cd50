/*
 * Parses, writes and reads JSON through the nlohmann library, reporting bad text as an empty
 * optional. The named getters go through Find and then check the member's type strictly, so a
 * missing member and one of the wrong type look the same to the caller. Pointers returned by the
 * lookups point into the value passed in, so they must not outlive it or be kept across changes to
 * it.
 */
#include "Json/Json.h"

#include "Core/Utf8.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {
// One body for both kinds of value: they differ only in how an object keeps its members.
template <class FValue>
std::optional<FValue> ParseAs(std::string_view Text) {
  // With exceptions off, bad text yields a discarded value. The text null is valid and gives a
  // JSON null, not an empty optional.
  FValue Value = FValue::parse(Text.begin(), Text.end(), nullptr, /*allow_exceptions=*/false);
  if (Value.is_discarded()) return std::nullopt;
  return Value;
}

template <class FValue>
const FValue* FindIn(const FValue& Object, std::string_view Name) {
  if (!Object.is_object()) return nullptr;
  // The exact name goes first, so that with members ID and id, asking for id gets its own. Asking
  // for Id gets whichever comes first in the object's order.
  if (const auto It = Object.find(std::string(Name)); It != Object.end()) return &*It;
  for (auto It = Object.begin(); It != Object.end(); ++It)
    if (EqualsIgnoreCaseAscii(It.key(), Name)) return &*It;
  return nullptr;
}

template <class FValue>
std::optional<std::string> TextOf(const FValue& Value) {
  if (Value.is_string()) return Value.template get_ref<const std::string&>();
  if (Value.is_boolean()) return std::string(Value.template get<bool>() ? "true" : "false");
  if (Value.is_number_integer()) return Value.dump();
  if (Value.is_number_float()) {
    char Buffer[64];
    // Gives the shortest text that reads back as the same double, whatever the locale: 0.1 stays
    // 0.1 and 1.0 becomes 1. That fits well within the buffer.
    const auto Result = std::to_chars(Buffer, Buffer + sizeof Buffer, Value.template get<double>());
    return std::string(Buffer, Result.ptr);
  }
  return std::nullopt;
}
}  // namespace

std::optional<FJsonValue> FJson::Parse(std::string_view Text) { return ParseAs<FJsonValue>(Text); }

std::optional<FJsonValue> FJson::ParseObject(std::string_view Text) {
  auto Value = Parse(Text);
  if (!Value || !Value->is_object()) return std::nullopt;
  return Value;
}

std::optional<FOrderedJsonValue> FJson::ParseOrderedObject(std::string_view Text) {
  auto Value = ParseAs<FOrderedJsonValue>(Text);
  if (!Value || !Value->is_object()) return std::nullopt;
  return Value;
}

std::string FJson::Write(const FJsonValue& Value, bool bPretty) {
  // An indent of -1 puts everything on one line. Invalid UTF-8 is replaced with U+FFFD, where the
  // library's default would throw.
  return Value.dump(bPretty ? 2 : -1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool FJson::EqualsIgnoreCase(std::string_view A, std::string_view B) {
  return EqualsIgnoreCaseAscii(A, B);
}

const FJsonValue* FJson::Find(const FJsonValue& Object, std::string_view Name) { return FindIn(Object, Name); }
const FOrderedJsonValue* FJson::Find(const FOrderedJsonValue& Object, std::string_view Name) { return FindIn(Object, Name); }

std::optional<std::string> FJson::GetString(const FJsonValue& Object, std::string_view Name) {
  const FJsonValue* Member = Find(Object, Name);
  // Nothing is converted: the number 5 gives no string here, while AsText turns it into text.
  if (!Member || !Member->is_string()) return std::nullopt;
  return Member->get_ref<const std::string&>();
}

std::optional<double> FJson::AsNumber(const FJsonValue& Value) {
  if (!Value.is_number()) return std::nullopt;
  return Value.get<double>();
}

std::optional<double> FJson::GetNumber(const FJsonValue& Object, std::string_view Name) {
  const FJsonValue* Member = Find(Object, Name);
  return Member ? AsNumber(*Member) : std::nullopt;
}

namespace {
template <class T>
std::optional<T> ToInteger(const FJsonValue* Member) {
  if (!Member || !Member->is_number()) return std::nullopt;
  if (Member->is_number_integer()) {
    // Unsigned values are compared as such, since one above the int64_t maximum would turn
    // negative below. For int32_t, 3000000000 gives 2147483647.
    if (Member->is_number_unsigned()) {
      const auto U = Member->get<uint64_t>();
      return U > static_cast<uint64_t>(std::numeric_limits<T>::max()) ? std::numeric_limits<T>::max() : static_cast<T>(U);
    }
    const auto S = Member->get<int64_t>();
    if (S > static_cast<int64_t>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    if (S < static_cast<int64_t>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
    return static_cast<T>(S);
  }
  // Cuts towards zero: 2.9 gives 2 and -2.9 gives -2. NaN and infinity give no value.
  const double D = std::trunc(Member->get<double>());
  if (!std::isfinite(D)) return std::nullopt;
  // The int64_t maximum rounds up to 2^63 as a double, so equality must count as too large:
  // casting that value would overflow.
  if (D >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  if (D <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  return static_cast<T>(D);
}
}  // namespace

std::optional<int32_t> FJson::GetInt32(const FJsonValue& Object, std::string_view Name) {
  return ToInteger<int32_t>(Find(Object, Name));
}

std::optional<int64_t> FJson::GetInt64(const FJsonValue& Object, std::string_view Name) {
  return ToInteger<int64_t>(Find(Object, Name));
}

std::optional<bool> FJson::GetBool(const FJsonValue& Object, std::string_view Name) {
  const FJsonValue* Member = Find(Object, Name);
  if (!Member || !Member->is_boolean()) return std::nullopt;
  return Member->get<bool>();
}

const FJsonValue* FJson::GetObject(const FJsonValue& Object, std::string_view Name) {
  const FJsonValue* Member = Find(Object, Name);
  return Member && Member->is_object() ? Member : nullptr;
}

const FJsonValue* FJson::GetArray(const FJsonValue& Object, std::string_view Name) {
  const FJsonValue* Member = Find(Object, Name);
  return Member && Member->is_array() ? Member : nullptr;
}

std::optional<std::string> FJson::AsText(const FJsonValue& Value) { return TextOf(Value); }
std::optional<std::string> FJson::AsText(const FOrderedJsonValue& Value) { return TextOf(Value); }
