// The own info centre drawn with the art set, one PNG per tab.

#include <gtest/gtest.h>

#include <string>

#include "config_extend.h"
#include "engine/FileUtils.h"
#include "game.h"
#include "support/ArtSet.h"
#include "support/EngineTest.h"
#include "support/NetFixture.h"
#include "support/OffscreenScreen.h"
#include "support/PngImage.h"
#include "user/LayerMyInfo.h"

using nlohmann::json;
using engine::Color4B;

namespace {

// Fixture for the tab pictures. It fills process-wide state (the shared file utils, the channel
// configs and `game`) on every draw and clears it again when the test ends.
class MyInfoRender : public ::testing::Test {
protected:
    ~MyInfoRender() override {
        engine::FileUtils::shared().reset();
        resetConfigExtend();
        resetGame();
    }

    // Returns an empty image when the screen is not ready or the PNG can't be saved, so a caller
    // must test loaded() before reading pixels. The art set comes before the screen because the
    // screen takes its folder, and as locals they go in reverse order, the screen first.
    test_support::PngImage draw(const std::string& file, int tab) {
        engine::FileUtils::shared().reset();
        test_support::ScopedArtSet artSet;
        testsupport::ScopedDirector env(false);
        test_support::OffscreenScreen screen(env.director, {artSet.folder()});
        if (!screen.ready()) return {};
        test_support::ScopedWritableFolder folder;
        // One test draws three times, so whatever the previous tab's layer left in `game` has to
        // go before the new player is set.
        resetGame();
        game.uid = 10000001;
        game.LoginThird = "f";
        game.player = {{"uid", 10000001}, {"nickname", "小明"}, {"vipType", 2},  {"vm", 1'234'567},
                       {"rm", 12'345},   {"ticket", 8},       {"charm", 1250}, {"gender", 1},
                       {"address", "北京市朝阳区"}, {"descr", "今天手气不错"}, {"contact", "13800000000"},
                       {"wonCount", 40}, {"lostCount", 20},   {"highcards", {0x15, 0x2D, 0x01}}};
        game.configBase = {{"bindphone", 3000}};
        game.player["gift"] = json::array({3, 1, 2, 0, 1});
        game.mailInfo = json::array({{{"type", 2}, {"recvTime", "2026-12-27 10:00:00"}, {"content", "您充值的600钻石已到账"}},
                                     {{"type", 5}, {"recvTime", "2026-12-26 18:30:00"}, {"content", "您的金币已售出，获得12钻石"}},
                                     {{"type", 7}, {"recvTime", "2026-12-25 09:00:00"}, {"content", "系统维护将于今晚进行"}}});
        game.unReadMailCount = 2;
        CHANNEL_CONFIGS["TICKET_MARKET"] = true;
        auto scene = engine::Scene::create();
        scene->addChild(engine::LayerColor::create({40, 110, 70, 255}));
        game.tipLayer = engine::Layer::create();
        scene->addChild(game.tipLayer, 3);
        env.director.runWithScene(scene);
        // This frame runs before the popup is added, so the layer joins a scene that is already on
        // screen. The next frame and the half second on the clock let it settle before drawing.
        env.director.frame();
        game.tipLayer->addChild(std::make_shared<LayerMyInfo>(tab), LayerMyInfo::kPopupZ);
        env.director.frame();
        env.clock.advance(0.5);
        const std::string path = test_support::testOutputDir("info-centre") + "/" + file;
        if (!screen.drawAndSave(path)) return {};
        // The checks read the saved file back, so they cover the same picture that is kept on
        // disk.
        return test_support::loadPng(path);
    }
};

TEST_F(MyInfoRender, EachTab) {
    // The first element names std::pair so that the list's element type can be deduced; the plain
    // brace pairs after it convert to that type.
    for (const auto& [file, tab] : {std::pair{"basic.png", 1}, {"property.png", 2}, {"messages.png", 3}}) {
        const auto png = draw(file, tab);
        ASSERT_TRUE(png.loaded()) << file;
        // The tab column with its captions and the title bar are on every tab.
        EXPECT_GT(png.distinctColours(0, 0, 150, 480), 20) << file;
        // Each page draws its content: the basic page most, the gift slots and the mail texts less.
        EXPECT_GT(png.distinctColours(150, 65, 800, 480), tab == 1 ? 40 : 20) << file;
        // The pixel at (400, 470) serves as the page's background colour. Tab 1 needs more than
        // 20000 pixels that differ from it, tabs 2 and 3 more than 5000.
        EXPECT_GT(png.countNotIn(png.at(400, 470), 150, 65, 800, 480), tab == 1 ? 20000 : 5000) << file;
    }
}

}  // namespace
