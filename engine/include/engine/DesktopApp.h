#pragma once
// Start-up of the desktop build: command-line options and running the director with the
// backend they ask for.
//
//   client                              a window
//   client --headless [--frames N]      no window, nothing drawn
//   client --screenshot out.png [--frames N]
//                                       off screen: N frames (default 1), then the last
//                                       one is saved as PNG and the client exits
// --frames N also ends a windowed or headless run after N frames.

#include <functional>
#include <optional>
#include <string>

#include "engine/Backend.h"

namespace engine {

class Director;

struct AppOptions {
    enum class Mode { Window, Headless, Screenshot } mode = Mode::Window;
    std::string screenshotPath;
    int frames = 0;  // 0: until the window closes or the director ends
    RenderSettings render;
};

extern const char* const kAppUsage;

// nullopt with `error` set when the arguments make no sense.
std::optional<AppOptions> parseAppOptions(int argc, const char* const* argv, std::string& error);

// Makes the renderer, lets `start` set up the director (run the first scene), runs the
// frame loop and, for a screenshot, saves the last frame. Returns the exit code: 0, or 1
// when the renderer cannot be made or the screenshot cannot be written.
int runDesktopApp(const AppOptions& options, const std::function<void(Director&)>& start);

}  // namespace engine
