/*
 * Checks form encoding against a table of plain and encoded pairs: a space becomes +, a literal +
 * becomes %2B, and a character outside ASCII is escaped byte by byte, so 中 gives three escapes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/UrlEncode.h"

TEST(UrlEncode, FormEncodingTable) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"abcXYZ0189", "abcXYZ0189"},
        {"*-._", "*-._"},
        {" ", "+"},
        {"a b  c", "a+b++c"},
        {"+", "%2B"},
        {"&=?/#%", "%26%3D%3F%2F%23%25"},
        {"~!'()", "%7E%21%27%28%29"},
        {"{\"uid\":7}", "%7B%22uid%22%3A7%7D"},
        {"\r\n\t", "%0D%0A%09"},
        {"中", "%E4%B8%AD"},
        {"昵称 1", "%E6%98%B5%E7%A7%B0+1"},
        {std::string("\x00\xff", 2), "%00%FF"},
    };
    for (const auto& [text, encoded] : cases) EXPECT_EQ(engine::urlFormEncode(text), encoded) << text;
}
