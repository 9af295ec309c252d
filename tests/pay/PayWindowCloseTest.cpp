/*
 * Checks that closing a pay window runs its close step once, clears game.payOther and takes the
 * window off the tip layer, with or without a close step.
 */
#include <gtest/gtest.h>


#include "game.h"
#include "pay/LayerPay.h"
#include "support/EngineTest.h"
#include "utils/PurchaseEntry.h"

using nlohmann::json;

namespace {

class PayWindowCloseTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        resetGame();
        utils::resetPurchaseEntrySteps();
        game.tipLayer = engine::Layer::create();
    }
    // The steps and the game are global, so they are put back for whichever test runs next.
    void TearDown() override {
        utils::resetPurchaseEntrySteps();
        resetGame();
    }
};

TEST_F(PayWindowCloseTest, ClosingAPayWindowRunsItsStepClearsTheOpenPurchaseAndRemovesIt) {
    int closed = 0;
    auto window = LayerPay2::create({json::array({{{"goodsId", 3}}}), 1, 1, "房间金币不足", [&] { ++closed; }});
    game.tipLayer->addChild(window, 999);
    // Marks this window as the open purchase; close() must clear the mark, or the game would still
    // count a purchase as open.
    game.payOther = std::static_pointer_cast<engine::Node>(window);

    window->close();
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(isSet(game.payOther));
    EXPECT_EQ(window->parent(), nullptr);

    // Without a close step it still clears and leaves.
    auto plain = LayerPay::create({});
    game.tipLayer->addChild(plain);
    // A bare true also counts as an open purchase, so clearing must not depend on a node being
    // stored.
    game.payOther = true;
    plain->close();
    EXPECT_FALSE(isSet(game.payOther));
    EXPECT_EQ(game.tipLayer->childCount(), 0u);
}

}  // namespace
