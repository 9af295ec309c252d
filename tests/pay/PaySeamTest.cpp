/*
 * Checks two places where the pay popups meet the rest of the game: what closing a pay window
 * leaves behind, and what the offers hand to the replaceable purchase step. It needs no server,
 * only a bare tip layer and a recording function in place of showPayPrompt. The purchase steps and
 * the game are global, so each test starts and ends by resetting them.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "game.h"
#include "pay/LayerFirstPay.h"
#include "pay/LayerPay.h"
#include "pay/LayerQuickPay.h"
#include "support/EngineTest.h"
#include "utils/PurchaseEntry.h"

using nlohmann::json;

namespace {

class PaySeamTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        resetGame();
        utils::resetPurchaseEntrySteps();
        game.tipLayer = engine::Layer::create();
    }
    // A test may have installed a step that captures its local variables by reference. Resetting
    // the steps here keeps a later purchase from calling into variables that are gone.
    void TearDown() override {
        utils::resetPurchaseEntrySteps();
        resetGame();
    }
};

TEST_F(PaySeamTest, ClosingAPayWindowRunsItsStepClearsTheOpenPurchaseAndRemovesIt) {
    int closed = 0;
    auto window = LayerPay2::create({json::array({{{"goodsId", 3}}}), 1, 1, "房间金币不足", [&] { ++closed; }});
    game.tipLayer->addChild(window, 999);
    game.payOther = std::static_pointer_cast<engine::Node>(window);

    window->close();
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(isSet(game.payOther));
    EXPECT_EQ(window->parent(), nullptr);

    // Without a close step it still clears and leaves.
    auto plain = LayerPay::create({});
    game.tipLayer->addChild(plain);
    // The open purchase may be a node, as above, or a plain true; isSet() counts both as set and
    // close() has to clear both.
    game.payOther = true;
    plain->close();
    EXPECT_FALSE(isSet(game.payOther));
    EXPECT_EQ(game.tipLayer->childCount(), 0u);
}

TEST_F(PaySeamTest, OffersPlaceTheirGoodsWithThemselvesAsTheTarget) {
    struct Placed {
        engine::NodePtr target;
        json order;
    };
    std::vector<Placed> placed;
    // Records the order instead of starting a payment, so the test sees exactly what each offer
    // passes on. The capture of placed is valid until TearDown() puts the steps back.
    utils::purchaseEntrySteps().showPayPrompt = [&](engine::NodePtr target, json order, bool direct,
                                                    std::optional<int>, std::function<void()>) {
        EXPECT_FALSE(direct);
        placed.push_back({std::move(target), std::move(order)});
    };
    // goodsName2 is the field that must come out as the order's tradeName. There is no "code"
    // here, and the order must not gain one.
    const json goods = {{"goodsId", 9}, {"price", 600}, {"goodsName2", "首充礼包"}};
    auto first = LayerFirstPay::create(goods, "大厅主动发起");
    auto quick = LayerQuickPay::create(goods, "房间主动充值");
    first->buy();
    quick->buy();

    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(placed[0].target, first);
    EXPECT_EQ(placed[1].target, quick);
    EXPECT_EQ(placed[0].order["goodsId"], 9);
    EXPECT_EQ(placed[0].order["tradeName"], "首充礼包");
    EXPECT_EQ(placed[1].order["source"], "房间主动充值");
    EXPECT_FALSE(placed[0].order.contains("code"));
}

}  // namespace
