/*
 * Draws the pay windows, offers, payment notice and alert on an offscreen stage, saves each
 * picture as a PNG and checks by pixel counts that a panel with dark text was drawn. Every picture
 * goes through draw(), which resets the global game, fills it with sample goods and only then runs
 * the callback that adds the popup to an overlay. The pictures therefore do not depend on each
 * other, and anything a popup needs must be set by draw() or inside its callback. expectReadable()
 * then judges the picture.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "config.h"
#include "config_extend.h"
#include "engine/Device.h"
#include "engine/FileUtils.h"
#include "game.h"
#include "dialog/DialogControlBack.h"
#include "pay/LayerFirstPay.h"
#include "pay/LayerPay.h"
#include "pay/LayerPaySuccess.h"
#include "pay/LayerQuickPay.h"
#include "pay/LayerThirdDiamond.h"
#include "pay/PayAlert.h"
#include "support/ArtStage.h"
#include "support/EngineTest.h"
#include "support/OffscreenScreen.h"
#include "support/PngImage.h"
#include "utils/Pay.h"

using nlohmann::json;
using engine::Color4B;

namespace {

// Prices are in hundredths of a yuan and goodsValue is whole yuan by integer division, so 600
// gives 6 and the 650 of the "6.5元礼包" row also gives 6.
json goods(const std::string& id, int price, const std::string& name, int firstPay = 0) {
    return {{"goodsId", id}, {"price", price}, {"goodsName", name}, {"goodsName2", name}, {"remarkDesc", "多送一成"},
            {"remark", "限时优惠"}, {"describe", "p" + id}, {"isfirstpay", firstPay}, {"goodsValue", price / 100},
            {"vm", 30000}, {"giveDiamond", 10}, {"ticket", 5}};
}

constexpr Color4B kBackdrop{40, 110, 70, 255};

class PayRender : public ::testing::Test {
protected:
    // The file lookup, the extended configuration and the game are shared by the whole process, so
    // they are reset here to keep the sample goods out of the next test.
    ~PayRender() override {
        engine::FileUtils::shared().reset();
        resetConfigExtend();
        resetGame();
    }

    // Draws what `build` puts on the overlays over a green lobby and keeps the PNG.
    test_support::PngImage draw(const std::string& file, const std::function<void()>& build) {
        engine::FileUtils::shared().reset();
        test_support::ArtStage stage;
        // A screen that is not ready gives back an empty image, which the loaded() check in
        // expectReadable() is there to catch.
        if (!stage.screen.ready()) return {};
        resetGame();
        // Has to follow resetGame(), which would otherwise wipe the mode the test chose.
        game.PayThird = payThird;
        game.configBase = {{"diamond_kf_tel", "客服电话：400-800-8000"},
                           {"diamond_bl_meno", "1元可兑换10钻石，钻石可兑换金币和道具"},
                           {"quickpaytips", "金币不足时#FFFFFF#充值6元#FFD200#\\n立得6万金币#FFFFFF"}};
        game.player = {{"vm", 123456}, {"rm", 30}};
        game.quicknewConfig = json::array({goods("7001", 200, "2万金币"), goods("7002", 600, "6万金币"),
                                           goods("7003", 3000, "30万金币")});
        game.tgoodsConfig = json::array({goods("5001", 600, "60钻石"), goods("5002", 3000, "300钻石"),
                                         goods("5003", 10000, "1000钻石")});
        game.firstGoodsConfig = goods("1001", 100, "首充礼包", 1);
        stage.runBackdrop(kBackdrop);
        // Runs after the goods are in place, since the popups and some callbacks read them from
        // game while they are being built.
        build();
        stage.env.clock.advance(0.5);  // past the pop-in
        return stage.save("pay", file);
    }

    // Drawn, and text drawn inside the panel: dark or light ink that neither the dimmed
    // backdrop nor a plain face has.
    static void expectReadable(const test_support::PngImage& png, const std::string& what) {
        // ASSERT leaves only this helper, so one missing picture is reported and the test still
        // goes on to draw the others.
        ASSERT_TRUE(png.loaded()) << what;
        // The pixel near the corner stands for the backdrop as the popup dimmed it. Comparing with
        // that pixel instead of kBackdrop keeps the check independent of how strong the dimming
        // is.
        EXPECT_GT(png.countNotIn(png.at(2, 2), 100, 60, 700, 420), 20000) << what;
        EXPECT_GT(png.darkInkIn(100, 60, 700, 420), 400) << what;
    }

    // Payment mode for the next draw() call. Tests change this member and not game.PayThird,
    // because draw() resets the game before it copies the value in.
    std::string payThird = "f";
};

TEST_F(PayRender, PayWindowsInBothModesAndWithTheBuyNowButton) {
    const json list = json::array({goods("1003", 1000, "10万金币"), goods("1002", 600, "6万金币"),
                                   goods("1007", 50000, "500万金币"), goods("1011", 650, "6.5元礼包")});
    expectReadable(draw("pay-window-prices.png", [&] { game.tipLayer->addChild(LayerPay::create({list, 1, 1, "", nullptr})); }),
                   "prices");
    expectReadable(draw("pay-window-names.png", [&] { game.tipLayer->addChild(LayerPay::create({list, 2, 2, "", nullptr})); }),
                   "names");
    expectReadable(draw("pay-window-single.png", [&] { game.tipLayer->addChild(LayerPay2::create({list, 1, 1, "", nullptr})); }),
                   "single");
    payThird = "t";
    expectReadable(draw("pay-window-buy-now.png", [&] { game.tipLayer->addChild(LayerPay::create({list, 2, 1, "", nullptr})); }),
                   "buy now");
}

TEST_F(PayRender, OffersNoticeAndAlerts) {
    expectReadable(draw("first-pay.png", [] { game.tipLayer->addChild(LayerFirstPay::create("")); }), "first pay");
    expectReadable(draw("quick-pay.png", [] { game.tipLayer->addChild(LayerQuickPay::create("")); }), "quick pay");
    expectReadable(draw("diamond-list.png", [] { game.tipLayer->addChild(LayerThirdDiamond::create("")); }), "diamonds");
    expectReadable(draw("pay-notice.png", [] { LayerPaySuccess::show("恭喜您充值成功，6万金币已到账！", 2); }), "notice");
    expectReadable(draw("pay-alert.png", [] { PayAlert::show("支付成功", "恭喜您，订单已成功!", "OK"); }), "alert");
    // The desktop's answer to a method button: the window with the notice over it.
    expectReadable(draw("pay-window-desktop.png",
                        [&] {
                            // The goods list is read inside the callback because draw() fills
                            // game.tgoodsConfig only just before calling it.
                            auto window = LayerPay::create({game.tgoodsConfig, 1, 1, "", nullptr});
                            game.tipLayer->addChild(window);
                            // The notice is a child of the window, not of the overlay, so its
                            // depth orders it among the window's own children and puts it on top
                            // of them.
                            window->addChild(DialogControlBack::create(nullptr, utils::noHostPaymentText("1003")),
                                             utils::kOrderInProgressDepth);
                        }),
                   "desktop pay notice");
}

}  // namespace
