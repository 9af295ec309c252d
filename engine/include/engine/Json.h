#pragma once
// Thin helpers over nlohmann::json that never throw: the frame loop reports failures as
// absent results.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

// Absent when the text is not one JSON value (trailing text other than white space fails).
std::optional<nlohmann::json> parseJson(std::string_view text);

// Compact JSON text. Bytes that are not valid UTF-8 inside strings are replaced by U+FFFD
// instead of failing.
std::string jsonText(const nlohmann::json& value);

}  // namespace engine
