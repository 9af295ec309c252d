// The round controller carrying hands: the start with its ante, bets, compares, give-ups,
// the game end and the automatic ready after it, the undo of a refused own operation; and
// whole hands against the dealing table over the wire.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include <engine/Director.h>

#include "net/NET_CONFIG.h"
#include "sim/Ledger.h"
#include "sim/scripts/DealingTable.h"
#include "sim/scripts/TableScript.h"
#include "table/TableControl.h"
#include "table/TableFixture.h"
#include "table/TableUtils.h"
#include "utils/Sound.h"

namespace {

using nlohmann::json;
using namespace table_test;
namespace PS = Constants::PLAYER_GAME_STATE;
namespace TC = TableControl;

// Records what the controller asks of the parts of the table that are drawn elsewhere.
class RecordingTable : public LayerTable {
public:
    // Neither this nor the other overrides call the base, so a turn leaves only its location here:
    // no progress ring starts and no ready goes out. A test reads the order of events from these
    // lists.
    void onPlayerTurn(int location, std::optional<double>) override { turns.push_back(location); }
    void readyReq() override { ++readyRequests; }
    void removeMyAddChips() override { calls.push_back("own chips back"); }
    void cleanAllInShow() override { calls.push_back("all-in show off"); }
    void setOtherOperateBtnState(bool on) override { calls.push_back(on ? "buttons by rules" : "buttons off"); }
    std::vector<int> turns;
    std::vector<std::string> calls;
    int readyRequests = 0;
};

// Hands JSON notices straight to the TableControl functions, with no server in between, and moves
// the simulated clock by hand. That lets a test check the state right after a notice and again at
// an exact delay.
class HandFlowTest : public TableBuildFixture {
protected:
    // The sound requests are kept outside the fixture, so the list is emptied before a test counts
    // in it.
    HandFlowTest() { utils::clearSoundRequests(); }

    // The own seat 0 (location 5) and bots at seats 1.. (locations 1..), all watching.
    RecordingTable& table(int others, std::int64_t ante = 0) {
        // The level selects the room record, here rooms[1], which supplies the base and the steps.
        // An ante of 0 leaves the room's guo_di as the fixture set it.
        game.tableLevel = 1;
        if (ante) game.rooms[1]["guo_di"] = ante;
        json users = json::array({user(kOwnUid, 0)});
        for (int seat = 1; seat <= others; ++seat) users.push_back(user(100 + seat, seat));
        game.roomUsers = users;
        // Own seat 0 makes the own location 5, while seats 1 and 2 are shown at locations 1 and 2.
        // The notices in these tests name seats; t.seat() and the recorded turns use locations.
        game.myRoomPos = 0;
        game.tableInfo = {{"tableId", 1}};
        auto scene = engine::Scene::create();
        director.runWithScene(scene);
        game.animalLayer = engine::Node::create();
        game.tipLayer = engine::Node::create();
        scene->addChild(game.animalLayer, 2);
        scene->addChild(game.tipLayer, 3);
        auto layer = std::make_shared<RecordingTable>();
        layer->build();
        scene->addChild(layer, 1);
        game.currentScene = Constants::GAME_STATE::IN_TABLE;
        game.curLayer = layer;
        frame();
        // The scene and game.curLayer keep the layer alive after the local pointer is gone.
        // Another call of table() replaces both, so a reference from an earlier call must not be
        // used after it.
        return *layer;
    }
    // The chair list holds the server seats that are dealt in. By default seat 0 is banker and
    // seat 1 acts first.
    static json start(std::vector<int> chair, int banker = 0, int actor = 1) {
        return {{"bankerPos", banker}, {"actorPos", actor}, {"player_chair", chair}, {"tableId", 1}};
    }
    // Deals a hand and lets the dealing end.
    void dealt(RecordingTable& t, std::vector<int> chair, int actor = 1) {
        // Three simulated seconds cover the dealing. The turns are cleared afterwards, so a test
        // sees just those that its own notices cause; calls and readyRequests keep what the deal
        // put there.
        TC::onGameStart(t, start(chair, 0, actor));
        clock.advance(3);
        t.turns.clear();
    }
    // The seat pos challenges targetPos, losePos lost and actorPos is next. For example compare(1,
    // 2, 2, 0) has seat 1 beat seat 2 and passes the turn to seat 0. The gold amounts are the same
    // in every record.
    static json compare(int pos, int target, int lose, int actor) {
        return {{"pos", pos}, {"targetPos", target}, {"losePos", lose}, {"actorPos", actor}, {"curRound", 2},
                {"compareGold", 200}, {"vm", 4000}, {"totalGold", 300}, {"tableAllVm", 900}};
    }
    // Builds a record for all five seats, with a win of 0 for those not named in results. The gold
    // is 7000 plus the seat, so a check can tell whose value was taken over. winPos and winVm come
    // from a positive result; without one the record has neither.
    static json end(std::vector<std::pair<int, std::int64_t>> results, int winner) {
        json players = json::array();
        for (int seat = 0; seat < 5; ++seat) {
            std::int64_t win = 0;
            for (auto [s, w] : results)
                if (s == seat) win = w;
            players.push_back({{"pos", seat}, {"vm", 7000 + seat}, {"winVm", win},
                               {"playerCards", json::array({1, 2, 3, 1})}});
        }
        json r = {{"players", players}, {"tableId", 1}};
        for (auto [s, w] : results)
            if (w > 0) r["winPos"] = s, r["winVm"] = w;
        (void)winner;
        return r;
    }
    // Counts the requests for exactly this path since the list was last cleared.
    static int soundsOf(const std::string& file) {
        int n = 0;
        for (const auto& r : utils::soundRequests()) n += r.file == file;
        return n;
    }
    // Lists the chips by image in the order they were added, skipping children that are not
    // sprites.
    static std::vector<std::string> chipFrames(LayerTable& t) {
        std::vector<std::string> out;
        for (const auto& chip : t.chipNode->children())
            if (auto s = std::dynamic_pointer_cast<engine::Sprite>(chip)) out.push_back(s->source());
        return out;
    }
};

// The base is split into chip images: 500 is one chip, 1000 is two chips of 500, and 2000 is one
// chip of its own with the other sound.
TEST_F(HandFlowTest, TheAnteGoesInByTheRoomsBaseWithTheChipSound) {
    struct Case {
        std::int64_t ante;
        std::vector<std::string> chipsPerPlayer;
        const char* sound;
    };
    const Case cases[] = {
        {500, {"#chip_500.png"}, "audio/g_addchip.mp3"},
        {1000, {"#chip_500.png", "#chip_500.png"}, "audio/g_addchip.mp3"},
        {2000, {"#chip_2000.png"}, "audio/g_addchip_max.mp3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ante);
        utils::clearSoundRequests();
        RecordingTable& t = table(2, c.ante);
        // No clock advance follows, so the checks below prove that the ante is booked at the
        // notice itself and does not wait for the dealing.
        TC::onGameStart(t, start({0, 1, 2}));
        std::vector<std::string> all;
        for (int i = 0; i < 3; ++i) all.insert(all.end(), c.chipsPerPlayer.begin(), c.chipsPerPlayer.end());
        EXPECT_EQ(chipFrames(t), all);
        // One sound per player, not per chip: the ante of 1000 puts in six chips but still asks
        // for three sounds.
        EXPECT_EQ(soundsOf(c.sound), 3);
        for (int location : {1, 2, 5}) {
            EXPECT_EQ((*t.seat(location))["gameState"], PS::PLAYING);
            EXPECT_EQ((*t.seat(location))["gamingVm"], c.ante);
            // The users start with 5000, so an ante of 2000 leaves 3000 in vm and shows 2000 in
            // gamingVm.
            EXPECT_EQ((*t.seat(location))["vm"], 5000 - c.ante);
        }
        EXPECT_TRUE(game.myInplaying);
        EXPECT_EQ(t.actorLocation, 1);
    }
}

// Seat 2 loses to seat 1, which leaves seats 0 and 1 in play. The hand goes on, and actorPos 0
// becomes a turn at location 5 once the compare animation is over.
TEST_F(HandFlowTest, ACompareAmongThreeMarksTheLoserAndTheNextTurnComesThreeSecondsLater) {
    RecordingTable& t = table(2);
    dealt(t, {0, 1, 2});
    TC::onCompareCard(t, compare(1, 2, 2, 0));
    EXPECT_EQ((*t.seat(2))["gameState"], PS::LOSE);
    EXPECT_TRUE(game.inAnimal);
    EXPECT_TRUE(game.lessTwo) << "two are left: all-in becomes possible";
    EXPECT_FALSE(t.isEndAction);
    // The two steps bracket the delay: nothing at 2.9 s, the turn by 3.1 s.
    clock.advance(2.9);
    EXPECT_TRUE(t.turns.empty());
    clock.advance(0.2);
    EXPECT_EQ(t.turns, std::vector<int>{5});
}

// With two players a compare decides the hand. The game end arrives while the animation still
// runs, so it has to be held back or the settlement would show before the result of the compare.
TEST_F(HandFlowTest, ACompareBetweenTwoEndsTheHandAndItsGameEndWaitsForTheAnimation) {
    RecordingTable& t = table(1);
    dealt(t, {0, 1});
    TC::onCompareCard(t, compare(1, 0, 0, 0));
    EXPECT_NE((*t.seat(5))["gameState"], PS::LOSE) << "no LOSE state when the hand ends here";
    EXPECT_TRUE(t.isEndAction);
    TC::onGameEnd(t, end({{1, 500}, {0, -500}}, 1));
    EXPECT_FALSE(t.gameEnd) << "postponed";
    // The held-back end is a timer in the shared game object, which is how the build of another
    // table can find and cancel it.
    EXPECT_EQ(game.schedulerList.size(), 1u);
    clock.advance(3.2);
    EXPECT_FALSE(t.gameEnd);
    clock.advance(0.2);
    EXPECT_TRUE(t.gameEnd) << "the same record 3.3 s later";
    EXPECT_EQ((*t.seat(1))["vm"], 7001);
    EXPECT_EQ((*t.seat(5))["vm"], 7000);
    // The compare did name seat 0 as next actor; the end of the hand takes precedence over it.
    EXPECT_TRUE(t.turns.empty()) << "no next turn";
}

// A timer that survived the build would settle the old hand on a table that never played it.
TEST_F(HandFlowTest, ABuildOfANewTableCancelsAPostponedGameEnd) {
    RecordingTable& t = table(1);
    dealt(t, {0, 1});
    TC::onCompareCard(t, compare(1, 0, 0, 0));
    TC::onGameEnd(t, end({{1, 500}, {0, -500}}, 1));
    ASSERT_EQ(game.schedulerList.size(), 1u);
    // The handle is taken before the second build, so the check does not depend on what the list
    // holds afterwards.
    const engine::TimerHandle timer = game.schedulerList.front();
    RecordingTable& fresh = table(1);
    EXPECT_FALSE(engine::Director::instance().scheduler().isScheduled(timer));
    // Four seconds is past the 3.3 s of the postponement, so an end that was still pending would
    // have shown itself on the new table.
    clock.advance(4);
    EXPECT_FALSE(fresh.gameEnd);
}

// The gold shown after a hand is the server's vm, not a sum made by the client: the own seat ends
// at 7000, although it won 800.
TEST_F(HandFlowTest, TheGameEndSettlesEverySeatAndTheOwnWinCounts) {
    RecordingTable& t = table(2);
    dealt(t, {0, 1, 2});
    std::vector<json> tasks;
    Net.addEventListener(NetConnection::TASKEVENT, [&](const json& e) { tasks.push_back(e); });
    // The count is read before the end and may be missing from the record, so the test checks the
    // increase by one and not a fixed number.
    const auto won = utils::wholeField(game.player, "wonCount").value_or(0);
    TC::onGameEnd(t, end({{0, 800}, {1, -400}, {2, -400}}, 0));
    for (int location : {1, 2, 5}) {
        EXPECT_EQ((*t.seat(location))["gameState"], LayerTable::WAITTING) << location;
        EXPECT_EQ((*t.seat(location))["gamingVm"], 0) << location;
    }
    EXPECT_EQ((*t.seat(1))["vm"], 7001);
    EXPECT_EQ(game.player["vm"], 7000) << "the own record is the own seat";
    EXPECT_EQ(game.player["wonCount"], won + 1);
    EXPECT_EQ(soundsOf("audio/g_win.mp3"), 1);
    EXPECT_EQ(t.lastWinLocation, 5);
    std::vector<int> kinds;
    for (const json& e : tasks) kinds.push_back(e["taskType"]);
    EXPECT_EQ(kinds, (std::vector<int>{6, 8, 9}));
    EXPECT_TRUE(t.gameEnd);
}

// operateTime decides whether the table readies the player: at 0 it stays silent, above 0 it sends
// one ready. A hand that starts within the delay makes the pending ready pointless, and it must
// not go out.
TEST_F(HandFlowTest, TheAutomaticReadyFollowsThreeAndAHalfSecondsAfterTheEndByTheActivityCount) {
    struct Case {
        const char* name;
        int operateTime;
        bool newHandFirst;
        int readies;
    };
    const Case cases[] = {
        {"active", 1, false, 1},
        {"untouched time-out", 0, false, 0},
        {"a new hand started first", 1, true, 0},
        {"many presses", 150, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingTable& t = table(1);
        dealt(t, {0, 1});
        t.operateTime = c.operateTime;
        game.rooms[1]["gameState"] = 0;
        TC::onGameEnd(t, end({{1, 300}, {0, -300}}, 1));
        EXPECT_EQ(soundsOf("audio/win_money.mp3"), 1);
        // Cleared in every round of the loop, since the next case again expects exactly one
        // request for this sound.
        utils::clearSoundRequests();
        if (c.newHandFirst) {
            clock.advance(2);
            TC::onGameStart(t, start({0, 1}));
        }
        // The 2 s already spent are taken off, so each case is looked at 3.4 s and then 3.6 s
        // after the end, on both sides of the 3.5 s delay.
        clock.advance(3.4 - (c.newHandFirst ? 2 : 0));
        EXPECT_EQ(t.readyRequests, 0);
        clock.advance(0.2);
        EXPECT_EQ(t.readyRequests, c.readies);
        // A count of 100 or more is cut back to 1 by the time of the ready: 150 becomes 1, which
        // still counts as active.
        if (c.operateTime >= 100) { EXPECT_EQ(t.operateTime, 1); }
    }
}

// The table has users at seats 0 to 2, so an actorPos of 3 finds no record. The give-up itself
// must still be booked, or the seat would go on looking as if it played.
TEST_F(HandFlowTest, AGiveUpWhoseNextActorSeatIsEmptyStillShowsAndOnlySkipsTheTurn) {
    RecordingTable& t = table(2);
    dealt(t, {0, 1, 2});
    t.actorLocation = 1;
    TC::onGiveUp(t, {{"pos", 1}, {"actorPos", 3}});  // seat 3 holds nobody
    EXPECT_EQ((*t.seat(1))["gameState"], PS::GIVE_UP);
    EXPECT_TRUE(t.turns.empty());
    EXPECT_FALSE(t.isEndAction) << "two are still in play";

    // The next actor is now the occupied own seat, so the missing turn comes from the end of the
    // hand and not from an empty seat.
    TC::onGiveUp(t, {{"pos", 2}, {"actorPos", 0}});
    EXPECT_TRUE(t.isEndAction) << "one left: no further turn";
    EXPECT_TRUE(t.turns.empty());
}

// The client takes gold, round and step from the notice instead of working them out. The next
// actors, seats 2 and 0, become turns at locations 2 and 5.
TEST_F(HandFlowTest, BetsTakeTheServersAmountsRoundAndNextActor) {
    RecordingTable& t = table(2);
    dealt(t, {0, 1, 2});
    TC::onAddVm(t, {{"pos", 1}, {"actorPos", 2}, {"addGold", 200}, {"totalGold", 300}, {"curRound", 1},
                    {"curGold", 200}, {"vm", 4700}, {"tableAllVm", 500}});
    EXPECT_EQ(t.curVmIndex, 3) << "200 is the third step of the room";
    EXPECT_EQ((*t.seat(1))["vm"], 4700);
    TC::onFollowVm(t, {{"pos", 2}, {"actorPos", 0}, {"addGold", 200}, {"totalGold", 300}, {"curRound", 2},
                       {"curGold", 200}, {"vm", 4700}, {"tableAllVm", 700}});
    EXPECT_EQ(t.curRound, 2);
    EXPECT_EQ(t.betTimes[1], 2);
    EXPECT_EQ(t.turns, (std::vector<int>{2, 5}));
    // a bet of an empty seat, and one naming no next actor
    TC::onFollowVm(t, {{"pos", 4}, {"actorPos", 1}, {"vm", 1}});
    TC::onFollowVm(t, {{"pos", 0}, {"actorPos", 4}, {"vm", 4600}});
    // Neither notice adds a turn. The one from empty seat 4 is dropped although its next actor,
    // seat 1, is there; the one from seat 0 still delivers its gold of 4600 although seat 4 cannot
    // act.
    EXPECT_EQ(t.turns, (std::vector<int>{2, 5}));
    EXPECT_EQ(game.player["vm"], 4600);
}

// Each case sends one damaged notice into a properly dealt hand. Whatever the controller makes of
// it, a turn must stay at a real location or INVALID, and gold must not fall below zero.
TEST_F(HandFlowTest, HandNoticesWithPartsMissingOrOutOfRangeDrawNothingWrong) {
    const struct {
        const char* name;
        std::function<void(RecordingTable&)> send;
    } cases[] = {
        {"start naming no next actor", [](RecordingTable& t) { TC::onGameStart(t, {{"bankerPos", 0}, {"player_chair", {0, 1}}}); }},
        {"start with seats 5 and 255", [](RecordingTable& t) { TC::onGameStart(t, start({0, 5, 255}, 255, 5)); }},
        {"end without a winner", [](RecordingTable& t) {
             json r = end({{1, 0}, {0, 0}}, -1);
             r.erase("winPos");
             TC::onGameEnd(t, r);
         }},
        {"end with card type 9", [](RecordingTable& t) {
             json r = end({{1, 500}, {0, -500}}, 1);
             for (auto& p : r["players"]) p["playerCards"] = json::array({1, 2, 3, 9});
             TC::onGameEnd(t, r);
         }},
        {"end with players not a list", [](RecordingTable& t) { TC::onGameEnd(t, {{"players", 7}, {"winPos", 1}}); }},
        {"look with card type 9", [](RecordingTable& t) {
             TC::onSeeCard(t, {{"pos", 0}, {"actorPos", 1}, {"cards", json::array({1, 2, 3, 9})}});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingTable& t = table(2);
        dealt(t, {0, 1, 2});
        c.send(t);
        // Long enough for delayed work to run as well, such as a game end put off by 3.3 s or the
        // ready 3.5 s after it is due to be counted from.
        clock.advance(6);
        frame();
        for (int location : t.turns)  // a turn of nobody only stops the rings
            EXPECT_TRUE(location == LayerTable::INVALID || (location >= 1 && location <= 5)) << location;
        for (int seat = 0; seat < 5; ++seat)
            if (auto p = t.seat(seat); p && p->contains("vm") && (*p)["vm"].is_number_integer()) {
                EXPECT_GE((*p)["vm"].get<std::int64_t>(), 0) << "seat " << seat;
            }
    }
}

// Puts the table by hand into the state after an own operation, then undoes it. Both the operation
// mark and the follow-all choice must go, so that the player can decide again.
TEST_F(HandFlowTest, UndoingARefusedOwnOperationRestartsTheOwnTurn) {
    RecordingTable& t = table(1);
    dealt(t, {0, 1}, 0);
    t.actorLocation = 5;
    t.hadOperate = 1;
    t.followVmAll = true;
    TC::reverseOperate(t);
    EXPECT_EQ(t.hadOperate, 0);
    EXPECT_FALSE(t.followVmAll);
    // The whole list is compared, so the deal before must not have caused any of these calls, and
    // the buttons come back last, after the drawn parts are removed.
    EXPECT_EQ(t.calls, (std::vector<std::string>{"own chips back", "all-in show off", "buttons by rules"}));
    EXPECT_EQ(t.turns, std::vector<int>{5});
}

// ---------------------------------------------------------------------------------------------
// Whole hands against the dealing table

namespace dt = test_support::dealing_table;

// Plays against a dealing table behind the test server. The server's table and the client run on
// the same simulated clock, so every wait is in simulated time.
class DealingHandsTest : public test_support::NetFixture {
protected:
    DealingHandsTest() {
        registerScenes();
        setUpPlayerAndRooms();
        game.rooms[1]["guo_di"] = 100;
        config.guestSeat = 0;
        // Seats 1 and 4 stay empty, so the gold check after each hand also covers seats without a
        // player. The fixed seed makes the hands repeatable.
        config.bots = {{.pos = 2, .nickname = "阿强"}, {.pos = 3, .nickname = "小美"}};
        config.seed = 11;
        config.startDelay = 5;  // the guest's ready always comes in time
    }
    ~DealingHandsTest() override {
        // The attached step refers to this fixture and must not outlive it. A value of 0 means
        // that open() was not run and nothing is attached.
        if (stepper_) clock.detach(stepper_);
        display::resetScenes();
    }
    // Tests change config before this call, because the dealing table is installed from it here.
    // The table must be stepping before the client connects and enters, and the method returns
    // once the client has reached IN_TABLE.
    void open() {
        dealer = dt::install(server, ledger, config, [this] { return clock.now(); });
        stepper_ = clock.attach([this] { dealer->tick(); });
        connect();
        Net.enterTableHandle(1, 0, 0, "");
        ASSERT_TRUE(pumpUntil([] { return runningTable() && game.currentScene == Constants::GAME_STATE::IN_TABLE; }));
    }

    // Within the first room's limits, so the table's own ready goes out.
    static test_support::Account opening() {
        test_support::Account a;
        a.gold = 200'000;
        return a;
    }
    std::shared_ptr<test_support::Ledger> ledger = std::make_shared<test_support::Ledger>(opening());
    dt::Config config;
    std::shared_ptr<dt::Table> dealer;

private:
    int stepper_ = 0;
};

// Runs ten hands on one table and compares the client's gold with the server's after each. A bet,
// give-up or compare booked wrongly on the client, and not corrected at the end, shows up as a
// difference in that hand.
TEST_F(DealingHandsTest, TenHandsEndWithEverySeatsGoldAsTheServerHasIt) {
    open();
    LayerTable& t = *runningTable();
    const std::uint32_t own = static_cast<std::uint32_t>(ledger->uidOf(1));
    int acted = 0;
    // Lies before the start of the clock, so the first action is not held back by the half-second
    // spacing below.
    double lastAct = -1;
    std::array<std::uint64_t, 5> settled{};  // the server's gold at each settlement
    std::uint64_t ownGold = 0;
    int ends = 0;  // game ends handed to the table
    // Takes the place of the table's own handler, so it must pass the record on or no hand would
    // settle. It counts notices as they arrive, which can be before a postponed end is shown.
    Net.tableHooks.onGameEnd = [&](MainLayer& layer, const json& r) {
        ++ends;
        TC::onGameEnd(layer, r);
    };
    for (int hand = 1; hand <= 10; ++hand) {
        SCOPED_TRACE(hand);
        Net.readyHandle();
        ASSERT_TRUE(pumpUntil([&] { return dealer->handsStarted() == hand; }));
        // The guest looks, then follows while it may, and gives up in the fourth round.
        ASSERT_TRUE(pumpUntil([&] {
            // The gold is copied at the very moment of the settlement. Read later, it could
            // already be short of the next hand's ante.
            if (dealer->handsSettled() == hand) {
                for (int seat = 0; seat < 5; ++seat)
                    if (dealer->seats()[seat]) settled[seat] = dealer->seats()[seat]->vm;
                ownGold = ledger->get(own).gold;
                return true;
            }
            const auto& me = *dealer->seats()[0];
            // The condition is polled many times during one turn. The spacing leaves time for a
            // reply to arrive before another request is sent.
            if (dealer->actor() == 0 && clock.now() - lastAct > 0.5) {
                lastAct = clock.now();
                // Only even hands look at the cards, so both blind and seen betting are covered. A
                // look leaves the turn with the guest, who bets or gives up at a later poll.
                if (!me.looked && hand % 2 == 0) {
                    Net.lookHandle();
                } else if (dealer->round() >= 3) {
                    Net.giveupHandle();
                } else {
                    // Bets the current step, with 2 as the second argument after a look and 1
                    // while blind.
                    Net.addVmHandle(dealer->step(), me.looked ? 2 : 1, 0);
                }
                ++acted;
            }
            return false;
        }));
        // the game end reaches the table (after a compare animation, 3.3 s later)
        ASSERT_TRUE(pumpUntil([&] { return ends == hand; }));
        pumpFor(3.4);  // past a postponement behind a compare animation
        ASSERT_TRUE(t.gameEnd);
        ASSERT_EQ(runningTable(), &t) << "the same table the whole time";
        for (int seat = 0; seat < 5; ++seat) {
            const auto& s = dealer->seats()[seat];
            const int location = TableGlobalFun::posToLocation(seat);
            if (!s) {
                EXPECT_EQ(t.seat(location), nullptr);
                continue;
            }
            ASSERT_NE(t.seat(location), nullptr) << seat;
            EXPECT_EQ(utils::wholeField(*t.seat(location), "vm"), static_cast<std::int64_t>(settled[seat])) << seat;
        }
        // Compares the own record with the ledger's account, a second source beside the seat's
        // gold at the dealing table.
        EXPECT_EQ(utils::wholeField(game.player, "vm"), static_cast<std::int64_t>(ownGold));
        // settled; the table's own ready 3.5 s after the end may already have made it READY
        EXPECT_TRUE(game.player["gameState"] == LayerTable::WAITTING || game.player["gameState"] == PS::READY)
            << game.player["gameState"];
    }
    EXPECT_GT(acted, 10);
    EXPECT_EQ(dealer->handsSettled(), 10);
    const auto& sent = dealer->sent();
    // Makes sure the ten hands really contained a bet, a look, a compare and a give-up; otherwise
    // matching gold would prove little.
    for (std::uint16_t kind : {NET_CONFIG::MSG_NOTIFY_ADD_SCORE, NET_CONFIG::MSG_NOTIFY_LOOK_CARD,
                               NET_CONFIG::MSG_NOTIFY_COMPARE_CARD, NET_CONFIG::MSG_NOTIFY_GIVE_UP})
        EXPECT_NE(std::find(sent.begin(), sent.end(), kind), sent.end()) << kind;
}

}  // namespace

namespace {

// Nobody answers the own turn, so the give-up has to come from the client's own timer and not from
// the server.
TEST_F(DealingHandsTest, AnUntouchedOwnTurnGivesUpByItselfAfterTwentySeconds) {
    config.guestSeat = 0;
    config.bots = {{.pos = 1}, {.pos = 2}};
    open();
    LayerTable& t = *runningTable();
    Net.readyHandle();
    ASSERT_TRUE(pumpUntil([&] { return dealer->actor() == 0; }));
    const double turnStart = clock.now();
    // The request count is taken as the turn begins, so the wait below ends with a give-up sent
    // during this turn.
    const std::size_t before = server.count(NET_CONFIG::MSG_REQ_GIVE_UP);
    ASSERT_TRUE(pumpUntil([&] { return server.count(NET_CONFIG::MSG_REQ_GIVE_UP) > before; }));
    // the ring starts when the deal has ended on the client: a little after the server's turn
    EXPECT_NEAR(clock.now() - turnStart, 20, 1.0);
    EXPECT_EQ((*t.seat(5))["gameState"], PS::GIVE_UP) << "drawn at once";
    // the own give-up notice counts against the activity: no automatic ready after this hand
    EXPECT_TRUE(pumpUntil([&] { return t.operateTime == 0; }));
}

}  // namespace

#include "support/SceneQuery.h"
#include "table/LayerAddVm.h"
#include "table/TableOperate.h"

namespace {

// The client draws a raise before the server has answered. When the refusal comes, gold, stake,
// pot, chips and step must all return to their values from before the tap.
TEST_F(DealingHandsTest, ARefusedRaiseIsTakenBackAndTheOwnTurnStartsAgain) {
    config.bots = {{.pos = 1}, {.pos = 2}};
    open();
    LayerTable& t = *runningTable();
    Net.readyHandle();
    // The server is ahead of the client, so its actor alone is not enough: the client must also
    // have finished its animation and shown the own turn before the buttons can be used.
    ASSERT_TRUE(pumpUntil([&] { return dealer->actor() == 0 && !game.inStarAnimal && t.actorLocation == 5; }));
    pumpFor(0.5);
    dealer->refusals.addScore = 64;
    // A copy, not a reference: the raise changes the seat's record, and a reference would compare
    // that record with itself.
    const json before = *t.seat(5);
    const int index = t.curVmIndex;
    const auto pot = utils::wholeField(t.tableInfo(), "tableVm");
    const auto chips = t.chipNode->childCount();
    const std::size_t sent = server.count(NET_CONFIG::MSG_REQ_ADD_SCORE);
    std::vector<std::string> refusals;  // the restarted turn may put its own toast over it
    Net.hooks.showToast = [&](const std::string& text) { refusals.push_back(text); };

    testsupport::tap(*TableOperate::button(t, TableOperate::Control::Raise));
    auto picker = std::dynamic_pointer_cast<LayerAddVm>(t.layerAddVm);
    ASSERT_TRUE(picker);
    // One step above the current one, so that it is a raise and not a follow.
    testsupport::tap(*picker->step(index + 1));
    EXPECT_GT(t.chipNode->childCount(), chips) << "drawn at once";
    // Waits for the refusal to arrive and put the step back.
    ASSERT_TRUE(pumpUntil([&] { return t.curVmIndex == index; }));
    EXPECT_EQ(refusals, std::vector<std::string>{"筹码错误"});
    frame();
    // Exactly one request went out: the restarted turn does not send the raise again.
    EXPECT_EQ(server.count(NET_CONFIG::MSG_REQ_ADD_SCORE), sent + 1);
    EXPECT_EQ(t.curVmIndex, index);
    EXPECT_EQ((*t.seat(5))["vm"], before["vm"]);
    EXPECT_EQ((*t.seat(5))["gamingVm"], before["gamingVm"]);
    EXPECT_EQ(utils::wholeField(t.tableInfo(), "tableVm"), pot);
    EXPECT_EQ(t.chipNode->childCount(), chips);
    EXPECT_FALSE(t.followVmAll);
    ASSERT_TRUE(t.myProgress);
    EXPECT_TRUE(t.myProgress->isVisible()) << "the own turn starts again";
}

}  // namespace

namespace {

// The box is ticked while somebody else acts, and the follow must then go out without a tap.
// operateTime must stay as it was, because that count decides about the automatic ready after the
// hand.
TEST_F(DealingHandsTest, TheTickedFollowAllBoxFollowsEachOwnTurnWithoutCountingAsActivity) {
    config.bots = {{.pos = 1}, {.pos = 2}};
    open();
    LayerTable& t = *runningTable();
    Net.readyHandle();
    ASSERT_TRUE(pumpUntil([&] { return dealer->handsStarted() == 1; }));
    auto box = TableOperate::followAllBox(t);
    ASSERT_TRUE(box);
    // The parent is checked too, since a visible box inside a hidden parent is not on the screen.
    ASSERT_TRUE(pumpUntil([&] { return box->isVisible() && box->parent()->isVisible() && dealer->actor() != 0; }));
    testsupport::tap(*box);
    ASSERT_TRUE(t.followVmAll);
    const int activity = t.operateTime;
    const std::size_t before = server.count(NET_CONFIG::MSG_REQ_ADD_SCORE);
    // The wait also ends when the hand is over, so a hand that never reaches the guest fails at
    // the next line with a clear reason and not as a time-out.
    ASSERT_TRUE(pumpUntil([&] { return dealer->actor() == 0 || !dealer->handRunning(); }));
    ASSERT_TRUE(dealer->handRunning()) << "the seeded hand reaches the own turn";
    const double turn = clock.now();
    ASSERT_TRUE(pumpUntil([&] { return server.count(NET_CONFIG::MSG_REQ_ADD_SCORE) > before; }));
    // Measured from the server's turn, so the limit includes the time the client needs to catch
    // up. It is far below the 20 s after which an untouched turn gives up.
    EXPECT_LT(clock.now() - turn, 3.5) << "within a second of the turn on the client";
    EXPECT_EQ(t.operateTime, activity);
}

}  // namespace
