// The quick-recharge badge: its motion by the gold against the bet step, and its tap.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Tag.h"
#include "pay/LayerQuickPay.h"
#include "support/SceneQuery.h"
#include "table/LayerPayAnim.h"
#include "table/TableFixture.h"

namespace {

using nlohmann::json;
using namespace table_test;

class LayerPayAnimTest : public TableBuildFixture {};

// Both limits are checked from each side. 301 is above 30 * 10 and 300 is not, while an integer
// quotient would give 30 for both, so the remainder has to count. The rows with step 0 fit the
// same comparison by multiplication: 5 is above 30 * 0, but 0 is not even above 15 * 0 and pulses.
TEST_F(LayerPayAnimTest, TheGoldAgainstTheBetStepChoosesTheMotion) {
    struct Case {
        const char* name;
        std::optional<std::int64_t> gold, step;
        bool pulse;
        float degrees;
    };
    const Case cases[] = {
        {"more than 30 steps", 301, 10, false, 100},
        {"30 steps", 300, 10, false, 240},
        {"just above 15 steps", 151, 10, false, 240},
        {"15 steps", 150, 10, true, 180},
        {"no step known, some gold", 5, 0, false, 100},
        {"no step known, no gold", 0, 0, true, 180},
        {"nothing known", std::nullopt, std::nullopt, true, 180},
    };
    LayerTable& t = sit(json::array({user(kOwnUid, 0)}), 0);
    auto badge = LayerPayAnim::addToTable(t);
    EXPECT_EQ(game.payAnim, badge);
    EXPECT_EQ(badge->parent(), &t);
    EXPECT_EQ(badge->localZOrder(), LayerPayAnim::kTableZ);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // degrees is the turn expected over the 3 s run below, so 240 means 80 degrees a second.
        const auto [pulse, degrees] = LayerPayAnim::tableLevelSpeed(c.gold, c.step);
        EXPECT_EQ(pulse, c.pulse);
        EXPECT_EQ(degrees, c.degrees);

        // Each call keeps the angle and scale reached, then turns on from there.
        clock.advance(0.5);
        badge->animPlay(c.gold, c.step);
        // Angle and scale are read after animPlay but before the clock moves, so the differences
        // below measure the new motion alone.
        const float angle = badge->payBg->rotation();
        const float scale = badge->payNode->scale();
        clock.advance(3.0);
        // The turns of all rows add up to far more than 360 degrees, so this difference holds only
        // while rotation() keeps growing and is not wrapped.
        EXPECT_NEAR(badge->payBg->rotation() - angle, c.degrees, 1.0f);
        // A motion without a pulse must also halt a pulse already running. The fifth row follows a
        // pulsing one and expects the scale to stay exactly where that pulse left it.
        if (c.pulse)
            EXPECT_NE(badge->payNode->scale(), scale);
        else
            EXPECT_EQ(badge->payNode->scale(), scale);
    }
    // A pulse from full size reaches 0.6 in 2 s.
    badge->payNode->stopAllActions();
    // The 2 s are counted from full size. Without the stop and this reset, the start would be
    // wherever the last pulse happened to be.
    badge->payNode->setScale(1);
    badge->animPlay(150, 10);
    clock.advance(2.0);
    EXPECT_NEAR(badge->payNode->scale(), LayerPayAnim::kPulseScale, 0.02f);
}

// The nodes of a subtree in the order they are drawn (children below zero first, then the node,
// then the others).
void inDrawOrder(const engine::Node& node, std::vector<const engine::Node*>& out) {
    // This relies on children() being sorted by z-order: the first loop ends at the first child
    // that is not below zero, and the second takes up the rest from the same index.
    const auto& children = node.children();
    std::size_t i = 0;
    for (; i < children.size() && children[i]->localZOrder() < 0; ++i) inDrawOrder(*children[i], out);
    out.push_back(&node);
    for (; i < children.size(); ++i) inDrawOrder(*children[i], out);
}

TEST_F(LayerPayAnimTest, TheSeatsAndTheirStakesAreDrawnOverItsTurningBackground) {
    // The bottom right seat's stake plate lies where the turning background reaches.
    json users = json::array();
    for (int pos = 0; pos < 5; ++pos) {
        json u = user(kOwnUid + pos, pos, 4);
        u["gamingVm"] = 500;
        users.push_back(u);
    }
    LayerTable& t = sit(users, 0);
    // addToTable is not called here, so the badge has to be in game.payAnim by the time sit
    // returns.
    ASSERT_TRUE(game.payAnim);
    auto badge = std::dynamic_pointer_cast<LayerPayAnim>(game.payAnim);
    ASSERT_TRUE(badge && badge->payBg);
    std::vector<const engine::Node*> order;
    inDrawOrder(t, order);
    // Gives a node's index in drawing order; a higher index is painted later and so lies on top. A
    // node that is not found yields order.size(), which the assertion on the background rules out.
    const auto at = [&order](const engine::Node* n) { return std::find(order.begin(), order.end(), n) - order.begin(); };
    const auto background = at(badge->payBg.get());
    ASSERT_LT(background, static_cast<long>(order.size()));
    for (int location = 1; location <= 5; ++location) {
        SCOPED_TRACE(location);
        auto seatBadge = t.playerNode->getChildByTag(100 + location);
        ASSERT_TRUE(seatBadge);
        for (int tag : {TAG::FOLLOW_VM_BG, TAG::GAMING_VM}) EXPECT_GT(at(seatBadge->getChildByTag(tag).get()), background);
    }
}

TEST_F(LayerPayAnimTest, ATapOpensTheQuickPayWindowOnThePopupOverlay) {
    LayerTable& t = sit(json::array({user(kOwnUid, 0)}), 0);
    auto badge = LayerPayAnim::addToTable(t);
    testsupport::tap(*badge->payBtn);
    frame();
    std::shared_ptr<LayerQuickPay> window;
    // The window is picked out by type, because the overlay may hold other children too.
    for (const auto& child : game.tipLayer->children())
        if (auto w = std::dynamic_pointer_cast<LayerQuickPay>(child)) window = w;
    ASSERT_TRUE(window);
    EXPECT_EQ(window->localZOrder(), LayerPayAnim::kQuickPayDepth);
}

}  // namespace
