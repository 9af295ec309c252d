// The hundred-player table against the development server's scripts, as scripts/run plays it:
// the entry at level 6, the rounds on the clock, a bet, a leave refused while the bet stands
// and accepted after the settlement, routed to the hundred-player table's answer.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "sim/DevServerScripts.h"
#include "support/ArtSet.h"
#include "HundredFixture.h"

namespace {

using namespace hundred_test;
using testsupport::findByName;
using testsupport::tap;

class HundredDevServerTest : public test_support::NetFixture {
protected:
    HundredDevServerTest() {
        display::resetScenes();
        HundredBets::resetChipsData();
        SceneHundredTable::registerModule();
        SceneHall::registerModule();
        game.uid = kOwnUid;
        // A new guest's gold, as the development server opens an account.
        game.player = {{"uid", kOwnUid}, {"vm", 100'000}, {"nickname", "player"}};
        ledger->set(kOwnUid, {.gold = 100'000});
        scripts = test_support::dev_server::install(server, ledger, nlohmann::json::object());
    }
    ~HundredDevServerTest() override {
        display::resetScenes();
        HundredBets::resetChipsData();
    }
    void play(double seconds) {
        for (double done = 0; done < seconds - 1e-9; done += 0.1) {
            scripts.hundredRounds->advance(0.1);
            pumpFor(0.1);
        }
        settle();
    }
    void playUntil(int state) {
        for (int i = 0; i < 400 && !(scripts.hundredRounds->state() == state && runningHundred() &&
                                     runningHundred()->gameStatus == state);
             ++i)
            play(0.1);
    }
    std::string sceneName() const {
        auto scene = director.runningScene();
        return scene ? scene->name() : "";
    }
    void leave() {
        auto* table = runningHundred();
        ASSERT_TRUE(table);
        table->openLeaveNotice(false);
        frame();
        auto notice = findByName(*game.tipLayer, "LayerHundredHelp1");
        ASSERT_TRUE(notice);
        tap(*findByName(*notice, "返回大厅"));
        frame();
    }

    std::shared_ptr<test_support::Ledger> ledger = std::make_shared<test_support::Ledger>();
    test_support::dev_server::Scripts scripts;
};

TEST_F(HundredDevServerTest, ARoundWithABetThenLeavingForTheLobby) {
    connect();
    ASSERT_TRUE(display::switchScene(display::kSceneHundredTable));
    frame();
    Net.enterTableHandle(kLevel, 0, 0, "");
    ASSERT_TRUE(pumpUntil([] { return runningHundred() && runningHundred()->hasSnapshot; }));
    EXPECT_TRUE(findByName(*runningHundred(), "vmListView")) << "the chip values came with the entry";
    // The selector shows each chip by its value's picture: the art set has one for every chip
    // this server offers, so the window shows chips, not labelled boxes.
    for (const std::int64_t value : HundredBets::chipsData())
        EXPECT_TRUE(std::filesystem::exists(test_support::artSetFolder() + "/texture/hundredTable/chips/game_chip" +
                                            std::to_string(value) + ".png"))
            << value;

    playUntil(3);
    ASSERT_EQ(runningHundred()->gameStatus, 3);
    play(2.0);
    EXPECT_GT(runningHundred()->chipsFrom(LayerHundredTable::kOffSeatLocation), 0u) << "bots bet";
    tap(*findByName(*runningHundred(), "bankerinfo1"));
    frame();
    ASSERT_TRUE(pumpUntil([] { return runningHundred()->chipsFrom(LayerHundredTable::kOwnLocation) == 1; }));
    EXPECT_EQ(ledger->get(kOwnUid).gold, 99'000u) << "the smallest chip is within a fifth of a new guest's gold";

    leave();
    ASSERT_TRUE(pumpUntil([&] { return shows("已经下注的玩家不能离开"); }));
    EXPECT_EQ(sceneName(), SceneHundredTable::kName);

    playUntil(0);  // settled: the bet is paid or taken
    const std::uint64_t gold = ledger->get(kOwnUid).gold;
    EXPECT_TRUE(gold == 99'000u || gold == 101'000u) << gold;
    EXPECT_EQ(game.player["vm"], static_cast<std::int64_t>(gold));
    leave();
    ASSERT_TRUE(pumpUntil([&] { return sceneName() == SceneHall::kName; }));
}

}  // namespace
