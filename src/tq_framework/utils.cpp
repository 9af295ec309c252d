/*
 * Small helpers for folders, time, distance, text cleaning and masking, chip amounts and random
 * strings. They work on their arguments and share only two statics built on first use, the random
 * generator and the default dictionary. Masking cuts the text into characters, tests joined runs
 * against the word set and joins the pieces again. Compression is handed on to the engine.
 */
#include "tq_framework/utils.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>

#include <engine/FileUtils.h>
#include <engine/Log.h>
#include <engine/Zlib.h>

namespace tq::utils {
namespace {

// Seeded once, on the first call; later calls continue the same sequence. The generator has no
// lock of its own, so draws must not run on several threads at once.
std::mt19937& randomSource() {
    static std::mt19937 source{std::random_device{}()};
    return source;
}

const std::vector<std::string>& defaultDict() {
    static const std::vector<std::string> dict = [] {
        std::vector<std::string> d;
        for (char c = '0'; c <= '9'; ++c) d.emplace_back(1, c);
        for (char c = 'a'; c <= 'z'; ++c) d.emplace_back(1, c);
        return d;
    }();
    return dict;
}

// The characters of a UTF-8 text by their first byte; continuation bytes (and bytes that
// begin nothing) where a character should start are dropped, a cut-short last one is kept.
std::vector<std::string> characters(std::string_view str) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (pos < str.size()) {
        const auto b = static_cast<unsigned char>(str[pos]);
        std::size_t size = 0;
        if (b < 0x80)
            size = 1;
        else if (b >= 0xC0 && b < 0xE0)
            size = 2;
        else if (b >= 0xE0 && b < 0xF0)
            size = 3;
        else if (b >= 0xF0 && b < 0xF8)
            size = 4;
        if (size == 0) {
            ++pos;
            continue;
        }
        // Near the end fewer bytes may be left than the first byte announces; the clamp keeps pos
        // from passing str.size().
        size = std::min(size, str.size() - pos);
        out.emplace_back(str.substr(pos, size));
        pos += size;
    }
    return out;
}

std::string withoutSpaces(const std::vector<std::string>& chars, std::size_t from, std::size_t to) {
    std::string run;
    for (std::size_t i = from; i <= to; ++i)
        if (chars[i] != " ") run += chars[i];
    return run;
}

std::string formatUnit(double chips, double unit, const char* name) {
    char text[64];
    const double scaled = chips / unit;
    // 20000 with unit 10000 leaves no remainder and gives "2万"; 12345 scales to 1.2345 and gives
    // "1.23万".
    if (std::fmod(chips, unit) == 0)
        std::snprintf(text, sizeof text, "%.0f%s", scaled, name);  // whole: no cast that could overflow
    else
        std::snprintf(text, sizeof text, "%.2f%s", scaled, name);
    return text;
}

}  // namespace

bool mkdir(const std::string& path, bool recursive) {
    auto& files = engine::FileUtils::shared();
    if (files.exists(path)) return true;
    if (!recursive) {
        // With the error_code overload a failure gives false instead of an exception. Only one
        // level is made, so a missing parent folder makes it fail.
        std::error_code ec;
        return std::filesystem::create_directory(path, ec);
    }
    std::string prefix = "/";
    bool made = false;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        // Empty pieces from a leading or doubled slash are skipped: "/a//b" makes "/a/" and then
        // "/a/b/". Each piece overwrites `made`, so the last one decides the result.
        if (end > start) {
            prefix += path.substr(start, end - start) + "/";
            ENGINE_LOG(Debug) << prefix;
            made = files.isDirectory(prefix) || files.createDirectories(prefix);
        }
        start = end + 1;
    }
    return made;
}

double getTime() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

double distance(const engine::Vec2& p1, const engine::Vec2& p2) { return std::hypot(p1.x - p2.x, p1.y - p2.y); }

std::string filterHTML(std::string_view str) {
    std::string out;
    std::size_t pos = 0;
    while (pos < str.size()) {
        if (str[pos] == '<') {
            const std::size_t close = str.find('>', pos + 1);
            // A "<" with no ">" after it falls through and is kept as text, as in "1 < 2".
            if (close != std::string_view::npos) {
                pos = close + 1;
                continue;
            }
        }
        if (str.compare(pos, 2, "\r\n") == 0) {
            pos += 2;
            continue;
        }
        out += str[pos++];
    }
    return out;
}

nlohmann::json formatChips(const nlohmann::json& chips) {
    if (!chips.is_number()) return 0;
    const double value = chips.get<double>();
    // Returning `chips` itself keeps its JSON number type; from here on the result is a string.
    // The magnitude decides, so -25000 becomes "-2.50万".
    if (std::fabs(value) < 10000) return chips;
    if (std::fabs(value) < 100000000) return formatUnit(value, 10000, "万");
    return formatUnit(value, 100000000, "亿");
}

std::string randomString(std::size_t count, const std::vector<std::string>& dict) {
    // An empty dictionary falls back to the default, so from.size() - 1 below cannot wrap around.
    const std::vector<std::string>& from = dict.empty() ? defaultDict() : dict;
    std::uniform_int_distribution<std::size_t> pick(0, from.size() - 1);
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += from[pick(randomSource())];
    return out;
}

std::string randomEasyString(std::size_t count) {
    static const std::vector<std::string> easy = {"a", "b", "c", "d", "e", "f", "g", "h", "k", "m"};
    return randomString(count, easy);
}

std::string filterKeyWords(std::string_view str, const KeyWords& keyWords) {
    std::vector<std::string> chars = characters(str);
    for (std::size_t first = 0; first < chars.size(); ++first) {
        for (std::size_t last = first; last < chars.size(); ++last) {
            const std::string run = withoutSpaces(chars, first, last);
            if (run.empty() || !keyWords.contains(run)) continue;
            // Spaces inside a match are masked too: with the key word "ab", "a b" becomes "***".
            // The stars are written into `chars`, so longer and later runs are tested with them in
            // place.
            for (std::size_t i = first; i <= last; ++i) chars[i] = "*";
        }
    }
    std::string out;
    for (const auto& c : chars) out += c;
    return out;
}

std::string zip(std::string_view str) { return engine::zlibCompress(str); }

std::optional<std::string> unzip(std::string_view str) { return engine::zlibInflate(str); }

}  // namespace tq::utils
