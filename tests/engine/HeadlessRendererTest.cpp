#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "engine/Backend.h"
#include "engine/Log.h"
#include "support/PngImage.h"

using engine::RenderSettings;
using engine::Size;

namespace {

class Headless : public ::testing::Test {
protected:
    void SetUp() override {
        dir = test_support::testOutputDir("headless") + "/" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    std::string image(const std::string& name, int w, int h) {
        std::string path = dir + "/" + name;
        EXPECT_TRUE(test_support::writePng(path, w, h, [](int, int) { return engine::Color4B{9, 9, 9, 255}; }));
        return path;
    }
    std::string dir;
};

TEST_F(Headless, ImagesHaveTheirRealSizeAndAreCachedByPath) {
    auto r = engine::makeHeadlessRenderer(RenderSettings{});
    std::string path = image("card.png", 37, 21);
    auto t = r->loadTexture(path);
    EXPECT_FALSE(t->isPlaceholder());
    EXPECT_EQ(t->pixelSize(), Size(37, 21));
    EXPECT_EQ(t->path(), path);
    EXPECT_EQ(r->loadTexture(path, {5, 5}), t);  // the wanted size only shapes placeholders
}

TEST_F(Headless, MissingOrBrokenImagesGivePlaceholdersOfTheWantedSize) {
    auto r = engine::makeHeadlessRenderer(RenderSettings{});
    const std::string broken = dir + "/broken.png";
    std::ofstream(broken) << "not an image";
    struct Case {
        std::string path;
        Size wanted, expected;
    } cases[] = {
        {dir + "/missing.png", {}, {64, 64}},
        {dir + "/missing.png", {120, 30}, {120, 30}},
        {dir + "/missing.png", {0, 30}, {64, 30}},
        {broken, {50, 60}, {50, 60}},
        {dir, {10, 10}, {10, 10}},  // a folder is no image
        {"", {}, {64, 64}},
    };
    for (const auto& c : cases) {
        auto t = r->loadTexture(c.path, c.wanted);
        ASSERT_NE(t, nullptr) << c.path;
        EXPECT_TRUE(t->isPlaceholder()) << c.path;
        EXPECT_EQ(t->pixelSize(), c.expected) << c.path;
        EXPECT_EQ(t->path(), c.path);
    }
}

TEST_F(Headless, AMissingPathIsLoggedOnceAndPickedUpWhenTheFileArrives) {
    auto r = engine::makeHeadlessRenderer(RenderSettings{});
    const std::string later = dir + "/avatar.png";
    std::string log;
    engine::log::Level before = engine::log::level();
    engine::log::setLevel(engine::log::Level::Debug);
    engine::log::setCapture(&log);
    EXPECT_TRUE(r->loadTexture(later)->isPlaceholder());
    EXPECT_TRUE(r->loadTexture(later, {10, 10})->isPlaceholder());
    r->loadTexture(dir + "/other.png");
    engine::log::setCapture(nullptr);
    engine::log::setLevel(before);
    size_t lines = 0;
    for (size_t at = log.find("avatar.png"); at != std::string::npos; at = log.find("avatar.png", at + 1)) ++lines;
    EXPECT_EQ(lines, 1u) << log;
    EXPECT_NE(log.find("other.png"), std::string::npos);

    image("avatar.png", 48, 48);
    auto t = r->loadTexture(later);
    EXPECT_FALSE(t->isPlaceholder());
    EXPECT_EQ(t->pixelSize(), Size(48, 48));
}

TEST_F(Headless, RelativePathsAreLookedUpUnderTheSearchRootsInOrder) {
    std::filesystem::create_directories(dir + "/a/img");
    std::filesystem::create_directories(dir + "/b/img");
    image("b/img/x.png", 3, 4);
    image("a/img/y.png", 5, 6);
    image("b/img/y.png", 7, 8);
    RenderSettings settings;
    settings.searchRoots = {dir + "/a", dir + "/b"};
    auto r = engine::makeHeadlessRenderer(settings);
    EXPECT_EQ(r->loadTexture("img/x.png")->pixelSize(), Size(3, 4));
    EXPECT_EQ(r->loadTexture("img/y.png")->pixelSize(), Size(5, 6));  // the first root wins
    EXPECT_TRUE(r->loadTexture("img/z.png")->isPlaceholder());
    EXPECT_TRUE(r->loadTexture("/img/x.png")->isPlaceholder());  // absolute paths are taken as given
}

TEST_F(Headless, WorksWithoutAnyDisplay) {
    std::optional<std::string> display, driver;
    if (const char* d = std::getenv("DISPLAY")) display = d;
    if (const char* d = std::getenv("SDL_VIDEODRIVER")) driver = d;
    unsetenv("DISPLAY");
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);

    RenderSettings settings;
    settings.width = 1024;
    settings.height = 600;
    auto r = engine::makeHeadlessRenderer(settings);
    EXPECT_EQ(engine::framePixelSize(*r), Size(1024, 600));
    EXPECT_EQ(r->loadTexture(image("i.png", 11, 12))->pixelSize(), Size(11, 12));
    engine::TextStyle style;
    EXPECT_GT(r->text().measure("中文", style).width, 0);
    r->beginFrame({});
    r->fillRect({}, {10, 10}, {});
    r->pushClip({0, 0, 5, 5});
    r->drawTexture(*r->loadTexture("none.png"), {}, {}, {10, 10}, {});
    r->popClip();
    r->endFrame();

    if (display) setenv("DISPLAY", display->c_str(), 1);
    if (driver) setenv("SDL_VIDEODRIVER", driver->c_str(), 1);
    else unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
