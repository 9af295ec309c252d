/*
 * Writes log lines to stderr, and also to a capture string when one is set; level and capture are
 * global to the process.
 */
#include "engine/Log.h"

#include <cstdio>

namespace engine::log {
namespace {
Level g_level = Level::Info;
// Not owned: the string must outlive its use here, until setCapture replaces it.
std::string* g_capture = nullptr;
const char* const kNames[] = {"DEBUG", "INFO", "WARN", "ERROR", "OFF"};
}  // namespace

void setLevel(Level level) { g_level = level; }
Level level() { return g_level; }
bool enabled(Level level) { return level >= g_level && level != Level::Off; }
void setCapture(std::string* sink) { g_capture = sink; }

// Does no level filtering itself; that is what enabled answers.
void write(Level level, const std::string& text) {
    std::string line = std::string("[") + kNames[static_cast<int>(level)] + "] " + text + "\n";
    if (g_capture) g_capture->append(line);
    std::fputs(line.c_str(), stderr);
}

}  // namespace engine::log
