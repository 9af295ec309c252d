/*
 * Checks how text is measured, broken into lines and rendered, and how a font is chosen. Most
 * tests use a headless renderer, which measures but returns no texture; the last two compare it
 * with an SDL renderer running offscreen. Expected sizes are mostly built from other measurements,
 * such as a number of lines times one line's height, so they hold for whatever default font is in
 * use.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/Backend.h"
#include "engine/LineBreak.h"
#include "support/PngImage.h"

using engine::Renderer;
using engine::RenderSettings;
using engine::Size;
using engine::TextStyle;

namespace {

// Tests using this path need the font installed there; otherwise the default font would be
// measured in its place.
constexpr const char* kLatinFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Leaving out the dimensions measures the text unboxed. A width with height 0 wraps the text and
// lets the height follow the lines; giving both fixes the box.
TextStyle style(float size, Size dimensions = {}, std::string font = {}) {
    TextStyle s;
    s.size = size;
    s.dimensions = dimensions;
    s.font = std::move(font);
    return s;
}

class RenderText : public ::testing::Test {
protected:
    void SetUp() override { renderer = engine::makeHeadlessRenderer(RenderSettings{}); }
    Size measure(const std::string& text, const TextStyle& s) { return renderer->text().measure(text, s); }
    // Height of one unwrapped line in the default font, the unit for the expected heights below.
    float lineHeight(float size) { return measure("Ag", style(size)).height; }

    std::unique_ptr<Renderer> renderer;
};

TEST_F(RenderText, WiderTextAndLargerSizesMeasureLarger) {
    const char* growing[] = {"i", "ii", "iii W", "iii WW"};
    for (int i = 1; i < 4; ++i)
        EXPECT_GT(measure(growing[i], style(20)).width, measure(growing[i - 1], style(20)).width) << growing[i];
    EXPECT_GT(measure("中文", style(20)).width, measure("中", style(20)).width);
    EXPECT_GT(measure("abc", style(30)).width, measure("abc", style(20)).width);
    EXPECT_GT(measure("abc", style(30)).height, measure("abc", style(20)).height);
    // Without a box, empty text has no height either, unlike a text of empty lines.
    EXPECT_EQ(measure("", style(20)), Size(0, 0));
}

TEST_F(RenderText, ChineseUsesTheCjkDefaultFontAtAboutOneEmPerCharacter) {
    // The CJK font draws Chinese full width; a font without those glyphs would not.
    Size s = measure("中文字体", style(20));
    // Four characters at size 20 make 80, with a tenth allowed for the font's own metrics.
    EXPECT_NEAR(s.width, 80, 8);
    EXPECT_GT(s.height, 18);
}

TEST_F(RenderText, EachNewlineAddsALineAndTheWidestLineSetsTheWidth) {
    float line = lineHeight(20);
    // With a zero line height the height checks below would compare 0 with 0 and prove nothing.
    ASSERT_GT(line, 0);
    // A trailing newline opens one more line, so "ab\n" has two and "\n\n" three. "\r\n" is one
    // break, and the carriage return adds no width.
    struct Case {
        const char* text;
        int lines;
        const char* widest;
    } cases[] = {
        {"ab\ncdef", 2, "cdef"},
        {"abcd\nx\ny", 3, "abcd"},
        {"ab\n", 2, "ab"},
        {"\n\n", 3, ""},
        {"ab\r\ncd", 2, "ab"},
    };
    for (const auto& c : cases) {
        Size s = measure(c.text, style(20));
        EXPECT_FLOAT_EQ(s.height, c.lines * line) << c.text;
        EXPECT_FLOAT_EQ(s.width, measure(c.widest, style(20)).width) << c.text;
    }
}

TEST_F(RenderText, TextWrapsGreedilyAtTheGivenWidth) {
    float line = lineHeight(20);
    // Same words throughout, so every line of n words has the same width.
    const float twoWords = measure("aaa aaa", style(20)).width;
    const float oneWord = measure("aaa", style(20)).width;
    const float twoChars = measure("中文", style(20)).width;
    // The reported width is the box's, even if the lines are narrower, as with 10000. In the box
    // for two characters plus 1, a third still does not fit, so five characters fall as 2, 2 and
    // 1. Twelve letters in a box for three give four lines.
    struct Case {
        const char* text;
        float width;
        int lines;
    } cases[] = {
        {"aaa aaa aaa", twoWords, 2},          // "aaa aaa" / "aaa"
        {"aaa aaa aaa", twoWords - 1, 3},      // one word per line
        {"aaa aaa aaa", 10000, 1},
        {"aaa    aaa", oneWord + 1, 2},        // spaces at a break are dropped
        {"中文中文中文", twoChars, 3},          // Chinese breaks between characters
        {"中文中文中", twoChars + 1, 3},
        {"aaaaaaaaaaaa", oneWord, 4},          // a word wider than the box breaks inside
        {"aaa\naaa aaa", twoWords, 2},
        {"aaa\naaa aaa", oneWord, 3},
    };
    for (const auto& c : cases) {
        Size s = measure(c.text, style(20, {c.width, 0}));
        EXPECT_FLOAT_EQ(s.width, c.width) << c.text << " in " << c.width;
        EXPECT_FLOAT_EQ(s.height, c.lines * line) << c.text << " in " << c.width;
    }
}

// A unit is a piece that no line break may split. Closing marks join the unit before them and
// opening marks the one after, so "（手" and "费）" stay whole. Latin words stay in one piece, while
// Chinese characters otherwise stand alone. A mark with nothing to join, such as a comma at the
// start of the text, forms its own unit.
TEST(LineBreak, ClosingPunctuationNeverStartsALineNorOpeningEndsOne) {
    struct Case {
        const char* text;
        std::vector<std::string> units;  // spaces shown as " "
    } cases[] = {
        {"中文，中文。", {"中", "文，", "中", "文。"}},
        {"转账（手续费）", {"转", "账", "（手", "续", "费）"}},
        {"规则）》。", {"规", "则）》。"}},
        {"《「书名」》", {"《「书", "名」》"}},
        {"收取2%)的", {"收", "取", "2%)", "的"}},
        {"中文)和", {"中", "文)", "和"}},
        {"中文,和", {"中", "文,", "和"}},
        {"中(文", {"中", "(文"}},
        {"见[注", {"见", "[注"}},
        {"a (b) c", {"a", " ", "(b)", " ", "c"}},
        {"好 ，再", {"好", " ", "，", "再"}},  // a space stays a place to break
        {"（", {"（"}},
        {"，开头", {"，", "开", "头"}},
        {"hi all", {"hi", " ", "all"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> got;
        for (const auto& unit : engine::lineBreakUnits(c.text)) got.push_back(unit.text);
        EXPECT_EQ(got, c.units) << c.text;
    }
}

TEST_F(RenderText, AWrappedLineTakesTheCharacterBeforeAClosingMark) {
    // Four characters a line: "中文中文" / "，中文中" would start a line with the comma; the
    // fourth character goes down with it, "中文中" / "文，中文" / "中".
    const float fourChars = measure("中文中文", style(20)).width;
    EXPECT_FLOAT_EQ(measure("中文中文，中文中", style(20, {fourChars, 0})).height, 3 * lineHeight(20));
    // "中文中（" / "中文中文" would end a line with the bracket: it goes down with what it opens.
    EXPECT_FLOAT_EQ(measure("中文中（中文中文", style(20, {fourChars, 0})).height, 3 * lineHeight(20));
}

TEST_F(RenderText, GivenDimensionsAreTheMeasuredBox) {
    EXPECT_EQ(measure("a long text that needs several lines", style(20, {120, 40})), Size(120, 40));
    // The box holds even with nothing in it, while unboxed empty text measures zero.
    EXPECT_EQ(measure("", style(20, {120, 40})), Size(120, 40));
}

TEST_F(RenderText, FontNamesThatAreNotFontFilesFallBackToTheDefault) {
    const std::string dir = test_support::testOutputDir("render-text");
    const std::string broken = dir + "/broken.ttf";
    // The temporary stream closes at the end of the statement, so the contents are on disk before
    // the font is tried.
    std::ofstream(broken) << "not a font";
    const std::string notFont = dir + "/notes.txt";
    std::ofstream(notFont) << "hello";

    const std::string sample = "Hamburgefonstiv 123";
    const Size byDefault = measure(sample, style(20));
    // The list mixes literals with std::string values; c_str() gives the elements one type, as the
    // braces require.
    for (const std::string name : {"Helvetica", "arial", "missing/font.ttf", notFont.c_str(), broken.c_str()})
        EXPECT_EQ(measure(sample, style(20, {}, name)), byDefault) << name;

    // A real font file is used, so it measures unlike the default.
    EXPECT_NE(measure(sample, style(20, {}, kLatinFont)).width, byDefault.width);
}

TEST_F(RenderText, ConfiguredDefaultFontAndRelativeFontPathsUnderSearchRoots) {
    const std::string sample = "Hamburgefonstiv 123";
    // Reference width with the font named by its full path. The settings below must reach the same
    // font in other ways and so give this width.
    const float latin = measure(sample, style(20, {}, kLatinFont)).width;

    RenderSettings settings;
    settings.fontPath = kLatinFont;
    auto latinDefault = engine::makeHeadlessRenderer(settings);
    EXPECT_FLOAT_EQ(latinDefault->text().measure(sample, style(20)).width, latin);
    // A name that is no font file falls back to the configured font, not to the built-in default.
    EXPECT_FLOAT_EQ(latinDefault->text().measure(sample, style(20, {}, "Helvetica")).width, latin);

    // Clears the configured font, so only the search roots can lead to the Latin one. The first
    // root does not exist and must not stop the search from reaching the second.
    settings = {};
    settings.searchRoots = {"/nonexistent", "/usr/share/fonts/truetype"};
    auto rooted = engine::makeHeadlessRenderer(settings);
    EXPECT_FLOAT_EQ(rooted->text().measure(sample, style(20, {}, "dejavu/DejaVuSans.ttf")).width, latin);

    settings = {};
    settings.fontPath = "/nonexistent/font.ttf";  // unusable setting: the CJK font still serves
    auto fallback = engine::makeHeadlessRenderer(settings);
    // The right-hand side comes from the fixture's renderer, which runs with default settings.
    EXPECT_EQ(fallback->text().measure("中文字体", style(20)), measure("中文字体", style(20)));
}

TEST_F(RenderText, HeadlessAndSdlBackendsMeasureAlike) {
    // Must be set before the renderer is made, since SDL reads it when its video starts. A driver
    // already chosen in the environment is kept.
    if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    RenderSettings settings;
    settings.offscreen = true;
    settings.width = 320;
    settings.height = 192;
    auto sdl = engine::makeSdlRenderer(settings);
    // Stops the test here, as the renderer is dereferenced below.
    ASSERT_NE(sdl, nullptr);
    const std::pair<std::string, TextStyle> cases[] = {
        {"Hello, world", style(20)},
        {"中文 and text\nsecond line", style(26)},
        {"a wrapped line of words and 中文字符", style(18, {90, 0})},
        {"boxed", style(14, {50, 70}, kLatinFont)},
    };
    for (const auto& [text, s] : cases) EXPECT_EQ(sdl->text().measure(text, s), measure(text, s)) << text;
}

TEST_F(RenderText, HeadlessRendersNoTextureButSdlRendersOneOfTheMeasuredSize) {
    EXPECT_EQ(renderer->text().render("abc", style(20)), nullptr);

    if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    RenderSettings settings;
    settings.offscreen = true;
    auto sdl = engine::makeSdlRenderer(settings);
    ASSERT_NE(sdl, nullptr);
    // Covers free size, a fixed width with free height, and a fully fixed box, where the texture
    // must be exactly 61 x 33.
    for (const TextStyle& s : {style(20), style(20, {90, 0}), style(16, {61, 33})}) {
        const std::string text = "中文 text\nmore";
        auto texture = sdl->text().render(text, s);
        ASSERT_NE(texture, nullptr);
        Size m = sdl->text().measure(text, s);
        // Measured sizes may be fractional while textures have whole pixels, so both sides round
        // up and no edge of the text is cut off.
        EXPECT_EQ(texture->pixelSize(), Size(std::ceil(m.width), std::ceil(m.height)));
        EXPECT_FALSE(texture->isPlaceholder());
    }
    EXPECT_EQ(sdl->text().render("", style(20)), nullptr);
}

}  // namespace
