/*
 * Renders the gift popups and the player card one at a time over a plain backdrop and checks each
 * saved picture for visible content. A table pairs a file name with a function that builds one
 * popup; draw() prepares a fresh stage and `game`, runs that function, lets time pass and saves
 * the PNG, and expectReadable() judges the pixels. The order inside draw() matters, because the
 * builders read `game` and add to its overlay layers.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "config_extend.h"
#include "engine/FileUtils.h"
#include "game.h"
#include "support/ArtStage.h"
#include "support/EngineTest.h"
#include "support/NetFixture.h"
#include "support/OffscreenScreen.h"
#include "support/PngImage.h"
#include "user/AddFriendGiftLayer.h"
#include "user/LayerChooseItem.h"
#include "user/LayerGift.h"
#include "user/LayerSalesGift.h"
#include "user/LayerUserInfo.h"

using nlohmann::json;
using engine::Color4B;

namespace {

// Opaque, so the area around a popup has one known colour to measure against.
constexpr Color4B kBackdrop{40, 110, 70, 255};

class UserRender : public ::testing::Test {
protected:
    // The last draw leaves its player, gift prices and channel flag in globals, which would
    // otherwise reach the next test in the process.
    ~UserRender() override {
        engine::FileUtils::shared().reset();
        resetConfigExtend();
        resetGame();
    }

    // Draws what `build` puts on the overlays over a green backdrop and keeps the PNG.
    test_support::PngImage draw(const std::string& file, const std::function<void()>& build) {
        engine::FileUtils::shared().reset();
        test_support::ArtStage stage;
        // An empty image makes the loaded() check in expectReadable() fail, so a missing screen is
        // reported there.
        if (!stage.screen.ready()) return {};
        resetGame();
        game.uid = 10000001;
        game.player = {{"uid", 10000001}, {"nickname", "小明"}, {"vipType", 2}, {"vm", 1'234'567}, {"rm", 35},
                       {"ticket", 8}, {"charm", 1250}, {"gender", 1}, {"address", "北京市朝阳区"},
                       {"descr", "今天手气不错"}, {"gift", {3, 2, 1, 0, 1}}};
        game.giftConfig = json::array();
        // The selling price is half the buying price: 3000 gives 1500, and 600000 gives 300000.
        for (int price : {3000, 10000, 60000, 300000, 600000})
            game.giftConfig.push_back({{"buygold", price}, {"sellgold", price / 2}, {"charm", 1}});
        game.configBase = {{"expressgold", 200}};
        CHANNEL_CONFIGS["TICKET_MARKET"] = true;
        stage.runBackdrop(kBackdrop);
        // Must follow the player data and the running backdrop: the builders dereference
        // game.tipLayer or game.alertLayer, and the own card copies or reads game.player at this
        // moment.
        build();
        stage.env.clock.advance(0.5);  // past the pop-in
        return stage.save("user-card", file);
    }

    // Drawn, with dark text inside the panel.
    static void expectReadable(const test_support::PngImage& png, const std::string& what) {
        // In a helper, ASSERT leaves only the helper, so after one failed picture the loop still
        // draws and checks the remaining popups.
        ASSERT_TRUE(png.loaded()) << what;
        // The corner pixel (2, 2) lies outside the measured region and stands for the
        // surroundings; the panel must differ from it in more than 20000 pixels.
        EXPECT_GT(png.countNotIn(png.at(2, 2), 150, 100, 650, 380), 20000) << what;
        EXPECT_GT(png.distinctColours(150, 100, 650, 380), 20) << what;
        EXPECT_GT(png.darkInkIn(120, 80, 680, 400), 300) << what;
    }
};

TEST_F(UserRender, EachPopupOfTheGiftsAndTheCard) {
    // The address and the signature are long on purpose here, so that the other player's card is
    // drawn with texts that don't fit their line.
    const json other = {{"uid", 20000002}, {"nickname", "对手玩家"}, {"vipType", 0}, {"vm", 88000},
                        {"rm", 3},         {"ticket", 0},             {"gender", 0}, {"charm", 40},
                        {"address", "上海市浦东新区陆家嘴环路一千号的一栋很高的楼"},
                        {"descr", "一个很长很长的个性签名，长到一行放不下，所以会来回滚动"},
                        {"gift", {1, 0, 2, 0, 0}}};
    // The popups are held as functions and not as ready nodes, because draw() resets `game` each
    // time and a node built earlier would have seen the old state.
    const struct {
        const char* file;
        std::function<void()> build;
    } popups[] = {
        {"gift-picker.png", [] { game.alertLayer->addChild(LayerGift::create(LayerGift::kGift, 2, 1, 20000002)); }},
        {"expression-picker.png",
         [] { game.tipLayer->addChild(LayerGift::create(LayerGift::kPaidExpression, 2, 1, 20000002)); }},
        {"add-friend.png", [] { game.tipLayer->addChild(AddFriendGiftLayer::create(json{{"uid", 20000002}})); }},
        {"sell-gifts.png", [] { game.alertLayer->addChild(LayerSalesGift::create(json{0, 0, 2, 1, 1})); }},
        {"clear-eggs.png", [] { game.alertLayer->addChild(LayerChooseItem::create({2}, nullptr)); }},
        {"card-own.png", [] { game.tipLayer->addChild(std::make_shared<LayerUserInfo>(true, game.player, 5)); }},
        {"card-other.png",
         [&] { game.tipLayer->addChild(std::make_shared<LayerUserInfo>(false, other, 2, 10000001, "", nullptr, 1)); }},
    };
    for (const auto& p : popups) expectReadable(draw(p.file, p.build), p.file);
}

}  // namespace
