#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "framework_extend/StringHelpers.h"

using nlohmann::json;

namespace {

// "中" is three bytes, "é" two: both count 2.
const std::string kZh = "中";

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

TEST(StringHelpers, DisplayWidthCountsCharactersByLeadByteAndDropsStrayBytes) {
    struct Case {
        std::string text;
        int width;
    } cases[] = {
        {"", 0},
        {"abc", 3},
        {kZh + "a" + kZh, 5},
        {"\xC3\xA9", 2},               // two-byte character
        {"\xF0\x9F\x98\x80", 2},       // four-byte character
        {std::string("a\0b", 3), 2},   // NUL starts no character
        {"\x80\xBF\xF8\xFF" "a", 1},   // continuation bytes and 248..255 count nothing
    };
    for (const auto& c : cases) EXPECT_EQ(stringex::displayWidth(c.text), c.width) << c.text;
}

TEST(StringHelpers, FormatNumAtTheBoundariesOfEachUnitStep) {
    struct Case {
        json n;
        std::optional<std::string> text;
    } cases[] = {
        {nullptr, std::nullopt},
        {1000000, "100万"},
        {1999999, "199万"},        // fraction cut, not rounded
        {999999, "100.0万"},       // "%.1f" rounds
        {100000, "10.0万"},
        {99999, "10.00万"},
        {10000, "1.00万"},
        {9999, "9999"},
        {-50000, "-50000"},        // negative numbers stay as they are
        {12.5, "12.5"},
        {"abc", "abc"},
        {"2000000", "2000000"},    // a text is not a number here
    };
    for (const auto& c : cases) EXPECT_EQ(stringex::formatNum(c.n), c.text) << c.n.dump();
}

TEST(StringHelpers, ShortNameCutsAtTheShowWidthAndNeverComesOutWiderThanTheLimit) {
    struct Case {
        std::string name;
        int maxWidth;
        std::optional<int> showWidth;
        std::string result;
    } cases[] = {
        {"abcdefghijkl", 10, 8, "abcdefgh.."},
        {repeat(kZh, 6), 10, 8, repeat(kZh, 4) + ".."},
        {repeat(kZh, 6), 12, 10, repeat(kZh, 6)},          // fits: unchanged
        {"abcdefghijk", 10, std::nullopt, "abcdefg.."},    // show width defaults to 10 - 3
        {"abcdefghij", 10, std::nullopt, "abcdefghij"},
        // Where the show width leaves no room for "..", fewer characters are kept: four
        // Chinese characters (width 8) under (7, 7) would come out at width 10 otherwise.
        {repeat(kZh, 4), 7, 7, repeat(kZh, 2) + ".."},
        {"abcdefghijk", 10, 10, "abcdefgh.."},              // not the 12 wide "abcdefghij.."
        {repeat(kZh, 7), 12, 12, repeat(kZh, 5) + ".."},
        // A wide character that would step past the room stays out.
        {"a" + kZh + "a" + kZh + "a" + kZh + "aa", 10, 8, "a" + kZh + "a" + kZh + "a.."},
        {"abc", 2, std::nullopt, ".."},
    };
    for (const auto& c : cases) {
        const std::string shortName = stringex::getShortName(c.name, c.maxWidth, c.showWidth);
        EXPECT_EQ(shortName, c.result) << c.name << " (" << c.maxWidth << ")";
        if (shortName != c.name) {
            EXPECT_LE(stringex::displayWidth(shortName), c.maxWidth) << c.name;
            EXPECT_LT(stringex::displayWidth(shortName), stringex::displayWidth(c.name)) << c.name;
        }
    }
    EXPECT_EQ(stringex::getShortName(std::nullopt, 10, 8), "");
    EXPECT_EQ(stringex::getShortName("abc", std::nullopt), "");
}

TEST(StringHelpers, NulByteIsLostOnlyWhenTheTextIsRebuilt) {
    const std::string withNul("ab\0cd", 5);
    EXPECT_EQ(stringex::getShortName(withNul, 10, 8), withNul);  // fits: returned as is
    EXPECT_EQ(stringex::splitTextLines(withNul, 10), std::make_pair(withNul, 1));
    const std::string longNul = std::string("abcdef\0ghijkl", 13);
    EXPECT_EQ(stringex::getShortName(longNul, 10, 8), "abcdefgh..");
    EXPECT_EQ(stringex::splitTextLines(longNul, 6).first, "abcdef\nghijkl");
}

TEST(StringHelpers, SplitTextLinesBreaksAtTheWidthAndCarriesTheExcess) {
    struct Case {
        std::string text;
        int maxWidth;
        std::string lines;
        int count;
    } cases[] = {
        {"short", 17, "short", 1},
        {"abc", 3, "abc", 1},
        // Exactly twice the width: two full lines and no empty third one.
        {"abcdef", 3, "abc\ndef", 2},
        {repeat(kZh, 9), 9, repeat(kZh, 5) + "\n" + repeat(kZh, 4), 2},  // 10 then 1 + 8
        {"abcdefg", 3, "abc\ndef\ng", 3},
        // Chinese over an odd width: the ninth character reaches 18, the next line starts at
        // 1, so the second break comes after eight more characters (1 + 16 = 17).
        {repeat(kZh, 18), 17, repeat(kZh, 9) + "\n" + repeat(kZh, 8) + "\n" + kZh, 3},
        {repeat(kZh, 17), 17, repeat(kZh, 9) + "\n" + repeat(kZh, 8), 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(stringex::splitTextLines(c.text, c.maxWidth), std::make_pair(c.lines, c.count))
            << c.text << " at " << c.maxWidth;
    }
}

TEST(StringHelpers, CheckIntFloorsNumbersAndNumericTextsAndZeroesTheRest) {
    struct Case {
        json value;
        std::int64_t result;
    } cases[] = {
        {-1.5, -2}, {"7.9", 7}, {nullptr, 0}, {"abc", 0}, {"", 0}, {" 12 ", 12},
        {"-3.2", -4}, {true, 0}, {9007199254740993LL, 9007199254740993LL}, {json::array(), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(checkInt(c.value), c.result) << c.value.dump();
        EXPECT_EQ(checkFlootInt(c.value), c.result) << c.value.dump();
    }
    EXPECT_EQ(checkString(nullptr), "");
    EXPECT_EQ(checkString(12), "12");
    EXPECT_EQ(checkString(1.5), "1.5");
    EXPECT_EQ(checkString("x"), "x");
}

TEST(StringHelpers, PopTakesFromEitherEndAndRefusesNonLists) {
    json list = {1, 2, 3};
    EXPECT_EQ(tablex::pop(list), json(1));
    EXPECT_EQ(tablex::popEnd(list), json(3));
    EXPECT_EQ(list, json({2}));
    EXPECT_EQ(tablex::pop(list), json(2));
    EXPECT_EQ(tablex::pop(list), std::nullopt);
    EXPECT_EQ(tablex::popEnd(list), std::nullopt);
    EXPECT_EQ(list, json::array());
    json record = {{"a", 1}};
    EXPECT_EQ(tablex::pop(record), std::nullopt);
    EXPECT_EQ(record, (json{{"a", 1}}));

    EXPECT_TRUE(tablex::notEmpty(json{0}));
    EXPECT_FALSE(tablex::notEmpty(json::array()));
    EXPECT_FALSE(tablex::notEmpty(json{{"a", 1}}));
    EXPECT_EQ(tablex::len(json{{"a", 1}, {"b", false}, {"c", nullptr}, {"d", 0}}), 2u);
}

TEST(StringHelpers, HashMapsKeysToValuesOrRowsAndLaterRowsWin) {
    const json rows = json::array({
        {{"id", 1}, {"name", "a"}},
        {{"id", 2}, {"name", false}},
        {{"id", 1}, {"name", "c"}},
        {{"name", "no key"}},
        {{"id", "x"}},
    });
    const json byName = tablex::hash(rows, "id", "name");
    EXPECT_EQ(byName, (json{{"1", "c"}, {"2", {{"id", 2}, {"name", false}}}, {"x", {{"id", "x"}}}}));
    const json byRow = tablex::hash(json{{"k1", {{"id", 5}}}, {"k2", {{"id", 6}}}}, "id");
    EXPECT_EQ(byRow, (json{{"5", {{"id", 5}}}, {"6", {{"id", 6}}}}));
    EXPECT_EQ(tablex::hash(json(3), "id"), json::object());
}

}  // namespace
