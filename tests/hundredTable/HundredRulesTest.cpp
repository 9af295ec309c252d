// The hundred-player table judges every request by its rules, over a real socket with the
// client's own requests: a legal one is accepted and followed by its notices, an illegal one
// is refused with the code the client has a text for and moves no gold and nothing else. A
// seeded run of rounds with bots betting and the player queueing for the banker's seat keeps
// the gold of all the accounts together.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "libs/QXByteArray.h"
#include "net/NET_BANKERROOM_CONFIG.h"
#include "net/NET_CONFIG.h"
#include "net/Net.h"
#include "net/RequestBody.h"
#include "sim/Ledger.h"
#include "sim/scripts/BankerroomScript.h"
#include "sim/scripts/HundredRules.h"
#include "support/NetFixture.h"

namespace {

namespace ts = test_support;
namespace banker = test_support::bankerroom_script;
namespace hr = test_support::hundred_rules;
namespace ID = NET_BANKERROOM_CONFIG;
using Move = hr::Move;

constexpr std::int32_t kMe = ts::Ledger::kUnsignedUid;
constexpr std::int32_t kBankerUid = 30001;  // the runner's banker
// Enough gold for the banker's queue and for a seat, so a case using it is refused for the rule it
// names and not for lack of gold.
constexpr std::uint64_t kRich = 100'000'000;

// One recorded message. The body is a copy, so it can be read long after the network callback has
// returned.
struct Frame {
    int id;
    Bytes body;
};

// What a case sets up before its request.
enum class Pre { Sit, Queue, Bet, OwnBanker, PoorBanker };
struct TableSetup {
    // A fifth of the default is 200,000, so the default stake of 80,000 is legal unless a case
    // changes something.
    std::uint64_t gold = 1'000'000;
    int state = hr::kBetting;  // the round state the request goes in
    // Without the entry the connection stands but the player is not at the table.
    bool enter = true;
    // The steps are carried out by kind and not by their order in this list; open() fixes when
    // each kind happens.
    std::vector<Pre> pre;
};
// The request: its move and the values it carries.
struct Ask {
    Move move;
    // The defaults of the request make a legal one, and a case overrides only the value that
    // breaks its rule. Amount and chip are separate fields, so a case that picks another chip sets
    // the amount to match.
    std::int64_t amount = 80'000;  // bet
    int area = 1;                  // bet, 1..4
    int chip = 1;                  // bet, 1..5
    std::int32_t uid = kMe;        // queue requests, sit down
    // Bots sit on chairs 0, 1 and 3, which leaves 2 as the free one.
    int chair = 2;                 // sit down, 0-based
};

// Adds up all the accounts, bots and bankers included, so gold moving between them leaves the sum
// unchanged.
std::int64_t sumOfGold(const std::map<std::int32_t, ts::Account>& accounts) {
    std::int64_t sum = 0;
    for (const auto& [uid, a] : accounts) sum += static_cast<std::int64_t>(a.gold);
    return sum;
}

// Runs the client's requests against the scripted server and records the answers. Two clocks
// matter: rounds->advance() moves the round on the server side, pumpFor() lets the messages
// travel. The test reads the same table and ledger objects that the server scripts work on, so
// effects can be checked without asking over the network.
class HundredRulesFixture : public ts::NetFixture {
protected:
    // Builds the table in a fixed order: accounts, replies, the queue for an own banker, the
    // rounds, the recorder, the connection, the entry, and then the remaining steps. A failed
    // ASSERT ends only this function, so each case checks HasFatalFailure() right after it.
    void open(const TableSetup& setup, banker::RoundSettings settings = {}) {
        ledger->set(kMe, {.gold = setup.gold});
        table = banker::installReplies(server, ledger);
        // The player is put into the queue before the rounds are installed, because the banker's
        // seat is filled from the queue at that point. Added later, the player would only be
        // waiting.
        for (const Pre p : setup.pre)
            if (p == Pre::OwnBanker) table->queue.push_back({kMe, setup.gold, 0, "me", "1.png"});
        rounds = banker::installRounds(server, table, settings);
        // The banker is made poor only once the rounds are installed: 100,000 against a stake of
        // 500,000, which the banker then cannot cover.
        for (const Pre p : setup.pre)
            if (p == Pre::PoorBanker) ledger->with(kBankerUid, [](ts::Account& a) { a.gold = 100'000; });
        for (int id : {ID::MSG_RESP_XZ, ID::MSG_RESP_GET_BANKER, ID::MSG_RESP_CANCEL_BANKER, ID::MSG_RESP_APPLYSIT_DOWN,
                       ID::MSG_REQ_APPLYUNSIT_DOWN, ID::MSG_NOTIFY_LEAVE_ROOM_DOWN, ID::MSG_NOTIFY_BANKER_DATA,
                       ID::MSG_RESP_GAME_BANKLIST_DOWN, ID::MSG_NOTIFY_PLAYER_JS, ID::MSG_RESP_GAME_PLAYERVM_DOWN,
                       ID::MSG_NOTIFY_ENTER_ROOM, ID::MSG_RESP_GAME_STATUS_DOWN}) {
            // The room's handler is removed and a recorder is registered for the id, so the frames
            // are kept as they came and no game screen has to exist. Only the ids in this list are
            // seen by count() and lastOf().
            Net.MsgRoomFun.erase(id);
            Net.MsgFun[id] = [this, id](QXByteArray& r) { frames.push_back({id, Bytes(r.bytes().begin(), r.bytes().end())}); };
        }
        // Connects after the recorders are in place, so no early message is missed.
        connect();
        if (setup.enter) {
            RequestBody enter;
            enter.i32(6).u32(0).i32(0).u8(0).u32(0).stringUShort("");
            Net.SocketSendLuaData(NET_CONFIG::MSG_REQ_ENTER_ROOM, enter);
            // Later requests need the player at the table, so the entry has to be confirmed first.
            ASSERT_TRUE(arrives(ID::MSG_NOTIFY_ENTER_ROOM));
        }
        // Seat and queue first, as a player does between rounds; a bet waits for the betting.
        for (const Pre p : setup.pre) {
            if (p == Pre::Sit) {
                ASSERT_TRUE(accepted(send({.move = Move::SitDown})));
            }
            if (p == Pre::Queue) {
                ASSERT_TRUE(accepted(send({.move = Move::JoinQueue})));
            }
        }
        for (const Pre p : setup.pre)
            if (p == Pre::Bet) {
                // Bets are refused outside the betting state, so the round is moved there first.
                // With the default state the playUntil() further down then has nothing left to do.
                playUntil(hr::kBetting);
                ASSERT_TRUE(accepted(send({.move = Move::Bet})));
            }
        playUntil(setup.state);
        // Lets messages still on their way arrive now, so that they are not counted as a
        // consequence of the request under test.
        settle();
    }

    // Moves the rounds on until the state begins.
    void playUntil(int state) {
        // At most 800 steps of 0.1 s, 80 s of round time, before giving up. The short pump after
        // each step carries out the messages of that step, so they do not pile up.
        for (int i = 0; i < 800 && rounds->state() != state; ++i) {
            rounds->advance(0.1);
            pumpFor(0.02);
        }
        ASSERT_EQ(rounds->state(), state);
    }

    // The request going out; the id of its reply.
    int send(const Ask& a) {
        // Areas and chips go out counted from 1 as the client's calls take them, chairs from 0.
        // The returned id is what arrives() or accepted() should wait for.
        switch (a.move) {
            case Move::Bet: Net.XZBanker(a.amount, a.area, a.chip); return ID::MSG_RESP_XZ;
            case Move::JoinQueue: Net.applyBankerReq(a.uid); return ID::MSG_RESP_GET_BANKER;
            case Move::LeaveQueue: Net.applyBankerDownReq(a.uid); return ID::MSG_RESP_CANCEL_BANKER;
            case Move::SitDown: Net.applySitDownReq(a.uid, a.chair); return ID::MSG_RESP_APPLYSIT_DOWN;
            case Move::StandUp: Net.applySitUpReq(); return ID::MSG_REQ_APPLYUNSIT_DOWN;
            case Move::LeaveTable: Net.SocketSendLuaData(ID::MSG_NOTIFY_LEAVE_ROOM); return ID::MSG_NOTIFY_LEAVE_ROOM_DOWN;
        }
        return 0;
    }
    bool arrives(int id) {
        // Only frames recorded after this call count, so an older reply with the same id cannot
        // pass for the new one. It has to follow the request directly: a pump in between could
        // record the reply first, and the wait would then fail.
        const std::size_t from = frames.size();
        return pumpUntil([&] {
            for (std::size_t i = from; i < frames.size(); ++i)
                if (frames[i].id == id) return true;
            return false;
        });
    }
    // The reply arrives and carries result 0.
    bool accepted(int replyId) { return arrives(replyId) && lastOf(replyId).at(0) == 0; }
    // Searches from the newest frame back and returns an empty body if the id never came, on which
    // at(0) throws. The reference points into frames, so it must not be kept across a pump that
    // may record more.
    const Bytes& lastOf(int id) const {
        static const Bytes none;
        for (auto it = frames.rbegin(); it != frames.rend(); ++it)
            if (it->id == id) return it->body;
        return none;
    }
    // With from set to an earlier frames.size(), only what was recorded since then is counted.
    std::size_t count(int id, std::size_t from = 0) const {
        std::size_t n = 0;
        for (std::size_t i = from; i < frames.size(); ++i) n += frames[i].id == id;
        return n;
    }

    std::shared_ptr<ts::Ledger> ledger = std::make_shared<ts::Ledger>();
    // The table as the server scripts see it: seat, queue, stakes and banker. It exists only after
    // open().
    std::shared_ptr<banker::State> table;
    std::shared_ptr<banker::RoundRunner> rounds;
    std::vector<Frame> frames;
};

// --- one case per rule ------------------------------------------------------------------------

struct RuleCase {
    // Also used as the name of the generated test, so it must be unique and made of letters,
    // digits or underscores.
    const char* name;
    TableSetup setup;
    Ask ask;
    std::uint8_t code;
    const char* rule;  // the rule's words in the table: the case proves that very row
};

// Each case breaks one rule and keeps clear of those judged before it. A stake of 80,000 with
// 50,000 gold is over a fifth too, yet the gold rule answers first. With 400,000 the fifth is
// exactly 80,000, and equal is already refused. For the poor banker, 500,000 is well below a fifth
// of 10,000,000, so only the banker's cover can fail. The gold cases for queue and seat stand one
// below their limits.
const RuleCase kRuleCases[] = {
    {"BetOnAFifthArea", {}, {.move = Move::Bet, .area = 5}, hr::kBetParams, "an area, chip or amount out of range"},
    {"BetWithASixthChip", {}, {.move = Move::Bet, .chip = 6}, hr::kBetParams, "an area, chip or amount out of range"},
    {"BetNothing", {}, {.move = Move::Bet, .amount = 0}, hr::kBetParams, "an area, chip or amount out of range"},
    {"BetWhileTheCardsShow", {.state = 4}, {.move = Move::Bet}, hr::kBetState, "out of the betting time"},
    {"BetAtTheBankerChange", {.state = 0}, {.move = Move::Bet}, hr::kBetState, "out of the betting time"},
    {"BetAsTheBanker", {.gold = kRich, .pre = {Pre::OwnBanker}}, {.move = Move::Bet}, hr::kBetBanker, "the banker bets"},
    {"BetMoreThanTheGold", {.gold = 50'000}, {.move = Move::Bet}, hr::kBetGold, "the gold does not pay the chip"},
    {"BetAFifthOfTheGold", {.gold = 400'000}, {.move = Move::Bet}, hr::kBetOverFifth, "a chip of a fifth of the gold or more"},
    {"BetOverAFifthOfTheGold", {.gold = 1'000'000}, {.move = Move::Bet, .amount = 400'000, .chip = 4}, hr::kBetOverFifth,
     "a chip of a fifth of the gold or more"},
    {"BetPastWhatTheBankerCovers", {.gold = 10'000'000, .pre = {Pre::PoorBanker}},
     {.move = Move::Bet, .amount = 500'000, .chip = 5}, hr::kBetBankerShort, "the banker cannot cover the stakes"},

    {"QueueForAnotherUid", {.gold = kRich}, {.move = Move::JoinQueue, .uid = 4242}, hr::kQueueNoUser, "another player's uid"},
    {"QueueAsTheBanker", {.gold = kRich, .pre = {Pre::OwnBanker}}, {.move = Move::JoinQueue}, hr::kQueueIsBanker,
     "the banker asks again"},
    {"QueueTwice", {.gold = kRich, .pre = {Pre::Queue}}, {.move = Move::JoinQueue}, hr::kQueueTwice, "already in the queue"},
    {"QueueWithoutFiftyMillion", {.gold = hr::kBankerGold - 1}, {.move = Move::JoinQueue}, hr::kQueueGold,
     "less gold than a banker needs"},

    {"LeaveTheQueueUnqueued", {}, {.move = Move::LeaveQueue}, hr::kQueueNoUser,
     "another player's uid, or not in the queue"},
    {"LeaveTheQueueForAnotherUid", {.gold = kRich, .pre = {Pre::Queue}}, {.move = Move::LeaveQueue, .uid = 4242},
     hr::kQueueNoUser, "another player's uid, or not in the queue"},
    {"StepDownWhileTheRoundIsOn", {.gold = kRich, .pre = {Pre::OwnBanker}}, {.move = Move::LeaveQueue},
     hr::kQueueRoundOn, "the banker steps down while a round is on"},

    {"SitOnAFifthChair", {.gold = kRich}, {.move = Move::SitDown, .chair = 4}, hr::kSeatParams,
     "a chair out of range, or another player's uid"},
    {"SitForAnotherUid", {.gold = kRich}, {.move = Move::SitDown, .uid = 4242}, hr::kSeatParams,
     "a chair out of range, or another player's uid"},
    {"SitBeforeTheEntry", {.gold = kRich, .state = 0, .enter = false}, {.move = Move::SitDown}, hr::kSeatNotHere,
     "not at the table"},
    {"SitAsTheBanker", {.gold = kRich, .pre = {Pre::OwnBanker}}, {.move = Move::SitDown}, hr::kSeatBanker,
     "the banker sits down"},
    {"SitTwice", {.gold = kRich, .pre = {Pre::Sit}}, {.move = Move::SitDown}, hr::kSeatTwice, "seated already"},
    {"SitOnABotsChair", {.gold = kRich}, {.move = Move::SitDown, .chair = 0}, hr::kSeatTaken, "someone sits there"},
    {"SitWithoutThirtyMillion", {.gold = hr::kSeatGold - 1}, {.move = Move::SitDown}, hr::kSeatGoldShort,
     "less gold than a seat needs"},

    {"StandUpUnseated", {}, {.move = Move::StandUp}, hr::kSeatNone, "not seated"},

    {"LeaveAsTheBankerInTheRound", {.gold = kRich, .pre = {Pre::OwnBanker}}, {.move = Move::LeaveTable},
     hr::kLeaveBanker, "the banker leaves while a round is on"},
    {"LeaveWithAStake", {.pre = {Pre::Bet}}, {.move = Move::LeaveTable}, hr::kLeaveHasBet,
     "a stake stands in this round"},
};

class HundredRefusals : public HundredRulesFixture, public testing::WithParamInterface<RuleCase> {};

// First asks the rule table which rule the request breaks, then sends it and compares the server's
// answer. This ties the case to its row: a request refused with the right code for another reason
// would not pass.
TEST_P(HundredRefusals, TheRuleRefusesWithItsCodeAndNothingMoves) {
    const RuleCase& c = GetParam();
    open(c.setup);
    ASSERT_FALSE(HasFatalFailure());

    // The case breaks exactly the rule it names (the first broken one of its move).
    hr::View v = banker::viewOf(*table, 1);
    // The case counts areas and chips from 1 while the view counts from 0, so area 5 becomes index
    // 4, the first one out of range.
    v.area = c.ask.area - 1;
    v.chip = c.ask.chip - 1;
    v.amount = c.ask.amount;
    v.sameUid = c.ask.uid == kMe;
    v.askedChair = c.ask.chair;
    // Only chairs held by bots count as taken here. A player asking for a chair while seated is
    // caught by the rule for being seated already.
    v.chairTaken = c.ask.chair == 0 || c.ask.chair == 1 || c.ask.chair == 3;  // the bots' chairs
    // Gives the first rule of this move that does not hold, or null if the request is legal. The
    // order of the rules therefore decides which code a request with several faults receives.
    const hr::Rule* rule = hr::broken(c.ask.move, v);
    ASSERT_TRUE(rule) << "the request is legal here";
    EXPECT_STREQ(rule->what, c.rule);
    EXPECT_EQ(rule->code, c.code);

    // Copies taken before the request; the ledger and the table change underneath, so a reference
    // would compare the new state with itself.
    const auto accountsBefore = ledger->accounts();
    const auto queueBefore = table->queue.size();
    const auto chairBefore = table->ownChair;
    const auto betsBefore = table->ownBets;
    const std::size_t from = frames.size();
    const int replyId = send(c.ask);
    ASSERT_TRUE(arrives(replyId));
    // Gives a second frame time to arrive, so that the counts below can show there was only one.
    settle();
    EXPECT_EQ(lastOf(replyId), Bytes{c.code}) << "the refusal is the result byte alone";
    EXPECT_EQ(count(replyId, from), 1u);
    // Covers all the recorded ids at once: the only new frame is the refusal itself, with no
    // banker, seat or gold notice after it.
    EXPECT_EQ(frames.size(), from + 1) << "no notice follows a refusal";
    const auto accountsAfter = ledger->accounts();
    ASSERT_EQ(accountsAfter.size(), accountsBefore.size());
    // Compared account by account and not as a sum, because a transfer between two players would
    // leave the sum as it was.
    for (const auto& [uid, a] : accountsBefore) EXPECT_EQ(accountsAfter.at(uid).gold, a.gold) << "uid " << uid;
    EXPECT_EQ(table->queue.size(), queueBefore);
    EXPECT_EQ(table->ownChair, chairBefore);
    EXPECT_EQ(table->ownBets, betsBefore);
}

INSTANTIATE_TEST_SUITE_P(EveryRule, HundredRefusals, testing::ValuesIn(kRuleCases),
                         [](const testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

// Keeps the cases complete: a rule added to the table without a case fails here. Move and wording
// are matched together, since a rule is known by both, so a changed wording has to be changed in
// the case as well.
TEST(HundredRules, EveryRuleHasARefusalCase) {
    for (const hr::Rule& rule : hr::rules()) {
        bool covered = false;
        for (const RuleCase& c : kRuleCases) covered |= c.ask.move == rule.move && std::string(c.rule) == rule.what;
        EXPECT_TRUE(covered) << "no case for: " << rule.what;
    }
}

// --- the legal requests -----------------------------------------------------------------------

using HundredLegalRequests = HundredRulesFixture;

// 150,000 is under the fifth of 1,000,000, which is 200,000, so the bet stands and 850,000 remain.
// The same figures are checked in the reply, in the ledger and in the table's stakes.
TEST_F(HundredLegalRequests, ABetBelowAFifthIsTakenFromTheGoldAndAnswered) {
    open({.gold = 1'000'000});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(accepted(send({.move = Move::Bet, .amount = 150'000, .area = 2, .chip = 3})));
    // The reply is read in its wire order: result byte, area, gold after the stake, amount.
    // Skipping one read would shift all those after it.
    QXByteArray r(lastOf(ID::MSG_RESP_XZ), QXByteArray::ENDIAN_LITTLE);
    EXPECT_EQ(r.readUByte(), 0);
    EXPECT_EQ(r.readInt(), 1) << "area 2, 0-based";
    EXPECT_EQ(r.readInt64(), 850'000u) << "the own gold after the stake";
    EXPECT_EQ(r.readInt(), 150'000);
    EXPECT_EQ(ledger->get(kMe).gold, 850'000u);
    EXPECT_EQ(table->ownBets[1], 150'000);
}

TEST_F(HundredLegalRequests, SeatAndQueueAreTakenAndGivenUp) {
    open({.gold = kRich});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(accepted(send({.move = Move::SitDown, .chair = 2})));
    EXPECT_EQ(table->ownChair, 2);
    ASSERT_TRUE(accepted(send({.move = Move::StandUp})));
    // A chair of -1 means that the player has no seat.
    EXPECT_EQ(table->ownChair, -1);

    ASSERT_TRUE(accepted(send({.move = Move::JoinQueue})));
    QXByteArray q(lastOf(ID::MSG_RESP_GET_BANKER), QXByteArray::ENDIAN_LITTLE);
    // Steps over the result byte, already checked by accepted(), to reach the number of entries.
    q.readUByte();
    const std::int32_t entries = q.readInt();
    EXPECT_EQ(entries, static_cast<std::int32_t>(table->queue.size()));
    EXPECT_EQ(table->queue.back().uid, kMe) << "the player waits at the end of the queue";
    ASSERT_TRUE(accepted(send({.move = Move::LeaveQueue})));
    EXPECT_EQ(lastOf(ID::MSG_RESP_CANCEL_BANKER), Bytes{0});
    for (const auto& e : table->queue) EXPECT_NE(e.uid, kMe);
    EXPECT_EQ(ledger->get(kMe).gold, kRich) << "seats and queue cost nothing";
}

TEST_F(HundredLegalRequests, ABankerSteppingDownBetweenRoundsHandsTheSeatOn) {
    open({.gold = kRich, .state = 0, .pre = {Pre::OwnBanker}});
    ASSERT_FALSE(HasFatalFailure());
    // Makes sure the player really holds the banker's seat; otherwise the request below would
    // merely leave the queue.
    ASSERT_EQ(table->bankerUid, kMe);
    // Marked before the request, because the new queue list may arrive together with the reply or
    // after it.
    const std::size_t from = frames.size();
    ASSERT_TRUE(accepted(send({.move = Move::LeaveQueue})));
    // The seat is handed on by the round runner and not by the reply, so the rounds need a small
    // step before the new banker can be announced.
    rounds->advance(0.05);
    ASSERT_TRUE(arrives(ID::MSG_NOTIFY_BANKER_DATA));
    EXPECT_GT(count(ID::MSG_RESP_GAME_BANKLIST_DOWN, from), 0u);
    EXPECT_EQ(table->bankerUid, kBankerUid);
    QXByteArray b(lastOf(ID::MSG_NOTIFY_BANKER_DATA), QXByteArray::ENDIAN_LITTLE);
    EXPECT_EQ(b.readInt(), kBankerUid) << "the new banker is announced";
    // No longer the banker, the player may bet once the betting begins.
    playUntil(hr::kBetting);
    EXPECT_TRUE(accepted(send({.move = Move::Bet})));
}

TEST_F(HundredLegalRequests, LeavingWithoutAStakeIsAnsweredAndEndsTheNotices) {
    open({.gold = kRich, .pre = {Pre::Sit}});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(accepted(send({.move = Move::LeaveTable})));
    EXPECT_EQ(table->ownChair, -1) << "the seat is given up with the table";
    const std::size_t from = frames.size();
    // 25 s of round time go by on the server side; a player still counted as present would be sent
    // the status notices that fall in it.
    for (int i = 0; i < 50; ++i) rounds->advance(0.5);
    pumpFor(0.2);
    EXPECT_EQ(count(ID::MSG_RESP_GAME_STATUS_DOWN, from), 0u) << "nothing more until the next entry";
}

// --- a seeded run ------------------------------------------------------------------------------

TEST_F(HundredLegalRequests, SeededRoundsWithBotsAndABankerQueueKeepTheGoldTogether) {
    banker::RoundSettings settings;
    settings.seed = 77;
    settings.bankerEvery = 2;
    settings.bankerBots = {{30001, 900'000'000, "庄家小王", "2.png", 3}, {30002, 650'000'000, "庄家老李", "0", 2}};
    settings.queueBots = {{30002, 650'000'000, 2, "庄家老李", "0"}};
    open({.gold = 200'000'000, .state = 0}, settings);
    ASSERT_FALSE(HasFatalFailure());
    // Taken after the table is set up, when the accounts of the bots exist, so it is the figure
    // for the whole run.
    const std::int64_t total = sumOfGold(ledger->accounts());
    ASSERT_TRUE(accepted(send({.move = Move::JoinQueue})));

    int roundsAsBanker = 0, ownBets = 0;
    std::map<std::int32_t, int> bankers;
    for (int round = 0; round < 10; ++round) {
        playUntil(hr::kBetting);
        bankers[table->bankerUid]++;
        const bool banking = table->bankerUid == kMe;
        // A bool added as 0 or 1: the number of rounds in which the player held the bank.
        roundsAsBanker += banking;
        // A bet as the banker is refused; as a player, the smallest chip is taken.
        const std::uint64_t before = ledger->get(kMe).gold;
        // The area goes round with the counter: rounds 0 to 3 bet on areas 1 to 4, round 4 on area
        // 1 again.
        const int reply = send({.move = Move::Bet, .area = 1 + round % 4});
        ASSERT_TRUE(arrives(reply));
        if (banking) {
            EXPECT_EQ(lastOf(reply), Bytes{hr::kBetBanker});
            EXPECT_EQ(ledger->get(kMe).gold, before);
        } else {
            ASSERT_EQ(lastOf(reply).at(0), 0) << "round " << round;
            EXPECT_EQ(ledger->get(kMe).gold, before - 80'000);
            ++ownBets;
        }
        // State 0 begins after the settlement. The sums are compared only there, since a stake
        // leaves its account at the bet and is settled at the end of the round.
        playUntil(0);
        // At least one gold message per finished round must have come in, so after round 0 one,
        // after round 1 two. This keeps the client from lagging behind the server.
        ASSERT_TRUE(pumpUntil([&] { return count(ID::MSG_RESP_GAME_PLAYERVM_DOWN) >= static_cast<std::size_t>(round + 1); }));
        EXPECT_EQ(sumOfGold(ledger->accounts()), total) << "round " << round;
        // Only a player who has already banked and holds the seat neither in the past round nor
        // now asks again. The search through the queue avoids the refusal for asking twice.
        if (table->bankerUid != kMe && !banking && round > 4 && roundsAsBanker > 0) {
            // Rejoin after a turn as banker, so the queue keeps turning.
            if (std::none_of(table->queue.begin(), table->queue.end(), [](const auto& e) { return e.uid == kMe; })) {
                ASSERT_TRUE(accepted(send({.move = Move::JoinQueue})));
            }
        }
    }
    // These last checks show that the run did what it is for: the player had a turn at the bank,
    // placed bets of their own, and saw at least two different bankers.
    EXPECT_GT(roundsAsBanker, 0) << "the queue brought the player to the banker's seat";
    EXPECT_GT(ownBets, 0);
    EXPECT_GE(bankers.size(), 2u);
    EXPECT_GT(rounds->rounds(), 9);
}

}  // namespace
