#pragma once
// The framework's two file loggers. Log writes report no failure: a line that cannot be
// written is lost.
//
//   tq::Log   a logger on one file: each line "TIME: <unix seconds> LOG: <JSON array of the
//             arguments>".
//   tq::log   appends to "log.txt" in the writable folder (on Android the fixed folder
//             "/storage/sdcard0"): each argument's text form after a tab, then a line end.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tq {

class Log {
public:
    // Creates the folder `path` with its parents; the file is `path` followed by `filename`.
    Log(std::string path, std::string filename);

    // Empties the file, creating it when missing.
    void reset();

    template <typename... Args>
    Log& log(const Args&... args) {
        return logValues(nlohmann::json::array({nlohmann::json(args)...}));
    }
    Log& log() { return logValues(nlohmann::json::array()); }
    Log& logValues(const nlohmann::json& values);

    const std::string& file() const { return file_; }

private:
    std::string file_;
};

inline constexpr const char* kAndroidLogFolder = "/storage/sdcard0";
inline constexpr const char* kLogFileName = "log.txt";

// Where tq::log writes on the current platform.
std::string logFilePath();

// A value's text form in a log line: a text as it is, a number as written, true/false, nil
// for null, anything else as JSON.
std::string logText(const nlohmann::json& value);

void logLine(const std::vector<nlohmann::json>& values);

template <typename... Args>
void log(const Args&... args) {
    logLine({nlohmann::json(args)...});
}

}  // namespace tq
