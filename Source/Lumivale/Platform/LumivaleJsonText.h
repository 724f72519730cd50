#pragma once
// JSON as the platform client sends and reads it. Bodies are built as ordered objects (fields in
// the order set) and written in the indented form: one field per line, a tab per level, CR LF,
// numbers as "%.17g" writes a double. Answers are read leniently: names ignoring ASCII case, a
// text asked for may come as a number or boolean, a number as a text holding one. Every reader
// here is safe for untrusted answers.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Json/Json.h"
#include "Platform/LumivaleResponse.h"

using FLumivaleJsonObject = nlohmann::ordered_json;

std::string MakeJsonText(const FLumivaleJsonObject& Object);

// The body parsed as JSON when its top value is an object; none otherwise.
std::optional<FJsonValue> ParseAnswerObject(const FLumivaleResponse& Response);

// The field as text (numbers and booleans turned into text); none when absent or of another kind.
std::optional<std::string> JsonTextOf(const FJsonValue& Object, std::string_view Name);
// The field as a number (a text holding a whole number or a decimal accepted); none otherwise.
std::optional<double> JsonNumberOf(const FJsonValue& Object, std::string_view Name);
// A number field as a 64-bit integer, truncated toward zero (clamped to the range).
std::optional<int64_t> JsonInt64Of(const FJsonValue& Object, std::string_view Name);
// The number field "id" as int64; 0 when the object is none or has no such number.
int64_t JsonIdOf(const FJsonValue* Object);
