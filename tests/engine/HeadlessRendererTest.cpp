/*
 * Drives a renderer that needs no window through its public calls, chiefly loadTexture(). The
 * fixture gives each test an empty folder of its own; tests put real, broken or hand-built
 * pictures there and compare the texture's size, path and placeholder flag. Where a picture cannot
 * be used the renderer still hands back a texture, a placeholder shaped by the wanted size.
 * greyPng() builds PNG bytes in memory for both the size-limit test and the direct checks of
 * readPictureHeader().
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "engine/Backend.h"
#include "engine/Log.h"
#include "engine/PictureHeader.h"
#include "engine/Zlib.h"
#include "support/PngImage.h"

using engine::RenderSettings;
using engine::Size;

namespace {

// The folder is named after the running test, so tests of this fixture do not see each other's
// pictures.
class Headless : public ::testing::Test {
protected:
    void SetUp() override {
        dir = test_support::testOutputDir("headless") + "/" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Files left by an earlier run would turn the "missing" pictures of some tests into real
        // ones.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    // The name may hold a subfolder, which the test has to create first. A failed write is
    // reported but does not stop the test.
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
    // A wanted side of zero is replaced on its own by 64 while the other side is kept: {0, 30}
    // becomes 64 x 30.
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
        // Stops here on null because the lines below dereference the texture.
        ASSERT_NE(t, nullptr) << c.path;
        EXPECT_TRUE(t->isPlaceholder()) << c.path;
        EXPECT_EQ(t->pixelSize(), c.expected) << c.path;
        EXPECT_EQ(t->path(), c.path);
    }
}

// A complete grey PNG of width x height black pixels: small on disk, large when decoded.
std::string greyPng(std::uint32_t width, std::uint32_t height) {
    // PNG stores its numbers with the high byte first: 300 is 0x0000012C and becomes 00 00 01 2C.
    auto be32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    // The length counts the data alone, while the CRC covers the type and the data; a decoder
    // rejects a chunk that mixes these up.
    auto chunk = [&](const std::string& type, const std::string& data) {
        const std::string typed = type + data;
        const auto crc = static_cast<std::uint32_t>(
            ::crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size())));
        return be32(static_cast<std::uint32_t>(data.size())) + typed + be32(crc);
    };
    // After the two sides come bit depth 8, colour type 0 (grey), and zero for compression, filter
    // method and interlace, 13 bytes in all.
    const std::string ihdr = be32(width) + be32(height) + std::string{8, 0, 0, 0, 0};
    // Every row starts with a filter byte, hence width + 1: a 300 x 200 picture takes 301 * 200 =
    // 60,200 bytes before compression.
    const std::string rows(static_cast<std::size_t>(width + 1) * height, '\0');  // filter 0, black
    return "\x89PNG\r\n\x1a\n" + chunk("IHDR", ihdr) + chunk("IDAT", engine::zlibCompress(rows)) + chunk("IEND", "");
}

// The size a picture's header states is checked before it is decoded: one past the limit
// gives a placeholder, whatever the file weighs.
TEST_F(Headless, APictureLargerThanTheLimitIsNotDecoded) {
    auto r = engine::makeHeadlessRenderer(RenderSettings{});
    // tall.png breaks the side limit with hardly any pixels. many.png has 4097 * 4096 = 16,781,312
    // pixels, one row's worth of 4096 more than a 4096 x 4096 square, so the two limits are tested
    // apart.
    struct Case {
        const char* name;
        std::uint32_t width, height;
        bool decoded;
    } cases[] = {
        {"small.png", 300, 200, true},
        {"tall.png", 2, engine::kMaxPictureSide + 1, false},
        {"many.png", 4097, 4096, false},  // each side in range, the pixel count not
        {"huge.png", 5000, 5000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/" + c.name;
        std::ofstream(path, std::ios::binary) << greyPng(c.width, c.height);
        // Rows of zeros compress to very little, so a refusal cannot come from the weight of the
        // file.
        ASSERT_LT(std::filesystem::file_size(path), 100'000u);
        auto t = r->loadTexture(path, {40, 40});
        EXPECT_EQ(t->isPlaceholder(), !c.decoded);
        // A decoded picture ignores the wanted 40 x 40; a refused one takes it.
        EXPECT_EQ(t->pixelSize(), c.decoded ? Size(static_cast<float>(c.width), static_cast<float>(c.height)) : Size(40, 40));
    }
}

// What decodes is the format the header names: a JPEG header over an SVG document does not
// reach the SVG reader (which the general loader would pick from the bytes).
TEST_F(Headless, APictureIsDecodedOnlyAsTheFormatItsHeaderNames) {
    // In the header below, the frame marker FF C0 and its length are followed by precision 8 and
    // then 01 01 twice: height and width of 0x0101 = 257. The size is therefore acceptable, and
    // only the decoding can fail.
    auto r = engine::makeHeadlessRenderer(RenderSettings{});
    const std::string path = dir + "/disguised.jpg";
    std::ofstream(path, std::ios::binary)
        << std::string("\xFF\xD8\xFF\xC0\x0B\x0B\x08\x01\x01\x01\x01\x01\x01\x11\x01", 15)  // 257 x 257
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">"
           "<rect width=\"10\" height=\"10\" fill=\"red\"/></svg>";
    auto t = r->loadTexture(path, {40, 40});
    EXPECT_TRUE(t->isPlaceholder());
    EXPECT_EQ(t->pixelSize(), Size(40, 40));
}

TEST(PictureHeader, StatesTheSizeOfPngAndJpegAndNothingElse) {
    const std::string png = greyPng(7, 5);
    // The explicit lengths keep the zero bytes. APP0's length of 4 counts its own two bytes, so
    // two more are skipped. In the frame the height comes before the width: 01 2C is 300 and 02 58
    // is 600.
    const std::string jpeg = std::string("\xFF\xD8", 2) +
                             std::string("\xFF\xE0\x00\x04\x00\x00", 6) +                  // APP0, skipped
                             std::string("\xFF\xFF\xC2\x00\x08\x08\x01\x2C\x02\x58\x01", 11);  // fill, SOF2 600 x 300
    // The PNG cut at 23 bytes lacks just the last byte of its height, since 8 + 4 + 4 + 4 + 4 = 24
    // are needed. The JPEG cut at 14 ends after the precision byte, right before the height.
    struct Case {
        const char* what;
        std::string bytes;
        std::optional<std::pair<std::uint32_t, std::uint32_t>> size;
    } cases[] = {
        {"png", png, std::pair{7u, 5u}},
        {"png cut in its header", png.substr(0, 23), std::nullopt},
        {"png whose first chunk is not IHDR", png.substr(0, 12) + "IDAT" + png.substr(16), std::nullopt},
        {"jpeg", jpeg, std::pair{600u, 300u}},
        {"jpeg cut before its frame", jpeg.substr(0, 14), std::nullopt},
        {"jpeg with data before any frame", std::string("\xFF\xD8\xFF\xDA\x00\x02", 6), std::nullopt},
        {"png of no pixels", greyPng(0, 5), std::nullopt},
        {"gif", "GIF89a\x07\x00\x05\x00", std::nullopt},
        {"nothing", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto header = engine::readPictureHeader(c.bytes);
        // Once both sides agree on having a value, a single check of the header is enough to read
        // both.
        ASSERT_EQ(header.has_value(), c.size.has_value());
        if (!header) continue;
        EXPECT_EQ(header->width, c.size->first);
        EXPECT_EQ(header->height, c.size->second);
    }
}

TEST_F(Headless, AMissingPathIsLoggedOnceAndPickedUpWhenTheFileArrives) {
    auto r = engine::makeHeadlessRenderer(RenderSettings{});
    const std::string later = dir + "/avatar.png";
    std::string log;
    engine::log::Level before = engine::log::level();
    engine::log::setLevel(engine::log::Level::Debug);
    // The log writes into a local string from here on, so the capture has to be taken off before
    // the test returns. Only EXPECT checks stand in between, as a failed ASSERT would leave early.
    engine::log::setCapture(&log);
    EXPECT_TRUE(r->loadTexture(later)->isPlaceholder());
    EXPECT_TRUE(r->loadTexture(later, {10, 10})->isPlaceholder());
    // A second missing path must still get its line: the "once" counts per path, not per renderer.
    r->loadTexture(dir + "/other.png");
    engine::log::setCapture(nullptr);
    engine::log::setLevel(before);
    size_t lines = 0;
    for (size_t at = log.find("avatar.png"); at != std::string::npos; at = log.find("avatar.png", at + 1)) ++lines;
    EXPECT_EQ(lines, 1u) << log;
    EXPECT_NE(log.find("other.png"), std::string::npos);

    // The earlier placeholder must not be kept for this path, or the picture written now would
    // stay unseen.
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
    // y.png exists under both roots with different sizes, so the size found tells which root was
    // used.
    settings.searchRoots = {dir + "/a", dir + "/b"};
    auto r = engine::makeHeadlessRenderer(settings);
    EXPECT_EQ(r->loadTexture("img/x.png")->pixelSize(), Size(3, 4));
    EXPECT_EQ(r->loadTexture("img/y.png")->pixelSize(), Size(5, 6));  // the first root wins
    EXPECT_TRUE(r->loadTexture("img/z.png")->isPlaceholder());
    EXPECT_TRUE(r->loadTexture("/img/x.png")->isPlaceholder());  // absolute paths are taken as given
}

TEST_F(Headless, WorksWithoutAnyDisplay) {
    // The values are copied into strings because a later setenv() or unsetenv() may invalidate the
    // pointers getenv() returns.
    std::optional<std::string> display, driver;
    if (const char* d = std::getenv("DISPLAY")) display = d;
    if (const char* d = std::getenv("SDL_VIDEODRIVER")) driver = d;
    unsetenv("DISPLAY");
    // A driver name SDL does not know makes any attempt to open a video device fail.
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);

    RenderSettings settings;
    settings.width = 1024;
    settings.height = 600;
    auto r = engine::makeHeadlessRenderer(settings);
    EXPECT_EQ(engine::framePixelSize(*r), Size(1024, 600));
    EXPECT_EQ(r->loadTexture(image("i.png", 11, 12))->pixelSize(), Size(11, 12));
    engine::TextStyle style;
    EXPECT_GT(r->text().measure("中文", style).width, 0);
    // One whole frame in the required order, with the clip popped before the frame ends. The
    // texture drawn is a placeholder, as none.png does not exist.
    r->beginFrame({});
    r->fillRect({}, {10, 10}, {});
    r->pushClip({0, 0, 5, 5});
    r->drawTexture(*r->loadTexture("none.png"), {}, {}, {10, 10}, {});
    r->popClip();
    r->endFrame();

    // DISPLAY was removed above and needs putting back only if it existed; SDL_VIDEODRIVER was
    // set, so without an old value it has to be removed again.
    if (display) setenv("DISPLAY", display->c_str(), 1);
    if (driver) setenv("SDL_VIDEODRIVER", driver->c_str(), 1);
    else unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
