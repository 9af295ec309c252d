/*
 * Tests the client from outside and inside: two tests run the built executable through the shell
 * and judge it by its exit code and the PNG it writes, the third calls the option parser directly.
 * The executable has to be built beforehand, which the first two assert before running it.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/DesktopApp.h"
#include "support/PngImage.h"
#include "support/BuildPaths.h"

namespace {

const std::string kClient = std::string(CLIENT_TEST_BUILD_DIR) + "/src/client";

// The child inherits these variables; values already set are kept. The arguments pass through the
// shell unquoted, so a path with spaces would be split. Returns -1 when there was no normal exit,
// which matches no expected code.
int runClient(const std::string& args) {
    if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    int status = std::system((kClient + " " + args + " 2>/dev/null").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SdlClient, ScreenshotRunWritesThePngOfTheFirstScreen) {
    ASSERT_TRUE(std::filesystem::exists(kClient)) << "build the client target first: " << kClient;
    const std::string png = test_support::testOutputDir("client") + "/screenshot.png";
    std::filesystem::remove(png);
    ASSERT_EQ(runClient("--screenshot " + png + " --frames 3"), 0);
    test_support::PngImage image = test_support::loadPng(png);
    ASSERT_TRUE(image.loaded());
    EXPECT_EQ(image.width, 1280);
    EXPECT_EQ(image.height, 768);
    // The splash's background fills the screen to its corners and the title sits in its middle.
    const engine::Color4B black{0, 0, 0, 255};
    const engine::Color4B background = image.at(5, 5);
    EXPECT_NE(background, black);
    // The corner opposite (5, 5): five pixels in from 1279 and 767.
    EXPECT_NE(image.at(1274, 762), black);
    // The box is centred on (640, 384), the middle of the screen.
    EXPECT_GT(image.countNotIn(background, 320, 304, 960, 464), 500);
}

TEST(SdlClient, ExitCodesOfOtherRuns) {
    ASSERT_TRUE(std::filesystem::exists(kClient)) << kClient;
    const std::string dir = test_support::testOutputDir("client");
    // 0 is a finished run, 1 a screenshot that could not be written, 2 a rejected command line;
    // "3x" shows that a number with trailing characters is rejected.
    const std::pair<std::string, int> cases[] = {
        {"--headless --frames 2", 0},
        {"--screenshot " + dir + "/no-such-folder/x.png", 1},
        {"--frames", 2},
        {"--frames 0", 2},
        {"--frames -3", 2},
        {"--frames 3x", 2},
        {"--screenshot", 2},
        {"--headless --screenshot " + dir + "/h.png", 2},
        {"--fullscreen", 2},
    };
    for (const auto& [args, code] : cases) EXPECT_EQ(runClient(args), code) << args;
}

TEST(SdlClient, OptionsSelectTheBackendAndFrameCount) {
    std::string error;
    auto parse = [&](std::initializer_list<const char*> args) {
        // Parsing gets a program name in front, as in a real argv.
        std::vector<const char*> argv{"client"};
        argv.insert(argv.end(), args);
        return engine::parseAppOptions(static_cast<int>(argv.size()), argv.data(), error);
    };
    using Mode = engine::AppOptions::Mode;
    auto window = parse({});
    ASSERT_TRUE(window);
    EXPECT_EQ(window->mode, Mode::Window);
    EXPECT_EQ(window->frames, 0);
    EXPECT_FALSE(window->render.offscreen);

    auto shot = parse({"--screenshot", "a.png"});
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->mode, Mode::Screenshot);
    EXPECT_EQ(shot->screenshotPath, "a.png");
    // Without --frames a screenshot run takes one frame, a window run 0.
    EXPECT_EQ(shot->frames, 1);
    EXPECT_TRUE(shot->render.offscreen);
    EXPECT_EQ(parse({"--frames", "5", "--screenshot", "a.png"})->frames, 5);

    auto headless = parse({"--headless", "--frames", "4"});
    ASSERT_TRUE(headless);
    EXPECT_EQ(headless->mode, Mode::Headless);
    EXPECT_EQ(headless->frames, 4);

    EXPECT_FALSE(parse({"--frames", "two"}));
    EXPECT_NE(error.find("--frames"), std::string::npos);
}

}  // namespace
