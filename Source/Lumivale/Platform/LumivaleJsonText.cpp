/*
 * Writes request bodies as indented text and reads single fields out of parsed answers. WriteValue
 * walks the tree recursively and appends to one string. On the reading side a missing or
 * unsuitable field becomes an empty optional, and JsonInt64Of falls back on JsonNumberOf for
 * anything not stored as an integer.
 */
#include "Platform/LumivaleJsonText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

// The replace handler puts U+FFFD in place of invalid UTF-8; the library's default would throw
// here.
std::string Quoted(const std::string& Text) {
  return nlohmann::json(Text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string NumberText(double Value) {
  // JSON has no notation for infinity or NaN.
  if (!std::isfinite(Value)) return "null";
  char Buffer[64];
  // 17 significant digits bring every double back exactly: 0.1 is written as 0.10000000000000001,
  // while 3 stays "3".
  std::snprintf(Buffer, sizeof Buffer, "%.17g", Value);
  return Buffer;
}

void WriteValue(const FLumivaleJsonObject& Value, int Depth, std::string& Out) {
  const std::string Indent(static_cast<size_t>(Depth), '\t');
  const std::string Inner(static_cast<size_t>(Depth + 1), '\t');
  if (Value.is_object() || Value.is_array()) {
    const bool bObject = Value.is_object();
    Out += bObject ? "{" : "[";
    bool bFirst = true;
    for (auto It = Value.begin(); It != Value.end(); ++It) {
      Out += bFirst ? "\r\n" : ",\r\n";
      bFirst = false;
      Out += Inner;
      if (bObject) {
        Out += Quoted(It.key());
        // Plain values follow the colon on the line; objects and arrays open on the next one.
        if (It->is_object() || It->is_array()) {
          Out += ":\r\n" + Inner;
        } else {
          Out += ": ";
        }
      }
      WriteValue(*It, Depth + 1, Out);
    }
    // Also reached with no members, so an empty object at depth 0 becomes "{", CR LF, "}".
    Out += "\r\n" + Indent + (bObject ? "}" : "]");
    return;
  }
  if (Value.is_string()) {
    Out += Quoted(Value.get_ref<const std::string&>());
  } else if (Value.is_boolean()) {
    Out += Value.get<bool>() ? "true" : "false";
  } else if (Value.is_number()) {
    Out += NumberText(Value.get<double>());
  } else {
    Out += "null";
  }
}

}  // namespace

std::string MakeJsonText(const FLumivaleJsonObject& Object) {
  std::string Out;
  // Anything but an object is replaced by an empty one, so the top level is always an object.
  WriteValue(Object.is_object() ? Object : FLumivaleJsonObject::object(), 0, Out);
  return Out;
}

std::optional<FJsonValue> ParseAnswerObject(const FLumivaleResponse& Response) {
  return FJson::ParseObject(Response.BodyText());
}

std::optional<std::string> JsonTextOf(const FJsonValue& Object, std::string_view Name) {
  const FJsonValue* Member = FJson::Find(Object, Name);
  return Member ? FJson::AsText(*Member) : std::nullopt;
}

std::optional<double> JsonNumberOf(const FJsonValue& Object, std::string_view Name) {
  const FJsonValue* Member = FJson::Find(Object, Name);
  if (!Member) return std::nullopt;
  if (Member->is_number()) return Member->get<double>();
  if (!Member->is_string()) return std::nullopt;
  const std::string& Text = Member->get_ref<const std::string&>();
  if (Text.empty()) return std::nullopt;
  char* End = nullptr;
  const double Value = std::strtod(Text.c_str(), &End);
  // The whole text has to be used up: "12.5" passes, "12px" and "inf" give none.
  if (End == Text.c_str() || *End != '\0' || !std::isfinite(Value)) return std::nullopt;
  return Value;
}

std::optional<int64_t> JsonInt64Of(const FJsonValue& Object, std::string_view Name) {
  const FJsonValue* Member = FJson::Find(Object, Name);
  // Integers skip the detour through double, which would turn 9007199254740993 into
  // 9007199254740992.
  if (Member && Member->is_number_integer()) {
    if (Member->is_number_unsigned()) {
      const auto U = Member->get<uint64_t>();
      return U > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max()
                                                                            : static_cast<int64_t>(U);
    }
    return Member->get<int64_t>();
  }
  const auto Number = JsonNumberOf(Object, Name);
  if (!Number) return std::nullopt;
  const double Truncated = std::trunc(*Number);
  // The constant is 2^63, one above the largest int64_t, which a double cannot hold exactly.
  // Casting a value outside the range would be undefined, so both ends are clamped first.
  if (Truncated >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
  if (Truncated <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(Truncated);
}

int64_t JsonIdOf(const FJsonValue* Object) {
  if (!Object) return 0;
  return JsonInt64Of(*Object, "id").value_or(0);
}
