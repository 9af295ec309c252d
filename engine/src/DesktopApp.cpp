/*
 * Turns the command line into options and runs the client from opening a renderer to shutting
 * down. The mode picks the renderer, the sound and whether unchanged frames are skipped. The
 * director borrows the renderer, so it is set up before the start callback builds scenes and reset
 * before the renderer goes out of scope.
 */
#include "engine/DesktopApp.h"

#include <charconv>
#include <cstdio>
#include <string_view>

#include "engine/Audio.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"

namespace engine {

const char* const kAppUsage =
    "usage: client [--headless] [--screenshot out.png] [--frames N]\n";

std::optional<AppOptions> parseAppOptions(int argc, const char* const* argv, std::string& error) {
    AppOptions options;
    bool headless = false, framesGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // Moves i on to the value, so the loop does not read it as an option of its own. At the
        // end of the line it sets error and returns null.
        auto value = [&]() -> const char* {
            if (i + 1 < argc) return argv[++i];
            error = std::string(arg) + " needs a value";
            return nullptr;
        };
        if (arg == "--headless") {
            headless = true;
        } else if (arg == "--screenshot") {
            const char* path = value();
            if (!path) return std::nullopt;
            if (!*path) {
                error = "--screenshot needs a file name";
                return std::nullopt;
            }
            options.screenshotPath = path;
        } else if (arg == "--frames") {
            const char* text = value();
            if (!text) return std::nullopt;
            std::string_view v = text;
            int n = 0;
            // The number must use up the whole text: "12x" stops early and is refused, as are "0"
            // and "-3" through the test of n.
            auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
            if (ec != std::errc() || end != v.data() + v.size() || n <= 0) {
                error = "--frames needs a positive whole number, not \"" + std::string(v) + "\"";
                return std::nullopt;
            }
            options.frames = n;
            framesGiven = true;
        } else {
            error = "unknown option " + std::string(arg);
            return std::nullopt;
        }
    }
    // Checked after the loop, so the order of the two options does not matter.
    if (headless && !options.screenshotPath.empty()) {
        error = "--headless draws nothing, so it cannot take a screenshot";
        return std::nullopt;
    }
    if (!options.screenshotPath.empty()) {
        options.mode = AppOptions::Mode::Screenshot;
        options.render.offscreen = true;
        // A screenshot needs one drawn frame; a count given by the user is kept, whichever option
        // came first.
        if (!framesGiven) options.frames = 1;
    } else if (headless) {
        options.mode = AppOptions::Mode::Headless;
    }
    return options;
}

int runDesktopApp(const AppOptions& options, const std::function<void(Director&)>& start) {
    std::unique_ptr<Renderer> renderer = options.mode == AppOptions::Mode::Headless
                                             ? makeHeadlessRenderer(options.render)
                                             : makeSdlRenderer(options.render);
    if (!renderer) {
        std::fprintf(stderr, "client: cannot open the display (see the log above)\n");
        return 1;
    }
    // Only a window is heard; a headless run or a screenshot opens no audio device.
    Audio::shared().setHeadless(options.mode != AppOptions::Mode::Window);
    Director& director = Director::instance();
    director.setRenderer(renderer.get());
    // Set before start() so that scenes can lay themselves out by the real visible size.
    director.setFrameSize(framePixelSize(*renderer));
    if (start) start(director);
    // The window shows the last drawn frame until something changes.
    if (options.mode == AppOptions::Mode::Window) director.setSkipUnchangedFrames(true);
    runWindowLoop(director, *renderer, options.frames);

    int code = 0;
    // The frame is saved while the renderer is alive and before reset() takes the scenes down.
    if (options.mode == AppOptions::Mode::Screenshot && !saveFramePng(*renderer, options.screenshotPath)) {
        std::fprintf(stderr, "client: cannot write %s\n", options.screenshotPath.c_str());
        code = 1;
    }
    FileUtils::shared().flushPendingWrites();
    director.reset();  // scenes go before the renderer they draw with
    // What the scenes wrote as they went.
    FileUtils::shared().flushPendingWrites();
    return code;
}

}  // namespace engine
