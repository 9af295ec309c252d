// The card table in play, drawn off screen with the art set by the SDL2 backend; the PNGs
// stay under build/test-output/table-play/ for people to look at: the table mid-hand with a
// turn ring, an operation tip and chat at the seats, the raise and compare pickers, the start
// countdown, and the notice after being kicked, in the lobby.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "dialog/DialogBack.h"
#include "dialog/DialogFixture.h"
#include "sim/DevServerScripts.h"
#include "support/ArtSet.h"
#include "support/OffscreenScreen.h"
#include "support/PngImage.h"
#include "support/SceneQuery.h"
#include "table/TableControl.h"
#include "table/TableFixture.h"
#include "table/TableOperate.h"

namespace {

using nlohmann::json;
using namespace table_test;
namespace TC = TableControl;

// Each test passes draw a function that brings the table to the moment wanted. The director and
// screen live only inside draw, while the game and Net state is shared and is reset on both sides
// of a test.
class TablePlayRender : public ::testing::Test {
protected:
    void SetUp() override {
        out = test_support::testOutputDir("table-play");
        resetGame();
        Net.reset();
        registerScenes();
        setUpPlayerAndRooms();
        // Has to follow setUpPlayerAndRooms, so that this amount is the one that stands and agrees
        // with the own entry in roomUsers.
        game.player["vm"] = 100'000;
        game.tableLevel = 1;
        game.myRoomPos = 0;
        game.roomUsers = json::array({{{"uid", kOwnUid}, {"pos", 0}, {"gameState", 0}, {"vm", 100000}},
                                      {{"uid", 3}, {"pos", 2}, {"gameState", 0}, {"vm", 5000}, {"nickname", "阿强"}},
                                      {{"uid", 4}, {"pos", 3}, {"gameState", 0}, {"vm", 7000}, {"nickname", "小美"}}});
    }
    void TearDown() override {
        Net.reset();
        display::resetScenes();
        resetGame();
    }
    // Builds the table, lets arrange change it, advances the clock by settle seconds and saves the
    // picture under the output folder. With midHand the table comes from a snapshot read through
    // Net.EnterRoom; without it, from the users set in SetUp.
    test_support::PngImage draw(const std::string& name, bool midHand, const std::function<void(LayerTable&)>& arrange,
                                double settle = 0.5) {
        // The order of these three matters: the screen uses the director, and locals are destroyed
        // in reverse, so the screen goes first.
        test_support::ScopedArtSet images(test_support::artSetFolder());
        testsupport::ScopedDirector env(false);
        test_support::OffscreenScreen screen(env.director, {test_support::artSetFolder()});
        EXPECT_TRUE(screen.ready());
        if (midHand) {
            room::BotTable t = test_support::dev_server::midHandTable();
            t.ownUid = kOwnUid;
            QXByteArray reader(room::tableSnapshotBody(room::botTable(t)));
            Net.EnterRoom(reader);
        } else {
            EXPECT_TRUE(display::switchScene(display::kSceneTable));
        }
        // A scene switch takes effect on the next frame, so without this one there would be no
        // running table to arrange.
        env.director.frame();
        EXPECT_TRUE(runningTable());
        if (runningTable() && arrange) arrange(*runningTable());
        env.clock.advance(settle);
        env.director.frame();
        const std::string path = out + "/" + name;
        EXPECT_TRUE(screen.drawAndSave(path)) << path;
        auto png = test_support::loadPng(path);
        EXPECT_TRUE(png.loaded());
        // The corner pixel serves as the background colour; more than 20000 pixels must differ
        // from it.
        if (png.loaded()) { EXPECT_GT(png.countNot(png.at(0, 0)), 20000) << "not blank"; }
        return png;
    }
    std::string out;
};

TEST_F(TablePlayRender, MidHandWithTheRingATipAndChatAtTheSeats) {
    ASSERT_FALSE(test_support::artSetFolder().empty());
    const auto png = draw("mid-hand.png", true, [](LayerTable& t) {
        const auto seats = t.seatedLocations();
        // A failed ASSERT here leaves only the lambda; draw carries on and still saves a picture.
        ASSERT_GE(seats.size(), 3u);
        t.actorLocation = seats[0];
        t.onPlayerTurn(seats[0]);
        t.showOperateTip(seats[1], "followVm");
        t.showChatWords(seats[0], 1, "");
        t.showChatWords(5, 0, "大家好");
        t.showChatEmoji(seats[1], 7);
    });
    ASSERT_TRUE(png.loaded());
}

TEST_F(TablePlayRender, TheRaisePicker) {
    draw("raise-picker.png", true, [](LayerTable& t) {
        TableOperate::onAddVmClick(t);
        EXPECT_TRUE(t.layerAddVm);
    });
}

TEST_F(TablePlayRender, TheComparePicker) {
    draw("compare-picker.png", true, [](LayerTable& t) {
        // One round past minRound, so that the round does not stand in the way of comparing.
        t.curRound = t.minRound + 1;
        TableOperate::onCompareCardClick(t);
    });
}

TEST_F(TablePlayRender, TheStartCountdown) {
    draw("countdown.png", false, [](LayerTable& t) {
        // The two positions are those of the other users from SetUp; once both are ready, a
        // nonzero gameStartTimeout shows that the countdown has been scheduled.
        TC::onReady(t, {{"pos", 2}});
        TC::onReady(t, {{"pos", 3}});
        EXPECT_NE(game.gameStartTimeout, 0u);
    }, 0.3);
}

TEST_F(TablePlayRender, TheKickNoticeInTheLobby) {
    draw("kicked.png", false, [](LayerTable& t) {
        // Position 0 equals myRoomPos, so the kick concerns the own player.
        TC::onKick(t, {{"pos", 0}, {"kickname", "阿强"}, {"bekickname", "player"}});
    }, 0.8);
    // The director is gone by now, but game still holds the tip layer, so its dialogs can be
    // counted: exactly one notice.
    ASSERT_TRUE(game.tipLayer);
    EXPECT_EQ(testsupport::findAll<DialogBack>(*game.tipLayer).size(), 1u);
}

}  // namespace
