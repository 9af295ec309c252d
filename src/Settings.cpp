/*
 * Resolves a setting by name from the environment, then from one process-wide JSON object, then
 * from the caller's fallback.
 */
#include "Settings.h"

#include <cstdlib>

namespace Settings {
namespace {

nlohmann::json& object() {
    static nlohmann::json settings = nlohmann::json::object();
    return settings;
}

}  // namespace

std::string get(std::string_view name, std::string_view fallback) {
    const std::string envName = "CLIENT_" + std::string(name);
    // An empty environment variable counts as unset.
    if (const char* env = std::getenv(envName.c_str()); env && *env) return env;

    const nlohmann::json& settings = object();
    auto it = settings.find(std::string(name));
    if (it != settings.end()) {
        if (it->is_string()) return it->get<std::string>();
        // The whole number 8080 becomes "8080"; true or 1.5 falls through to the fallback.
        if (it->is_number_integer()) return it->dump();
    }
    return std::string(fallback);
}

void setObject(nlohmann::json value) {
    object() = value.is_object() ? std::move(value) : nlohmann::json::object();
}

void reset() { object() = nlohmann::json::object(); }

}  // namespace Settings
