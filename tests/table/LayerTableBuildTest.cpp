// The table layer built from the snapshot: seat records, the shared table state, the desk and
// the info board, and what it does with input it cannot place.

#include <gtest/gtest.h>

#include <engine/Log.h>

#include "Tag.h"
#include "support/SceneQuery.h"
#include "table/TableFixture.h"
#include "table/TableUtils.h"
#include "user/FriendScreens.h"

namespace {

using nlohmann::json;
using namespace table_test;
namespace PS = Constants::PLAYER_GAME_STATE;

class LayerTableBuildTest : public TableBuildFixture {};

TEST_F(LayerTableBuildTest, DeskNodesSitAtTheirPlacesAndOrders) {
    LayerTable& table = sit(json::array({user(kOwnUid, 0)}), 0);
    struct Place {
        const char* what;
        engine::NodePtr node;
        int z;
        // Left empty where only the parent and the z-order matter; the position is then not
        // compared.
        std::optional<engine::Vec2> at;
    };
    const std::vector<Place> places = {
        {"background", table.background, -100, engine::Vec2{400, 240}},
        {"desk", table.desk, -50, engine::Vec2{400, 240}},
        {"pot backdrop", table.potBackdrop, 1, engine::Vec2{400, 355}},
        {"dealer", table.dealer, 3, engine::Vec2{400, 430}},
        {"player node", table.playerNode, 0, std::nullopt},
        {"card node", table.cardNode, 2, std::nullopt},
        {"chip node", table.chipNode, 1, std::nullopt},
        {"pot amount", table.lbTableVm, 2, engine::Vec2{485, 355}},
        {"card status node", table.cardStatusNode, 10, std::nullopt},
    };
    for (const Place& p : places) {
        ASSERT_TRUE(p.node) << p.what;
        EXPECT_EQ(p.node->sharedParent().get(), &table) << p.what;
        EXPECT_EQ(p.node->localZOrder(), p.z) << p.what;
        if (p.at) { EXPECT_EQ(p.node->position(), *p.at) << p.what; }
    }
    EXPECT_EQ(table.getChildByTag(LayerTable::kCardNodeTag), table.cardNode);
    EXPECT_EQ(table.getChildByTag(LayerTable::kChipNodeTag), table.chipNode);
    EXPECT_EQ(table.chipArea, (engine::Rect{260, 250, 280, 55}));
    EXPECT_EQ(table.lbTableVm->string(), "");
    EXPECT_EQ(table.lbTableVm->anchorPoint(), (engine::Vec2{1, 0.5f}));
    EXPECT_EQ(table.localZOrder(), 1);
}

// The own seat is shown at location 5 and the others follow in server order, so another seat's
// location is (seat - ownSeat + 5) % 5. With the own seat at 3, seat 0 gives (0 - 3 + 5) % 5 = 2.
TEST_F(LayerTableBuildTest, SeatsFollowTheOwnServerSeat) {
    struct Case {
        int ownSeat;
        std::vector<std::pair<int, int>> seatToLocation;
    } cases[] = {
        {0, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}},
        {3, {{4, 1}, {0, 2}, {1, 3}, {2, 4}}},
        {2, {{3, 1}, {4, 2}, {0, 3}, {1, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ownSeat);
        json users = json::array({user(kOwnUid, c.ownSeat)});
        // The uid carries the server seat (seat 4 becomes uid 104), so the record found at a
        // location shows which seat was placed there.
        for (const auto& [seat, location] : c.seatToLocation) users.push_back(user(100 + seat, seat));
        LayerTable& table = sit(users, c.ownSeat);
        for (const auto& [seat, location] : c.seatToLocation) {
            const json* record = table.seat(location);
            ASSERT_TRUE(record) << "seat " << seat;
            EXPECT_EQ((*record)["uid"], 100 + seat);
        }
        EXPECT_EQ(game.player["pos"], c.ownSeat);
    }
}

TEST_F(LayerTableBuildTest, AnEmptyUserListLeavesTheOwnSeatWatching) {
    // State and stake are given leftover values first, so the checks below show that building the
    // table resets them and does not just find them unset.
    game.player["gameState"] = PS::PLAYING;
    game.player["gamingVm"] = 900;
    LayerTable& table = sit(json::array(), 1);
    EXPECT_EQ(table.seatedLocations(), std::vector<int>{5});
    EXPECT_EQ(game.player["gameState"], PS::WATCHING);
    EXPECT_EQ(game.player["gamingVm"], 0);
}

TEST_F(LayerTableBuildTest, BadSnapshotEntriesAreLeftOutWithALogLine) {
    struct Case {
        const char* what;
        json users;
        // In the row without the own uid no seat is passed either. The user at pos 1 then lands at
        // location 1 and the one at pos 0 is left out, which is the result for an own seat of 0.
        std::optional<int> ownSeat;
        // Locations, not server seats. Location 5 is in every row, because the own player is
        // seated even when the own entry is missing or refused.
        std::vector<int> seated;
        const char* logged;
    };
    const std::vector<Case> cases = {
        {"seat 7", json::array({user(kOwnUid, 0), user(3, 7), user(4, 1)}), 0, {1, 5}, "seat 7"},
        {"two users on a seat", json::array({user(kOwnUid, 0), user(3, 2), user(4, 2)}), 0, {2, 5},
         "another player holds"},
        {"own uid missing", json::array({user(3, 1), user(4, 0)}), std::nullopt, {1, 5}, "is not listed"},
        {"a user on the own seat", json::array({user(kOwnUid, 2), user(4, 2)}), 2, {5}, "at the own seat"},
        {"no uid", json::array({user(kOwnUid, 0), json{{"pos", 1}, {"gameState", 4}}}), 0, {5}, "without a uid"},
        {"own seat out of range", json::array({user(kOwnUid, 9, PS::PLAYING)}), 9, {5}, "own player sits"},
        {"not a list", json{{"uid", 3}}, 0, {5}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string log;
        engine::log::setCapture(&log);
        LayerTable& table = sit(c.users, c.ownSeat);
        // The capture holds a pointer to the log string of this pass, so it is taken off before
        // that string goes out of scope. It also limits the captured text to what sit wrote.
        engine::log::setCapture(nullptr);
        EXPECT_EQ(table.seatedLocations(), c.seated);
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        if (c.seated.size() > 1 && std::string(c.what) == "two users on a seat") {
            EXPECT_EQ((*table.seat(2))["uid"], 3) << "the first entry keeps the seat";
        }
        EXPECT_EQ(game.player["location"], 5);
    }
    EXPECT_EQ(game.player["gameState"], PS::WATCHING) << "an own entry at seat 9 is not taken";
}

// The compare label stops counting at the minimum and the other at the maximum: round 7 with
// limits 5 and 30 reads 5/5 and 7/30. Reaching the maximum, not just passing it, shows the toast
// and turns followVmAll off, and a round of 31 is set back to 30.
TEST_F(LayerTableBuildTest, InfoBoardRoundsAndTheAnteByTableKind) {
    LayerTable& table = sit(json::array({user(kOwnUid, 0)}), 0);
    struct Rounds {
        int cur, min, max;
        const char* compare;
        const char* maximum;
        int curAfter;
        bool toast;
    } rounds[] = {
        {7, 5, 30, "可比轮数：5/5", "最大轮数：7/30", 7, false},
        {3, 5, 30, "可比轮数：3/5", "最大轮数：3/30", 3, false},
        {31, 5, 30, "可比轮数：5/5", "最大轮数：30/30", 30, true},
        {30, 5, 30, "可比轮数：5/5", "最大轮数：30/30", 30, true},
    };
    for (const Rounds& r : rounds) {
        SCOPED_TRACE(r.cur);
        // A toast from an earlier row would otherwise satisfy or spoil this row's check.
        game.toastLayer->removeAllChildren();
        // Switched on again for each row, since a row that reaches the maximum leaves it off.
        table.followVmAll = true;
        table.curRound = r.cur;
        table.minRound = r.min;
        table.maxRound = r.max;
        table.updateGameInfoBoard();
        EXPECT_EQ(table.lbCompareRounds->string(), r.compare);
        EXPECT_EQ(table.lbMaxRounds->string(), r.maximum);
        EXPECT_EQ(table.curRound, r.curAfter);
        EXPECT_EQ(testsupport::showsText(*game.toastLayer, "已达到最大轮数"), r.toast);
        EXPECT_EQ(table.followVmAll, !r.toast);
    }

    struct Ante {
        const char* what;
        int level;
        json fields;
        // The ante the table keeps can differ from the base label, which shows the room's cellVm
        // in every row. The first row keeps 300 from guo_di under a label of 500, the second keeps
        // nothing, and the private table ignores guo_di and keeps 100.
        std::optional<std::int64_t> cellVm;
        const char* baseLabel;
    } antes[] = {
        {"public room: guo_di", 2, {{"guo_di", 300}, {"cellVm", 500}}, 300, "底 分：500"},
        {"public room without guo_di", 3, {{"cellVm", 5000}}, std::nullopt, "底 分：5000"},
        {"private table: its cellVm", Constants::ROOMID::PRIVATE, {{"guo_di", 300}, {"cellVm", 100}, {"owner", 9}},
         100, "底 分：100"},
    };
    for (const Ante& a : antes) {
        SCOPED_TRACE(a.what);
        // The fields are merged into the room before sit builds the table from it. update() only
        // adds or replaces keys, so the row without guo_di needs a room 3 that has none to begin
        // with.
        game.rooms[a.level].update(a.fields);
        LayerTable& t = sit(json::array({user(kOwnUid, 0)}), 0, a.level);
        EXPECT_EQ(t.cellVm, a.cellVm);
        EXPECT_TRUE(testsupport::showsText(t, a.baseLabel));
    }
}

TEST_F(LayerTableBuildTest, SellGiftEventsUpdateTheSeatOfTheirServerSeat) {
    Net.create();
    LayerTable& table = sit(json::array({user(kOwnUid, 1), user(3, 2)}), 1);
    const json counts = {1, 2, 3, 4, 5};
    // The payload is server seat, gift counts, charm. Seat 1 is the own seat here, so the values
    // go to game.player.
    Net.dispatchEvent(NetConnection::SELLGIFTEVENT, json::array({1, counts, 77}));
    EXPECT_EQ(game.player["gift"], counts);
    EXPECT_EQ(game.player["charm"], 77);
    Net.dispatchEvent(NetConnection::SELLGIFTEVENT, json::array({2, {5, 4, 3, 2, 1}, -3}));
    // Server seat 2 is one place after the own seat 1, which makes it location 1.
    EXPECT_EQ((*table.seat(1))["gift"], json({5, 4, 3, 2, 1}));
    EXPECT_EQ((*table.seat(1))["charm"], -3);
    // A full copy, so the comparison at the end also catches an entry newly created for an empty
    // or impossible seat.
    const json before = table.players;
    Net.dispatchEvent(NetConnection::SELLGIFTEVENT, json::array({4, counts, 1}));  // an empty seat
    Net.dispatchEvent(NetConnection::SELLGIFTEVENT, json::array({9, counts, 1}));  // no seat at all
    EXPECT_EQ(table.players, before);
}

TEST_F(LayerTableBuildTest, AnOpenPlayerCardGetsTheRecordOfTheUidThatChanged) {
    LayerTable& table = sit(json::array({user(kOwnUid, 0), user(3, 1)}), 0);
    // The card starts with a record of its own, so a change at the seat reaches it only through
    // updateMyInfo.
    auto card = std::make_shared<LayerUserInfo>(false, json{{"uid", 3}, {"descr", "旧的"}, {"rm", 0}});
    game.tipLayer->addChild(card);
    // This ties the open card to the table; the card is otherwise just a child of the overlay.
    table.layerview = card;
    (*TableUtils::getPlayerByUid(table, 3))["descr"] = "新的签名";
    table.updateMyInfo(3);
    EXPECT_EQ(card->record()["descr"], "新的签名");
    (*TableUtils::getPlayerByUid(table, 3))["descr"] = "又一个";
    // The record of uid 3 has changed again by now, so a refresh that ignored the uid would show
    // up as the newer text on the card.
    table.updateMyInfo(kOwnUid);
    table.updateMyInfo(555);
    EXPECT_EQ(card->record()["descr"], "新的签名") << "another uid, or nobody at the table, changes nothing";
}

// Everything is first set to a value a hand could leave, since most of these checks would pass on
// an untouched table. The first half covers resetTable, the second clearAnimlLayer, which works on
// the shared layers of game.
TEST_F(LayerTableBuildTest, ResetAndClearingRemoveWhatAHandLeftBehind) {
    LayerTable& table = sit(json::array({user(kOwnUid, 0)}), 0);
    table.lbTableVm->setString("1200");
    table.waitingNextLabel->setVisible(true);
    table.addChild(engine::Node::create(), 999, TAG::POP_VIEW);
    table.tableInfo()["tableVm"] = 1200;
    table.curRound = 4;
    table.allInLocal = 2;
    game.myInplaying = true;
    table.resetTable();
    EXPECT_EQ(table.lbTableVm->string(), "");
    EXPECT_FALSE(table.waitingNextLabel->isVisible());
    EXPECT_FALSE(table.getChildByTag(TAG::POP_VIEW));
    EXPECT_EQ(table.tableInfo()["tableVm"], 0);
    EXPECT_EQ(table.curRound, 0);
    EXPECT_FALSE(table.allInLocal);
    EXPECT_FALSE(game.myInplaying);

    game.inAnimal = game.inStarAnimal = true;
    game.toastLayer->addChild(engine::Node::create(), 999, TAG::STAR_TOAST);
    game.tipLayer->addChild(engine::Node::create(), 1, TAG::POP_PAY_VIEW);
    // This node has no tag, unlike the two above: the animation layer is expected to be emptied
    // whole, while the other two are checked for their tagged child only.
    game.animalLayer->addChild(engine::Node::create());
    table.clearAnimlLayer();
    EXPECT_FALSE(game.inAnimal || game.inStarAnimal);
    EXPECT_FALSE(game.toastLayer->getChildByTag(TAG::STAR_TOAST));
    EXPECT_FALSE(game.tipLayer->getChildByTag(TAG::POP_PAY_VIEW));
    EXPECT_EQ(game.animalLayer->childCount(), 0u);
}

}  // namespace
