// The lobby's way to a table: the room list by the player's gold and the switches, room taps by
// kind, quick start, and the online count under the list, against the test game server.

#include <gtest/gtest.h>

#include "Tag.h"
#include "hall/HallFixture.h"
#include "net/NET_CONFIG.h"
#include "config.h"
#include "sim/scripts/HallScript.h"
#include "sim/scripts/NoticeScript.h"
#include "sim/scripts/RoomScript.h"

namespace {

using namespace hall_test;
using nlohmann::json;
namespace room = ts::room_script;
constexpr auto kEnter = NET_CONFIG::MSG_REQ_ENTER_ROOM;
constexpr auto kOnline = NET_CONFIG::MSG_REQ_QUERY_ONLINE;

class RoomListTest : public HallFixture {
protected:
    // The reply scripts below are default member initialisers, which run before this body, so the
    // server can already answer when the client connects.
    RoomListTest() { connect(); }

    // Reads the room levels in display order from the button images, taking the number after the
    // last underscore. std::stoi stops at the first character that is not a digit, so a file
    // extension does no harm, but a name without a number there would throw.
    std::vector<int> listedLevels(const LayerHall& lobby) const {
        std::vector<int> levels;
        for (const auto& button : lobby.roomButtons) {
            const std::string image = button->imageFor(engine::Button::State::Normal);
            levels.push_back(std::stoi(image.substr(image.rfind('_') + 1)));
        }
        return levels;
    }
    // Relies on the levels and the buttons having the same order; gives null when the level is not
    // listed.
    std::shared_ptr<engine::Button> roomButton(const LayerHall& lobby, int level) const {
        const auto levels = listedLevels(lobby);
        for (std::size_t i = 0; i < levels.size(); ++i)
            if (levels[i] == level) return lobby.roomButtons[i];
        return nullptr;
    }
    // Scrolls the list so that the room's button is on the screen.
    std::shared_ptr<engine::Button> shownRoom(const LayerHall& lobby, int level) const {
        auto button = roomButton(lobby, level);
        if (!button) return nullptr;
        const float x = button->parent()->position().x;
        // Shifts the container left by the room's own x, but no further than the list's end: with
        // a limit of -320, a room at 200 gives -200 and one at 500 gives -320.
        lobby.listView->setInnerContainerPosition({std::max(lobby.listView->minContainerPosition().x, -x), 0});
        return button;
    }
    // An offer may land on the tip layer or the alert layer, and either may not exist yet, so both
    // are checked.
    bool offerShown() const {
        return (game.tipLayer && !game.tipLayer->children().empty()) ||
               (game.alertLayer && !game.alertLayer->children().empty());
    }

    std::shared_ptr<room::State> tables = room::installReplies(server);
    std::shared_ptr<ts::hall_script::State> hall = ts::hall_script::installReplies(server, nullptr);
};

TEST_F(RoomListTest, TheStarMarksTheRoomTheGoldReachesAndTheListOpensOnTheHighRooms) {
    struct Case {
        std::int64_t gold;
        int star;
        float offset;
    };
    for (const Case& c : std::vector<Case>{{500, 0, 0}, {60'000, 2, 0}, {600'000, 3, 0}, {6'000'000, 7, -320}}) {
        SCOPED_TRACE(c.gold);
        game.player["vm"] = c.gold;
        // The lobby is entered again for each amount, because the star and the opening scroll
        // position are settled as it is built.
        LayerHall& lobby = enterLobby();
        EXPECT_EQ(lobby.splashIndex, c.star);
        std::vector<int> starred;
        for (int level : listedLevels(lobby))
            if (testsupport::findByName(*roomButton(lobby, level), "star")) starred.push_back(level);
        // Exactly one room carries the star, or none at all when the gold reaches no room, as with
        // 500.
        EXPECT_EQ(starred, c.star ? std::vector<int>{c.star} : std::vector<int>{});
        EXPECT_FLOAT_EQ(lobby.listView->innerContainerPosition().x, c.offset);
    }

    // Gold that moves the recommendation rebuilds the list with the star on the new room.
    game.player["vm"] = 60'000;
    LayerHall& lobby = enterLobby();
    game.player["vm"] = 600'000;
    // No new visit is made here: refreshing the player's info alone has to move the star from room
    // 2 to room 3.
    lobby.updateMyInfo();
    EXPECT_EQ(lobby.splashIndex, 3);
    EXPECT_TRUE(testsupport::findByName(*roomButton(lobby, 3), "star"));
}

TEST_F(RoomListTest, TheEntertainmentRoomIsListedOnlyWhenTheSlotSwitchAllowsIt) {
    // The list has its own order rather than ascending levels: 7 stands between 3 and 4, and the
    // entertainment room, level 5, goes just before 6 when it is allowed.
    EXPECT_EQ(listedLevels(enterLobby()), (std::vector<int>{1, 2, 3, 7, 4, 6}));
    game.switch_ = {{"slot", true}};
    EXPECT_EQ(listedLevels(enterLobby()), (std::vector<int>{1, 2, 3, 7, 4, 5, 6}));

    // The slot notice of the server turns it on and off.
    deliverAndSettle(NET_CONFIG::MSG_NOTIFY_SLOT_CONFIG, ts::notice_script::slotConfigBody({GAME_CHANNEL_ID}));
    EXPECT_EQ(listedLevels(enterLobby()), (std::vector<int>{1, 2, 3, 7, 4, 6}));
}

TEST_F(RoomListTest, OddRoomListsBuildWhatTheyCan) {
    game.roomsIndex.reset();
    EXPECT_TRUE(enterLobby().roomButtons.empty()) << "no list";
    game.roomsIndex = std::vector<int>{};
    EXPECT_TRUE(enterLobby().roomButtons.empty()) << "an empty list";
    game.rooms[0] = {{"tableLevel", 0}, {"tableType", 0}};
    game.rooms[8] = {{"tableLevel", 8}, {"tableType", 0}, {"guo_di", 100000}, {"lowerLimit", 20000000}};
    game.rooms[99] = {{"tableLevel", 99}, {"tableType", "zero"}};
    // Level 99 has a table type of the wrong kind and is still listed, while 42 has no entry in
    // the rooms and gets no button.
    game.roomsIndex = std::vector<int>{0, 8, 99, 42};
    EXPECT_EQ(listedLevels(enterLobby()), (std::vector<int>{0, 8, 99})) << "a level without an entry is skipped";
}

TEST_F(RoomListTest, ATapEntersOnceAndRoomsOfTheLoginReplyShowTheirBaseBet) {
    game.player["vm"] = 60'000;
    LayerHall& lobby = enterLobby();
    auto button = roomButton(lobby, 2);
    ASSERT_TRUE(button);
    EXPECT_FALSE(game.rooms[2].contains("guo_di"));
    const auto texts = testsupport::labelTexts(*button);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "500"), texts.end()) << "the base bet stands in for the base stake";

    // The server's count keeps growing through the test, so the checks compare against the value
    // from before the taps.
    const std::size_t before = server.count(kEnter);
    testsupport::tap(*button);
    testsupport::tap(*button);
    ASSERT_TRUE(sent(kEnter, before));
    pumpFor(0.5);
    // The half second gives a second request time to arrive; two quick taps must still add just
    // one.
    EXPECT_EQ(server.count(kEnter), before + 1);
    // The table the entry leads to sends requests of its own (the online-reward query).
    const auto entry = std::find_if(server.requests().rbegin(), server.requests().rend(),
                                    [](const auto& r) { return r.id == kEnter; });
    ASSERT_NE(entry, server.requests().rend());
    auto request = room::parseEnterRequest(entry->body);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->level, 2);
    EXPECT_EQ(request->sessionId, 7001u);
    EXPECT_EQ(request->tableId, 0);
    EXPECT_EQ(request->followFlag, 0);
}

// Both ways in have to end the same for a player with 500 gold: an offer on the screen, table
// level 1 noted in the game even when level 0 was asked for, and no enter request.
TEST_F(RoomListTest, QuickStartAndLevelZeroBelowRoomOneOfferGoldAndSendNothing) {
    for (int useLevelZero = 0; useLevelZero < 2; ++useLevelZero) {
        SCOPED_TRACE(useLevelZero ? "entryTable(0)" : "quick start");
        game.player["vm"] = 500;
        // Clears the offers of the previous pass so that the one checked below belongs to this
        // pass.
        game.lessToContinueLayer.reset();
        game.brokenTip.reset();
        game.payOther = {};
        LayerHall& lobby = enterLobby();
        const std::size_t before = server.count(kEnter);
        if (useLevelZero)
            lobby.entryTable(0);
        else
            testsupport::tap(*lobby.quickBtn);
        // Waits before counting, so that a request sent by mistake would have reached the server
        // by then.
        settle();
        EXPECT_EQ(server.count(kEnter), before);
        EXPECT_EQ(game.tableLevel, 1);
        EXPECT_TRUE(offerShown());
    }

    // With the gold of room 3, quick start goes there.
    game.player["vm"] = 600'000;
    game.lessToContinueLayer.reset();
    game.brokenTip.reset();
    game.payOther = {};
    LayerHall& lobby = enterLobby();
    const std::size_t before = server.count(kEnter);
    testsupport::tap(*lobby.quickBtn);
    ASSERT_TRUE(sent(kEnter, before));
    EXPECT_EQ(room::parseEnterRequest(server.requests().back().body)->level, 3);
}

TEST_F(RoomListTest, TheHundredPlayerRoomChecksTheGoldBeforeItLeavesTheLobby) {
    game.player["vm"] = 500;
    LayerHall& poor = enterLobby();
    // Serves both halves of the test: the refused tap sends nothing, so the count is still right
    // when the second tap has to raise it.
    const std::size_t before = server.count(kEnter);
    // Room 6 is the last in the list and may lie beyond the visible part, so it is scrolled into
    // view before the tap.
    testsupport::tap(*shownRoom(poor, 6));
    frame();
    EXPECT_EQ(sceneName(), SceneHall::kName) << "the refusal shows in the lobby";
    EXPECT_TRUE(offerShown());
    EXPECT_EQ(server.count(kEnter), before);

    game.lessToContinueLayer.reset();
    game.brokenTip.reset();
    game.payOther = {};
    game.player["vm"] = 150'000;  // above the room's 10万, which its bets need
    LayerHall& lobby = enterLobby();
    testsupport::tap(*shownRoom(lobby, 6));
    frame();
    // With enough gold the scene changes to the hundred-player table, and the enter request for
    // level 6 goes out as well.
    EXPECT_EQ(sceneName(), SceneHundredTable::kName);
    ASSERT_TRUE(sent(kEnter, before));
    EXPECT_EQ(room::parseEnterRequest(server.requests().back().body)->level, 6);
}

TEST_F(RoomListTest, TheOnlineCountIsAskedAtMostOnceInNinetySecondsAcrossVisits) {
    LayerHall& lobby = enterLobby();
    ASSERT_TRUE(sent(kOnline, 0));
    ASSERT_TRUE(pumpUntil([&] { return lobby.onlineNumLab->string() == "当前在线人数：1234"; }));
    EXPECT_EQ(lobby.onlineNumLab->position().y, LayerHall::kOnlineLabelY);

    // Back 30 s later: the stored total at once, no request.
    pumpFor(30);
    // The server would now answer 999, so a label still showing 1234 proves that the stored total
    // was used.
    hall->onlineCount = 999;
    LayerHall& again = enterLobby();
    EXPECT_EQ(again.onlineNumLab->string(), "当前在线人数：1234");
    // 30 s and 55 s make 85 s since the first request, still short of the 90 s limit, so the count
    // stays at one.
    pumpFor(55);
    EXPECT_EQ(server.count(kOnline), 1u);
    // 90 s after the request: the next 10 s tick asks again.
    pumpFor(10);
    ASSERT_TRUE(pumpUntil([&] { return again.onlineNumLab->string() == "当前在线人数：999"; }));
    EXPECT_EQ(server.count(kOnline), 2u);

    // A refusal (or a reply too short to read) leaves the label as it was.
    hall->refuseOnline = 1;
    // Passes the 90 s limit once more so that a third request goes out, and this one is refused.
    pumpFor(91);
    ASSERT_TRUE(pumpUntil([&] { return server.count(kOnline) == 3u; }));
    settle();
    // Two bytes are too short for an online reply; like the refusal before it, this must not
    // change the label.
    deliverAndSettle(NET_CONFIG::MSG_RESP_QUERY_ONLINE, Bytes{1, 5});
    EXPECT_EQ(again.onlineNumLab->string(), "当前在线人数：999");
}

}  // namespace
