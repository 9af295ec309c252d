/*
 * Draws small scenes with the SDL renderer, saves the finished frame as a PNG and compares its
 * pixels with colours worked out by hand or with a second frame drawn another way. A test gets a
 * renderer, loads its textures, draws between beginFrame and endFrame, and reads the result back
 * from disk. Scenes use a design space of 800 by 480 points with y running up, while PNG rows run
 * down, so expected rows are the frame height minus the scaled y. The output folder and the
 * quadrant pictures are shared by the suite and written once before its first test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/Backend.h"
#include "support/PngImage.h"

using engine::AffineTransform;
using engine::Color4B;
using engine::Rect;
using engine::Renderer;
using engine::RenderSettings;
using engine::Size;
using engine::Vec2;
using test_support::loadPng;
using test_support::PngImage;

namespace {

constexpr Color4B kBlack{0, 0, 0, 255};
constexpr Color4B kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255};

// The last two numbers are the shift. In a product the right-hand transform acts first:
// translate(300, 100) * scale(-1, 1) mirrors the point (25, 75) to (-25, 75) and then moves it to
// (275, 175).
AffineTransform translate(float x, float y) { return {1, 0, 0, 1, x, y}; }
// Pi is a float here, so the cosine of 90 degrees comes out as a tiny number instead of zero. The
// quarter and half turns below are therefore upright only to within rounding.
AffineTransform rotateDegrees(float deg) {
    float r = deg * 3.14159265f / 180;
    return {std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0};
}
AffineTransform scale(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }

// Compares red, green and blue one by one, each allowed to be off by the tolerance itself, and
// leaves alpha out. With the default, 118 matches 128 but 117 does not.
bool near(Color4B a, Color4B b, int tolerance = 10) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// Spells the channels as numbers for failure messages; a byte sent straight to a stream would come
// out as a character.
std::string str(Color4B c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
           std::to_string(c.a) + ")";
}

// The fixture holds no renderer. Each test makes its own, so frames, clips and kept images cannot
// leak from one test into the next; only the files on disk are shared.
class SdlRenderer : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // SDL picks its video driver when video starts, so this must come before the first
        // renderer is made. A driver already named in the environment is kept, which lets a caller
        // run the suite on another one.
        if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
        dir = test_support::testOutputDir("sdl-renderer");
        // Four coloured quadrants: red top left, green top right, blue bottom left, white bottom right.
        quadrants = dir + "/quadrants.png";
        ASSERT_TRUE(test_support::writePng(quadrants, 2, 2, [](int x, int y) {
            return y == 0 ? (x == 0 ? kRed : kGreen) : (x == 0 ? kBlue : kWhite);
        }));
        largeQuadrants = dir + "/quadrants-8.png";
        // Each colour fills 4 by 4 pixels. Stretched over 100 points a texel is 12.5 points wide,
        // so the centre of a quadrant lies two texels away from the next colour, and filtering
        // between neighbours does not reach it.
        ASSERT_TRUE(test_support::writePng(largeQuadrants, 8, 8, [](int x, int y) {
            return y < 4 ? (x < 4 ? kRed : kGreen) : (x < 4 ? kBlue : kWhite);
        }));
    }

    // Passing false for the last argument gives a window renderer of the same size. A failure here
    // is recorded without ending the test, and the null pointer is still returned, so callers
    // assert on the result before they use it.
    std::unique_ptr<Renderer> offscreen(int width, int height, bool offscreenSurface = true) {
        RenderSettings settings;
        settings.width = width;
        settings.height = height;
        settings.offscreen = offscreenSurface;
        auto r = engine::makeSdlRenderer(settings);
        EXPECT_NE(r, nullptr);
        return r;
    }

    // The old file is removed first because tests reuse names inside loops: if saving failed, the
    // picture of an earlier pass would otherwise be loaded and could pass the checks. Removing a
    // file that is not there is no error. After a failed save callers see an image that is not
    // loaded, so they check loaded() before reading pixels.
    PngImage save(Renderer& r, const std::string& name) {
        std::string path = dir + "/" + name;
        std::filesystem::remove(path);
        EXPECT_TRUE(engine::saveFramePng(r, path)) << path;
        return loadPng(path);
    }

    // Static because SetUpTestSuite fills them before any fixture object exists.
    static inline std::string dir, quadrants, largeQuadrants;
};

TEST_F(SdlRenderer, SmallSceneRendersOffscreenToPngOfTheFrameSize) {
    auto r = offscreen(400, 240);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(engine::framePixelSize(*r), Size(400, 240));
    auto image = r->loadTexture(quadrants);
    ASSERT_FALSE(image->isPlaceholder());
    EXPECT_EQ(image->pixelSize(), Size(2, 2));

    r->beginFrame({20, 30, 40, 255});
    r->fillRect(translate(100, 100), {200, 100}, {200, 50, 50, 255});
    r->drawTexture(*image, Rect(0, 0, 2, 2), translate(500, 200) * rotateDegrees(30), {120, 120}, kWhite);
    r->endFrame();

    PngImage png = save(*r, "small-scene.png");
    ASSERT_TRUE(png.loaded());
    EXPECT_EQ(png.width, 400);
    EXPECT_EQ(png.height, 240);
    const Color4B background{20, 30, 40, 255};
    EXPECT_EQ(png.at(2, 2), background);
    // At half scale the filled rect covers 100 by 50 pixels, which is exactly 5000. More than that
    // can only be reached if the turned image, which does not touch the rect, was drawn too.
    EXPECT_GT(png.countNot(background), 5000);
    // Design (200, 150), inside the filled rect, is pixel (100, 165) at half scale.
    EXPECT_EQ(png.at(100, 165), (Color4B{200, 50, 50, 255}));
}

// Design points map to pixels by the frame height; the 800-point design width is centred.
TEST_F(SdlRenderer, DesignPointsMapToPixelsByHeightAndCentreHorizontally) {
    // The expected numbers follow from the frame size: the scale is height / 480, and design x 0
    // lands at (width - 800 * scale) / 2. For 600 x 240 that is 0.5 and (600 - 400) / 2 = 100; for
    // 1280 x 960 it is 2 and (1280 - 1600) / 2 = -160.
    struct Case {
        int width, height;
        float pixelsPerPoint, pixelXOfDesignZero;
    } cases[] = {
        {800, 480, 1, 0}, {400, 240, 0.5f, 0}, {600, 240, 0.5f, 100}, {300, 240, 0.5f, -50}, {1280, 960, 2, -160},  // narrower than the design: its sides are cut
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        auto r = offscreen(c.width, c.height);
        ASSERT_NE(r, nullptr);
        r->beginFrame(kBlack);
        r->fillRect(translate(100, 40), {200, 80}, kRed);  // design (100,40)-(300,120)
        r->endFrame();
        PngImage png = save(*r, "mapping.png");
        ASSERT_TRUE(png.loaded());
        // Maps a design point to a PNG position, turning y over because rows count from the top.
        // In the 600 x 240 case (110, 50) becomes (100 + 55, 240 - 25) = (155, 215).
        auto px = [&](float x, float y) {
            return Vec2{c.pixelXOfDesignZero + x * c.pixelsPerPoint, c.height - y * c.pixelsPerPoint};
        };
        // The two red probes sit 10 points inside opposite corners of the rect, and the four black
        // ones 10 points outside each of its sides. A wrong scale, offset or y direction moves an
        // edge past at least one of them.
        const std::pair<Vec2, Color4B> probes[] = {
            {px(110, 50), kRed}, {px(290, 110), kRed}, {px(90, 80), kBlack},
            {px(310, 80), kBlack}, {px(200, 30), kBlack}, {px(200, 130), kBlack},
        };
        for (const auto& [p, want] : probes)
            EXPECT_EQ(png.at(static_cast<int>(p.x), static_cast<int>(p.y)), want) << p.x << "," << p.y;
    }
}

// A 2 x 2 image (8 x 8 where marked) stretched over a 100 x 100 quad: each quadrant of the
// quad shows one colour.
TEST_F(SdlRenderer, TexturesFollowTheFullTransformFlipsSourceAndTint) {
    // The centres of the four quadrants in the quad's own coordinates, where y runs up: the top
    // ones have y 75.
    const Vec2 topLeft{25, 75}, topRight{75, 75}, bottomLeft{25, 25}, bottomRight{75, 25};
    // Source rects count texels from the top row down, the other way round from the quad's points,
    // so Rect(0, 1, 2, 1) is the blue and white row.
    const Rect whole(0, 0, 2, 2);
    // Expected colours belong to the quad's own corners, not to places on the screen. A turn,
    // shear or negative scale carries the probe along with the picture and leaves the order of
    // colours alone; flips and source rects are what change it.
    struct Case {
        const char* name;
        AffineTransform toWorld;
        Rect source;
        bool flipX, flipY;
        // The tint multiplies each channel. Red turns white into red and leaves nothing of green
        // or blue, hence the two black quadrants of that case. An alpha of 128 over black leaves
        // 255 * 128 / 255 = 128.
        Color4B tint;
        Color4B tl, tr, bl, br;  // expected at the local quadrant centres
        bool large = false;
    } cases[] = {
        {"plain", translate(100, 100), whole, false, false, kWhite, kRed, kGreen, kBlue, kWhite},
        {"flip x", translate(100, 100), whole, true, false, kWhite, kGreen, kRed, kWhite, kBlue},
        {"flip y", translate(100, 100), whole, false, true, kWhite, kBlue, kWhite, kRed, kGreen},
        {"flip both", translate(100, 100), whole, true, true, kWhite, kWhite, kBlue, kGreen, kRed},
        {"rotated 90", translate(400, 100) * rotateDegrees(90), whole, false, false, kWhite, kRed, kGreen, kBlue, kWhite},
        {"rotated 45", translate(400, 150) * rotateDegrees(45), whole, false, false, kWhite, kRed, kGreen, kBlue, kWhite},
        {"rotated 180 scaled", translate(600, 400) * rotateDegrees(180) * scale(2, 1.5f), whole, false, false, kWhite,
         kRed, kGreen, kBlue, kWhite},
        {"source top right", translate(100, 100), Rect(1, 0, 1, 1), false, false, kWhite, kGreen, kGreen, kGreen, kGreen},
        {"source bottom row", translate(100, 100), Rect(0, 1, 2, 1), false, false, kWhite, kBlue, kWhite, kBlue, kWhite},
        {"tinted", translate(100, 100), whole, false, false, {255, 0, 0, 255}, kRed, kBlack, kBlack, kRed},
        {"half alpha", translate(100, 100), whole, false, false, {255, 255, 255, 128}, {128, 0, 0, 255},
         {0, 128, 0, 255}, {0, 0, 128, 255}, {128, 128, 128, 255}},
        {"mirrored by a negative scale", translate(300, 100) * scale(-1, 1), whole, false, false, kWhite, kRed, kGreen,
         kBlue, kWhite},
        {"mirrored and flipped", translate(100, 300) * scale(1, -1), whole, true, false, kWhite, kGreen, kRed, kWhite,
         kBlue},
        {"sheared", translate(100, 100) * AffineTransform{1, 0, 0.5f, 1, 0, 0}, Rect(0, 0, 8, 8), false, true, kWhite,
         kBlue, kWhite, kRed, kGreen, true},
    };
    // At this size one design point is one pixel with no sideways offset, so turning y over is all
    // that is needed to go from world to pixel. One renderer serves all the cases, and beginFrame
    // clears what the last one drew.
    auto r = offscreen(800, 480);
    ASSERT_NE(r, nullptr);
    auto image = r->loadTexture(quadrants), large = r->loadTexture(largeQuadrants);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        r->beginFrame(kBlack);
        r->drawTexture(c.large ? *large : *image, c.source, c.toWorld, {100, 100}, c.tint, c.flipX, c.flipY);
        r->endFrame();
        PngImage png = save(*r, "transform.png");
        ASSERT_TRUE(png.loaded());
        const std::pair<Vec2, Color4B> probes[] = {{topLeft, c.tl}, {topRight, c.tr}, {bottomLeft, c.bl}, {bottomRight, c.br}};
        for (const auto& [local, want] : probes) {
            // The probe goes through the same transform as the quad. For the quad mirrored by a
            // negative scale, local (25, 75) becomes world (275, 175), which is pixel (275, 305).
            Vec2 w = c.toWorld.apply(local);
            Color4B got = png.at(static_cast<int>(w.x), static_cast<int>(480 - w.y));
            EXPECT_TRUE(near(got, want)) << "local " << local.x << "," << local.y << " got " << str(got) << " want "
                                         << str(want);
        }
        // No case reaches the top left corner of the frame, so colour there means something was
        // drawn out of place.
        EXPECT_EQ(png.at(5, 5), kBlack);
    }
}

// Parts laid edge to edge at fractional pixel positions (a nine-slice, tiles, a scaled window)
// meet exactly: half-transparent parts over black show no darker column where a gap would be and
// no brighter one where two overlapped.
TEST_F(SdlRenderer, UprightImagesLaidEdgeToEdgeNeitherGapNorOverlap) {
    // The clip covers the whole design area and cuts nothing away, so clipped drawing has to give
    // the same even strip as unclipped drawing.
    for (const bool clipped : {false, true}) {
        SCOPED_TRACE(clipped ? "clipped" : "unclipped");
        auto r = offscreen(1280, 768);  // 1.6 pixels per design point
        ASSERT_NE(r, nullptr);
        auto image = r->loadTexture(quadrants);
        // Just the white texel is used, which makes every part one flat colour. Any change along
        // the strip must then come from how the edges of the parts were placed.
        const Rect white(1, 1, 1, 1);
        // In pixels the strip starts at 160.48 and each part is 16.592 wide, so the joins fall at
        // changing fractions of a pixel.
        const float left = 100.3f, width = 10.37f;
        const int parts = 9;
        r->beginFrame(kBlack);
        if (clipped) r->pushClip(Rect(0, 0, 800, 480));
        for (int i = 0; i < parts; ++i)
            r->drawTexture(*image, white, translate(left + width * static_cast<float>(i), 200), {width, 20},
                           {255, 255, 255, 128}, false, false);
        if (clipped) r->popClip();
        r->endFrame();
        PngImage png = save(*r, "edge-to-edge.png");
        ASSERT_TRUE(png.loaded());
        // Design y 210 is the middle of the 20-point strip: row 768 - 336 = 432, far from its
        // upper and lower edges.
        const int y = 768 - static_cast<int>(210 * 1.6f);
        // The outer ends of the strip may be partly covered, so one more column is left out on
        // each side. The checked columns run from 161 + 1 = 162 to 309 - 1 = 308.
        const int first = static_cast<int>(std::ceil(left * 1.6f)) + 1;
        const int last = static_cast<int>((left + width * parts) * 1.6f) - 1;
        const Color4B expected = png.at(first, y);
        // Checks the reference column itself first, since a strip that was missing altogether
        // would also be even. White at alpha 128 over black gives 128; two layers would give about
        // 192.
        EXPECT_TRUE(near(expected, {128, 128, 128, 255}, 3)) << str(expected);
        for (int x = first; x <= last; ++x)
            ASSERT_EQ(png.at(x, y), expected) << "column " << x;
    }
}

// Clips work as a stack on which each push narrows the area in force and each pop brings back the
// one before. Filling the whole design area after a push paints exactly the clip, so the colours
// on the frame show which area applied at each step.
TEST_F(SdlRenderer, NestedClipsIntersectAndPopRestoresTheOuterClip) {
    auto r = offscreen(800, 480);
    ASSERT_NE(r, nullptr);
    auto fillAll = [&](Color4B c) { r->fillRect({}, {800, 480}, c); };
    r->beginFrame(kBlack);
    r->pushClip(Rect(100, 100, 200, 200));   // (100,100)-(300,300)
    r->pushClip(Rect(200, 200, 300, 300));   // inside both: (200,200)-(300,300)
    fillAll(kRed);
    r->pushClip(Rect(600, 0, 100, 100));     // disjoint from the clip in force: nothing drawn
    fillAll(kWhite);
    r->popClip();
    r->popClip();
    // Two pops have removed the disjoint clip and the inner one, so the first clip is in force
    // again. The new one lies inside it and is not narrowed further.
    r->pushClip(Rect(100, 100, 50, 50));     // (100,100)-(150,150)
    fillAll(kGreen);
    r->popClip();
    r->popClip();
    r->popClip();                            // one pop too many is harmless
    // This square lies outside all the clips pushed above, so it appears only if the stack is
    // really empty.
    r->fillRect(translate(700, 400), {50, 50}, kBlue);  // no clip left
    r->endFrame();

    PngImage png = save(*r, "clips.png");
    ASSERT_TRUE(png.loaded());
    auto at = [&](float x, float y) { return png.at(static_cast<int>(x), static_cast<int>(480 - y)); };
    EXPECT_EQ(at(250, 250), kRed);
    EXPECT_EQ(at(150 + 20, 250), kBlack);  // outer clip only: not drawn after the inner push
    EXPECT_EQ(at(350, 250), kBlack);
    EXPECT_EQ(at(125, 125), kGreen);
    EXPECT_EQ(at(175, 125), kBlack);
    EXPECT_EQ(at(650, 50), kBlack);
    EXPECT_EQ(at(725, 425), kBlue);
    // The exact sum of the red, green and blue areas, 15000 pixels. The probes above look at
    // single points; this count catches an edge that is off by one pixel anywhere.
    EXPECT_EQ(png.countNotIn(kBlack, 0, 0, 800, 480), 100 * 100 + 50 * 50 + 50 * 50);
}

TEST_F(SdlRenderer, ChineseTextAndAMissingImagePlaceholderRender) {
    auto r = offscreen(800, 480);
    ASSERT_NE(r, nullptr);
    engine::TextStyle style;
    style.size = 32;
    auto label = r->text().render("你好，世界", style);
    ASSERT_NE(label, nullptr);
    Size labelSize = label->pixelSize();
    // The text has five full-width characters of about 32 pixels each. Asking for more than four
    // leaves room for the font's own spacing, yet fails if glyphs are missing.
    EXPECT_GT(labelSize.width, 32 * 4);

    // The size passed along is the one the placeholder takes when the file cannot be loaded, so a
    // layout keeps its shape without the picture.
    auto missing = r->loadTexture("art/no-such-picture.png", {200, 120});
    ASSERT_TRUE(missing->isPlaceholder());
    EXPECT_EQ(missing->pixelSize(), Size(200, 120));

    r->beginFrame(kBlack);
    r->drawTexture(*label, Rect(0, 0, labelSize.width, labelSize.height), translate(50, 380), labelSize,
                   {255, 220, 0, 255});
    r->drawTexture(*missing, Rect(0, 0, 200, 120), translate(400, 100), {200, 120}, kWhite);
    r->endFrame();
    PngImage png = save(*r, "chinese-and-placeholder.png");
    ASSERT_TRUE(png.loaded());

    // The text: many lit pixels in its box, in the tint, none below the box.
    int top = 480 - 380 - static_cast<int>(labelSize.height);
    // The label's lower edge is at design y 380, which is row 100, and its box reaches up from
    // there by its own height.
    int textPixels = png.countNotIn(kBlack, 50, top, 50 + static_cast<int>(labelSize.width), 100);
    EXPECT_GT(textPixels, 400);
    // Looks only at columns left of 400, where the placeholder begins, and starts one row below
    // the text box.
    EXPECT_EQ(png.countNotIn(kBlack, 0, 101, 400, 480), 0);

    // The placeholder: a faint box, an outline brighter than it, and a caption in between.
    const int x0 = 400, x1 = 600, y0 = 480 - 220, y1 = 480 - 100;
    // Taken 10 pixels in from the corner, clear of both the outline and the caption. The checks
    // below compare with this value, so they do not depend on the exact shade of the box.
    Color4B inside = png.at(x0 + 10, y0 + 10);
    EXPECT_NE(inside, kBlack);
    EXPECT_GT(png.at(x0 + 100, y0).r, inside.r);        // top edge
    EXPECT_GT(png.at(x0, y0 + 60).r, inside.r);         // left edge
    EXPECT_GT(png.at(x1 - 1, y0 + 60).r, inside.r);     // right edge
    // Counts pixels clearly brighter than the box in its middle 40 rows. The margins of 40 rows
    // and 10 columns keep the outline out of the count.
    int caption = 0;
    for (int y = y0 + 40; y < y1 - 40; ++y)
        for (int x = x0 + 10; x < x1 - 10; ++x) caption += png.at(x, y).r > inside.r + 60;
    EXPECT_GT(caption, 50);
    EXPECT_EQ(png.countNotIn(kBlack, x1, 0, 800, 480), 0);  // nothing right of or below the box
    EXPECT_EQ(png.countNotIn(kBlack, 0, y1, 800, 480), 0);
}

TEST_F(SdlRenderer, SavesTheLastFinishedFrameInWindowAndOffscreenModes) {
    for (bool surface : {true, false}) {
        SCOPED_TRACE(surface ? "offscreen" : "window");
        auto r = offscreen(160, 96, surface);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(engine::framePixelSize(*r), Size(160, 96));
        // Until some endFrame has run there is nothing to save, and saving reports that by
        // returning false.
        EXPECT_FALSE(engine::saveFramePng(*r, dir + "/never.png"));  // no frame finished yet

        r->beginFrame(kRed);
        r->endFrame();
        // With this frame still open, the picture on disk must be the red one before it. Blue or
        // green in it would mean that saving reads the frame being drawn.
        r->beginFrame(kBlue);                      // not finished
        r->fillRect({}, {800, 480}, kGreen);
        PngImage png = save(*r, surface ? "last-offscreen.png" : "last-window.png");
        ASSERT_TRUE(png.loaded());
        EXPECT_EQ(png.width, 160);
        EXPECT_EQ(png.countNot(kRed), 0);
        r->endFrame();
        png = save(*r, surface ? "last-offscreen.png" : "last-window.png");
        EXPECT_EQ(png.countNot(kGreen), 0);

        // A path that cannot be written must also end in false, with the renderer already holding
        // a good frame.
        EXPECT_FALSE(engine::saveFramePng(*r, dir + "/no-such-folder/frame.png"));
    }
    auto headless = engine::makeHeadlessRenderer(RenderSettings{});
    EXPECT_FALSE(engine::saveFramePng(*headless, dir + "/headless.png"));
}

// A picture without transparency is copied rather than blended where that gives the same
// pixels. Its twin holds the same pixels plus a transparent column outside the drawn part, so
// it is blended everywhere: the two must draw the same frame, in every way of drawing it.
TEST_F(SdlRenderer, OpaquePicturesDrawTheSamePixelsAsBlendedOnes) {
    // The largest values are 39 * 6 = 234, 29 * 8 = 232 and 68 * 3 = 204, so no channel wraps.
    // Every pixel differs from its neighbours, which makes a shift by a single texel visible.
    const auto colour = [](int x, int y) {
        return Color4B{static_cast<std::uint8_t>(x * 6), static_cast<std::uint8_t>(y * 8),
                       static_cast<std::uint8_t>((x + y) * 3), 255};
    };
    const std::string opaquePath = dir + "/opaque.png", twinPath = dir + "/opaque-twin.png";
    ASSERT_TRUE(test_support::writePng(opaquePath, 40, 30, colour));
    // Column 40 is the clear one. The source rect used for drawing stops at 40 columns, so this
    // column changes how the picture is treated and not what is shown.
    ASSERT_TRUE(test_support::writePng(twinPath, 41, 30, [&](int x, int y) {
        return x == 40 ? Color4B{255, 255, 255, 0} : colour(x, y);
    }));
    struct Case {
        const char* name;
        AffineTransform toWorld;
        Size quad;
        Color4B tint = kWhite;
        bool flipX = false;
        std::optional<Rect> clip;
    } cases[] = {
        {"one to one", translate(100, 100), {40, 30}},
        {"scaled up", translate(100, 100), {150, 100}},
        {"scaled down", translate(100, 100), {23, 17}},
        {"fractional place and size", translate(100.4f, 99.6f), {61.3f, 44.7f}},
        {"colour tint", translate(100, 100), {80, 60}, {200, 120, 60, 255}},
        {"faded", translate(100, 100), {80, 60}, {255, 255, 255, 100}},
        {"flipped", translate(100, 100), {80, 60}, kWhite, true},
        {"scaled and cut by a clip", translate(100, 100), {150, 100}, kWhite, false, Rect(130, 90, 60, 60)},
        {"one to one and cut by a clip", translate(100, 100), {40, 30}, kWhite, false, Rect(110, 90, 20, 60)},
        {"rotated", translate(120, 100) * rotateDegrees(30), {80, 60}},
    };
    for (bool surface : {true, false}) {
        SCOPED_TRACE(surface ? "offscreen" : "window");
        // Each picture gets a renderer of its own and the same steps are run on both, so the two
        // frames differ in the picture alone.
        auto plain = offscreen(800, 480, surface), twin = offscreen(800, 480, surface);
        ASSERT_NE(plain, nullptr);
        ASSERT_NE(twin, nullptr);
        auto opaqueImage = plain->loadTexture(opaquePath), twinImage = twin->loadTexture(twinPath);
        ASSERT_EQ(opaqueImage->pixelSize(), Size(40, 30));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            std::vector<PngImage> frames;
            for (const auto& pair : {std::pair{plain.get(), opaqueImage.get()}, std::pair{twin.get(), twinImage.get()}}) {
                Renderer& r = *pair.first;
                r.beginFrame(kBlack);
                // A coloured ground under the picture makes wrong blending show, for instance at
                // faded edges, where black could hide it.
                r.fillRect(translate(50, 50), {400, 300}, {40, 90, 160, 255});
                if (c.clip) r.pushClip(*c.clip);
                r.drawTexture(*pair.second, Rect(0, 0, 40, 30), c.toWorld, c.quad, c.tint, c.flipX, false);
                if (c.clip) r.popClip();
                r.endFrame();
                frames.push_back(save(r, pair.second == opaqueImage.get() ? "opaque-frame.png" : "twin-frame.png"));
            }
            ASSERT_TRUE(frames[0].loaded() && frames[1].loaded());
            int differ = 0;
            for (size_t i = 0; i < frames[0].pixels.size(); ++i) differ += !(frames[0].pixels[i] == frames[1].pixels[i]);
            EXPECT_EQ(differ, 0);
            // Rows 350 to 380 are design y 100 to 130, where every case puts some of its picture.
            // Without this, two frames that both lack the picture would count as equal.
            EXPECT_GT(frames[0].countNotIn({40, 90, 160, 255}, 100, 480 - 130, 140, 480 - 100), 0);  // drawn at all
        }
    }
}

// A turned image drawn the same way again comes from a kept turned copy: the first frame draws
// it turned directly, the next ones from the copy, and every one must give the same pixels, also
// after the image moved by whole pixels (the copy is reused) and where a clip cuts it.
TEST_F(SdlRenderer, TurnedImagesDrawnAgainGiveThePixelsOfTheFirstDraw) {
    const std::string path = dir + "/turned.png";
    // Alpha runs from 0 to 36 + 22 * 5 = 146, so no pixel is opaque and the ground shows through
    // everywhere. The product x * y wraps at 256, which gives blue sharp jumps.
    ASSERT_TRUE(test_support::writePng(path, 37, 23, [](int x, int y) {
        return Color4B{static_cast<std::uint8_t>(x * 7), static_cast<std::uint8_t>(y * 11),
                       static_cast<std::uint8_t>(x * y), static_cast<std::uint8_t>((x + y * 5) % 256)};
    }));
    struct Case {
        const char* name;
        float degrees, x, y;
        Size quad;
        Color4B tint = kWhite;
        bool flipX = false;
        std::optional<Rect> clip;
    } cases[] = {
        {"small turn", 7.5f, 100.3f, 200.6f, {37, 23}},
        {"scaled and turned", 131.2f, 300.7f, 150.2f, {61.3f, 37.7f}},
        {"tinted and faded", 250, 200, 300, {50, 40}, {200, 180, 255, 150}},
        {"flipped", 33, 400.5f, 250.5f, {37, 23}, kWhite, true},
        {"cut by a clip", 60, 500, 200, {80, 50}, kWhite, false, Rect(490, 180, 40, 60)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<PngImage> frames;
        // Moves the image and its clip by the same shift while the ground stays put, so the clip
        // cuts the same part of the image each time.
        auto draw = [&](Renderer& r, const engine::Texture& image, float shift) {
            r.beginFrame(kBlack);
            r.fillRect(translate(50, 50), {700, 380}, {40, 90, 160, 255});
            if (c.clip) r.pushClip(Rect(c.clip->origin.x + shift, c.clip->origin.y, c.clip->size.width, c.clip->size.height));
            r.drawTexture(image, {}, translate(c.x + shift, c.y) * rotateDegrees(c.degrees), c.quad, c.tint, c.flipX, false);
            if (c.clip) r.popClip();
            r.endFrame();
            return save(r, "turned-frame.png");
        };
        // Set up here because offscreen() leaves drawChangesOnly at its default. Identical frames
        // could otherwise be finished without drawing the image again, and the later frames would
        // prove nothing.
        engine::RenderSettings settings;
        settings.width = 800;
        settings.height = 480;
        settings.offscreen = true;
        settings.drawChangesOnly = false;  // every frame drawn whole
        auto r = engine::makeSdlRenderer(settings);
        ASSERT_NE(r, nullptr);
        auto image = r->loadTexture(path);
        for (int frame = 0; frame < 3; ++frame) frames.push_back(draw(*r, *image, 0));
        // Ten points are ten whole pixels at this size, so the image keeps its place within a
        // pixel.
        PngImage moved = draw(*r, *image, 10);
        // A new renderer has no kept copy, so its first frame at the shifted place is drawn
        // directly and serves as the reference for the moved one.
        auto fresh = engine::makeSdlRenderer(settings);
        auto freshImage = fresh->loadTexture(path);
        PngImage movedDirect = draw(*fresh, *freshImage, 10);
        ASSERT_TRUE(frames[0].loaded() && moved.loaded() && movedDirect.loaded());
        const Vec2 centre = (translate(c.x, c.y) * rotateDegrees(c.degrees)).apply({c.quad.width / 2, c.quad.height / 2});
        const int cx = static_cast<int>(centre.x), cy = 480 - static_cast<int>(centre.y);
        // In the clipped case the centre of the turned quad lies outside the clip, where only the
        // ground can show, so this check is left out.
        if (!c.clip) {
            EXPECT_GT(frames[0].countNotIn({40, 90, 160, 255}, cx - 3, cy - 3, cx + 3, cy + 3), 0);  // drawn at all
        }
        for (int frame = 1; frame < 3; ++frame) EXPECT_TRUE(frames[frame].pixels == frames[0].pixels) << "frame " << frame;
        EXPECT_TRUE(moved.pixels == movedDirect.pixels);
    }
}

// The window's kept frame is drawn in the window's own pixel format: every kind of draw, and
// the changed areas of a second frame, must give the colours the offscreen frame holds.
TEST_F(SdlRenderer, TheWindowsFrameHoldsTheColoursOfTheOffscreenFrame) {
    const std::string softPath = dir + "/soft.png", solidPath = dir + "/solid.png";
    // Here alpha wraps several times over the picture, so clear, faint and nearly opaque pixels
    // lie side by side.
    ASSERT_TRUE(test_support::writePng(softPath, 37, 23, [](int x, int y) {
        return Color4B{static_cast<std::uint8_t>(x * 7), static_cast<std::uint8_t>(y * 11),
                       static_cast<std::uint8_t>(x * y), static_cast<std::uint8_t>((x * 13 + y * 29) % 256)};
    }));
    ASSERT_TRUE(test_support::writePng(solidPath, 30, 20, [](int x, int y) {
        return Color4B{static_cast<std::uint8_t>(x * 8), 90, static_cast<std::uint8_t>(y * 12), 255};
    }));
    // Only some of the items move with the shift. From the second call on, a frame therefore mixes
    // areas that changed with areas that stayed the same.
    const auto draw = [&](Renderer& r, float shift) {
        auto soft = r.loadTexture(softPath), solid = r.loadTexture(solidPath);
        engine::TextStyle style;
        style.size = 20;
        auto label = r.text().render("牌局 1,234", style);
        r.beginFrame(kBlack);
        r.fillRect(translate(20, 20), {760, 440}, {40, 90, 160, 255});
        r.fillRect(translate(60 + shift, 60), {200, 120}, {250, 200, 20, 120});
        r.drawTexture(*solid, {}, translate(300, 300), {30, 20}, kWhite, false, false);
        r.drawTexture(*solid, {}, translate(350, 300), {75, 50}, {255, 255, 255, 140}, false, false);
        r.drawTexture(*soft, {}, translate(100, 250), {37, 23}, kWhite, false, false);
        r.drawTexture(*soft, {}, translate(160 + shift, 250), {92.5f, 57.5f}, {200, 160, 255, 200}, true, false);
        r.drawTexture(*soft, {}, translate(500 + shift, 200) * rotateDegrees(33), {74, 46}, kWhite, false, false);
        r.drawTexture(*soft, {}, translate(620, 120) * rotateDegrees(-71), {50, 31}, {255, 120, 120, 180}, true, true);
        r.pushClip(Rect(600, 300, 70, 50));
        r.drawTexture(*soft, {}, translate(590, 290) * rotateDegrees(12), {111, 69}, kWhite, false, false);
        r.popClip();
        if (label) r.drawTexture(*label, {}, translate(300 + shift, 400), label->pixelSize(), {255, 230, 120, 255}, false, false);
        r.endFrame();
    };
    auto offscreenFrame = offscreen(800, 480, true), windowFrame = offscreen(800, 480, false);
    ASSERT_NE(offscreenFrame, nullptr);
    ASSERT_NE(windowFrame, nullptr);
    // The faded rect covers x 60 to 260, then 77 to 277, then 63 to 263. The first move uncovers a
    // strip on its left and the second one on its right, and both must show the ground again.
    for (float shift : {0.0f, 17.0f, 3.0f}) {
        SCOPED_TRACE(shift);
        draw(*offscreenFrame, shift);
        draw(*windowFrame, shift);
        const PngImage expected = save(*offscreenFrame, "colours-offscreen.png"), got = save(*windowFrame, "colours-window.png");
        ASSERT_TRUE(expected.loaded() && got.loaded());
        int differ = 0;
        for (std::size_t i = 0; i < expected.pixels.size(); ++i) {
            const Color4B a = expected.pixels[i], b = got.pixels[i];
            // Alpha is left out of the comparison. All differing pixels are counted, but just the
            // first three are reported, to keep a broken frame from flooding the output.
            if (a.r != b.r || a.g != b.g || a.b != b.b) {
                if (differ++ < 3)
                    ADD_FAILURE() << "at " << i % 800 << "," << i / 800 << ": offscreen " << str(a) << " window " << str(b);
            }
        }
        EXPECT_EQ(differ, 0);
        // Two blank frames would match as well, so the scene must also hold plenty of colours.
        EXPECT_GT(expected.distinctColours(0, 0, 800, 480), 200);  // drawn at all
    }
}

TEST_F(SdlRenderer, TexturesMayOutliveTheirRenderer) {
    // Declared outside the inner block so that the renderer is destroyed first and the textures
    // are left without it.
    engine::TexturePtr image, label, missing;
    {
        auto r = offscreen(160, 96);
        ASSERT_NE(r, nullptr);
        image = r->loadTexture(quadrants);
        label = r->text().render("x", {});
        missing = r->loadTexture("none.png");
        r->beginFrame(kBlack);
        r->drawTexture(*missing, {}, {}, {64, 64}, kWhite);  // makes its caption
        r->endFrame();
    }
    EXPECT_EQ(image->pixelSize(), Size(2, 2));
    // Releasing a texture now must not reach for the renderer that is gone. Loaded picture, text
    // and placeholder are each let go in turn.
    image.reset();
    label.reset();
    missing.reset();
}

TEST_F(SdlRenderer, TexturesOfAnotherBackendAreIgnored) {
    auto headless = engine::makeHeadlessRenderer(RenderSettings{});
    auto foreign = headless->loadTexture(quadrants);
    auto r = offscreen(160, 96);
    ASSERT_NE(r, nullptr);
    r->beginFrame(kBlack);
    // The quad is as large as the design area, so if the foreign texture were drawn after all, the
    // count of pixels that are not black would show it.
    r->drawTexture(*foreign, Rect(0, 0, 2, 2), {}, {800, 480}, kWhite);
    r->endFrame();
    EXPECT_EQ(save(*r, "foreign.png").countNot(kBlack), 0);
}

}  // namespace
