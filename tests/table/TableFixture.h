#pragma once
// What the card-table tests share: the own player, the lobby's three rooms as the login reply
// leaves them, and two ways to sit at a table: straight from a snapshot put into `game`
// (TableBuildFixture), or over the wire, the server answering the table entry with a table
// of bots (TableWireFixture).

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Constants.h"
#include "framework_extend/display.h"
#include "game.h"
#include "hall/SceneHall.h"
#include "libs/QXByteArray.h"
#include "net/Net.h"
#include "net/NetRoom.h"
#include "support/EngineTest.h"
#include "support/NetFixture.h"
#include "sim/Ledger.h"
#include "sim/scripts/DealingTable.h"
#include "sim/scripts/RoomScript.h"
#include "table/LayerTable.h"
#include "table/SceneTable.h"

namespace table_test {

namespace room = test_support::room_script;
namespace dt = test_support::dealing_table;
inline constexpr std::uint32_t kOwnUid = 10001;

inline void setUpPlayerAndRooms() {
    game.uid = kOwnUid;
    game.player = {{"uid", kOwnUid}, {"vm", 1000000}, {"nickname", "player"}, {"wonCount", 0},
                   {"lostCount", 0},  {"vipType", 0}};
    for (const room::Room& r : room::defaultRooms()) {
        QXByteArray reader(room::roomBody(r));
        game.rooms[static_cast<int>(r.tableLevel)] = NetRoom::readRoomInfo(reader);
    }
}

inline void registerScenes() {
    display::resetScenes();
    SceneTable::registerModule();
    SceneHall::registerModule();
}

inline LayerTable* runningTable() { return dynamic_cast<LayerTable*>(game.curLayer.get()); }

// The snapshot put into `game` by hand, then the switch to the table and its entry frame.
class TableBuildFixture : public testsupport::EngineTest {
protected:
    TableBuildFixture() {
        resetGame();
        Net.reset();
        registerScenes();
        setUpPlayerAndRooms();
    }
    ~TableBuildFixture() override {
        director.reset();
        Net.reset();
        display::resetScenes();
        resetGame();
    }
    // users as the protocol client stores them; ownSeat as it sets myRoomPos (none: unset)
    LayerTable& sit(const nlohmann::json& users, std::optional<int> ownSeat, int level = 1) {
        // Leaving a card table forgets the level, so a table left before is left first.
        if (runningTable()) director.runWithScene(engine::Scene::create());
        game.tableLevel = level;
        game.roomUsers = users;
        game.myRoomPos = ownSeat;
        EXPECT_TRUE(display::switchScene(display::kSceneTable));
        frame();
        LayerTable* table = runningTable();
        EXPECT_TRUE(table);
        return *table;
    }
    static nlohmann::json user(std::int64_t uid, int pos, int state = 0) {
        return {{"uid", uid}, {"pos", pos}, {"gameState", state}, {"vm", 5000}, {"nickname", "u"}};
    }
};

// The table entry over the wire against the room script.
class TableWireFixture : public test_support::NetFixture {
protected:
    TableWireFixture() {
        registerScenes();
        setUpPlayerAndRooms();
        state = room::installReplies(server, [this](const room::EnterRequest& request) {
            room::BotTable t = setup;
            t.level = request.level;
            return room::tableSnapshotBody(room::botTable(t));
        });
    }
    ~TableWireFixture() override { display::resetScenes(); }

    // Connects, asks for a table and waits for the table layer.
    void sitAt(const room::BotTable& table) {
        setup = table;
        connect();
        Net.enterTableHandle(table.level, 0, 0, "");
        ASSERT_TRUE(pumpUntil([] { return runningTable() && game.currentScene == Constants::GAME_STATE::IN_TABLE; }));
    }
    LayerTable& table() { return *runningTable(); }
    std::string sceneName() const {
        auto scene = director.runningScene();
        return scene ? scene->name() : "";
    }

    room::BotTable setup;
    std::shared_ptr<room::State> state;
};

// The table entry over the wire against the dealing table, which plays with two bots at
// seats 2 and 3; the guest's account is within the first room's limits.
class DealingTableFixture : public test_support::NetFixture {
protected:
    DealingTableFixture() {
        registerScenes();
        setUpPlayerAndRooms();
        game.rooms[1]["guo_di"] = 100;
        config.guestSeat = 0;
        config.bots = {{.pos = 2, .nickname = "阿强"}, {.pos = 3, .nickname = "小美"}};
        config.startDelay = 5;
    }
    ~DealingTableFixture() override {
        if (stepper_) clock.detach(stepper_);
        display::resetScenes();
    }
    void open() {
        dealer = dt::install(server, ledger, config, [this] { return clock.now(); });
        stepper_ = clock.attach([this] { dealer->tick(); });
        connect();
        Net.enterTableHandle(config.level, 0, 0, "");
        ASSERT_TRUE(pumpUntil([] { return runningTable() && game.currentScene == Constants::GAME_STATE::IN_TABLE; }));
    }
    static test_support::Account opening() {
        test_support::Account a;
        a.gold = 200'000;  // within the first room's limits
        return a;
    }

    std::shared_ptr<test_support::Ledger> ledger = std::make_shared<test_support::Ledger>(opening());
    dt::Config config;
    std::shared_ptr<dt::Table> dealer;

private:
    int stepper_ = 0;
};

}  // namespace table_test
