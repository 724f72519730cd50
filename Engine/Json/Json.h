#pragma once
// JSON over nlohmann-json, without exceptions: parsing answers nothing for broken text, lookups
// answer nothing for a missing member or a value of another type. Member names are matched
// exactly first, then ignoring ASCII case, as the program's data files expect.
// Safe for untrusted text: any input gives a value or nothing.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

using FJsonValue = nlohmann::json;
// Keeps an object's members in the order of the text, for files in which that order decides.
using FOrderedJsonValue = nlohmann::ordered_json;

class FJson {
 public:
  [[nodiscard]] static std::optional<FJsonValue> Parse(std::string_view Text);
  // Parse, and only an object counts.
  [[nodiscard]] static std::optional<FJsonValue> ParseObject(std::string_view Text);
  [[nodiscard]] static std::optional<FOrderedJsonValue> ParseOrderedObject(std::string_view Text);
  // Compact (or indented by two) UTF-8; invalid UTF-8 in strings is replaced, never thrown over.
  static std::string Write(const FJsonValue& Value, bool bPretty = false);

  // The member of Object named Name (ignoring case), or null; null too when Object is no object.
  static const FJsonValue* Find(const FJsonValue& Object, std::string_view Name);
  static const FOrderedJsonValue* Find(const FOrderedJsonValue& Object, std::string_view Name);

  static std::optional<std::string> GetString(const FJsonValue& Object, std::string_view Name);
  static std::optional<double> GetNumber(const FJsonValue& Object, std::string_view Name);
  // A number read as a 32-bit integer: truncated toward zero, clamped to the range.
  static std::optional<int32_t> GetInt32(const FJsonValue& Object, std::string_view Name);
  static std::optional<int64_t> GetInt64(const FJsonValue& Object, std::string_view Name);
  static std::optional<bool> GetBool(const FJsonValue& Object, std::string_view Name);
  static const FJsonValue* GetObject(const FJsonValue& Object, std::string_view Name);
  static const FJsonValue* GetArray(const FJsonValue& Object, std::string_view Name);

  // The text form of a value: a string as it is, a number in its shortest form, a bool as
  // "true"/"false"; nothing for null, arrays and objects.
  [[nodiscard]] static std::optional<std::string> AsText(const FJsonValue& Value);
  [[nodiscard]] static std::optional<std::string> AsText(const FOrderedJsonValue& Value);
  [[nodiscard]] static std::optional<double> AsNumber(const FJsonValue& Value);

  static bool EqualsIgnoreCase(std::string_view A, std::string_view B);
};
