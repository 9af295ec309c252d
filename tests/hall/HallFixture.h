/*
 * Puts the process-wide `game` record and `CHANNEL_CONFIGS` into a known state, since the lobby
 * screens work from these globals. The fixture's constructor registers the scene modules and fills
 * in the player and rooms. A test then chooses its switches and calls `enterLobby`, which returns
 * the layer to drive. The destructor puts the switches back and resets the scenes, so neither
 * carries over into the next test.
 */
#pragma once
// What the lobby tests share: the own player, the seven rooms of the lobby as the login reply
// leaves them (levels 1, 2, 3, 7 card tables, 4 private, 5 entertainment, 6 hundred-player),
// channel switches chosen per test, and the lobby scene entered over a connected `Net`.

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Constants.h"
#include "config_extend.h"
#include "framework_extend/display.h"
#include "game.h"
#include "dialog/PlainScreen.h"
#include "hall/LayerHall.h"
#include "hall/LayerLoginRewards.h"
#include "hall/LayerNotice.h"
#include "hall/LayerRechargeActivities.h"
#include "hall/SceneHall.h"
#include "hundredTable/SceneHundredTable.h"
#include "libs/QXByteArray.h"
#include "login/SceneLogin.h"
#include "net/Net.h"
#include "net/NetRoom.h"
#include "sim/scripts/LoginScript.h"
#include "support/NetFixture.h"
#include "support/SceneQuery.h"
#include "table/SceneTable.h"

namespace hall_test {

namespace ts = test_support;
// The invite tests spell this number out in their expected clipboard text and share link, so a
// change here has to be made there too.
inline constexpr std::int64_t kOwnUid = 10001;

inline void setUpRooms() {
    game.rooms.clear();
    std::vector<int> order;
    for (const auto& r : ts::login_script::lobbyRooms()) {
        // The room is encoded as a message body and read back by the client's own parser, so the
        // records have the form the client itself produces.
        QXByteArray reader(ts::room_script::roomBody(r));
        game.rooms[static_cast<int>(r.tableLevel)] = NetRoom::readRoomInfo(reader);
        order.push_back(static_cast<int>(r.tableLevel));
    }
    // `rooms` is looked up by level; the order in which the script lists the rooms is kept only
    // here.
    game.roomsIndex = order;
}

// Closes one of the lobby's daily popups with its close button; false for anything else.
inline bool closeDailyPopup(const engine::NodePtr& node) {
    // A null node fails each of these casts and so ends in false.
    if (auto rewards = std::dynamic_pointer_cast<LayerLoginRewards>(node)) {
        rewards->closeScreen();
        return true;
    }
    if (auto promotion = std::dynamic_pointer_cast<LayerRechargeActivities>(node)) {
        promotion->closeScreen();
        return true;
    }
    if (auto board = std::dynamic_pointer_cast<LayerNotice>(node)) {
        board->closeScreen();
        return true;
    }
    if (auto plain = std::dynamic_pointer_cast<dialog::PlainScreen>(node)) {
        plain->closeScreen();
        return true;
    }
    return false;
}

class HallFixture : public ts::NetFixture {
protected:
    HallFixture() {
        display::resetScenes();
        SceneHall::registerModule();
        SceneTable::registerModule();
        SceneLogin::registerModule();
        SceneHundredTable::registerModule();
        // The copy has to be taken before the next line empties the switches, because the
        // destructor restores from it.
        savedSwitches_ = CHANNEL_CONFIGS;
        CHANNEL_CONFIGS = nlohmann::json::object();
        game.uid = kOwnUid;
        game.sessionId = 7001;
        // The 60000 in `vm` is the base of the gold sums in the tests, such as 60000 + 30000 =
        // 90000 after an invite code.
        game.player = {{"uid", kOwnUid}, {"vm", 60000}, {"rm", 12}, {"nickname", "玩家一"}, {"vipType", 0},
                       {"checkin", 1}, {"todayLoginTimes", 2}, {"days", 1}, {"firstGoods", 1}};
        game.setting = {{"enableBgMusic", false}};
        setUpRooms();
    }
    ~HallFixture() override {
        CHANNEL_CONFIGS = savedSwitches_;
        display::resetScenes();
    }

    // Replaces the whole set instead of adding to it: a second call with an empty list leaves no
    // switch on.
    void switches(const std::vector<std::string>& on) {
        CHANNEL_CONFIGS = nlohmann::json::object();
        for (const auto& name : on) CHANNEL_CONFIGS[name] = true;
    }
    LayerHall& enterLobby() {
        // The frame after the switch comes before `curLayer` is read, so the new scene has had a
        // turn to run.
        display::switchScene(display::kSceneHall);
        frame();
        auto* lobby = dynamic_cast<LayerHall*>(game.curLayer.get());
        EXPECT_TRUE(lobby);
        return *lobby;
    }
    // Null while the running scene is of another type.
    static SceneHall* hallScene() { return dynamic_cast<SceneHall*>(testsupport::runningScene()); }
    std::string sceneName() const {
        auto scene = director.runningScene();
        return scene ? scene->name() : "";
    }

    ts::ScopedWritableFolder folder;

private:
    nlohmann::json savedSwitches_;
};

}  // namespace hall_test
