#pragma once
// Deployment settings such as the operator's signing and storage keys. A value is looked up in
// the environment (CLIENT_<NAME>), then in the settings object that the start-up hands over
// (read from settings.json in the writable folder), then the built-in default is used.
// Values are secrets more often than not: nothing here logs them.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace Settings {

std::string get(std::string_view name, std::string_view fallback);

// Replaces the settings object; anything but a JSON object counts as empty. Text and whole
// number values are used, other kinds are ignored.
void setObject(nlohmann::json object);
void reset();

}  // namespace Settings
