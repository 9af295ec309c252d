#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "WordsFilters.h"
#include "engine/FileUtils.h"
#include "init.h"
#include "support/BuildPaths.h"

namespace {

class WordsFiltersTest : public ::testing::Test {
protected:
    ~WordsFiltersTest() override {
        WordsFilters::reset();
        engine::FileUtils::shared().reset();
        std::error_code ignored;
        if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
    }
    // A folder on the search path holding a word list of the test's making.
    void serveList(const std::string& content) {
        char pattern[] = "/tmp/words-filter-XXXXXX";
        folder = mkdtemp(pattern);
        std::ofstream(folder / WordsFilters::kWordListFile, std::ios::binary) << content;
        engine::FileUtils::shared().addSearchPath(folder.string());
    }

    std::filesystem::path folder;
};

struct Case {
    const char* name;
    const char* text;
    const char* masked;
};

void expectMasks(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const utils::Shielded got = utils::isShield(c.text);
        EXPECT_EQ(got.masked, c.masked);
        EXPECT_EQ(got.changed, std::string(c.text) != c.masked);
    }
}

TEST_F(WordsFiltersTest, EveryOccurrenceBecomesOneAsteriskPerCharacterUpToSix) {
    WordsFilters::setWords({"傻逼", "fuck", "一二三四五六七", "枪支"});
    expectMasks({
        {"clean text", "今天手气不错", "今天手气不错"},
        {"empty text", "", ""},
        {"two characters mid-sentence", "你这个傻逼别跑", "你这个**别跑"},
        {"seven characters", "甲一二三四五六七乙", "甲******乙"},
        {"case-sensitive", "FUCK you, fuck", "FUCK you, ****"},
        {"three times, side by side too", "傻逼傻逼a傻逼", "****a**"},
        {"two entries", "卖枪支的傻逼", "卖**的**"},
    });
}

TEST_F(WordsFiltersTest, OverlappingAndNestedWordsLeaveNoBannedCharacterVisible) {
    // Applied one after another on the text as the earlier ones left it, "法轮" would leave
    // "功" of "法轮功" visible, "ab" would leave "c" of "bc", and "哈哈" the last "哈".
    WordsFilters::setWords({"法轮", "ab", "bc", "法轮功", "哈哈", "大麻烟"});
    expectMasks({
        {"nested", "练法轮功吧", "练***吧"},
        {"overlapping entries", "xabcx", "x***x"},
        {"the same entry overlapping itself", "哈哈哈!", "***!"},
        {"touching occurrences stay runs of their own", "ababababc", "*********"},
        {"longer entry alone", "大麻烟卷", "***卷"},
    });
}

TEST_F(WordsFiltersTest, AStarRepeatsTheByteBeforeIt) {
    // "a*b": b after any number of a; in a Chinese entry the star follows the last byte of a
    // character, so "黄*片" matches "黄片" (the character once, its last byte not again).
    WordsFilters::setWords({"xa*b", "黄*片"});
    expectMasks({
        {"no a", "xb!", "**!"},
        {"many a", "xaaab!", "*****!"},
        {"Chinese", "看黄片", "看**"},
        {"written out", "黄*片", "黄*片"},
    });
}

TEST_F(WordsFiltersTest, ListComesFromTheSearchPath) {
    serveList("傻逼\r\n\r\nfuck\n枪支");
    EXPECT_EQ(WordsFilters::parseWordList("傻逼\r\n\r\nfuck\n枪支"), (std::vector<std::string>{"傻逼", "fuck", "枪支"}));
    // Read on first use when nothing loaded it.
    EXPECT_EQ(utils::isShield("fuck 枪支").masked, "**** **");

    // The start-up loader reads it as well; an unreadable list does not stop the start-up.
    WordsFilters::reset();
    std::filesystem::remove(folder / WordsFilters::kWordListFile);
    EXPECT_FALSE(WordsFilters::load());
    EXPECT_TRUE(WordsFilters::words().empty());
    EXPECT_FALSE(utils::isShield("fuck").changed);
}

TEST_F(WordsFiltersTest, ShippedListLoads) {
    engine::FileUtils::shared().addSearchPath(CLIENT_RES_DIR);
    ASSERT_TRUE(WordsFilters::load());
    EXPECT_FALSE(WordsFilters::words().empty());
    EXPECT_TRUE(utils::isShield("你个傻逼").changed);
}

}  // namespace
