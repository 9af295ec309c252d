#pragma once
// Reads XML property lists (atlas and particle descriptions) into JSON: dict -> object,
// array -> array, string/date/data -> string, integer -> integer, real -> number,
// true/false -> boolean. Malformed input gives nullopt.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace engine {

std::optional<nlohmann::json> parsePlist(const std::string& xml);

}  // namespace engine
