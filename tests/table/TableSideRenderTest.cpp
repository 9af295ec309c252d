// The chat picker, the online chest, the lottery panel and its celebration over the table,
// drawn off screen with the drawn art set; the PNGs stay under
// build/test-output/table-chrome/ for people to look at.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/ArtStage.h"
#include "support/ArtSet.h"
#include "support/OffscreenScreen.h"
#include "support/PngImage.h"
#include "table/LayerChat.h"
#include "table/LayerLottery.h"
#include "table/LayerLotteryAnim.h"
#include "table/TableFixture.h"
#include "table/TableTreasure.h"

namespace {

using nlohmann::json;
using namespace table_test;

// Renders side panels of the table to PNG files and checks their pixels. SetUp fills the global
// game state with two players, chat lines and lottery data. Each test then calls draw, which opens
// the table scene on a fresh stage, lets a callback put the panel up, runs the clock and saves the
// picture. The picture is also kept in last, so that a test can examine one region after draw
// returns. What a callback writes into game stays for the next draw of the same test.
class TableSideRender : public ::testing::Test {
protected:
    void SetUp() override {
        out = test_support::testOutputDir("table-chrome");
        resetGame();
        Net.reset();
        registerScenes();
        setUpPlayerAndRooms();
        game.tableLevel = 1;
        game.myRoomPos = 0;
        game.roomUsers = json::array({{{"uid", kOwnUid}, {"pos", 0}, {"gameState", 0}, {"vm", 1000000}},
                                      {{"uid", 3}, {"pos", 2}, {"gameState", 1}, {"vm", 5000}, {"nickname", "小美"}}});
        game.chatRecord = json::array(
            {{{"index", 1}, {"content", "大家好，很高兴见到各位！"}, {"player", {{"nickname", "小美"}, {"uid", 3}}}},
             {{"index", 0}, {"content", "来吧"}, {"player", {{"nickname", "player"}, {"uid", kOwnUid}}}}});
        game.lotteryInfo = {{"status", 1}, {"deltaTime", 95}, {"betsTotal", 3}, {"cardtype", 0}, {"cards", {0, 0, 0}}};
        game.lottery = {{"mybet", 0}, {"mybets", json::array({0, 0, 0, 0, 0, 0, 0})}};
        game.onLineTime = 300;  // known: the table asks the absent server nothing
    }
    void TearDown() override {
        Net.reset();
        display::resetScenes();
        resetGame();
    }
    // Draws the table after `arrange` and checks the PNG is not blank.
    void draw(const std::string& name, const std::function<void()>& arrange, double settle = 0.5) {
        test_support::ArtStage stage;
        auto& env = stage.env;
        auto& screen = stage.screen;
        ASSERT_TRUE(screen.ready());
        ASSERT_TRUE(display::switchScene(display::kSceneTable));
        // The switched scene gets one frame to start before runningTable is asked for it.
        env.director.frame();
        ASSERT_TRUE(runningTable());
        if (arrange) arrange();
        // Panels that fade or slide in need this time. A picture taken at once could catch them
        // halfway.
        env.clock.advance(settle);
        const std::string path = out + "/" + name;
        ASSERT_TRUE(screen.drawAndSave(path)) << path;
        const test_support::PngImage png = test_support::loadPng(path);
        ASSERT_TRUE(png.loaded());
        // The top left pixel serves as the background colour, and more than 20000 pixels must
        // differ from it. An evenly filled screen gives 0.
        EXPECT_GT(png.countNot(png.at(0, 0)), 20000) << name << " is not blank";
        last = png;
    }
    std::string out;
    test_support::PngImage last;
};

TEST_F(TableSideRender, TheChatPickerOnEachOfItsPages) {
    const char* names[] = {"chat_faces.png", "chat_phrases.png", "chat_record.png"};
    for (int page = 0; page < 3; ++page) {
        SCOPED_TRACE(names[page]);
        draw(names[page], [page] {
            auto picker = LayerChat::create(nullptr);
            game.tipLayer->addChild(picker, 1000);
            picker->tabs()->setSelectedIndex(page);
        });
        // Inside the panel, left of the send button: faces, phrases or record lines.
        EXPECT_GT(last.distinctColours(60, 60, 380, 380), 8);
    }
}

TEST_F(TableSideRender, TheChestCountingAndReady) {
    draw("chest_counting.png", [] {
        // Set inside the callback, when the table is already running, so it overrides the 300
        // seconds from SetUp just before the chest is updated.
        game.onLineTime = 125;
        TableTreasure::updateTeasureBtn(*runningTable());
    });
    draw("chest_ready.png", [] {
        // With no seconds left the chest is drawn as ready. It gets a slightly longer settle time,
        // and the region check afterwards looks at this second picture.
        game.onLineTime = 0;
        TableTreasure::updateTeasureBtn(*runningTable());
    }, 0.7);
    EXPECT_GT(last.distinctColours(160, 330, 240, 400), 4);
}

TEST_F(TableSideRender, TheLotteryPanelBettingThenShowingAResult) {
    draw("lottery_betting.png", [] { game.tipLayer->addChild(LayerLottery::create()); });
    draw("lottery_result.png", [] {
        // SetUp leaves the status at 1 for the betting picture. Status, cards and prize have to be
        // changed before the panel is created, because it is built from them.
        game.lotteryInfo["status"] = 0;
        game.lotteryInfo["cardtype"] = 4;
        game.lotteryInfo["cards"] = {0x1C, 0x1B, 0x15};
        game.lottery["prizeSum"] = 2;
        game.tipLayer->addChild(LayerLottery::create());
    });
    // The three cards in the tray, face up.
    EXPECT_GT(last.distinctColours(180, 150, 340, 250), 8);
}

TEST_F(TableSideRender, TheWinCelebration) {
    draw("lottery_celebration.png", [] {
        game.lotteryInfo["status"] = 0;
        game.lotteryInfo["cardtype"] = 6;
        game.lotteryInfo["cards"] = {0x11, 0x21, 0x31};
        // The amount won is set before the panel exists. This picture has no region check of its
        // own and relies on draw's test that it is not blank.
        game.lottery["lotteryOnwinGot"] = 180000;
        game.tipLayer->addChild(LayerLottery::create());
    }, 0.8);
}

}  // namespace
