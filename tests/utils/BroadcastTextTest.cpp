/*
 * Checks how a broadcast record becomes a coloured line of text. Both tests are tables whose rows
 * each feed one JSON record to getBroadcastContentByBrocadcast; the first reads only the colour of
 * the result, the second only its text. The trace set for each row tells which record a failed
 * comparison belongs to.
 */
#include <gtest/gtest.h>

#include <string>

#include "utils/Broadcast.h"

using nlohmann::json;

namespace {

struct ColorCase {
    const char* name;
    json record;
    engine::Color3B expected;
};

TEST(BroadcastTextTest, ColourByTypeColourFieldAndColorInt) {
    const engine::Color3B white{255, 255, 255}, green{0, 255, 0}, red{255, 0, 0}, yellow{255, 255, 0};
    // A non-zero colorInt comes first, even with type 0; then a usable polled colour, if the type
    // is at least 1; then the type's own colour, with white for unknown types. 0x00123456 gives
    // red 0x12, green 0x34 and blue 0x56.
    const ColorCase cases[] = {
        {"type 1", {{"type", 1}}, white},
        {"type 2", {{"type", 2}}, green},
        {"type 3", {{"type", 3}}, red},
        {"type 4", {{"type", 4}}, yellow},
        {"type beyond the table", {{"type", 9}}, white},
        {"no type", json::object(), white},
        {"polled colour wins over the type", {{"type", 2}, {"color", {10, 20, 30}}}, {10, 20, 30}},
        {"polled colour as a record", {{"type", 1}, {"color", {{"r", 1}, {"g", 2}, {"b", 3}}}}, {1, 2, 3}},
        {"type below 1 ignores the colour", {{"type", 0}, {"color", {10, 20, 30}}}, white},
        {"unusable colour falls back to the type", {{"type", 3}, {"color", {300, 0, 0}}}, red},
        {"colorInt red only", {{"type", 2}, {"colorInt", 0x00FF0000}}, red},
        {"colorInt channels in order", {{"type", 0}, {"colorInt", 0x00123456}}, {0x12, 0x34, 0x56}},
        {"colorInt wins over the polled colour", {{"type", 1}, {"color", {1, 2, 3}}, {"colorInt", 0xFF}}, {0, 0, 255}},
        {"colorInt 0 keeps the type's colour", {{"type", 4}, {"colorInt", 0}}, yellow},
    };
    for (const ColorCase& c : cases) {
        SCOPED_TRACE(c.name);
        const engine::Color3B got = utils::getBroadcastContentByBrocadcast(c.record).color;
        EXPECT_EQ(got.r, c.expected.r);
        EXPECT_EQ(got.g, c.expected.g);
        EXPECT_EQ(got.b, c.expected.b);
    }
}

TEST(BroadcastTextTest, TextJoinsNicknameAndMessageWithoutSpacesOrBreaks) {
    // The full-width colon appears only after a nickname that is not empty. The bytes E3 80 80 are
    // the ideographic space, which is removed like the ASCII ones.
    const struct {
        json record;
        std::string expected;
    } cases[] = {
        {{{"nickname", ""}, {"msg", " a b "}}, "ab"},
        {{{"nickname", "阿明"}, {"msg", " a b "}}, "阿明：ab"},
        {{{"msg", "第一\r\n第二\t第\xE3\x80\x80三"}}, "第一第二第三"},
        {{{"nickname", "小 王"}}, "小王："},
        {json::object(), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record.dump());
        EXPECT_EQ(utils::getBroadcastContentByBrocadcast(c.record).text, c.expected);
    }
}

}  // namespace
