// Seeded random bodies of every server message of the table's block, through the connection
// object into a live table layer with its popups open: nothing crashes, the round state stays
// one of 0..5 and the chips stay bounded. (tests/fuzz/fuzz_hundred_table does the same under
// libFuzzer.)

#include <gtest/gtest.h>

#include <random>

#include "hundredTable/LayerHundredChat.h"
#include "hundredTable/LayerHundredPanels.h"
#include "HundredFixture.h"

namespace {

using namespace hundred_test;

// Feeds random message bodies to a live table and checks its state after each one. The game data,
// Net, the scenes and the chip data are global, so the constructor clears them before registering
// the scenes and setting the player, and the destructor clears them again for the next test.
class HundredNoticeSweep : public testsupport::EngineTest {
protected:
    HundredNoticeSweep() {
        resetGame();
        Net.reset();
        Net.initMsgFun();
        // Random bodies may ask for a toast; the empty hook drops it.
        Net.hooks.showToast = [](const std::string&) {};
        HundredBets::resetChipsData();
        display::resetScenes();
        SceneHundredTable::registerModule();
        SceneHall::registerModule();
        game.uid = kOwnUid;
        game.player = {{"uid", kOwnUid}, {"vm", 1'000'000}};
    }
    ~HundredNoticeSweep() override {
        Net.reset();
        display::resetScenes();
        HundredBets::resetChipsData();
        resetGame();
    }
};

TEST_F(HundredNoticeSweep, RandomBodiesLeaveTheTableSane) {
    std::vector<int> ids;
    // Messages that only the client sends are left out.
    for (const auto& m : ID::messages())
        if (m.direction != ID::Direction::Client) ids.push_back(m.id);
    // The fixed seed replays the same ids and bodies on every run, so a failure can be reproduced.
    std::mt19937 random(7);
    for (int table = 0; table < 20; ++table) {
        // Odd tables run as a guest, ten of the twenty.
        game.player["isGuest"] = table % 2 == 1;
        ASSERT_TRUE(display::switchScene(display::kSceneHundredTable));
        frame();
        auto* layer = runningHundred();
        ASSERT_TRUE(layer);
        layer->openChat();
        layer->openBankerList();
        layer->openChart();
        layer->toggleOffsitPlayers();
        for (int n = 0; n < 150; ++n) {
            const int id = ids[random() % ids.size()];
            Bytes body(random() % 140);
            // About one byte in four is 0xFF and the rest are 0 to 7, so fields come out either
            // small and plausible or extreme.
            for (auto& b : body) b = static_cast<std::uint8_t>(random() % 4 == 0 ? 0xFF : random() % 8);
            Net.MsgHandle(id, QXByteArray(std::move(body)));
            // The layer is looked up again after each message, because a message may have ended
            // the table and left the earlier pointer stale.
            if (auto* live = runningHundred()) {
                ASSERT_GE(live->gameStatus, LayerHundredTable::kUnknownState);
                ASSERT_LE(live->gameStatus, 5);
            }
        }
        clock.advance(1.2);
        frame();
        if (auto* live = runningHundred()) {
            std::size_t chips = 0;
            for (const auto& area : live->rectChip_) chips += area.size();
            EXPECT_LT(chips, 150u * 4 * 5 * LayerHundredTable::kMaxChipsPerCount);
        }
    }
}

}  // namespace
