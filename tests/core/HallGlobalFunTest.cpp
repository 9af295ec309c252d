/*
 * Checks how amounts, multipliers and fire marks are laid out as child nodes. A test hands an
 * empty parent to a drawing function, then turns the children into short texts with drawn() and
 * compares them and the returned end x with numbers worked out beforehand.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <engine/Label.h>
#include <engine/Node.h>
#include <engine/Sprite.h>

#include "HallGlobalFun.h"

namespace {

// What one call drew, in drawing order: "digits@x,y" for the label, "wan@x,y"/"qian@x,y" for marks.
std::vector<std::string> drawn(const engine::NodePtr& parent) {
    std::vector<std::string> out;
    for (const auto& child : parent->children()) {
        std::string what;
        if (auto label = std::dynamic_pointer_cast<engine::LabelAtlas>(child)) {
            what = label->string();
        } else if (auto sprite = std::dynamic_pointer_cast<engine::Sprite>(child)) {
            // An image that is neither mark is reported by its path, which is how the fire row is
            // checked with the same helper.
            what = sprite->source() == HallGlobalFun::WAN_IMAGE    ? "wan"
                   : sprite->source() == HallGlobalFun::QIAN_IMAGE ? "qian"
                                                                   : sprite->source();
        }
        // The positions are centres only while the anchor is the middle, so a changed anchor must
        // fail here too.
        EXPECT_EQ(child->anchorPoint().x, 0.5f);
        EXPECT_EQ(child->anchorPoint().y, 0.5f);
        out.push_back(what + "@" + std::to_string(static_cast<int>(child->position().x)) + "," +
                      std::to_string(static_cast<int>(child->position().y)));
    }
    return out;
}

// end is the x the call returns, where whatever comes next on the row can start.
struct AmountCase {
    std::int64_t amount;
    float x;
    std::vector<std::string> expected;
    float end;
};

// Digits are 14 wide: 9999 ends at 4 x 14 = 56. From 10'000 the amount is counted in ten
// thousands, from 10'000'000 in ten millions, so 15'000 gives 1.5, shown as 2, and 25'000'000
// gives 2.5, shown as 3. The unit is chosen before rounding: 9'999'999 becomes 1000 with one mark,
// not 1 with two, and ends at 100 + 56 + 14 = 170.
TEST(HallGlobalFun, AmountsAreShortenedRoundedUpWithTheirMarks) {
    const AmountCase cases[] = {
        {9'999, 0, {"9999@7,10"}, 56},
        {10'000, 0, {"wan@3,9", "1@-14,10"}, 28},
        {15'000, 0, {"wan@3,9", "2@-14,10"}, 28},
        {50'000, 0, {"wan@3,9", "5@-14,10"}, 28},
        {9'999'999, 100, {"wan@145,9", "1000@107,10"}, 170},
        {10'000'000, 0, {"qian@3,9", "wan@23,9", "1@-14,10"}, 49},
        {25'000'000, 0, {"qian@3,9", "wan@23,9", "3@-14,10"}, 49},
        {120, 0, {"120@0,10"}, 42},
        {45, 0, {"45@-7,10"}, 28},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount);
        auto parent = engine::Node::create();
        const float end = HallGlobalFun::getNumLabelAtlas(parent, c.amount, c.x, 10);
        EXPECT_EQ(drawn(parent), c.expected);
        EXPECT_FLOAT_EQ(end, c.end);
    }
}

TEST(HallGlobalFun, FireRowAndMultiplierNumber) {
    auto parent = engine::Node::create();
    HallGlobalFun::getNumFire(parent, 0, 10, 20);
    // A count of zero adds no node, which also lets the same parent serve the next call.
    EXPECT_EQ(parent->childCount(), 0u);

    HallGlobalFun::getNumFire(parent, 3, 10, 20);
    const std::string fire = HallGlobalFun::FIRE_IMAGE;
    // Marks stand 30 apart and the first is already one step in: 10 + 30 = 40, then 70 and 100.
    EXPECT_EQ(drawn(parent), (std::vector<std::string>{fire + "@40,20", fire + "@70,20", fire + "@100,20"}));

    auto numbers = engine::Node::create();
    // Two digits advance x by three widths of 14, one more than the digits themselves take.
    EXPECT_FLOAT_EQ(HallGlobalFun::getMultipleNumAtlas(numbers, 12, 50, 5), 50 + 14 * 3);
    ASSERT_EQ(numbers->childCount(), 1u);
    auto label = std::dynamic_pointer_cast<engine::LabelAtlas>(numbers->children()[0]);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->string(), "12");
    EXPECT_EQ(label->charMapFile(), HallGlobalFun::MULTIPLY_FONT);
    EXPECT_FLOAT_EQ(label->scaleX(), 0.6f);
    EXPECT_FLOAT_EQ(label->position().x, 43);
}

}  // namespace
