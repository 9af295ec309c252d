// The shop's gold tab and its notice and confirmation dialogs drawn off screen by the SDL2
// backend with the drawn art set; the PNGs stay under build/test-output/shop/ for people to
// look at. Each is checked for being drawn at all and for Chinese text inside one label.

#include <gtest/gtest.h>

#include "dialog/LayerGoldSell.h"
#include "dialog/LayerJJMarketHistory.h"
#include "dialog/LayerShopDialog.h"
#include "dialog/LayerVIPHelp.h"
#include "hall/HallFixture.h"
#include "hall/LobbyShot.h"
#include "dialog/LayerChoiceMode.h"
#include "Tag.h"
#include "hall/LayerShop.h"
#include "support/ArtStage.h"
#include "hall/ShopMarketPage.h"
#include "support/ArtSet.h"
#include "support/OffscreenScreen.h"
#include "support/PngImage.h"

namespace {

using namespace hall_test;
using nlohmann::json;

// Draws the shop in its different tabs and dialogs, one PNG per state. A test hands drawAndCheck a
// file name, a callback that builds the layers, and a text to look for in a label. drawAndCheck
// sets up a new stage and lobby for that picture, fills in the player and the goods, runs the
// callback, draws and checks. Callbacks run after the common data is in place and can therefore
// override the parts they need, such as the VIP level.
class ShopRender : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no pictures are drawn without the
    // art set.
    void SetUp() override {
        ASSERT_FALSE(test_support::artSetFolder().empty());
        out = test_support::testOutputDir("shop");
    }

    void drawAndCheck(const std::string& name, const std::function<void()>& build, const std::string& label) {
        // Declared before the lobby and so destroyed after it: the lobby is torn down while the
        // stage's screen and director still exist.
        test_support::ArtStage stage;
        auto& env = stage.env;
        ASSERT_TRUE(stage.screen.ready());
        FreshLobby lobby;
        CHANNEL_CONFIGS = {{"GOLD_MARKET", true}, {"TICKET_MARKET", true}, {"TOOLS_MARKET", true}};
        game.uid = kOwnUid;
        game.player = {{"uid", kOwnUid}, {"vm", 1'234'567}, {"rm", 88},  {"ticket", 35}, {"nickname", "玩家一"},
                       {"vipType", 2},   {"checkin", 1},   {"firstGoods", 1}};
        game.quicknewConfig = json::array(
            {{{"goodsId", "6001"}, {"price", 200}, {"goodsValue", 20}, {"remark", "2万金币"}},
             {{"goodsId", "6002"}, {"price", 600}, {"goodsValue", 60}, {"remark", "6万金币"}},
             {{"goodsId", "6003"}, {"price", 3000}, {"goodsValue", 300}, {"remark", "33万金币（多送3万）"}}});
        setUpRooms();
        display::switchScene(display::kSceneHall);
        env.director.frame();
        // Clears what entering the lobby put on tipLayer, so the layers added by build are the
        // ones in the picture.
        game.tipLayer->removeAllChildren();
        build();
        if (game.toastLayer) game.toastLayer->removeAllChildren();
        env.director.frame();
        env.clock.advance(0.5);
        expectDrawnWithLabel(stage, out + "/" + name, label);
    }

    std::string out;
};

TEST_F(ShopRender, TheGoldTabAndBothDialogs) {
    // The label is the remark of the third goods row, so the list has to be built through to its
    // end.
    drawAndCheck("gold-tab.png", [] { game.tipLayer->addChild(LayerShop::create(), 999); }, "33万金币（多送3万）");
    drawAndCheck("dialog-notice.png", [] {
        game.tipLayer->addChild(LayerShop::create(), 999);
        game.tipLayer->addChild(LayerShopDialog::create("您的钻石不足，请先充值钻石", LayerShopDialog::kNotice), 1999);
    }, "您的钻石不足，请先充值钻石");
    drawAndCheck("dialog-confirm.png", [] {
        game.tipLayer->addChild(LayerShop::create(), 999);
        game.tipLayer->addChild(LayerShopDialog::create("确定花费20钻石购买2万金币吗？", LayerShopDialog::kConfirm), 1999);
    }, "确定花费20钻石购买2万金币吗？");
}

// The VIP table of the drawings: level L needs L x 100 yuan.
void vipRecords() {
    game.vip = json::array();
    // paycount is in hundredths of a yuan: level 2 gets 20000, which is 200 yuan. maxsavegold
    // grows by 5,000,000 a level up to 25,000,000 at level 4; from level 5 on it is -1, no upper
    // bound.
    for (int level = 0; level <= 18; ++level)
        game.vip.push_back({{"paycount", level * 10000}, {"maxsavegold", level < 5 ? 5'000'000 * (level + 1) : -1},
                            {"logingivegold", 2000 * (level + 1)}, {"maxfriendnum", 50 + 10 * level},
                            {"raffleticketnum", level}});
    game.configBase = {{"privetableviplevel", 1}};
    // drawAndCheck assigns CHANNEL_CONFIGS as a whole before it calls build, so these switches
    // have to be set inside the callback; set earlier they would be lost.
    CHANNEL_CONFIGS["PRIVATE_FLAG"] = true;
    CHANNEL_CONFIGS["FRIENDS_FLAG"] = true;
    CHANNEL_CONFIGS["LOGIN_BONUS"] = true;
}

TEST_F(ShopRender, TheVipTabAtLevelsZeroAndEighteenAndTheHelp) {
    out = test_support::testOutputDir("shop-more");
    drawAndCheck("vip-level0.png", [] {
        vipRecords();
        game.player["vipType"] = 0;
        // 35.5 of the 100 yuan for level 1, so the bar is about a third full and the hint names
        // VIP1.
        game.player["totalPay"] = 3550;
        game.tipLayer->addChild(LayerShop::create(2), 999);
    }, "即可升级为VIP1");
    drawAndCheck("vip-level18.png", [] {
        vipRecords();
        game.player["vipType"] = 18;
        // More than the 180000 of level 18, the last row. With no next level to name, the check
        // looks for the level itself.
        game.player["totalPay"] = 190000;
        game.tipLayer->addChild(LayerShop::create(2), 999);
    }, "VIP18");
    drawAndCheck("vip-help.png", [] {
        vipRecords();
        auto shop = LayerShop::create(2);
        game.tipLayer->addChild(shop, 999);
        shop->addChild(LayerVIPHelp::create(), LayerShop::kHelpDepth);
    }, "2.如何获得VIP？");
}

TEST_F(ShopRender, TheSellDialogFoldedAndOpen) {
    out = test_support::testOutputDir("shop-more");
    const auto sell = [](bool open) {
        game.vip = json::array();
        // The player is vipType 2, so the matching row has flag 1 and 2,000,000 gold, above the
        // 1,234,567 gold held; level 0 has flag 0.
        for (int level = 0; level <= 8; ++level)
            game.vip.push_back({{"maxsellflag", level == 0 ? 0 : 1}, {"maxsellgold", level * 1'000'000}});
        game.configBase = {{"goldmall_tax", 5}};
        auto shop = LayerShop::create(3);
        game.tipLayer->addChild(shop, 999);
        auto dialog = LayerGoldSell::create(nullptr);
        shop->addChild(dialog, 99);
        if (open) dialog->openOptions();
    };
    drawAndCheck("sell-folded.png", [&] { sell(false); }, "每次出售系统将收取5%的手续费");
    drawAndCheck("sell-open.png", [&] { sell(true); }, "出售金币");
}

TEST_F(ShopRender, TheTicketMallAndTheRecords) {
    out = test_support::testOutputDir("shop-more");
    drawAndCheck("ticket-mall.png", [] {
        game.jiangquan = json::array();
        for (int i = 1; i <= 8; ++i)
            game.jiangquan.push_back({{"id", i}, {"names", std::to_string(i * 10) + "元话费"}, {"nums", i * 1000}, {"pic", ""}});
        game.tipLayer->addChild(LayerShop::create(4), 999);
    }, "80元话费");
    drawAndCheck("records.png", [] {
        game.tipLayer->addChild(LayerShop::create(4), 999);
        game.tipLayer->addChild(LayerJJMarketHistory::create(), 1999);
    }, "兑奖记录");
}

TEST_F(ShopRender, TheItemMall) {
    out = test_support::testOutputDir("shop-more");
    drawAndCheck("item-mall.png", [] {
        game.svip = json::array({{{"id", 1}, {"names", "周卡"}, {"gold", 12}, {"meno", "7天VIP周卡，每天领2万金币"}, {"nums", 7}, {"pay", 1200}, {"pic", ""}},
                                 {{"id", 2}, {"names", "月卡"}, {"gold", 30}, {"meno", "30天VIP月卡，每天领3万金币"}, {"nums", 30}, {"pay", 3000}, {"pic", ""}}});
        game.tipLayer->addChild(LayerShop::create(5), 999);
    }, "30天VIP月卡，每天领3万金币");
}

TEST_F(ShopRender, TheMarketsTwoViewsAndThePicker) {
    out = test_support::testOutputDir("shop-more");
    const auto market = [](bool own) {
        auto shop = LayerShop::create(3);
        game.tipLayer->addChild(shop, 999);
        // The rows are filled in by hand below, so the waiting layer is taken off by hand too; it
        // would otherwise stay in the picture.
        shop->removeChildByTag(TAG::WAITING);
        auto page = shop->marketPage();
        for (int i = 1; i <= 6; ++i) {
            shop->jbjyData.push_back({{"user_id", 30000 + i}, {"nickname", "金币商人" + std::to_string(i)},
                                      {"gold", 100'000 * i}, {"diamond", i * 3}, {"msg", "1:" + std::to_string(100'000 / 3)},
                                      {"ordercode", "JB" + std::to_string(i)}});
            // i % 3 + 1 gives 2, 3, 1, 2, 3, 1, so the six rows show statuses 1 to 3 twice.
            shop->myjbjydata.push_back({{"status", i % 3 + 1}, {"buyer_nick", "买家" + std::to_string(i)}, {"gold", 50'000 * i},
                                        {"diamond", i}, {"msg", "1:50000"}, {"ordercode", "M" + std::to_string(i)}});
        }
        testsupport::findByName(*page->offerView(), "empty")->setVisible(false);
        // The lists were created before the rows existed and have to be reloaded to show them.
        page->offerList()->reloadData();
        page->ownList()->reloadData();
        page->offerView()->setVisible(!own);
        page->ownView()->setVisible(own);
    };
    drawAndCheck("market-offers.png", [&] { market(false); }, "卖家:金币商人1");
    drawAndCheck("market-own.png", [&] { market(true); }, "进行中...");
    drawAndCheck("market-picker.png", [&] {
        market(false);
        // market keeps its shop in a local, so the picker's parent is looked up again on tipLayer.
        auto shops = testsupport::findAll<LayerShop>(*game.tipLayer);
        shops.back()->addChild(LayerChoiceMode::create(nullptr), 99);
    }, LayerChoiceMode::kTitle);
}

}  // namespace
