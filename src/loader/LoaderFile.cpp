/*
 * Gives the updater its file operations, tolerant value conversions and a small log. File access
 * goes mostly through the engine's FileUtils, and failures come back as false or an empty
 * optional. removeFile() and renameFile() also report theirs through logFile(), which therefore
 * must not call either of them. The log level is a shared override on top of the configured DEBUG
 * value.
 */
#include "loader/LoaderFile.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>

#include <engine/FileUtils.h>
#include <engine/Json.h>
#include <engine/Log.h>

#include "config.h"
#include "framework_extend/fs.h"

namespace loader_file {
namespace {

engine::FileUtils& files() { return engine::FileUtils::shared(); }

// Being optional, it tells a level set to 0 from no override at all.
std::optional<int>& levelOverride() {
    static std::optional<int> level;
    return level;
}

std::optional<double> strictNumber(const std::string& text) {
    if (text.empty()) return std::nullopt;
    const char* begin = text.c_str();
    char* end = nullptr;
    const double value = std::strtod(begin, &end);
    while (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r') ++end;
    // The whole text has to be used up: "12 " gives 12 but "12a" gives nothing. The finite test
    // refuses "inf", "nan" and numbers too large for a double, such as "1e999".
    if (end == begin || *end != '\0' || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace

bool exists(const std::string& path) { return files().exists(path); }

std::optional<std::string> readFile(const std::string& path) { return files().readFile(path); }

bool writeFile(const std::string& path, std::string_view content) { return files().writeFile(path, content); }

bool copyFile(const std::string& from, const std::string& to) {
    auto content = readFile(from);
    // An unreadable source returns before the target is touched.
    if (!content) return false;
    return writeFile(to, *content);
}

bool removeFile(const std::string& path) {
    std::error_code error;
    // A path that does not exist gives false without an error, so it is not logged.
    const bool removed = std::filesystem::remove(path, error);
    if (error) logFile({"removeFile", path, error.message()});
    return removed;
}

bool renameFile(const std::string& from, const std::string& to) {
    if (files().renameFile(from, to)) return true;
    logFile({"renameFile fail", from, to});
    return false;
}

bool mkdir(const std::string& path, bool recursive) {
    if (files().isDirectory(path)) return true;
    if (recursive) return fs::mkdir(path).ok;
    std::error_code error;
    // Makes the last level only, so the parent must exist. The error is not read, as the directory
    // check below decides the answer.
    std::filesystem::create_directory(path, error);
    return files().isDirectory(path);
}

bool rmdir(const std::string& path) {
    fs::rmdir(path);
    return true;
}

std::optional<nlohmann::json> loadJsonFile(const std::string& path) {
    auto text = readFile(path);
    if (!text) return std::nullopt;
    return engine::parseJson(*text);
}

std::optional<std::string> readResFile(const std::string& path) {
    // Looks the name up among the resources first; an empty path means it was not found.
    const std::string full = files().fullPathForFilename(path);
    if (full.empty()) return std::nullopt;
    return files().readFile(full);
}

PathInfo pathinfo(const std::string& path) {
    PathInfo info;
    const std::size_t slash = path.rfind('/');
    info.dirname = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    info.filename = slash == std::string::npos ? path : path.substr(slash + 1);
    // Searches the file name alone, so a dot in a folder does not count. "res/v1.2/a.tar.gz"
    // splits into dirname "res/v1.2/", basename "a.tar" and extname ".gz", with the slash and the
    // dot kept.
    const std::size_t dot = info.filename.rfind('.');
    info.basename = dot == std::string::npos ? info.filename : info.filename.substr(0, dot);
    info.extname = dot == std::string::npos ? "" : info.filename.substr(dot);
    return info;
}

std::size_t tableCount(const nlohmann::json& value) {
    // The type test is needed because size() gives 1 for a plain number or text.
    return value.is_object() || value.is_array() ? value.size() : 0;
}

std::int64_t checkint(const nlohmann::json& value) {
    // Integers skip the double path, which would lose digits above 2^53. An unsigned value beyond
    // the signed range gives 0 instead of turning negative.
    if (value.is_number_integer()) {
        if (value.is_number_unsigned() && value.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            return 0;
        return value.get<std::int64_t>();
    }
    std::optional<double> number;
    if (value.is_number()) number = value.get<double>();
    if (value.is_string()) number = strictNumber(value.get<std::string>());
    if (!number) return 0;
    // Halves round upwards: 2.5 gives 3 and -2.5 gives -2. A result that wholePart() cannot give
    // as an integer becomes 0.
    return engine::wholePart(std::floor(*number + 0.5)).value_or(0);
}

std::optional<std::vector<std::string>> stringSplit(const std::string& text, const std::string& delimiter) {
    // An empty delimiter would match at every start without moving on, and the loop would never
    // end.
    if (delimiter.empty()) return std::nullopt;
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(delimiter, start);
        if (at == std::string::npos) break;
        pieces.push_back(text.substr(start, at - start));
        start = at + delimiter.size();
    }
    // The rest is added even when empty, so "a,,b" gives "a", "", "b", "a," gives "a", "", and an
    // empty text gives one empty piece.
    pieces.push_back(text.substr(start));
    return pieces;
}

int logLevel() { return levelOverride().value_or(DEBUG); }
void setLogLevel(int level) { levelOverride() = level; }
void resetLogLevel() { levelOverride().reset(); }

// Joined without a separator, so writablePath() has to end in one.
std::string logPath() { return files().writablePath() + "loader.txt"; }

void logFile(const std::vector<std::string>& values) {
    std::string line;
    for (const std::string& value : values) {
        if (!line.empty()) line += ", ";
        line += value;
    }
    ENGINE_LOG(Debug) << "loader: " << line;
    // The engine log gets the line at any level; the file gets it only above 0.
    if (logLevel() <= 0) return;
    // Opened for appending and closed again on each call, so the line is handed to the system
    // before the function returns.
    std::ofstream out(logPath(), std::ios::app | std::ios::binary);
    out << line << "\n";
}

}  // namespace loader_file
