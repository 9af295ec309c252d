#pragma once
// What the hundred-player table tests share: the own player and the lobby's rooms, the
// scenes the table switches between, and a table over the wire whose rounds the test moves
// on with the fake clock (the round runner is advanced by the same seconds as the client).

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "Constants.h"
#include "framework_extend/display.h"
#include "game.h"
#include "hall/SceneHall.h"
#include "hundredTable/LayerHundredTable.h"
#include "hundredTable/SceneHundredTable.h"
#include "libs/QXByteArray.h"
#include "net/NET_BANKERROOM_CONFIG.h"
#include "net/Net.h"
#include "net/NetRoom.h"
#include "support/NetFixture.h"
#include "support/PngImage.h"
#include "support/SceneQuery.h"
#include "sim/scripts/BankerroomScript.h"
#include "sim/scripts/RoomScript.h"

namespace hundred_test {

namespace banker = test_support::bankerroom_script;
namespace room = test_support::room_script;
namespace ID = NET_BANKERROOM_CONFIG;
inline constexpr std::int32_t kOwnUid = 10001;
inline constexpr int kLevel = Constants::ROOMID::HUNDRED;

inline LayerHundredTable* runningHundred() { return dynamic_cast<LayerHundredTable*>(game.curLayer.get()); }

inline SceneHundredTable* runningHundredScene() {
    return dynamic_cast<SceneHundredTable*>(engine::Director::instance().runningScene().get());
}

class HundredFixture : public test_support::NetFixture {
protected:
    HundredFixture() {
        display::resetScenes();
        HundredBets::resetChipsData();
        SceneHundredTable::registerModule();
        SceneHall::registerModule();
        game.uid = kOwnUid;
        game.player = {{"uid", kOwnUid}, {"vm", 1'000'000}, {"nickname", "player"}, {"vipType", 0}};
        for (const room::Room& r : room::defaultRooms()) {
            QXByteArray reader(room::roomBody(r));
            game.rooms[static_cast<int>(r.tableLevel)] = NetRoom::readRoomInfo(reader);
        }
        auto ledger = std::make_shared<test_support::Ledger>(test_support::Account{.gold = 1'000'000});
        table = banker::installReplies(server, ledger);
        room::installReplies(server, {}, ledger);
    }
    // The rounds are installed once the fixture is whole, so that a test's own settings()
    // are the ones used (a constructor would call the base's).
    void SetUp() override {
        test_support::NetFixture::SetUp();
        // The entry above answers card-table levels; the rounds take level 6 over.
        rounds = banker::installRounds(server, table, settings());
    }
    ~HundredFixture() override {
        display::resetScenes();
        HundredBets::resetChipsData();
    }

    virtual banker::RoundSettings settings() const { return {}; }

    // The lobby's way in: the scene first, then the entry request of the room's level.
    void enterByRoom() {
        connect();
        ASSERT_TRUE(display::switchScene(display::kSceneHundredTable));
        frame();
        Net.enterTableHandle(kLevel, 0, 0, "");
        ASSERT_TRUE(pumpUntil([] { return runningHundred() && runningHundred()->hasSnapshot; }));
        settle();
    }
    // Moves the client's clock and the server's rounds on together, one frame at a time.
    void play(double seconds, double step = 0.1) {
        for (double done = 0; done < seconds - 1e-9; done += step) {
            rounds->advance(step);
            pumpFor(step);
        }
        settle();
    }
    // Plays the server's rounds on until it is in the state, and the client has heard it.
    void playUntilState(int state) {
        for (int i = 0; i < 400 && !(rounds->state() == state && layer().gameStatus == state); ++i) play(0.1);
        ASSERT_EQ(layer().gameStatus, state);
    }
    LayerHundredTable& layer() { return *runningHundred(); }
    std::string countdown() { return layer().leftTimeLb ? layer().leftTimeLb->string() : ""; }

    std::shared_ptr<banker::State> table;
    std::shared_ptr<banker::RoundRunner> rounds;
};

// The hundred-player table's render tests: the game, the protocol client, the chip values and
// the scenes fresh for each test, the own player holding `gold`, and the PNGs under `area`.
class HundredRenderWorld : public ::testing::Test {
protected:
    HundredRenderWorld(const std::string& area, std::int64_t gold) : out(test_support::testOutputDir(area)) {
        resetGame();
        Net.reset();
        HundredBets::resetChipsData();
        display::resetScenes();
        SceneHundredTable::registerModule();
        SceneHall::registerModule();
        game.uid = kOwnUid;
        game.player = {{"uid", kOwnUid}, {"vm", gold}, {"nickname", "玩家"}, {"vipType", 0}};
    }
    ~HundredRenderWorld() override {
        Net.reset();
        display::resetScenes();
        HundredBets::resetChipsData();
        resetGame();
    }

    std::string out;
};

}  // namespace hundred_test
