/*
 * Pins the exact output of the formatting helpers: card bytes, chip piles, amounts, times, text
 * widths, colours and card sprites. Most tests are tables with values on both sides of a limit, so
 * a changed limit or rounding shows up as one failing row. Tests that touch shared state put it
 * back: the clock test restores TZ, the countdown test resets game, and the sprite fixture swaps
 * the resource reader and empties the frame cache.
 */
#include <cstdlib>
#include <ctime>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/Resources.h"
#include "support/EngineTest.h"
#include "game.h"
#include "utils/Format.h"

using nlohmann::json;

namespace {

// The high half of the byte is the suit counted from 0, and the low half is the rank. 0x3D gives 3
// + 1 = suit 4 and rank 13. The frame name takes the rank as first argument but puts the suit
// first in the text.
TEST(Format, CardByteGivesRankSuitAndFrameName) {
    struct Case {
        int byte;
        int rank;
        int suit;
    } cases[] = {{0x3D, 13, 4}, {0x01, 1, 1}, {0x1A, 10, 2}, {0x2B, 11, 3}, {0x0C, 12, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(utils::getCardValue(c.byte), c.rank) << c.byte;
        EXPECT_EQ(utils::getCardColor(c.byte), c.suit) << c.byte;
    }
    EXPECT_EQ(utils::cardFrameName(13, 4), "card_4_13.png");
}

// The first three numbers are cards and the fourth is the hand type, which keeps its place. Null,
// a null card or too few entries give no result instead of a partly sorted hand.
TEST(Format, SortCardTypeRanksTheAceAboveTheKingAndKeepsTheType) {
    // ace of suit 1, king of suit 4, two of suit 2, hand type 3
    EXPECT_EQ(utils::sortCardType(json{0x01, 0x3D, 0x12, 3}), (json{0x12, 0x3D, 0x01, 3}));
    EXPECT_EQ(utils::sortCardType(json{0x2C, 0x05, 0x1B, 1}), (json{0x05, 0x1B, 0x2C, 1}));
    EXPECT_EQ(utils::sortCardType(nullptr), std::nullopt);
    EXPECT_EQ(utils::sortCardType(json{0x01, nullptr, 0x12, 3}), std::nullopt);
    EXPECT_EQ(utils::sortCardType(json{0x01, 0x12}), std::nullopt);
}

// Takes as many of the largest chip as fit, then goes on to the next smaller: 12700 becomes 10000
// + 2000 + 500 + 200. Zero and negative amounts give an empty pile.
TEST(Format, ChipPileIsGreedyAndDropsARestBelowTen) {
    using Pile = std::map<std::int64_t, std::int64_t>;
    EXPECT_EQ(utils::addChipVm(12700), (Pile{{10000, 1}, {2000, 1}, {500, 1}, {200, 1}}));
    EXPECT_EQ(utils::addChipVm(5), Pile{});
    EXPECT_EQ(utils::addChipVm(0), Pile{});
    EXPECT_EQ(utils::addChipVm(-300), Pile{});
    EXPECT_EQ(utils::addChipVm(15000007), (Pile{{5000000, 3}}));  // rest 7 not shown
    EXPECT_EQ(utils::addChipVm(39), (Pile{{20, 1}, {10, 1}}));
    const std::int64_t chips[] = {30, 100};  // ascending, as CHIP_VM
    // With custom chips, 190 takes one 100, and the remaining 90 takes three 30s. The array is
    // ascending although the largest chip is used first.
    EXPECT_EQ(utils::addChipVm(190, chips), (Pile{{100, 1}, {30, 3}}));
}

TEST(Format, AmountTextsAtTheUnitBoundaries) {
    // 万 is 10,000 and 亿 is 100,000,000. Decimals are cut: 1513512 / 10000 = 151.3512 becomes
    // 151.35. transNumber shortens from 100,000 and transNumber2 already from 10,000, while
    // transNumber3 also shortens negative amounts. transNumber4 shows two fixed decimals below
    // 1000 units and none from there on, and it changes to 亿 only at 1,000,000,000.
    struct Case {
        const char* name;
        std::string got;
        std::string want;
    } cases[] = {
        {"tn 99999", utils::transNumber(99999), "99999"},
        {"tn 100000", utils::transNumber(100000), "10万"},
        {"tn -500000", utils::transNumber(-500000), "-500000"},
        {"tn 1513512/0", utils::transNumber(1513512, 0), "151万"},
        {"tn 1513512/1", utils::transNumber(1513512, 1), "151.3万"},
        {"tn 1513512/2", utils::transNumber(1513512, 2), "151.35万"},
        {"tn 1500000/2", utils::transNumber(1500000, 2), "150万"},       // shortest form
        {"tn 1510000/2", utils::transNumber(1510000, 2), "151万"},
        {"tn 1519999/1", utils::transNumber(1519999, 1), "151.9万"},     // cut, not rounded
        {"tn 99999999/2", utils::transNumber(99999999, 2), "9999.99万"},
        {"tn 100000000", utils::transNumber(100000000), "1亿"},
        {"tn 168165376/2", utils::transNumber(168165376, 2), "1.68亿"},
        {"tn 168165376/3", utils::transNumber(168165376, 3), "1亿"},     // other modes: none
        {"tn huge", utils::transNumber(9223372036854775807LL, 2), "92233720368.54亿"},
        {"tn2 9999", utils::transNumber2(9999), "9999"},
        {"tn2 10000", utils::transNumber2(10000), "1万"},
        {"tn2 12700", utils::transNumber2(12700, 2), "1万"},
        {"tn2 99999999", utils::transNumber2(99999999, 2), "9999万"},
        {"tn2 168165376/1", utils::transNumber2(168165376, 1), "1.6亿"},
        {"tn3 99999", utils::transNumber3(99999), "99,999"},
        {"tn3 -12345", utils::transNumber3(-12345), "-12,345"},
        {"tn3 -99999", utils::transNumber3(-99999), "-99,999"},
        {"tn3 999", utils::transNumber3(999), "999"},
        {"tn3 -100", utils::transNumber3(-100), "-100"},
        {"tn3 100000", utils::transNumber3(100000), "10万"},
        {"tn3 -100000", utils::transNumber3(-100000), "-10万"},
        {"tn3 -1513512/1", utils::transNumber3(-1513512, 1), "-151.3万"},  // toward zero
        {"tn3 -1513512/2", utils::transNumber3(-1513512, 2), "-151.35万"},
        {"tn3 -99999999/1", utils::transNumber3(-99999999, 1), "-9999.9万"},
        {"tn3 -100000000", utils::transNumber3(-100000000), "-1亿"},
        {"tn3 -168165376/2", utils::transNumber3(-168165376, 2), "-1.68亿"},
        {"tn3 168165376/1", utils::transNumber3(168165376, 1), "1.6亿"},
        {"tn4 99999", utils::transNumber4(99999), "99999"},
        {"tn4 100000", utils::transNumber4(100000), "10.00万"},
        {"tn4 512000", utils::transNumber4(512000), "51.20万"},
        {"tn4 1513512", utils::transNumber4(1513512), "151.35万"},
        {"tn4 9999999", utils::transNumber4(9999999), "999.99万"},
        {"tn4 10000000", utils::transNumber4(10000000), "1000万"},
        {"tn4 500000000", utils::transNumber4(500000000), "50000万"},
        {"tn4 999999999", utils::transNumber4(999999999), "99999万"},
        {"tn4 1000000000", utils::transNumber4(1000000000), "10.00亿"},
        {"tn4 2147483647", utils::transNumber4(2147483647), "21.47亿"},
        {"tn4 99999999999", utils::transNumber4(99999999999), "999.99亿"},
        {"tn4 100000000000", utils::transNumber4(100000000000), "1000亿"},
        {"nc 99999", utils::numConversion(99999), "99999"},
        {"nc 150000", utils::numConversion(150000), "15万金币"},
        {"nc 1513512", utils::numConversion(1513512), "151.3512万金币"},
        {"nc 100010", utils::numConversion(100010), "10.001万金币"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

TEST(Format, TimeTexts) {
    // timeTranslate has no hours, so 3600 seconds read 60:00. timeConversion rounds started
    // minutes up, which is why 61 seconds give 2 minutes and 3599 give 60. timeConversion2 cuts
    // instead, so 7199 seconds stay at 1 hour 59.
    struct Case {
        std::string got;
        std::string want;
    } cases[] = {
        {utils::timeTranslate(65), "01:05"},
        {utils::timeTranslate(3600), "60:00"},
        {utils::timeTranslate(0), "00:00"},
        {utils::timeTranslate(6000), "100:00"},
        {utils::timeTranslate(-5), "00:00"},
        {utils::timeConversion(0), "0秒钟"},
        {utils::timeConversion(-3), "0秒钟"},
        {utils::timeConversion(59), "59秒钟"},
        {utils::timeConversion(60), "1分钟"},
        {utils::timeConversion(61), "2分钟"},
        {utils::timeConversion(3599), "60分钟"},
        {utils::timeConversion(3600), "1小时0分钟"},
        {utils::timeConversion(7200), "2小时0分钟"},
        {utils::timeConversion(7201), "2小时1分钟"},
        {utils::timeConversion(3600 + 3599), "1小时60分钟"},
        {utils::timeConversion2(0), "0秒"},
        {utils::timeConversion2(59), "59秒"},
        {utils::timeConversion2(65), "1分5秒"},
        {utils::timeConversion2(3599), "59分59秒"},
        {utils::timeConversion2(3600), "1时0分"},
        {utils::timeConversion2(7199), "1时59分"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Format, TimeNowsIsTheLocalClockTime) {
    const char* old = std::getenv("TZ");
    // The value is copied because setenv may invalidate the pointer that getenv returned.
    const std::string saved = old ? old : "";
    // POSIX zone strings count westwards, so "CST-8" lies eight hours east of UTC. tzset makes the
    // C library read the new value.
    setenv("TZ", "CST-8", 1);  // UTC+8, no summer time
    tzset();
    const std::time_t moment = 1700000000;  // 2023-11-14 22:13:20 UTC
    EXPECT_EQ(utils::timeNows(moment), "06:13");
    // Going back 22 hours and 8 minutes gives 00:05:20 UTC, which is 08:05 in this zone.
    EXPECT_EQ(utils::timeNows(moment - 22 * 3600 - 8 * 60), "08:05");  // leading zeros
    setenv("TZ", "UTC0", 1);
    tzset();
    EXPECT_EQ(utils::timeNows(moment), "22:13");
    // A variable that was not set before is removed and not left empty. The checks above are
    // EXPECT ones, so a failure still reaches this line.
    if (old) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
    tzset();
}

TEST(Format, TextWidthCountAndFilters) {
    const std::string twoZhOneLetter = "中文a";
    // A three-byte character counts 2 and a letter 1, so the width is 2 + 2 + 1 = 5, while
    // stringCount below gives 3 characters.
    EXPECT_DOUBLE_EQ(utils::length(twoZhOneLetter), 5);
    EXPECT_DOUBLE_EQ(utils::length("\xC3\xA9"), 1.5);  // two-byte character
    EXPECT_DOUBLE_EQ(utils::length(""), 0);
    EXPECT_EQ(utils::stringCount(twoZhOneLetter), 3);
    EXPECT_EQ(utils::stringCount("ab\xC3\xA9"), 3);

    // Removes line breaks and tabs but keeps both kinds of space. The literal is split before "e"
    // because a hex escape would otherwise take that letter as another digit.
    EXPECT_EQ(utils::filterLineBreak("a\nb\r\tc d\xE3\x80\x80" "e"), "abc d\xE3\x80\x80" "e");
    EXPECT_EQ(utils::filterLineBreakAndSpace("a\nb\r\tc d\xE3\x80\x80" "e"), "abcde");
    // Only the whole ideographic space goes; other characters sharing its lead byte stay.
    EXPECT_EQ(utils::filterLineBreakAndSpace("\xE3\x80\x81 \xE3\x80\x80"), "\xE3\x80\x81");
}

TEST(Format, CountdownToAMomentTakesTheServerClockOffsetIntoAccount) {
    resetGame();
    EXPECT_EQ(utils::getBetweenTime(1000, 900), 100);
    // The offset is subtracted from the time left: 1000 - 900 - 30.4 = 69.6. A moment already past
    // gives a negative result and is not raised to 0.
    game.deltaTime = 30.4;
    EXPECT_EQ(utils::getBetweenTime(1000, 900), 70);  // 69.6 rounds to 70
    EXPECT_EQ(utils::getBetweenTime(800, 900), -130);
    resetGame();
}

TEST(Format, InputLengthFollowsWhetherTheTextHoldsMultiByteLeadsAndGuidsDiffer) {
    // The second argument is the limit for plain text, the third the one for text in which
    // multi-byte characters are found.
    EXPECT_EQ(utils::setInputLength("abc123", 12, 6), 12);
    EXPECT_EQ(utils::setInputLength("ab\xE4\xBD\xA0", 12, 6), 6);  // its continuation bytes are in the range
    EXPECT_EQ(utils::setInputLength("\xC3", 12, 6), 12);              // a lone lead byte above it is not
    EXPECT_EQ(utils::setInputLength("", 12, 6), 12);
    const std::string a = utils::guid(), b = utils::guid();
    EXPECT_EQ(a.size(), 32u);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(a, b);
}

TEST(Format, HexColourReadsThreePairs) {
    EXPECT_EQ(utils::hex2c3b("FF8000"), (engine::Color3B{255, 128, 0}));
    // Called without the namespace on purpose, as the function must be reachable by its global
    // name too. Lower-case digits are accepted as well.
    EXPECT_EQ(hex2c3b("00ff7f"), (engine::Color3B{0, 255, 127}));
    // A pair that cannot be read gives 0 for its own channel only, and so does a pair missing at
    // the end.
    EXPECT_EQ(utils::hex2c3b("12zz34"), (engine::Color3B{0x12, 0, 0x34}));
    EXPECT_EQ(utils::hex2c3b("ABCD"), (engine::Color3B{0xAB, 0xCD, 0}));
}

// An atlas with a single frame, suit 4 and rank 13, which is card byte 0x3D. Any other card is
// therefore missing even when the atlas has been loaded.
const char* kCardAtlasText = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
  <key>frames</key>
  <dict>
    <key>card_4_13.png</key>
    <dict>
      <key>frame</key><string>{{0,0},{70,96}}</string>
      <key>offset</key><string>{0,0}</string>
      <key>rotated</key><false/>
      <key>sourceSize</key><string>{70,96}</string>
    </dict>
  </dict>
  <key>metadata</key>
  <dict><key>format</key><integer>2</integer></dict>
</dict>
</plist>)";

// Serves the card atlas from memory and records each path asked for, so the tests can tell when
// loading happens. The frame cache is shared by the whole process and is emptied first, or a frame
// from an earlier test could hide a missing load.
class CardSpriteTest : public testsupport::EngineTest {
protected:
    CardSpriteTest() {
        engine::SpriteFrameCache::instance().removeAll();
        // The reader looks at atlasThere on each call, so a test can make the atlas appear or
        // vanish halfway. An empty optional stands for a file that does not exist.
        engine::resources::setReader([this](const std::string& path) -> std::optional<std::string> {
            reads.push_back(path);
            if (path == "texture/cards.plist" && atlasThere) return std::string(kCardAtlasText);
            return std::nullopt;
        });
    }
    ~CardSpriteTest() override {
        // The reader captures this, so it must be taken out before the fixture's members are
        // destroyed.
        engine::resources::setReader(nullptr);
        engine::SpriteFrameCache::instance().removeAll();
    }
    bool atlasThere = true;
    std::vector<std::string> reads;
};

TEST_F(CardSpriteTest, CardSpriteLoadsTheAtlasOnDemand) {
    EXPECT_EQ(utils::getCardSpriteFrame(0x3D), nullptr);  // only looks, never loads
    EXPECT_TRUE(reads.empty());

    auto king = utils::getCardSprite(0x3D);
    ASSERT_NE(king, nullptr);
    ASSERT_NE(king->spriteFrame(), nullptr);
    EXPECT_EQ(king->source(), "#card_4_13.png");
    EXPECT_EQ(king->spriteFrame()->texturePath, "texture/cards.png");
    EXPECT_EQ(king->contentSize(), (engine::Size{70, 96}));
    // Only the plist goes through the reader, and just once; the texture path is known from the
    // frame without the image being read.
    EXPECT_EQ(reads, std::vector<std::string>{"texture/cards.plist"});
    EXPECT_NE(utils::getCardSpriteFrame(0x3D), nullptr);

    EXPECT_EQ(utils::getCardSprite(0), nullptr);
    EXPECT_EQ(utils::getCardSprite(-1), nullptr);
    EXPECT_EQ(utils::getCardSprite(0x01), nullptr);  // not in the atlas
}

TEST_F(CardSpriteTest, MissingCardArtNeverCrashes) {
    atlasThere = false;
    EXPECT_EQ(utils::getCardSprite(0x3D), nullptr);
    // Unlike getCardSprite, which returns null, this one gives a placeholder sprite, so callers
    // still get a node to place.
    auto placeholder = utils::getCardValueSprite(13, 4);
    ASSERT_NE(placeholder, nullptr);
    EXPECT_TRUE(placeholder->isMissingImage());

    // The earlier failure must not be remembered: once the atlas is there, the same call loads it
    // and returns the real card.
    atlasThere = true;
    auto real = utils::getCardValueSprite(13, 4);
    ASSERT_NE(real, nullptr);
    EXPECT_FALSE(real->isMissingImage());
    EXPECT_EQ(real->source(), "#card_4_13.png");
}

}  // namespace
