/*
 * Checks the text helpers, which count, weigh and cut UTF-8 text and cope with broken bytes,
 * together with general helpers for chip amounts, random strings, word masking, tag removal,
 * compression and folders. The tests call free functions and share no state. Many of them run a
 * table of inputs and expected results, where the odd rows fix the behaviour at a limit or on bad
 * input.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/ScratchFolder.h"
#include "tq_framework/utf8.h"
#include "tq_framework/utils.h"

namespace {

using nlohmann::json;

const std::string kFourByte = "\xF0\x9F\x98\x80";  // one character of four bytes

// A first byte above ASCII weighs its character's full size, and each other byte weighs 0.5. A
// Chinese character is thus 3 + 2 x 0.5 = 4, and three of them with two ASCII letters make 13. A
// character cut short weighs only the bytes that are there.
TEST(Utf8Test, CountsWeightsAndCutsByTheFirstByte) {
    struct Case {
        const char* what;
        std::string text;
        std::size_t len;
        double length;
    };
    const std::vector<Case> cases = {
        {"empty", "", 0, 0},
        {"three Chinese and two ASCII", "你好吗ab", 5, 13},
        {"four-byte character", "a" + kFourByte + "b", 3, 0.5 + 4 + 1.5 + 0.5},
        {"two-byte character", "\xC3\xA9", 1, 2.5},
        {"stray continuation bytes", "\x80\x80", 2, 1},
        {"cut-short character at the end", "a\xE4\xB8", 2, 0.5 + 3 + 0.5},
        {"lone first byte", "\xF0", 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(tq::utf8::len(c.text), c.len);
        EXPECT_DOUBLE_EQ(tq::utf8::length(c.text), c.length);
        // Cutting never reads past the end and pieces add up to the text.
        std::string joined;
        // Character positions start at 1, so the loop runs up to and including the length.
        for (std::size_t i = 1; i <= c.len; ++i) joined += tq::utf8::sub(c.text, i, 1);
        EXPECT_EQ(joined, c.text);
    }
}

TEST(Utf8Test, SubTakesWholeCharacters) {
    struct Case {
        std::string text;
        std::size_t start, count;
        std::string expected;
    };
    // A start past the end gives an empty text, and a count that is too large stops at the end.
    // Broken characters are returned with the bytes they have.
    const std::vector<Case> cases = {
        {"abc", 5, 2, ""},      {"abc", 2, 5, "bc"},     {"abc", 1, 0, ""},
        {"你好吗ab", 2, 2, "好吗"}, {"你好吗ab", 3, 2, "吗a"}, {"x" + kFourByte + "y", 2, 1, kFourByte},
        {"a\xE4\xB8", 2, 1, "\xE4\xB8"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tq::utf8::sub(c.text, c.start, c.count), c.expected) << c.text << " " << c.start << " " << c.count;

    // The second argument is a byte offset counted from 0, unlike the positions of sub(). Offset 1
    // is the first of the three bytes after the a.
    EXPECT_EQ(tq::utf8::charSize("a你", 1), 3u);
    EXPECT_EQ(tq::utf8::charSize("a你", 3), 1u);  // a continuation byte
    EXPECT_EQ(tq::utf8::charSize("a", 1), 0u);
    EXPECT_EQ(tq::utf8::charSize("a\xE4", 1), 1u) << "clamped to what is there";
}

// The limit applies to the kept characters and not to the suffix. With a limit of 7 the second
// character would reach 8 and is dropped, and with 3 not even the first one fits.
TEST(Utf8Test, NickNamesAreShortenedToWholeCharacters) {
    EXPECT_EQ(tq::utf8::formatNickName("abcd", 2, ".."), "abcd");           // weighs exactly 2
    EXPECT_EQ(tq::utf8::formatNickName("张三丰abc", 8, "..."), "张三...");  // 4 + 4
    EXPECT_EQ(tq::utf8::formatNickName("张三丰", 7, "..."), "张...");
    EXPECT_EQ(tq::utf8::formatNickName("张三", 3, "..."), "...");
}

TEST(TqUtilsTest, FormatChipsByMagnitude) {
    struct Case {
        json chips, expected;
    };
    // Amounts below 10000 stay numbers, and larger ones become text in units of 10000 or
    // 100000000. Whole units have no decimals, others have two: 15000 / 10000 gives 1.50. The sign
    // does not affect the unit, and values that are not numbers give 0.
    const std::vector<Case> cases = {
        {9999, 9999},           {-9999, -9999},       {10000, "1万"},          {15000, "1.50万"},
        {-15000, "-1.50万"},    {99990000, "9999万"}, {100000000, "1亿"},      {200000000, "2亿"},
        {150000000, "1.50亿"},  {"15000", 0},         {nullptr, 0},            {123.5, 123.5},
        {1234567890123LL, "12345.68亿"},
    };
    for (const Case& c : cases) EXPECT_EQ(tq::utils::formatChips(c.chips), c.expected) << c.chips.dump();
}

TEST(TqUtilsTest, RandomStringsDrawFromTheirDictionary) {
    const std::string plain = tq::utils::randomString();
    EXPECT_EQ(plain.size(), 12u);
    EXPECT_EQ(plain.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz"), std::string::npos);

    std::set<char> seen;
    // The 200 letters drawn from a dictionary of ten make it practically certain that more than
    // five different ones appear.
    for (int i = 0; i < 50; ++i) {
        const std::string easy = tq::utils::randomEasyString(4);
        EXPECT_EQ(easy.size(), 4u);
        EXPECT_EQ(easy.find_first_not_of("abcdefghkm"), std::string::npos) << easy;
        seen.insert(easy.begin(), easy.end());
    }
    EXPECT_GT(seen.size(), 5u) << "draws are spread over the dictionary";

    // The length counts dictionary entries, not bytes: three entries of three bytes each make 9
    // bytes.
    EXPECT_EQ(tq::utils::randomString(3, {"好"}), "好好好");
    EXPECT_EQ(tq::utils::randomString(0), "");
}

TEST(TqUtilsTest, KeyWordsAreMaskedOnePerCharacterAcrossSpaces) {
    const tq::utils::KeyWords words = {"ab", "坏人", "**x"};
    struct Case {
        std::string text, expected;
    };
    // Spaces inside a match are masked too, so "a b" becomes three stars. In "abx" the first word
    // gives "**x", which the third word then matches. The literal with the stray byte is split
    // because the b would otherwise be read as part of the hex escape.
    const std::vector<Case> cases = {
        {"ab", "**"},
        {"xa by", "x***y"},
        {"你是坏 人吗", "你是***吗"},
        {"abx", "***"},  // tested on the text as masked so far
        {"ba", "ba"},
        {"a\x80" "b", "**"},  // a byte that cannot begin a character is dropped
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(tq::utils::filterKeyWords(c.text, words), c.expected) << c.text;
}

TEST(TqUtilsTest, HtmlTagsAndCrLfAreRemoved) {
    EXPECT_EQ(tq::utils::filterHTML("<b>金币</b>\r\n<font color='red'>x</font>"), "金币x");
    // A lone angle bracket is no tag, and a line feed or carriage return on its own stays. Only
    // the pair is removed.
    EXPECT_EQ(tq::utils::filterHTML("a < b\n"), "a < b\n");
    EXPECT_EQ(tq::utils::filterHTML("a\rb"), "a\rb");
}

TEST(TqUtilsTest, ZipRoundTripsAndRefusesGarbage) {
    const std::string text(1000, 'x');
    const std::string packed = tq::utils::zip(text);
    EXPECT_LT(packed.size(), text.size());
    EXPECT_EQ(tq::utils::unzip(packed), text);
    // Data that cannot be unpacked gives no value, which differs from an empty text.
    EXPECT_EQ(tq::utils::unzip("not zlib"), std::nullopt);
}

TEST(TqUtilsTest, MkdirMakesOneFolderOrTheWholePathFromTheRoot) {
    scratch::ScratchFolder folder;
    EXPECT_TRUE(tq::utils::mkdir(folder.path()));  // exists already
    EXPECT_TRUE(tq::utils::mkdir(folder / "one"));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "one"));
    // The folder a does not exist yet, so making b inside it must fail without the second
    // argument.
    EXPECT_FALSE(tq::utils::mkdir(folder / "a/b"));  // one level only
    EXPECT_TRUE(tq::utils::mkdir(folder / "a//b/c", true));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "a/b/c"));
    // A plain file in the middle of the path cannot hold a folder, so even the recursive form
    // reports failure.
    scratch::writeBytes(folder / "file", "x");
    EXPECT_FALSE(tq::utils::mkdir(folder / "file/sub", true));

    EXPECT_DOUBLE_EQ(tq::utils::distance({0, 0}, {3, 4}), 5);
    EXPECT_GT(tq::utils::getTime(), 1.6e9);
}

}  // namespace
