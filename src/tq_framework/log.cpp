/*
 * Appends lines to log files, either timestamped values to the file a Log was built for or
 * tab-separated values to one shared file. Both ways go through append(), which opens and closes
 * the file for each line, so no handle stays open between calls.
 */
#include "tq_framework/log.h"

#include <cassert>
#include <ctime>
#include <fstream>
#include <utility>

#include <engine/FileUtils.h>
#include <engine/Json.h>

#include "tq_framework/device.h"

namespace tq {
namespace {

void append(const std::string& file, const std::string& line) {
    std::ofstream out(file, std::ios::binary | std::ios::app);
    out << line;
}

}  // namespace

Log::Log(std::string path, std::string filename) {
    assert(!path.empty() && !filename.empty());
    engine::FileUtils::shared().createDirectories(path);
    // Joined without a separator, so `path` must end with a slash.
    file_ = std::move(path) + std::move(filename);
}

// The temporary stream empties the file, or creates it, and closes it at once.
void Log::reset() { std::ofstream(file_, std::ios::binary | std::ios::trunc); }

Log& Log::logValues(const nlohmann::json& values) {
    append(file_, "TIME: " + std::to_string(static_cast<long long>(std::time(nullptr))) +
                      " LOG: " + engine::jsonText(values) + "\n");
    return *this;
}

std::string logFilePath() {
    // Slashes at the end are stripped below, so exactly one separates folder and name.
    std::string folder = device::isAndroid() ? kAndroidLogFolder : engine::FileUtils::shared().writablePath();
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    return folder + "/" + kLogFileName;
}

std::string logText(const nlohmann::json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_null()) return "nil";
    return engine::jsonText(value);
}

void logLine(const std::vector<nlohmann::json>& values) {
    std::string line;
    // A tab also precedes the first value: "a" and null give a tab, a, a tab and nil.
    for (const auto& value : values) line += "\t" + logText(value);
    append(logFilePath(), line + "\n");
}

}  // namespace tq
