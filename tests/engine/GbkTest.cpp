/*
 * Pins the GBK to UTF-8 conversion with known byte pairs, one long text and malformed input.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/TextEncoding.h"

using engine::gbkToUtf8;

TEST(Gbk, ChineseWordsConvertToUtf8) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"\xD6\xD0\xCE\xC4", "中文"},
        {"\xC4\xE3\xBA\xC3", "你好"},
        {"\xC8\xFD\xD5\xC5\xC5\xC6", "三张牌"},
        {"\xBB\xB6\xD3\xAD\xB9\xE2\xC1\xD9", "欢迎光临"},
        {"\xF3\x77\xD3\xFD", "體育"},  // 體 is GBK beyond GB2312
        {"vip 3 \xC6\xCB\xBF\xCB!", "vip 3 扑克!"},
        {"", ""},
    };
    for (const auto& [gbk, utf8] : cases) EXPECT_EQ(gbkToUtf8(gbk), utf8) << utf8;
}

TEST(Gbk, LongTextConvertsWhole) {
    std::string gbk, utf8;
    // 10,000 bytes of GBK grow to 15,000 of UTF-8, so output room taken from the input's length
    // would cut the text.
    for (int i = 0; i < 5000; ++i) {
        gbk += "\xD6\xD0";
        utf8 += "中";
    }
    EXPECT_EQ(gbkToUtf8(gbk), utf8);
}

TEST(Gbk, BytesThatAreNotGbkAreRefused) {
    // Two inputs end on a lead byte; \xA1 is one, but 0x20 is no trail byte.
    for (const std::string& bad : {std::string("\xD6"), std::string("ab\xD6\xD0\xCE"), std::string("\xFF\xFF"), std::string("\xA1\x20")})
        EXPECT_EQ(gbkToUtf8(bad), std::nullopt) << bad.size();
}
