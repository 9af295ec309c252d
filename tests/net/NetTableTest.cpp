/*
 * Drives the client's table networking against an in-process test server and checks both
 * directions: the bytes a request puts on the wire, and what replies and notices do to the global
 * `game`, the running layer and the round controller. The fixture replaces each hook it needs with
 * a recorder, so a test pushes a notice, pumps clock and server together, and compares the
 * recorded calls. Since delivery is asynchronous, a check that nothing happened either waits a
 * fixed time or sends a harmless notice behind the tested one and waits for that. `Net` and `game`
 * are globals shared by the tests, so the fixture resets both before and after each one.
 */
#include <gtest/gtest.h>

// Notices and replies are written with designated initializers; unnamed fields keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LanguageConfig.h"
#include "game.h"
#include "net/NET_CONFIG.h"
#include "net/Net.h"
#include "dialog/NoticeBack.h"
#include "engine/Director.h"
#include "hall/SceneHall.h"
#include "support/EngineTest.h"
#include "support/NetPump.h"
#include "support/SceneQuery.h"
#include "sim/TestGameServer.h"
#include "sim/scripts/TableScript.h"
#include "table/LayerTable.h"

using test_support::TestGameServer;
namespace ts = test_support::table_script;
using nlohmann::json;

namespace {

constexpr std::uint64_t kBig = 9007199254740993ULL;  // 2^53 + 1: lost by a double
// The table the client believes it sits at. Hand notices carry a table id, so pushes that should
// be accepted must name this one.
constexpr int kTable = 42;

// The card-table layer, with the operation buttons' switch recorded.
class ProbeTableLayer : public LayerTable {
public:
    // Records instead of switching real buttons, so a test can tell "switched on once" ({true})
    // from "not touched" (empty).
    void setOtherOperateBtnState(bool enabled) override { buttonStates.push_back(enabled); }
    std::vector<bool> buttonStates;
};

// Any other main layer (the lobby's), with the same record.
class ProbeLobbyLayer : public MainLayer {
public:
    // Has no seat list of its own to offer, which is what the tests without seats rely on when
    // they put it into `game.curLayer`.
    void setOtherOperateBtnState(bool enabled) override { buttonStates.push_back(enabled); }
    std::vector<bool> buttonStates;
};

// One call into the round controller or another seam, with what it was given.
struct Call {
    std::string entry;
    json record;
    // Stays null for the hooks that receive no layer: updateMyInfo, reloadScene and the
    // maintenance notice.
    const MainLayer* layer = nullptr;
};

class NetTableTest : public testsupport::EngineTest {
protected:
    // The order matters: globals are reset first, then the connection is created and hooked, then
    // `game` is filled, and only then does the client connect. A notice handled earlier would meet
    // unset hooks or an empty `game`.
    NetTableTest() {
        resetGame();
        Net.reset();
        Net.create();
        Net.hooks.login = [] {};
        Net.hooks.showToast = [this](const std::string& text) { toasts.push_back(text); };
        Net.addEventListener(NetConnection::TABLE_ERROR_EVENT, [this](const json&) { ++tableErrors; });
        // Copied before recordSeams() overwrites the hooks. The maintenance notice test puts one
        // of these back to exercise the real dialog.
        defaults = Net.tableHooks;
        recordSeams();

        game.tableId = kTable;
        game.tableLevel = 2;
        game.sessionId = 77;
        // The own seat decides screen locations, counted forward from it around five seats: seat 3
        // gives 1, seat 1 gives 4, and the own seat gives 5.
        game.myRoomPos = 2;
        // Level 2 is the room being played, whose gameState the start and end notices change. Room
        // 3 exists so that a bet-step notice can be seen to alter a room other than the current
        // one.
        game.rooms[2] = {{"tableLevel", 2}, {"gameState", 0}, {"vmSteps", {10, 20, 50, 100, 200}}};
        game.rooms[3] = {{"tableLevel", 3}, {"vmSteps", {100, 200, 500, 1000, 2000}}};
        table = std::make_shared<ProbeTableLayer>();
        // An empty object, not null, counts as having seats. One test sets it to null to stand for
        // the card table before its seats exist.
        table->players = json::object();
        game.curLayer = table;

        Net.onConnect(server.host(), server.port());
        // EXPECT rather than ASSERT, because the fatal form returns from the function and cannot
        // be used in a constructor. A failed connection is therefore reported, but the test body
        // still runs.
        EXPECT_TRUE(pumpUntil([&] { return Net.isConnected() && server.hasClient(); }));
    }
    // The hooks capture `this`, so the connection is reset in the destructor body, while the
    // server and the recording vectors are still alive.
    ~NetTableTest() override {
        Net.reset();
        resetGame();
    }

    void recordSeams() {
        auto& h = Net.tableHooks;
        // Builds one recorder per hook. The inner lambda takes `name` by value because it outlives
        // both this call and the local `entry`.
        auto entry = [this](std::string name) {
            return [this, name](MainLayer& layer, const json& record) { calls.push_back({name, record, &layer}); };
        };
        h.onGameStart = entry("onGameStart");
        h.onGameEnd = entry("onGameEnd");
        h.onFollowVm = entry("onFollowVm");
        h.onAddVm = entry("onAddVm");
        h.onGiveUp = entry("onGiveUp");
        h.onCompareCard = entry("onCompareCard");
        h.onSeeCard = entry("onSeeCard");
        h.onAllIn = entry("onAllIn");
        h.notifyChips = entry("notifyChips");
        h.onReady = entry("onReady");
        h.onEntry = entry("onEntry");
        h.onKick = entry("onKick");
        h.onUpdatePlayer = entry("onUpdatePlayer");
        h.onSendExpression = entry("onSendExpression");
        // The flag is folded into the entry name, so a test that compares names also checks
        // whether the player left or was kicked.
        h.onLeave = [this](MainLayer& layer, const json& record, bool beKick) {
            calls.push_back({beKick ? "onLeave kicked" : "onLeave", record, &layer});
        };
        // Has no record to pass on; the null is stored as a JSON null, while the layer is still
        // kept for comparison.
        h.reverseOperate = [this](MainLayer& layer) { calls.push_back({"reverseOperate", nullptr, &layer}); };
        h.updatePlayerNetState = [this](MainLayer& layer, int location, bool add) {
            calls.push_back({"updatePlayerNetState", {{"location", location}, {"add", add}}, &layer});
        };
        h.updateMyInfo = [this](std::int64_t uid, bool refresh) {
            calls.push_back({"updateMyInfo", {{"uid", uid}, {"refresh", refresh}}});
        };
        // Kept apart from `calls`, so a posted error does not disturb tests that compare the list
        // of calls.
        h.postError = [this](const std::string& text) { errors.push_back(text); };
        h.reloadScene = [this] { calls.push_back({"reloadScene", nullptr}); };
        h.showMaintenanceNotice = [this](const std::string& text) {
            calls.push_back({"maintenance", {{"text", text}}});
        };
    }

    // Polls the server from inside the client's pump, so both ends advance in one loop. The result
    // says whether the condition came true, which is why callers wrap it in ASSERT_TRUE.
    bool pumpUntil(const std::function<bool()>& done) {
        return test_support::pumpUntil(clock, done, [this] { server.poll(); });
    }
    // Pumps for a fixed time without a condition. Used to give an unwanted call the chance to
    // appear before a test claims there was none.
    void pumpFor(double seconds) { test_support::pumpFor(clock, seconds, [this] { server.poll(); }); }
    // Satisfied by n or more calls, so it does not notice extra ones. Tests that care compare
    // entries() or the size afterwards.
    bool pumpUntilCalls(std::size_t n) {
        return pumpUntil([&] { return calls.size() >= n; });
    }

    // Drops records and layers, leaving the order of the calls as the thing compared.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const Call& c : calls) names.push_back(c.entry);
        return names;
    }

    TestGameServer server;
    NetTable::TableHooks defaults;
    std::shared_ptr<ProbeTableLayer> table;
    std::vector<Call> calls;
    std::vector<std::string> toasts;
    std::vector<std::string> errors;
    int tableErrors = 0;
};

// --- requests ------------------------------------------------------------------------------

TEST_F(NetTableTest, EachRequestGoesOutWithItsIdAndBodyByteForByte) {
    // The expected body is spelled out as bytes, so a change in field width or byte order fails
    // here even if the client and the test server were changed together.
    struct Case {
        const char* name;
        std::function<void()> send;
        int id;
        Bytes body;
    };
    // Integers travel with the low byte first. 200000 is 0x00030d40 and goes out as 40 0d 03 00;
    // 70000 is 0x00011170 and goes out as 70 11 01 00. 4294967295 is the largest stake that fits
    // the four-byte field.
    const std::vector<Case> cases = {
        {"ready", [] { Net.readyHandle(); }, 8, {}},
        {"look", [] { Net.lookHandle(); }, 4, {}},
        {"compare with seat 3", [] { Net.compareHandle(3); }, 3, {3}},
        {"raise 200000 after looking", [] { Net.addVmHandle(200000, 2, 1); }, 1, {0x40, 0x0d, 0x03, 0x00, 2, 1}},
        {"follow 4294967295 unseen", [] { Net.addVmHandle(4294967295LL, 1, 0); }, 1, {0xff, 0xff, 0xff, 0xff, 1, 0}},
        {"give up", [] { Net.giveupHandle(); }, 2, {}},
        {"all in", [] { Net.allInHandle(); }, 118, {}},
        {"leave the chair", [] { Net.leaveTableHandle(); }, 18, {}},
        {"kick", [] { Net.toKickReq(0x01020304); }, 131, {4, 3, 2, 1}},
        {"ask for the online reward", [] { Net.reqOnlineReward(0); }, 119, {0}},
        {"claim the online reward", [] { Net.reqOnlineReward(1); }, 119, {1}},
        {"paid expression", [] { Net.sendPayExpressionRet(1001, 70000, 5, 1); }, 272,
         {0xe9, 0x03, 0, 0, 0x70, 0x11, 0x01, 0, 5, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, front() would return the request of an earlier case.
        server.clearRequests();
        c.send();
        ASSERT_TRUE(pumpUntil([&] { return !server.requests().empty(); }));
        EXPECT_EQ(server.requests().front().id, c.id);
        EXPECT_EQ(server.requests().front().body, c.body);
    }
}

TEST_F(NetTableTest, AStakeOrSeatThatDoesNotFitItsFieldIsRefusedInsteadOfWrapped) {
    // Wrapping would turn this stake into 0, the -1 below into 4294967295, and seat 256 into seat
    // 0, each a valid-looking request for something else.
    Net.addVmHandle(4294967296LL, 1, 0);  // one above u32
    Net.addVmHandle(-1, 1, 0);
    Net.compareHandle(256);
    Net.toKickReq(-5);
    Net.lookHandle();  // a fitting request after them, to know the others had their chance
    ASSERT_TRUE(pumpUntil([&] { return server.count(4) == 1; }));
    // Comparing the whole list, not just the count of id 4, shows that none of the four refused
    // requests reached the server in any form.
    EXPECT_EQ(server.requestIds(), std::vector<std::uint16_t>{4});
}

// --- hand notices --------------------------------------------------------------------------

TEST_F(NetTableTest, HandNoticesReachTheRoundControllerAsRecordsInArrivalOrder) {
    // Filled beforehand so that finding the hand empty at the end proves the start notice cleared
    // it.
    game.myTableCards = {0x11, 0x22, 0x33};
    // The record also carries plays_count, which is not a field set here: it is the number of
    // chairs listed, 3 for {0, 1, 3}.
    ts::pushGameStart(server, {.tableVm = 300, .bankerPos = 1, .actorPos = 2, .sysBaseGolds = 50,
                               .playerChair = {0, 1, 3}, .tableId = kTable});
    // Two things are translated on the way in. The round on the wire counts from 0 and the record
    // from 1, so round 0 becomes curRound 1. isAdd picks the hook: 0 goes to onFollowVm, while the
    // next notice with 1 goes to onAddVm.
    ts::pushAddScore(server, {.actorPos = 3, .pos = 1, .addGold = 20, .totalGold = 70, .round = 0, .curGold = 20,
                              .isAdd = 0, .vm = kBig, .tableAllVm = 170, .tableId = kTable});
    ts::pushAddScore(server, {.actorPos = 0, .pos = 3, .addGold = 100, .totalGold = 150, .round = 1,
                              .curGold = 50, .isAdd = 1, .vm = 900, .tableAllVm = 320, .tableId = kTable});
    ts::pushLookCard(server, {.pos = 2, .cards = {0x1d, 0x2d, 0x3d, 6}, .tableId = kTable});
    ts::pushCompareCard(server, {.actorPos = 1, .pos = 0, .targetPos = 3, .losePos = 3, .round = 2,
                                 .compareGold = 100, .curGold = 50, .vm = kBig, .totalGold = 250,
                                 .tableAllVm = 420, .tableId = kTable});
    ts::pushGiveUp(server, {.actorPos = 0, .pos = 1, .round = 2, .tableId = kTable});
    ts::pushAllIn(server, {.actorPos = 2, .pos = 0, .vm = 5000, .tableVm = 600, .round = 3, .curVm = 50,
                           .actorVm = kBig, .totalGold = 5250, .tableAllVm = 5670, .tableId = kTable});
    // Names room 3 while room 2 is being played, so the steps must be stored by the notice's
    // roomid and not by the current table level.
    ts::pushTableChips(server, {.roomid = 3, .curGold = 500, .vmSteps = {100, 300, 500, 1500, 3000}});
    // Seats 2 and 4 are left at their defaults and must still appear in the record as zeros: the
    // players list has five entries whatever the number of players. Seats 0 and 3 both win, with
    // 300 and 450, and the record names seat 3 with 450.
    ts::GameEnd end{.winnerTax = 12, .tableId = kTable};
    end.seats[0] = {.vm = kBig, .winVm = 300, .tickets = 2, .playerCards = {0x11, 0x12, 0x13, 5}};
    end.seats[1] = {.vm = 10, .winVm = -20, .tickets = 0, .playerCards = {0x21, 0x32, 0x43, 1}};
    end.seats[3] = {.vm = 800, .winVm = 450, .tickets = 1, .playerCards = {0x1a, 0x2a, 0x3b, 2}};
    ts::pushGameEnd(server, end);

    ASSERT_TRUE(pumpUntilCalls(9));
    const std::vector<std::pair<std::string, json>> expected = {
        {"onGameStart", {{"tableVm", 300}, {"bankerPos", 1}, {"actorPos", 2}, {"sys_base_golds", 50},
                         {"plays_count", 3}, {"player_chair", {0, 1, 3}}, {"tableId", kTable}}},
        {"onFollowVm", {{"actorPos", 3}, {"pos", 1}, {"addGold", 20}, {"totalGold", 70}, {"curRound", 1},
                        {"curGold", 20}, {"isAdd", 0}, {"vm", kBig}, {"tableAllVm", 170}, {"tableId", kTable}}},
        {"onAddVm", {{"actorPos", 0}, {"pos", 3}, {"addGold", 100}, {"totalGold", 150}, {"curRound", 2},
                     {"curGold", 50}, {"isAdd", 1}, {"vm", 900}, {"tableAllVm", 320}, {"tableId", kTable}}},
        {"onSeeCard", {{"pos", 2}, {"cards", {0x1d, 0x2d, 0x3d, 6}}, {"tableId", kTable}}},
        {"onCompareCard", {{"actorPos", 1}, {"pos", 0}, {"targetPos", 3}, {"losePos", 3}, {"curRound", 3},
                           {"compareGold", 100}, {"curGold", 50}, {"vm", kBig}, {"totalGold", 250},
                           {"tableAllVm", 420}, {"tableId", kTable}}},
        {"onGiveUp", {{"actorPos", 0}, {"pos", 1}, {"curRound", 3}, {"tableId", kTable}}},
        {"onAllIn", {{"actorPos", 2}, {"pos", 0}, {"vm", 5000}, {"tableVm", 600}, {"curRound", 4}, {"curVm", 50},
                     {"actorVm", kBig}, {"totalGold", 5250}, {"tableAllVm", 5670}, {"tableId", kTable}}},
        {"notifyChips", {{"roomid", 3}, {"curGold", 500}, {"vmSteps", {100, 300, 500, 1500, 3000}}}},
        // Two seats won: the later one is the winner.
        {"onGameEnd",
         {{"winner_tax", 12},
          {"players",
           {{{"pos", 0}, {"vm", kBig}, {"winVm", 300}, {"tickets", 2}, {"playerCards", {0x11, 0x12, 0x13, 5}}},
            {{"pos", 1}, {"vm", 10}, {"winVm", -20}, {"tickets", 0}, {"playerCards", {0x21, 0x32, 0x43, 1}}},
            {{"pos", 2}, {"vm", 0}, {"winVm", 0}, {"tickets", 0}, {"playerCards", {0, 0, 0, 0}}},
            {{"pos", 3}, {"vm", 800}, {"winVm", 450}, {"tickets", 1}, {"playerCards", {0x1a, 0x2a, 0x3b, 2}}},
            {{"pos", 4}, {"vm", 0}, {"winVm", 0}, {"tickets", 0}, {"playerCards", {0, 0, 0, 0}}}}},
          {"winPos", 3},
          {"winVm", 450},
          {"tableId", kTable}}},
    };
    ASSERT_EQ(calls.size(), expected.size());
    // The calls are compared by position, so a notice that overtakes another fails even when its
    // record is right. The layer must be the very object in `game.curLayer`.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].first);
        EXPECT_EQ(calls[i].entry, expected[i].first);
        EXPECT_EQ(calls[i].record, expected[i].second);
        EXPECT_EQ(calls[i].layer, table.get());
    }
    // Needed besides the record comparison above. The JSON library compares an integer with a
    // floating-point number as doubles, so a value that had been rounded to 9007199254740992 would
    // still have compared equal there.
    EXPECT_EQ(calls[1].record["vm"].get<std::uint64_t>(), kBig);  // exact, not through a double
    // What the notices leave in `game`: the start cleared the own cards, the end set the room
    // back to waiting, the bet steps replaced those of their room.
    EXPECT_TRUE(game.myTableCards.empty());
    // The start notice had raised this to 1, so 0 here is the work of the end notice, not just the
    // initial value.
    EXPECT_EQ(game.rooms[2]["gameState"], 0);
    EXPECT_EQ(game.rooms[3]["vmSteps"], json({100, 300, 500, 1500, 3000}));
    EXPECT_TRUE(errors.empty());
}

TEST_F(NetTableTest, AGameEndWithoutAWinningSeatCarriesNoWinner) {
    // With no seat filled in, no winVm is above zero. The keys must be absent rather than 0, since
    // 0 is also a valid seat number.
    ts::pushGameEnd(server, {.winnerTax = 0, .tableId = kTable});
    ASSERT_TRUE(pumpUntilCalls(1));
    EXPECT_FALSE(calls[0].record.contains("winPos"));
    EXPECT_FALSE(calls[0].record.contains("winVm"));
}

TEST_F(NetTableTest, AGameStartMarksTheRoomPlayingOnlyAfterTheRoundControllerHasIt) {
    // Starts at a value no room state has here, so the wait below ends when the hook has run and
    // not before.
    double gameStateSeen = -1;
    // Reads the room's state from inside the hook. Setting the state to 1 before calling the
    // controller would make the value seen 1 instead of 0.
    Net.tableHooks.onGameStart = [&](MainLayer&, const json&) { gameStateSeen = game.rooms[2]["gameState"]; };
    ts::pushGameStart(server, {.playerChair = {2, 4}, .tableId = kTable});
    ASSERT_TRUE(pumpUntil([&] { return gameStateSeen >= 0; }));
    EXPECT_EQ(gameStateSeen, 0);
    EXPECT_EQ(game.rooms[2]["gameState"], 1);
}

TEST_F(NetTableTest, AHandNoticeOfAnotherTableIsPostedToTheErrorLogAndDroppedWhileTheTableIsKnown) {
    struct Case {
        const char* handler;
        std::function<void(std::int32_t tableId)> push;
        const char* entry;
    };
    // The first column is the name the handler writes into its error text, which follows no common
    // pattern and differs from the hook name in the last column.
    const std::vector<Case> cases = {
        {"gameStart", [&](std::int32_t id) { ts::pushGameStart(server, {.tableId = id}); }, "onGameStart"},
        {"onGameEnd", [&](std::int32_t id) { ts::pushGameEnd(server, {.tableId = id}); }, "onGameEnd"},
        {"notifyAddVm", [&](std::int32_t id) { ts::pushAddScore(server, {.tableId = id}); }, "onFollowVm"},
        {"onGiveup", [&](std::int32_t id) { ts::pushGiveUp(server, {.tableId = id}); }, "onGiveUp"},
        {"onCompareCard", [&](std::int32_t id) { ts::pushCompareCard(server, {.tableId = id}); }, "onCompareCard"},
        {"onLookCard", [&](std::int32_t id) { ts::pushLookCard(server, {.tableId = id}); }, "onSeeCard"},
        {"onAllInCard", [&](std::int32_t id) { ts::pushAllIn(server, {.tableId = id}); }, "onAllIn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handler);
        // Known table 42, notice for table 7: posted, dropped, `game` untouched.
        calls.clear();
        errors.clear();
        game.tableId = kTable;
        // Neither 0 nor 1, so a write by the start notice or by the end notice would both be
        // visible. The three cards serve the same purpose for the start notice.
        game.rooms[2]["gameState"] = 5;
        game.myTableCards = {1, 2, 3};
        c.push(7);
        ASSERT_TRUE(pumpUntil([&] { return !errors.empty(); }));
        pumpFor(0.3);  // past the start notice's retry
        // The text gives the notice's table first and the known one second, with two spaces after
        // the slash. The comparison is exact.
        EXPECT_EQ(errors, std::vector<std::string>{std::string(c.handler) + " is this tableid: 7 /  42"});
        EXPECT_TRUE(calls.empty());
        EXPECT_EQ(game.rooms[2]["gameState"], 5);
        EXPECT_EQ(game.myTableCards.size(), 3u);

        // No table known yet: posted and still handled.
        errors.clear();
        // Zero stands for no table known yet. The mismatch is still posted, but the notice must go
        // through, or a player whose table id has not been set would lose the hand.
        game.tableId = 0;
        c.push(7);
        ASSERT_TRUE(pumpUntilCalls(1));
        EXPECT_EQ(errors, std::vector<std::string>{std::string(c.handler) + " is this tableid: 7 /  0"});
        EXPECT_EQ(calls[0].entry, c.entry);
    }
}

TEST_F(NetTableTest, HeldHandNoticesWaitForTheQueueTickWhileSeatNoticesOvertakeThem) {
    // Either flag concerns hand notices alone. Nothing below clears them: pumping on is enough for
    // the held notices to come out.
    game.enterPlayingRoomSecond = 2;  // just joined a running hand
    game.inAnimal = true;             // and a compare animation runs
    ts::pushAddScore(server, {.pos = 1, .tableId = kTable});
    ts::pushGiveUp(server, {.pos = 3, .tableId = kTable});
    // Sent last but handled first. Its two calls arrive while both hand notices are still in
    // recvBuffQue, which the size check confirms.
    ts::pushStatusChange(server, 4, STATUS_READY);
    ASSERT_TRUE(pumpUntil([&] { return !calls.empty(); }));
    EXPECT_EQ(entries(), (std::vector<std::string>{"onReady", "updatePlayerNetState"}));
    EXPECT_EQ(Net.recvBuffQue.size(), 2u);
    ASSERT_TRUE(pumpUntilCalls(4));
    // The held notices come out in the order they arrived, follow before give-up, and the record's
    // pos shows that the first kept its contents.
    EXPECT_EQ(entries(), (std::vector<std::string>{"onReady", "updatePlayerNetState", "onFollowVm", "onGiveUp"}));
    EXPECT_EQ(calls[2].record["pos"], 1);
}

TEST_F(NetTableTest, ATruncatedBodyFailsThatFrameOnlyAndChangesNothing) {
    ts::GameEnd end{.tableId = kTable};
    end.seats[4].winVm = 9;
    // Complete bodies, one per notice id. The loop removes the last byte of each, the smallest cut
    // possible, so a reader that applied fields as it went would have changed nearly everything by
    // the time it failed.
    const std::vector<std::pair<int, Bytes>> notices = {
        {769, ts::body(ts::GameStart{.playerChair = {0, 1, 2, 3, 4}, .tableId = kTable})},
        {770, ts::body(end)},
        {771, ts::body(ts::AddScore{.tableId = kTable})},
        {773, ts::body(ts::GiveUp{.tableId = kTable})},
        {774, ts::body(ts::CompareCard{.tableId = kTable})},
        {775, ts::body(ts::LookCard{.tableId = kTable})},
        {801, ts::body(ts::AllIn{.tableId = kTable})},
        {610, ts::body(ts::TableChips{.roomid = 3, .vmSteps = {1, 2, 3, 4, 5}})},
        {776, ts::statusChangeBody(1, STATUS_OFFLINE)},
        {784, ts::body(ts::SiteDown{.uid = 555, .avatar = "a.png", .nickname = "nick", .addr = "here"})},
        {804, ts::body(ts::UpdateGold{.uid = 1001, .vm = 5})},
        {803, ts::body(ts::Kick{.bekickname = "b", .kickname = "k", .pos = 1})},
        {273, ts::body(ts::PayExpression{.uid = 1, .targetUid = 2, .index = 3})},
    };
    // Scene, own uid, player and friend record are set so that a complete kick, gold or sit-down
    // notice would have a visible effect. Otherwise the checks below would pass for the wrong
    // reason.
    game.currentScene = 2;
    game.uid = 1001;
    game.player = {{"vm", 1}};
    game.friendState = {{"555", {{"nickname", "old"}}}};
    for (const auto& [id, whole] : notices) {
        SCOPED_TRACE(id);
        calls.clear();
        game.myTableCards = {1, 2, 3};
        Bytes cut(whole.begin(), whole.end() - 1);
        server.send(static_cast<std::uint16_t>(id), cut);
        // A complete notice directly behind the cut one. Its arrival with pos 4 shows that the
        // connection is still open and that the next frame is read from the right place.
        ts::pushGiveUp(server, {.pos = 4, .tableId = kTable});
        ASSERT_TRUE(pumpUntilCalls(1));
        // Long enough for the delayed second look of a start notice, so a truncated start that had
        // been accepted would show up by now.
        pumpFor(0.3);
        ASSERT_EQ(entries(), std::vector<std::string>{"onGiveUp"});
        EXPECT_EQ(calls[0].record["pos"], 4);
        EXPECT_EQ(game.myTableCards.size(), 3u);
        EXPECT_EQ(game.rooms[2]["gameState"], 0);
        EXPECT_EQ(game.rooms[3]["vmSteps"], json({100, 200, 500, 1000, 2000}));
        EXPECT_EQ(game.player, json({{"vm", 1}}));
        EXPECT_EQ(game.friendState["555"]["nickname"], "old");
    }
}

// --- when the running layer has no seats ---------------------------------------------------

TEST_F(NetTableTest, AGameStartThatFindsNoSeatsLooksAgainAfterAMomentThenChangesTable) {
    // A layer without seats takes the place of the card table, as when a hand starts while the
    // scene is still changing.
    auto lobby = std::make_shared<ProbeLobbyLayer>();
    game.curLayer = lobby;
    game.myTableCards = {1, 2, 3};
    ts::pushGameStart(server, {.tableVm = 1, .tableId = kTable});
    ASSERT_TRUE(pumpUntil([&] { return game.rooms[2]["gameState"] == 1; }));
    // At once, not after the retry: the room plays and the own cards are gone.
    EXPECT_TRUE(game.myTableCards.empty());
    EXPECT_TRUE(calls.empty());
    ASSERT_TRUE(pumpUntil([&] { return server.count(9) == 1; }));  // change table at level 2, session 77
    // Level and session as two four-byte fields, low byte first: 2 from `game.tableLevel`, then 77
    // from `game.sessionId`.
    EXPECT_EQ(server.requests().back().body, (Bytes{2, 0, 0, 0, 77, 0, 0, 0}));
    EXPECT_TRUE(calls.empty());

    // The table layer arrives within the moment: it gets the start.
    calls.clear();
    // Filled again to serve as the signal that the second start has arrived. The room's gameState
    // cannot be used, as it is still 1 from the first.
    game.myTableCards = {1};
    ts::pushGameStart(server, {.tableVm = 2, .tableId = kTable});
    ASSERT_TRUE(pumpUntil([&] { return game.myTableCards.empty(); }));
    // The layer is swapped after the notice was handled but before its second look, so the call
    // proves that the layer is fetched anew at that moment and not remembered.
    game.curLayer = table;
    pumpFor(0.3);
    ASSERT_EQ(entries(), std::vector<std::string>{"onGameStart"});
    EXPECT_EQ(calls[0].layer, table.get());
    EXPECT_EQ(calls[0].record["tableVm"], 2);
}

TEST_F(NetTableTest, WithoutSeatsTheEndReloadsTheSceneAndAnAllInUndoesTheOwnBetOnlyAtTheCardTable) {
    // Set to playing so that the later 0 shows the end notice resets the room even when there are
    // no seats to show the result on.
    game.rooms[2]["gameState"] = 1;
    table->players = nullptr;  // the card-table layer before its seats exist
    ts::pushGameEnd(server, {.tableId = kTable});
    ts::pushAllIn(server, {.tableId = kTable});
    ts::pushAddScore(server, {.tableId = kTable});  // needs seats: nothing
    ASSERT_TRUE(pumpUntilCalls(2));
    // The follow notice was sent last, so the two expected calls can be there before it has been
    // handled. The extra time lets a wrong call appear.
    pumpFor(0.2);
    EXPECT_EQ(entries(), (std::vector<std::string>{"reloadScene", "reverseOperate"}));
    EXPECT_EQ(calls[1].layer, table.get());
    EXPECT_EQ(game.rooms[2]["gameState"], 0);

    calls.clear();
    // In the lobby the all-in has no own bet to take back, so reverseOperate must not be called
    // either. The bet-step notice closes the sequence because it is delivered without seats.
    game.curLayer = std::make_shared<ProbeLobbyLayer>();
    ts::pushAllIn(server, {.tableId = kTable});
    ts::pushGiveUp(server, {.tableId = kTable});
    ts::pushLookCard(server, {.tableId = kTable});
    ts::pushCompareCard(server, {.tableId = kTable});
    ts::pushTableChips(server, {.roomid = 3, .vmSteps = {1, 2, 3, 4, 5}});  // no seat-list test
    ASSERT_TRUE(pumpUntilCalls(1));
    pumpFor(0.2);
    EXPECT_EQ(entries(), std::vector<std::string>{"notifyChips"});
}

TEST_F(NetTableTest, BetStepsForARoomWithoutAnEntryChangeNothing) {
    ts::pushTableChips(server, {.roomid = 9, .curGold = 5, .vmSteps = {1, 2, 3, 4, 5}});
    ts::pushGiveUp(server, {.tableId = kTable});
    ASSERT_TRUE(pumpUntilCalls(1));
    EXPECT_EQ(entries(), std::vector<std::string>{"onGiveUp"});
    // Handling the notice must not create an entry for room 9 as a side effect, since later
    // lookups would then take it for a real room.
    EXPECT_EQ(game.rooms.count(9), 0u);
}

// --- replies -------------------------------------------------------------------------------

TEST_F(NetTableTest, RefusalsShowTheirTextsAndUndoWhatTheTableShowedTooSoon) {
    // The last four fields are the complete expected effect of a reply. An empty list means that
    // nothing of that kind may happen, so accepted requests are checked as strictly as refused
    // ones.
    struct Case {
        const char* name;
        ts::Replies replies;
        std::function<void()> request;
        std::vector<std::string> toasts;
        std::vector<std::string> entries;  // round-controller calls
        std::vector<bool> buttonStates;
        int tableErrors;
    };
    // A refusal code is looked up per request. Code 7 has a text for a compare but not for a bet,
    // which falls back to its general failure text, and a kick code without a text shows nothing.
    // A refused bet or all-in takes the shown bet back and raises the table error event; a refused
    // compare or all-in switches the buttons on again.
    const std::vector<Case> cases = {
        {"look accepted", {}, [] { Net.lookHandle(); }, {}, {}, {}, 0},
        {"look refused", {.lookRefusal = 2}, [] { Net.lookHandle(); }, {"看牌失败, 请重试"}, {}, {}, 0},
        {"compare accepted", {}, [] { Net.compareHandle(1); }, {}, {}, {}, 0},
        {"compare refused with a known code", {.compareRefusal = 7}, [] { Net.compareHandle(1); },
         {"当前牌桌满员，没有空位"}, {}, {true}, 0},
        {"compare refused with an unknown code", {.compareRefusal = 999}, [] { Net.compareHandle(1); },
         {"比牌失败, 请重试"}, {}, {true}, 0},
        {"raise accepted", {}, [] { Net.addVmHandle(50, 1, 1); }, {}, {}, {}, 0},
        {"raise refused with a known code", {.addScoreRefusal = 66}, [] { Net.addVmHandle(50, 1, 1); },
         {"金币不够"}, {"reverseOperate"}, {}, 1},
        {"follow refused with a code of the general table only", {.addScoreRefusal = 7},
         [] { Net.addVmHandle(50, 1, 0); }, {"加注或跟注失败, 请重试"}, {"reverseOperate"}, {}, 1},
        {"all-in accepted", {}, [] { Net.allInHandle(); }, {}, {}, {}, 0},
        {"all-in refused", {.allInRefused = true}, [] { Net.allInHandle(); }, {"全压失败, 请重试"},
         {"reverseOperate"}, {true}, 1},
        {"kick accepted", {}, [] { Net.toKickReq(5); }, {}, {}, {}, 0},
        {"kick refused", {.kickRefusal = 2}, [] { Net.toKickReq(5); }, {"vip等级不够"}, {}, {}, 0},
        {"kick refused with a code without text", {.kickRefusal = 9}, [] { Net.toKickReq(5); }, {}, {}, {}, 0},
        {"leave the chair", {}, [] { Net.leaveTableHandle(); }, {}, {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ts::installReplies(server, c.replies);
        calls.clear();
        toasts.clear();
        table->buttonStates.clear();
        tableErrors = 0;
        // The list is not cleared between cases, so growth past this size is what tells that the
        // new request has arrived.
        const std::size_t before = server.requests().size();
        c.request();
        // A give-up notice behind the reply shows when the reply has been handled.
        ASSERT_TRUE(pumpUntil([&] { return server.requests().size() > before; }));
        ts::pushGiveUp(server, {.tableId = kTable});
        ASSERT_TRUE(pumpUntil([&] { return !calls.empty() && calls.back().entry == "onGiveUp"; }));
        // Removes the marker, leaving just what the reply itself caused.
        calls.pop_back();
        EXPECT_EQ(toasts, c.toasts);
        EXPECT_EQ(entries(), c.entries);
        EXPECT_EQ(table->buttonStates, c.buttonStates);
        EXPECT_EQ(tableErrors, c.tableErrors);
    }
}

TEST_F(NetTableTest, ARefusedBetPutsTheStepBackOnlyWhenThereIsAPreviousStep) {
    ts::installReplies(server, {.addScoreRefusal = 64});
    // With no previous step recorded, the index must stay at 4. Once lastVmIndex is 2, the same
    // refusal moves it back to 2.
    table->curVmIndex = 4;
    Net.addVmHandle(100, 1, 1);
    ASSERT_TRUE(pumpUntil([&] { return !toasts.empty(); }));
    EXPECT_EQ(toasts, std::vector<std::string>{"筹码错误"});
    EXPECT_EQ(table->curVmIndex, 4);

    table->lastVmIndex = 2;
    Net.addVmHandle(100, 1, 1);
    ASSERT_TRUE(pumpUntil([&] { return toasts.size() == 2; }));
    EXPECT_EQ(table->curVmIndex, 2);

    // Away from the card table only the toast and the event remain.
    auto lobby = std::make_shared<ProbeLobbyLayer>();
    game.curLayer = lobby;
    calls.clear();
    Net.addVmHandle(100, 1, 1);
    ASSERT_TRUE(pumpUntil([&] { return toasts.size() == 3; }));
    EXPECT_TRUE(calls.empty());
    // One event for each of the three refusals, including the one received in the lobby, where
    // there is no bet to take back.
    EXPECT_EQ(tableErrors, 3);
}

TEST_F(NetTableTest, EveryReadyReplyButMaintenanceRunsTheLastReadyCallbackWhichStays) {
    std::vector<std::int64_t> codes;
    ts::installReplies(server, {.readyCode = 0});
    // The callback gets the code as it came, refusals included: 3 is passed on just like 0.
    Net.readyHandle([&](std::int64_t code) { codes.push_back(code); });
    ASSERT_TRUE(pumpUntil([&] { return codes.size() == 1; }));
    // The server may answer again without a new request: the callback is still there.
    server.send(24584, ts::readyReplyBody(3));
    ASSERT_TRUE(pumpUntil([&] { return codes.size() == 2; }));
    EXPECT_EQ(codes, (std::vector<std::int64_t>{0, 3}));
    EXPECT_TRUE(calls.empty());
}

TEST_F(NetTableTest, MaintenanceDuringReadyShowsTheNoticeClosesTheSocketAndSkipsTheCallback) {
    // One case expects the text sent with the reply, the other the language table's TING_MSG
    // entry.
    struct Case {
        std::string text;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"维护到十点", "维护到十点"},
        {"", std::string(Language::get("TING_MSG"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        // The case before ended with the socket closed by the client, so each further case has to
        // connect again.
        if (!Net.isConnected()) {
            Net.onConnect(server.host(), server.port());
            ASSERT_TRUE(pumpUntil([&] { return Net.isConnected() && server.hasClient(); }));
        }
        calls.clear();
        // Filled so that finding it null afterwards shows that the maintenance reply cleared it.
        game.respData = {{"version", "1.0.1"}};
        ts::installReplies(server, {.readyCode = 6, .readyText = c.text});
        bool called = false;
        Net.readyHandle([&](std::int64_t) { called = true; });
        ASSERT_TRUE(pumpUntil([&] { return !calls.empty(); }));
        EXPECT_EQ(entries(), std::vector<std::string>{"maintenance"});
        EXPECT_EQ(calls[0].record["text"], c.shown);
        EXPECT_FALSE(called);
        EXPECT_TRUE(game.respData.is_null());
        EXPECT_FALSE(Net.isConnected());
    }
}

TEST_F(NetTableTest, TheMaintenanceNoticeStaysOnTheTipLayerAndItsButtonLeadsToTheLobby) {
    // The last check expects the director to be running SceneHall, so the scene is registered
    // before the button is tapped.
    SceneHall::registerModule();
    auto scene = engine::Scene::create();
    director.runWithScene(scene);
    // The dialog is added to `game.tipLayer`, not to the running layer, so a real node inside a
    // running scene is needed here.
    game.tipLayer = engine::Node::create();
    scene->addChild(game.tipLayer);
    frame();
    // Undoes the recorder for this one hook, so the real dialog is built while the other hooks
    // keep recording.
    Net.tableHooks.showMaintenanceNotice = defaults.showMaintenanceNotice;
    ts::installReplies(server, {.readyCode = 6, .readyText = "维护到十点"});
    Net.readyHandle();
    ASSERT_TRUE(pumpUntil([&] { return !game.tipLayer->children().empty(); }));
    auto notice = std::dynamic_pointer_cast<NoticeBack>(game.tipLayer->children().front());
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->localZOrder(), 1999);
    EXPECT_EQ(testsupport::visibleLabelTexts(*notice), (std::vector<std::string>{"", "", "维护到十点", "确 定"}));

    testsupport::tap(engine::Vec2{20, 20});  // outside the box
    frame();
    EXPECT_TRUE(notice->parent());
    // The button changes the scene but leaves the notice attached to the tip layer. Two frames are
    // run before the new scene is checked.
    testsupport::tap(*notice->yellowButton());
    frame();
    frame();
    EXPECT_TRUE(notice->parent());
    EXPECT_EQ(director.runningScene()->name(), "SceneHall");
}

TEST_F(NetTableTest, TheOnlineRewardReplyRunsItsCallbackOnceAndClearsTheSlot) {
    ts::installReplies(server, {.rewardResult = 1, .rewardGold = 500, .rewardSeconds = 300, .rewardFinish = 0});
    std::vector<json> results;
    // Unlike the ready callback, this one is dropped after its first reply. A second, unrequested
    // reply with other numbers must leave `results` at one entry.
    Net.reqOnlineReward(1, [&](int result, std::int64_t gold, std::int64_t seconds, int isfinish) {
        results.push_back({result, gold, seconds, isfinish});
    });
    ASSERT_TRUE(pumpUntil([&] { return !results.empty(); }));
    EXPECT_EQ(results, std::vector<json>{json({1, 500, 300, 0})});
    EXPECT_FALSE(Net.onLineCb);
    server.send(24697, ts::rewardReplyBody(1, 9, 9, 1));
    // Sent behind the second reply, so once it is recorded that reply has been handled and the
    // unchanged count means something.
    ts::pushGiveUp(server, {.tableId = kTable});
    ASSERT_TRUE(pumpUntilCalls(1));
    EXPECT_EQ(results.size(), 1u);
}

// --- seat notices --------------------------------------------------------------------------

TEST_F(NetTableTest, StatusChangesMarkReadyLeaveAndOfflineAtTheSeatsScreenLocation) {
    // Ready also clears the offline mark (add false), while offline sets it (add true) and leaving
    // produces just the leave call. The other status values listed must cause nothing.
    struct Case {
        std::uint8_t pos;
        std::uint8_t status;
        std::vector<std::pair<std::string, json>> calls;
    };
    // Own seat 2: seat 3 is location 1, seat 1 location 4, seat 2 location 5.
    const std::vector<Case> cases = {
        {3, STATUS_READY, {{"onReady", {{"pos", 3}}}, {"updatePlayerNetState", {{"location", 1}, {"add", false}}}}},
        {2, STATUS_READY, {{"onReady", {{"pos", 2}}}, {"updatePlayerNetState", {{"location", 5}, {"add", false}}}}},
        {1, STATUS_LEAVE_CHAIR, {{"onLeave", {{"pos", 1}}}}},
        {1, STATUS_OFFLINE, {{"updatePlayerNetState", {{"location", 4}, {"add", true}}}}},
        {1, 0, {}},
        {1, 4, {}},
        {1, 7, {}},
    };
    // The give-up notice behind each status change marks the end of its handling, which is how the
    // cases that expect no calls can be checked.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "seat " << int(c.pos) << " status " << int(c.status));
        calls.clear();
        ts::pushStatusChange(server, c.pos, c.status);
        ts::pushGiveUp(server, {.tableId = kTable});
        ASSERT_TRUE(pumpUntil([&] { return !calls.empty() && calls.back().entry == "onGiveUp"; }));
        calls.pop_back();
        ASSERT_EQ(calls.size(), c.calls.size());
        for (std::size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i].entry, c.calls[i].first);
            EXPECT_EQ(calls[i].record, c.calls[i].second);
        }
    }
    // Away from seats nothing happens.
    calls.clear();
    game.curLayer = std::make_shared<ProbeLobbyLayer>();
    ts::pushStatusChange(server, 3, STATUS_OFFLINE);
    // The marker here is a bet-step notice, because a give-up notice would be ignored without
    // seats.
    ts::pushTableChips(server, {.roomid = 3});
    ASSERT_TRUE(pumpUntilCalls(1));
    EXPECT_EQ(entries(), std::vector<std::string>{"notifyChips"});
}

TEST_F(NetTableTest, ASitDownSeatsThePlayerAndRefreshesTheFieldsOfAFriendRecord) {
    // Friend records are keyed by the uid as text. This one lacks most of the fields of a sit-down
    // notice and has two that the notice does not carry, to show which keys a refresh touches.
    game.friendState = {{"555", {{"uid", 555}, {"nickname", "old"}, {"vm", 1}, {"online", 1}, {"descr", "hi"}}},
                        {"556", {{"uid", 556}, {"nickname", "other"}}}};
    const ts::SiteDown seat{.uid = 555, .gender = 1, .vipType = 3, .avatarId = 99, .level = -2, .vm = kBig,
                            .pos = 4, .gameState = 4, .gamingVm = 120, .avatar = "p/555.jpg",
                            .nickname = "新\n朋\n友", .addr = "广州", .charm = -7};
    // Adds a trailing line feed to those between the characters. All of them must go, leaving the
    // same name in both the seat record and the friend record.
    ts::SiteDown withLineFeeds = seat;
    withLineFeeds.nickname = "新\n朋\n友\n";
    ts::pushSiteDown(server, withLineFeeds);
    ASSERT_TRUE(pumpUntilCalls(1));
    // avatarId is read from the wire but does not appear in the record, while the negative level
    // and charm show that those fields are signed.
    const json expected = {{"uid", 555}, {"gender", 1}, {"vipType", 3}, {"avatar", "p/555.jpg"}, {"level", -2},
                           {"vm", kBig}, {"pos", 4}, {"gameState", 4}, {"gamingVm", 120},
                           {"nickname", "新朋友"}, {"addr", "广州"}, {"charm", -7}};
    EXPECT_EQ(calls[0].entry, "onEntry");
    EXPECT_EQ(calls[0].record, expected);
    // The notice refreshes the keys the friend record already has: nickname and vm change, online
    // and descr stay, and gender or addr are not added.
    EXPECT_EQ(game.friendState["555"], json({{"uid", 555}, {"nickname", "新朋友"}, {"vm", kBig}, {"online", 1},
                                             {"descr", "hi"}}));
    EXPECT_EQ(game.friendState["556"]["nickname"], "other");

    // In the lobby the friend record is refreshed all the same.
    calls.clear();
    game.curLayer = std::make_shared<ProbeLobbyLayer>();
    ts::SiteDown again = seat;
    again.vm = 3;
    ts::pushSiteDown(server, again);
    // No call is expected in the lobby, so the wait has to watch the record itself.
    ASSERT_TRUE(pumpUntil([&] { return game.friendState["555"]["vm"] == 3; }));
    EXPECT_TRUE(calls.empty());
}

TEST_F(NetTableTest, AGoldNoticeUpdatesTheSeatAndForTheOwnUidThePlayerRecord) {
    game.uid = 1001;
    // Holds the VIP level before the notice. The refresh flag compares against it: 1 to 2 gives
    // true, and the second notice with 2 again gives false.
    game.player = {{"uid", 1001}, {"vm", 5}, {"vipType", 1}, {"rm", 0}, {"nickname", "me"}};
    ts::pushUpdateGold(server, {.uid = 1001, .vm = kBig, .vipType = 2, .vipExpiry = 1234, .diamonds = 30,
                                .deposit = 123456789012ULL});
    ASSERT_TRUE(pumpUntilCalls(2));
    EXPECT_EQ(entries(), (std::vector<std::string>{"onUpdatePlayer", "updateMyInfo"}));
    EXPECT_EQ(calls[0].record, json({{"uid", 1001}, {"vm", kBig}, {"vipType", 2}}));
    EXPECT_EQ(calls[1].record, json({{"uid", 1001}, {"refresh", true}}));  // the VIP level changed
    // diamonds lands in rm and deposit in depositGold, which is added although the record did not
    // have it. Fields the notice does not carry, such as nickname, survive.
    EXPECT_EQ(game.player, json({{"uid", 1001}, {"vm", kBig}, {"vipType", 2}, {"rm", 30},
                                 {"depositGold", 123456789012LL}, {"nickname", "me"}}));

    calls.clear();
    ts::pushUpdateGold(server, {.uid = 1001, .vm = 7, .vipType = 2});
    ASSERT_TRUE(pumpUntilCalls(2));
    EXPECT_EQ(calls[1].record, json({{"uid", 1001}, {"refresh", false}}));
    EXPECT_EQ(game.player["vm"], 7);

    // Another player: the seat and the refresh by uid, the own record untouched; away from seats
    // only the refresh.
    calls.clear();
    // A copy taken before the notice for uid 77. That notice brings a different VIP level, yet
    // refresh stays false because the level is compared for the own uid alone.
    const json own = game.player;
    ts::pushUpdateGold(server, {.uid = 77, .vm = 8, .vipType = 5});
    ASSERT_TRUE(pumpUntilCalls(2));
    EXPECT_EQ(calls[1].record, json({{"uid", 77}, {"refresh", false}}));
    EXPECT_EQ(game.player, own);
    calls.clear();
    game.curLayer = std::make_shared<ProbeLobbyLayer>();
    ts::pushUpdateGold(server, {.uid = 77, .vm = 9, .vipType = 5});
    ASSERT_TRUE(pumpUntilCalls(1));
    EXPECT_EQ(entries(), std::vector<std::string>{"updateMyInfo"});
}

TEST_F(NetTableTest, SystemLeaveAndKickNoticesActOnlyAtTheCardTableScene) {
    // A system leave carries no seat, so the record passed to onLeave takes pos from the player
    // record.
    game.player = {{"pos", 3}};
    struct Case {
        const char* name;
        int scene;
        std::function<void()> push;
        std::vector<std::string> toasts;
        std::vector<std::pair<std::string, json>> calls;
    };
    // The toast of a system leave appears in either scene, while the leave itself is passed on at
    // the card table alone. A kick also needs a nonzero result, and its record holds the two names
    // and the seat but not the uids.
    const std::vector<Case> cases = {
        {"system leave at the table", 2, [&] { ts::pushSysLeave(server); }, {"系统踢掉"},
         {{"onLeave kicked", {{"pos", 3}}}}},
        {"system leave in the lobby", 1, [&] { ts::pushSysLeave(server); }, {"系统踢掉"}, {}},
        {"kick at the table", 2,
         [&] { ts::pushKick(server, {.result = 1, .uid = 1, .targetUid = 2, .bekickname = "小明", .kickname = "老王", .pos = 1}); },
         {}, {{"onKick", {{"bekickname", "小明"}, {"kickname", "老王"}, {"pos", 1}}}}},
        {"kick in the lobby", 1, [&] { ts::pushKick(server, {.bekickname = "a", .kickname = "b"}); }, {}, {}},
        {"kick that did not happen", 2, [&] { ts::pushKick(server, {.result = 0}); }, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        toasts.clear();
        // Only the scene number changes between cases; the card-table layer stays current. That is
        // why the give-up marker still arrives in the lobby cases, and it shows that these notices
        // test the scene and not the layer.
        game.currentScene = c.scene;
        c.push();
        ts::pushGiveUp(server, {.tableId = kTable});
        ASSERT_TRUE(pumpUntil([&] { return !calls.empty() && calls.back().entry == "onGiveUp"; }));
        calls.pop_back();
        EXPECT_EQ(toasts, c.toasts);
        ASSERT_EQ(calls.size(), c.calls.size());
        for (std::size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i].entry, c.calls[i].first);
            EXPECT_EQ(calls[i].record, c.calls[i].second);
        }
    }
}

TEST_F(NetTableTest, APaidExpressionComesBackAsANoticeForTheRoundController) {
    // The server answers the request with a notice, so one call covers the path out and back. The
    // gold amount set here is not part of the record.
    ts::installReplies(server, {.expressionGold = 300});
    Net.sendPayExpressionRet(1001, 2002, 3, 0);
    ASSERT_TRUE(pumpUntilCalls(1));
    EXPECT_EQ(calls[0].entry, "onSendExpression");
    // pos and targetPos hold the two uids from the request, 1001 and 2002, not seat numbers.
    EXPECT_EQ(calls[0].record, json({{"pos", 1001}, {"targetPos", 2002}, {"index", 3}, {"count", 0}}));
}

}  // namespace
