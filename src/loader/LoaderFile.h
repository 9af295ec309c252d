#pragma once
// The updater's own file module: plain values in and out, nothing throws. Paths use "/";
// folder paths given to the folder functions end with "/". Contents are bytes.
//
// Writes are atomic (temporary file, then rename), so a failed write leaves the old content.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace loader_file {

bool exists(const std::string& path);
std::optional<std::string> readFile(const std::string& path);
bool writeFile(const std::string& path, std::string_view content);
// False when `from` cannot be read; else writeFile of `to`.
bool copyFile(const std::string& from, const std::string& to);
bool removeFile(const std::string& path);
bool renameFile(const std::string& from, const std::string& to);
// True when the folder exists afterwards. Recursive: every prefix of the path, outer first.
bool mkdir(const std::string& path, bool recursive = false);
// Removes the folder and everything in it; true (also when nothing was there).
bool rmdir(const std::string& path);
// The decoded JSON value; absent when the file is missing or is not one JSON value.
std::optional<nlohmann::json> loadJsonFile(const std::string& path);
// A resource found through the search paths.
std::optional<std::string> readResFile(const std::string& path);

struct PathInfo {
    std::string dirname;   // up to and including the last "/"
    std::string filename;
    std::string basename;  // the file name before its last "."
    std::string extname;   // from the last "." on, "" without one
};
PathInfo pathinfo(const std::string& path);

// Entries of an object or array; 0 for anything else.
std::size_t tableCount(const nlohmann::json& value);
// A number, or a text that is wholly a decimal number, rounded half up; 0 when unreadable or
// out of range.
std::int64_t checkint(const nlohmann::json& value);
// The pieces between plain occurrences of the delimiter, empty ones included; absent for an
// empty delimiter.
std::optional<std::vector<std::string>> stringSplit(const std::string& text, const std::string& delimiter);

// One line of the updater's log: the values joined with ", ". Printed at debug level; appended
// to "loader.txt" in the writable folder while the log level is above 0.
void logFile(const std::vector<std::string>& values);
// The level logFile follows: DEBUG of the configuration unless a test sets another.
int logLevel();
void setLogLevel(int level);
void resetLogLevel();
std::string logPath();

}  // namespace loader_file
