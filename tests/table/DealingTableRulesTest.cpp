// The dealing table judges every move by the table's rules, over a real socket with the
// client's own requests: a legal move is accepted and followed by its notice, an illegal one
// is refused with the code the client has a text for, and a refusal moves no gold. A long
// seeded run then plays the client's moves against bots that raise, compare and go all-in.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "Constants.h"
#include "libs/QXByteArray.h"
#include "net/NET_CONFIG.h"
#include "net/Net.h"
#include "net/RequestBody.h"
#include "sim/Ledger.h"
#include "sim/scripts/DealingTable.h"
#include "sim/scripts/TableRules.h"
#include "support/NetFixture.h"
#include "support/NetPump.h"

namespace {

namespace ts = test_support;
namespace dt = test_support::dealing_table;
namespace tr = test_support::table_rules;
namespace ID = NET_CONFIG;
namespace PS = Constants::PLAYER_GAME_STATE;
using Move = tr::Move;

constexpr int kGuest = 1;  // the guest's seat; the banker sits at 0, so the guest acts first
constexpr std::uint32_t kAnte = 100;

// One recorded message. The body is a copy, so a test can still parse it after the handler that
// received it has returned.
struct Frame {
    int id;
    Bytes body;
};

// What a test asks of the table: the table as it is set up, and the guest's moves to get there.
enum class Step { Ready, Hand, MyTurn, Follow, AllIn, Look, GiveUp };
struct TableSetup {
    int bots = 2;                    // at seats 0 and 3
    std::uint64_t guestGold = 50'000;
    // The first betting round in which a compare is legal, counted from 1: with 2 a compare on the
    // guest's opening turn is refused, with 1 it is accepted.
    int minRound = 2;
    int maxRound = 19;
    bool botsGoAllIn = false;        // else the bots follow
    std::vector<Step> steps;
    std::uint64_t kickGold = 0;      // what a kick costs
    int kickVip = 0;                 // and the VIP level it needs
    int guestVip = 0;
    int bot3Vip = 0;
    bool ownedByBot0 = false;        // a private table whose owner sits at seat 0
};
// The move under test: follow or raise with (unit, times), compare with a target.
struct Ask {
    Move move;
    // 50 is the opening step and 1 the multiplier of a seat that has not looked, so a bare
    // {Move::Follow} is a correct bet on the guest's first turn.
    std::uint32_t unit = 50;
    int times = 1;
    int target = 0;
};

// Joins the client's Net object to a dealing table on the test server and records the frames that
// come back. A test may fill config.bots, config.botPolicy and the timing fields before open(),
// which keeps them; the rounds, the kick price and VIP level, the ante and the guest's gold are
// overwritten from the setup. After open() a test sends moves through Net, waits with arrives(),
// and compares the recorded frames with the table's and the ledger's state.
class DealingRulesFixture : public ts::NetFixture {
protected:
    ~DealingRulesFixture() override {
        // The attached callback uses this fixture's table, so it has to leave the clock before the
        // members are destroyed. Zero means open() did not get as far as attaching it.
        if (stepper_) clock.detach(stepper_);
    }

    void open(const TableSetup& setup) {
        ledger->with(ts::Ledger::kUnsignedUid, [&](ts::Account& a) { a.gold = setup.guestGold; });
        config.guestSeat = kGuest;
        config.ante = kAnte;
        // Bots listed by the test itself win over setup.bots. Otherwise the first bot takes seat 0
        // and a second one seat 3; a third would land on seat 3 too, so setup.bots goes up to 2.
        if (config.bots.empty())
            for (int i = 0; i < setup.bots; ++i)
                config.bots.push_back({.pos = static_cast<std::uint8_t>(i == 0 ? 0 : 3), .vm = 100'000});
        config.minRound = setup.minRound;
        config.maxRound = setup.maxRound;
        config.kickGold = setup.kickGold;
        config.kickVip = setup.kickVip;
        ledger->with(ts::Ledger::kUnsignedUid, [&](ts::Account& a) { a.vipLevel = static_cast<std::uint8_t>(setup.guestVip); });
        // A bot's uid is botUidBase plus its seat, so this is the account of the bot at seat 3,
        // and plain botUidBase below is the one at seat 0.
        ledger->with(static_cast<std::int32_t>(config.botUidBase + 3),
                     [&](ts::Account& a) { a.vipLevel = static_cast<std::uint8_t>(setup.bot3Vip); });
        if (setup.ownedByBot0) {
            config.level = Constants::ROOMID::PRIVATE;
            config.privateRules.owner = static_cast<std::int32_t>(config.botUidBase);
        }
        // Without a policy from the test the bots never raise: they follow at the current step or
        // go all-in. The step then stays where the guest put it, which the fixed amounts in the
        // case tables rely on.
        if (!config.botPolicy)
            config.botPolicy = [allIn = setup.botsGoAllIn](const dt::Table& t, int) -> std::optional<dt::BotChoice> {
                if (allIn) return dt::BotChoice{Move::AllIn};
                return dt::BotChoice{Move::Follow, t.stepIndex()};
            };
        table = dt::install(server, ledger, config, [this] { return clock.now(); });
        // The table takes its time from the fake clock and is ticked by it, so deals, bot turns
        // and delays happen while a test pumps and not in between.
        stepper_ = clock.attach([this] { table->tick(); });
        // For these ids a recorder takes the place of the client's handlers, so that the test
        // alone decides what is sent next. An id left out of this list does not get into frames,
        // and arrives() would wait for it in vain.
        for (int id : {ID::MSG_RESP_ENTER_ROOM, ID::MSG_RESP_GAME_READY, ID::MSG_RESP_ADD_SCORE, ID::MSG_RESP_LOOK_CARD,
                       ID::MSG_RESP_COMPARE_CARD, ID::MSG_RESP_ALLIN, ID::MSG_NOTIFY_GAME_START,
                       ID::MSG_NOTIFY_GAME_END, ID::MSG_NOTIFY_ADD_SCORE, ID::MSG_NOTIFY_GIVE_UP,
                       ID::MSG_NOTIFY_COMPARE_CARD, ID::MSG_NOTIFY_LOOK_CARD, ID::MSG_NOTIFY_ALLIN,
                       ID::MSG_NOTIFY_STATUS_CHANGE, ID::MSG_NOTIFY_SITEDOWN_CHAIR, ID::MSG_RSP_KICK_PLAYER,
                       ID::MSG_NOTIFY_KICK}) {
            Net.MsgRoomFun.erase(id);
            Net.MsgFun[id] = [this, id](QXByteArray& r) {
                frames.push_back({id, Bytes(r.bytes().begin(), r.bytes().end())});
                // The callback gets a reference into the vector, good only until the next frame is
                // recorded.
                if (onFrame) onFrame(frames.back());
            };
        }
        // The recorders are in place before the connection opens, so the first replies are not
        // missed.
        connect();
        RequestBody enter;
        enter.i32(config.level).u32(0).i32(0).u8(0).u32(0).stringUShort("");
        Net.SocketSendLuaData(ID::MSG_REQ_ENTER_ROOM, enter);
        ASSERT_TRUE(arrives(ID::MSG_RESP_ENTER_ROOM));
        for (Step step : setup.steps) {
            reach(step);
            // A failed ASSERT leaves reach() but not its caller, so the remaining steps have to be
            // stopped here.
            if (HasFatalFailure()) return;
        }
        settle();  // the notices of the moves made so far are in
    }

    // Plays one step and waits until its effect shows. Moves with a reply wait for an accepting
    // one, Hand and MyTurn watch the server's table directly, and GiveUp waits for its notice
    // since it has no reply. A step that was already reached, such as MyTurn when the guest holds
    // the turn, passes at once.
    void reach(Step step) {
        switch (step) {
            case Step::Ready: Net.readyHandle(); ASSERT_TRUE(accepted(ID::MSG_RESP_GAME_READY)); return;
            case Step::Hand: ASSERT_TRUE(pumpUntil([&] { return table->handRunning(); })); return;
            case Step::MyTurn: ASSERT_TRUE(pumpUntil([&] { return table->actor() == kGuest; })); return;
            case Step::Follow:
                // A seat that has looked bets double: at step 50 it asks for 50 x 2, a blind seat
                // for 50 x 1.
                Net.addVmHandle(table->step(), guest().looked ? 2 : 1, 0);
                ASSERT_TRUE(accepted(ID::MSG_RESP_ADD_SCORE));
                return;
            case Step::AllIn: Net.allInHandle(); ASSERT_TRUE(accepted(ID::MSG_RESP_ALLIN)); return;
            case Step::Look: Net.lookHandle(); ASSERT_TRUE(accepted(ID::MSG_RESP_LOOK_CARD)); return;
            case Step::GiveUp: Net.giveupHandle(); ASSERT_TRUE(arrives(ID::MSG_NOTIFY_GIVE_UP)); return;
        }
    }

    // The reply id of a move, and its request going out.
    int send(const Ask& ask) {
        switch (ask.move) {
            case Move::Ready: Net.readyHandle(); return ID::MSG_RESP_GAME_READY;
            case Move::Follow: Net.addVmHandle(ask.unit, ask.times, 0); return ID::MSG_RESP_ADD_SCORE;
            case Move::Raise: Net.addVmHandle(ask.unit, ask.times, 1); return ID::MSG_RESP_ADD_SCORE;
            case Move::Look: Net.lookHandle(); return ID::MSG_RESP_LOOK_CARD;
            case Move::Compare: Net.compareHandle(ask.target); return ID::MSG_RESP_COMPARE_CARD;
            case Move::AllIn: Net.allInHandle(); return ID::MSG_RESP_ALLIN;
            case Move::GiveUp: Net.giveupHandle(); return 0;  // no reply
            case Move::Kick:
                // A kick names an account where the other moves name a seat. The guest's own seat
                // maps to the guest's uid; seat 4 maps to botUidBase + 4, which belongs to nobody
                // at a table with bots at 0 and 3.
                Net.toKickReq(ask.target == kGuest ? ts::Ledger::kUnsignedUid : config.botUidBase + ask.target);
                return ID::MSG_RSP_KICK_PLAYER;
        }
        return 0;
    }

    // A frame of the id arrives after the ones seen so far.
    bool arrives(int id) {
        // Frames recorded before this call do not count, so call it straight after sending, before
        // something else pumps the reply in.
        const std::size_t from = frames.size();
        return pumpUntil([&] {
            for (std::size_t i = from; i < frames.size(); ++i)
                if (frames[i].id == id) return true;
            return false;
        });
    }
    bool accepted(int replyId) { return arrives(replyId) && result(last(replyId)).first; }
    // Searches from the newest frame back, so an id seen several times gives its latest body. An
    // id that never came throws, which fails the test instead of parsing a wrong frame.
    const Frame& last(int id) const {
        for (auto it = frames.rbegin(); it != frames.rend(); ++it)
            if (it->id == id) return *it;
        throw std::logic_error("no frame");
    }
    // (accepted, code) of a reply: the ready reply carries its code always, the all-in reply none.
    static std::pair<bool, std::uint32_t> result(const Frame& f) {
        QXByteArray r(f.body, QXByteArray::ENDIAN_LITTLE);
        const int ok = r.readUByte();
        if (f.id == ID::MSG_RESP_ALLIN) return {ok == 1, 0};
        // A refused kick carries its code in one byte, where the bet, look and compare replies
        // below use four. For an accepted one no code is read and 0 is returned.
        if (f.id == ID::MSG_RSP_KICK_PLAYER) return {ok == 1, ok == 1 ? 0 : static_cast<std::uint32_t>(r.readUByte())};
        if (f.id == ID::MSG_RESP_GAME_READY) {
            // The ready reply is judged by its code and not by its first byte: 0 is accepted,
            // everything else a refusal.
            const std::uint32_t code = r.readUInt();
            return {code == 0, code};
        }
        return {ok == 1, ok == 1 ? 0 : r.readUInt()};
    }
    // The seat a notice names as its mover (the status notice's seat).
    static int moverOf(const Frame& f) { return f.body.size() > 1 ? f.body[f.id == ID::MSG_NOTIFY_LOOK_CARD || f.id == ID::MSG_NOTIFY_STATUS_CHANGE ? 0 : 1] : -1; }

    // Needs a seated guest: during a change of table the seat can be empty, so code that runs then
    // checks guestSeated() first.
    const dt::Seat& guest() const { return *table->seats()[kGuest]; }
    std::uint64_t guestLedger() { return ledger->get(ts::Ledger::kUnsignedUid).gold; }

    std::shared_ptr<ts::Ledger> ledger = std::make_shared<ts::Ledger>();
    dt::Config config;
    std::shared_ptr<dt::Table> table;
    // Grows for the whole test and is not trimmed, so frames.size() taken before a move marks
    // where the frames after it begin.
    std::vector<Frame> frames;
    std::function<void(const Frame&)> onFrame;

private:
    int stepper_ = 0;
};

// --- one case per rule ------------------------------------------------------------------------

struct RuleCase {
    const char* name;
    TableSetup setup;
    Ask ask;
    std::uint32_t code;  // what the refusal carries (0 for all-in, whose reply has none)
    const char* rule;    // the rule's words in the table: the case proves that very row
};

const std::vector<Step> kMyTurn{Step::Ready, Step::Hand, Step::MyTurn};
const std::vector<Step> kBotsPlay{Step::Hand};  // the guest never readied: it watches
// Ends with the turn passed on while the guest is still in the hand, the state the out-of-turn
// cases need.
const std::vector<Step> kAfterOwnFollow{Step::Ready, Step::Hand, Step::MyTurn, Step::Follow};
// Goes with a single bot, because an all-in with three seats in the hand is itself refused.
const std::vector<Step> kAfterOwnAllIn{Step::Ready, Step::Hand, Step::MyTurn, Step::AllIn};
// The second MyTurn waits until the bots have answered the follow, so one betting round is
// complete; with maxRound 1 that was the last one.
const std::vector<Step> kRoundDone{Step::Ready, Step::Hand, Step::MyTurn, Step::Follow, Step::MyTurn};
const std::vector<Step> kLooked{Step::Ready, Step::Hand, Step::MyTurn, Step::Look};

// Gold limits sit one short of the price, so a rule that is off by one shows. A guest with kAnte +
// 49 = 149 pays the ante of 100 and has 49 left for a step of 50; kAnte + 299 leaves 299 for a
// raise to 300; a kick at 50,001 faces the default 50,000. Setups that raise minRound's limit out
// of the way use 1, so that a compare fails by the named rule and not by the round. A unit of 250
// lies between steps and is none itself.
const RuleCase kRuleCases[] = {
    {"ReadyInAHand", {.steps = {Step::Ready, Step::Hand}}, {Move::Ready}, tr::kReadyInHand, "the seat plays in the running hand"},
    {"ReadyTwice", {.steps = {Step::Ready}}, {Move::Ready}, tr::kReadyAlready, "the seat is ready already"},
    {"ReadyWithoutTheAnte", {.guestGold = kAnte - 1}, {Move::Ready}, tr::kReadyNoGold, "the gold does not pay the ante"},

    {"FollowWithNoHand", {}, {Move::Follow}, tr::kBetState, "no hand runs"},
    {"FollowWhileWatching", {.steps = kBotsPlay}, {Move::Follow}, tr::kBetState, "the seat is out of the hand"},
    {"FollowAfterAnAllIn", {.bots = 1, .steps = kAfterOwnAllIn}, {Move::Follow}, tr::kBetAllIn, "a seat went all-in"},
    {"FollowOutOfTurn", {.steps = kAfterOwnFollow}, {Move::Follow}, tr::kBetNotTurn, "another seat's turn"},
    {"FollowPastTheLastRound", {.bots = 1, .maxRound = 1, .steps = kRoundDone}, {Move::Follow}, tr::kBetLastRound,
     "the last betting round is over"},
    {"FollowAtAnotherStep", {.steps = kMyTurn}, {Move::Follow, 100}, tr::kBetStep, "not the current step at the seat's multiplier"},
    {"FollowBlindAtTheLookedMultiplier", {.steps = kMyTurn}, {Move::Follow, 50, 2}, tr::kBetStep,
     "not the current step at the seat's multiplier"},
    {"FollowShortOfGold", {.guestGold = kAnte + 49, .steps = kMyTurn}, {Move::Follow}, tr::kBetGold, "the gold does not pay the step"},

    {"RaiseWithNoHand", {}, {Move::Raise, 100}, tr::kBetState, "no hand runs"},
    {"RaiseWhileWatching", {.steps = kBotsPlay}, {Move::Raise, 100}, tr::kBetState, "the seat is out of the hand"},
    {"RaiseAfterAnAllIn", {.bots = 1, .steps = kAfterOwnAllIn}, {Move::Raise, 100}, tr::kBetAllIn, "a seat went all-in"},
    {"RaiseOutOfTurn", {.steps = kAfterOwnFollow}, {Move::Raise, 100}, tr::kBetNotTurn, "another seat's turn"},
    {"RaisePastTheLastRound", {.bots = 1, .maxRound = 1, .steps = kRoundDone}, {Move::Raise, 100}, tr::kBetLastRound,
     "the last betting round is over"},
    {"RaiseToTheCurrentStep", {.steps = kMyTurn}, {Move::Raise, 50}, tr::kBetStep, "not a higher step at the seat's multiplier"},
    {"RaiseToNoStep", {.steps = kMyTurn}, {Move::Raise, 250}, tr::kBetStep, "not a higher step at the seat's multiplier"},
    {"RaiseShortOfGold", {.guestGold = kAnte + 299, .steps = kMyTurn}, {Move::Raise, 300}, tr::kBetGold,
     "the gold does not pay the step"},

    {"LookWithNoHand", {}, {Move::Look}, tr::kLookNotInHand, "no hand runs"},
    {"LookWhileWatching", {.steps = kBotsPlay}, {Move::Look}, tr::kLookNotInHand, "the seat is out of the hand"},
    {"LookTwice", {.steps = kLooked}, {Move::Look}, tr::kLookTwice, "the cards are looked at already"},

    {"CompareWithNoHand", {}, {.move = Move::Compare, .target = 0}, tr::kBetState, "no hand runs"},
    {"CompareWhileWatching", {.steps = kBotsPlay}, {.move = Move::Compare, .target = 0}, tr::kBetState, "the seat is out of the hand"},
    {"CompareOutOfTurn", {.minRound = 1, .steps = kAfterOwnFollow}, {.move = Move::Compare, .target = 0}, tr::kBetNotTurn,
     "another seat's turn"},
    {"CompareInTheFirstRound", {.steps = kMyTurn}, {.move = Move::Compare, .target = 0}, tr::kBetState, "before the first compare round"},
    {"CompareWithItself", {.minRound = 1, .steps = kMyTurn}, {.move = Move::Compare, .target = kGuest}, tr::kBetState,
     "the target is no other seat in the hand"},
    {"CompareWithAnEmptySeat", {.minRound = 1, .steps = kMyTurn}, {.move = Move::Compare, .target = 4}, tr::kBetState,
     "the target is no other seat in the hand"},
    {"CompareShortOfGold", {.guestGold = kAnte + 49, .minRound = 1, .steps = kMyTurn}, {.move = Move::Compare, .target = 0},
     tr::kCompareGold, "the gold does not pay the compare"},

    {"AllInWithNoHand", {.bots = 1}, {Move::AllIn}, 0, "no hand runs"},
    {"AllInWhileWatching", {.steps = kBotsPlay}, {Move::AllIn}, 0, "the seat is out of the hand"},
    {"AllInOutOfTurn", {.bots = 1, .steps = kAfterOwnFollow}, {Move::AllIn}, 0, "another seat's turn"},
    {"AllInAmongThree", {.steps = kMyTurn}, {Move::AllIn}, 0, "more than two seats in the hand"},
    {"AllInWithNothingLeft", {.bots = 1, .guestGold = kAnte, .steps = kMyTurn}, {Move::AllIn}, 0, "no gold to put in"},

    {"GiveUpWithNoHand", {}, {Move::GiveUp}, 0, "no hand runs"},
    {"GiveUpWhileWatching", {.steps = kBotsPlay}, {Move::GiveUp}, 0, "the seat is out of the hand"},

    {"KickAnEmptySeat", {}, {.move = Move::Kick, .target = 4}, tr::kKickGone, "the target is not at the table"},
    {"KickItself", {}, {.move = Move::Kick, .target = kGuest}, tr::kKickGone, "the target is not at the table"},
    {"KickThePrivateTablesOwner", {.ownedByBot0 = true}, {.move = Move::Kick, .target = 0}, tr::kKickOwner,
     "the target owns the private table"},
    {"KickDuringAHand", {.steps = {Step::Ready, Step::Hand}}, {.move = Move::Kick, .target = 3}, tr::kKickStarted,
     "a hand runs"},
    {"KickBelowTheVipLevel", {.kickVip = 2, .guestVip = 1}, {.move = Move::Kick, .target = 3}, tr::kKickVip,
     "below the VIP level a kick needs"},
    {"KickAHigherVip", {.guestVip = 1, .bot3Vip = 2}, {.move = Move::Kick, .target = 3}, tr::kKickTargetVip,
     "the target's VIP level is above the mover's"},
    {"KickWithoutItsPrice", {.kickGold = 50'001}, {.move = Move::Kick, .target = 3}, tr::kKickGold,
     "the gold does not pay the kick"},
};

class DealingTableRefusals : public DealingRulesFixture, public testing::WithParamInterface<RuleCase> {};

// Proves a refusal twice: first by asking the rule table directly which rule the move breaks in
// the present state, then by sending the move over the socket and checking the code that comes
// back. Last it checks that the refused move left no trace in the notices, the ledger or the
// guest's seat.
TEST_P(DealingTableRefusals, TheRuleRefusesWithItsCodeAndNoGoldMoves) {
    const RuleCase& c = GetParam();
    open(c.setup);
    ASSERT_FALSE(HasFatalFailure());

    // The case breaks exactly the rule it names (the first broken one of its move).
    const dt::Seat& me = guest();
    const tr::Rule* rule =
        tr::broken(c.ask.move, table->view(kGuest, c.ask.move,
                                           c.ask.move == Move::Follow || c.ask.move == Move::Raise
                                               ? [&] {
                                                     // The rules judge a bet by its place among the
                                                     // steps, so the asked unit is looked up. One that is
                                                     // no step, such as 250 in RaiseToNoStep, gives -1,
                                                     // the value also passed for moves that name no step.
                                                     const auto& steps = table->config().vmSteps;
                                                     for (std::size_t i = 0; i < steps.size(); ++i)
                                                         if (steps[i] == c.ask.unit) return static_cast<int>(i);
                                                     return -1;
                                                 }()
                                               : -1,
                                           c.ask.times, c.ask.target));
    ASSERT_TRUE(rule) << "the move is legal here";
    EXPECT_STREQ(rule->what, c.rule);
    EXPECT_EQ(rule->code, c.code);

    // me refers to the live seat, so its values are copied before the move goes out; comparing
    // through the reference alone would compare the seat with itself.
    const std::uint64_t gold = guestLedger(), seatGold = me.vm, stake = me.stake;
    const std::uint32_t pot = table->pot();
    const int state = me.state;
    const std::size_t before = frames.size();
    const int replyId = send(c.ask);
    if (replyId != 0) {
        ASSERT_TRUE(arrives(replyId));
        const auto [ok, code] = result(last(replyId));
        EXPECT_FALSE(ok);
        EXPECT_EQ(code, c.code);
    } else {
        pumpFor(0.2);  // a give-up has no reply: only its notice would show it
    }
    // Bots may act while the reply is on its way, so their notices are allowed and only one naming
    // the guest's seat fails. The reply itself and the start notice are left out, as neither
    // reports a move by the guest.
    for (std::size_t i = before; i < frames.size(); ++i)
        EXPECT_FALSE(frames[i].id != replyId && moverOf(frames[i]) == kGuest && frames[i].id != ID::MSG_NOTIFY_GAME_START)
            << "a notice of the guest's refused move: " << frames[i].id;
    EXPECT_EQ(guestLedger(), gold);
    EXPECT_EQ(me.vm, seatGold);
    EXPECT_EQ(me.stake, stake);
    EXPECT_EQ(me.state, state);
    if (table->handRunning()) { EXPECT_GE(table->pot(), pot) << "only the bots' stakes may have come in"; }
}

// The row's name becomes part of the test's name, so names have to be unique and made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(EveryRule, DealingTableRefusals, testing::ValuesIn(kRuleCases),
                         [](const testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

// Every rule of the table is proved by a case above.
TEST(DealingTableRules, EveryRuleHasARefusalCase) {
    for (const tr::Rule& rule : tr::rules()) {
        bool covered = false;
        // Compares both the move and the exact wording, since several moves share a text such as
        // "no hand runs". A rule that is added or reworded in the table therefore fails here until
        // a row names it.
        for (const RuleCase& c : kRuleCases) covered |= c.ask.move == rule.move && std::string(c.rule) == rule.what;
        EXPECT_TRUE(covered) << "no case for: " << rule.what;
    }
}

// --- the legal moves --------------------------------------------------------------------------

struct LegalCase {
    const char* name;
    TableSetup setup;
    Ask ask;
    int notice;
    std::int64_t cost;  // taken from the guest's gold on the ledger
};

// Costs follow from step times multiplier: the looked raise to 500 takes 500 x 2 = 1000, and the
// blind compare at step 50 takes 50. The all-in takes what the ante left, 50,000 - 100 = 49,900.
// Looking and giving up are legal out of turn and free, and a ready costs nothing at that moment.
const LegalCase kLegalCases[] = {
    {"Ready", {}, {Move::Ready}, ID::MSG_NOTIFY_STATUS_CHANGE, 0},
    {"Follow", {.steps = kMyTurn}, {Move::Follow, 50}, ID::MSG_NOTIFY_ADD_SCORE, 50},
    {"RaiseOverThreeSteps", {.steps = kMyTurn}, {Move::Raise, 300}, ID::MSG_NOTIFY_ADD_SCORE, 300},
    {"RaiseLookedToTheTopStep", {.steps = kLooked}, {Move::Raise, 500, 2}, ID::MSG_NOTIFY_ADD_SCORE, 1000},
    {"LookOutOfTurn", {.steps = kAfterOwnFollow}, {Move::Look}, ID::MSG_NOTIFY_LOOK_CARD, 0},
    {"Compare", {.minRound = 1, .steps = kMyTurn}, {.move = Move::Compare, .target = 3}, ID::MSG_NOTIFY_COMPARE_CARD, 50},
    {"AllIn", {.bots = 1, .steps = kMyTurn}, {Move::AllIn}, ID::MSG_NOTIFY_ALLIN, 50'000 - kAnte},
    {"GiveUpOutOfTurn", {.steps = kAfterOwnFollow}, {Move::GiveUp}, ID::MSG_NOTIFY_GIVE_UP, 0},
};

class DealingTableLegalMoves : public DealingRulesFixture, public testing::WithParamInterface<LegalCase> {};

TEST_P(DealingTableLegalMoves, TheMoveIsAcceptedThenItsNoticeFollowsWithTheServersAmounts) {
    const LegalCase& c = GetParam();
    open(c.setup);
    ASSERT_FALSE(HasFatalFailure());
    const std::uint64_t gold = guestLedger();
    const std::size_t before = frames.size();
    const int replyId = send(c.ask);
    // Waiting for the notice is enough, because the reply has to come before it and is then
    // already in frames.
    ASSERT_TRUE(arrives(c.notice));
    std::optional<std::size_t> reply, notice;
    for (std::size_t i = before; i < frames.size(); ++i) {
        if (frames[i].id == replyId && !reply) reply = i;
        // The mover is checked too, so that a bot's notice of the same kind is not taken for the
        // guest's.
        if (frames[i].id == c.notice && moverOf(frames[i]) == kGuest && !notice) notice = i;
    }
    ASSERT_TRUE(notice) << "a notice of the guest's move";
    if (replyId != 0) {
        ASSERT_TRUE(reply);
        EXPECT_TRUE(result(frames[*reply]).first);
        EXPECT_LT(*reply, *notice) << "the reply goes before the notice of the move it accepted";
    }
    EXPECT_EQ(static_cast<std::int64_t>(gold) - static_cast<std::int64_t>(guestLedger()), c.cost);
    // The gold shown at the seat and the gold on the account are two values that have to agree
    // after the move.
    EXPECT_EQ(guest().vm, guestLedger());
    if (c.notice == ID::MSG_NOTIFY_ADD_SCORE) {
        QXByteArray r(frames[*notice].body, QXByteArray::ENDIAN_LITTLE);
        // The body can only be read in order: a leading byte and the mover's seat are passed over
        // to reach the added gold, then two more fields to reach the step.
        r.readUByte();
        r.readUByte();
        EXPECT_EQ(r.readUInt(), static_cast<std::uint32_t>(c.cost)) << "added gold";
        r.readUInt();
        r.readUByte();
        EXPECT_EQ(r.readUInt(), c.ask.unit) << "the new step";
        EXPECT_EQ(r.readUByte(), c.ask.move == Move::Raise ? 1 : 0);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryMove, DealingTableLegalMoves, testing::ValuesIn(kLegalCases),
                         [](const testing::TestParamInfo<LegalCase>& info) { return std::string(info.param.name); });

// An accepted kick costs its price, tells the table who was kicked from which seat, frees the
// seat and a newcomer takes it later.
TEST_F(DealingRulesFixture, AKickBetweenHandsIsPaidAnnouncedAndFreesTheSeat) {
    open({.kickGold = 2'000, .kickVip = 1, .guestVip = 1});
    ASSERT_FALSE(HasFatalFailure());
    const std::uint64_t gold = guestLedger();
    // Copied now, because the seat is empty once the kick has gone through.
    const std::string kicked = table->seats()[3]->nickname;
    send({.move = Move::Kick, .target = 3});
    ASSERT_TRUE(arrives(ID::MSG_NOTIFY_KICK));
    EXPECT_TRUE(result(last(ID::MSG_RSP_KICK_PLAYER)).first);
    QXByteArray r(last(ID::MSG_NOTIFY_KICK).body, QXByteArray::ENDIAN_LITTLE);
    EXPECT_EQ(r.readUByte(), 1);
    EXPECT_EQ(r.readInt(), ts::Ledger::kUnsignedUid);
    EXPECT_EQ(r.readUInt(), config.botUidBase + 3);
    // The strings are prefixed by a one-byte length, which the inner read takes first. The next
    // line passes over a second string to get to the seat.
    EXPECT_EQ(r.readString(r.readUByte()), kicked);
    r.readString(r.readUByte());
    EXPECT_EQ(r.readUByte(), 3) << "the kicked seat";
    EXPECT_EQ(guestLedger(), gold - 2'000);
    // Looked at right after the kick notice, before more pumped time lets a newcomer take the
    // seat.
    EXPECT_FALSE(table->seats()[3]);
    ASSERT_TRUE(arrives(ID::MSG_NOTIFY_SITEDOWN_CHAIR));
    EXPECT_TRUE(table->seats()[3]) << "a newcomer sits down";
}

// The client answers an all-in with two players left by a compare with the all-in seat: it is
// accepted, costs the all-in amount and settles the hand, and no gold appears or vanishes.
TEST_F(DealingRulesFixture, ACompareAnsweringAnAllInIsAcceptedAndSettlesTheHand) {
    // The guest follows, the lone bot answers with its all-in, and the turn comes back to the
    // guest, who now faces the amount.
    open({.bots = 1, .botsGoAllIn = true, .steps = kRoundDone});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(table->allInAmount()) << "the bot went all-in";
    const std::uint32_t amount = *table->allInAmount();
    // The pot is part of the sum, so a bet that moves gold from an account to the pot, or a win
    // that moves it back, leaves the total unchanged.
    auto total = [&] { return guestLedger() + ledger->get(table->seats()[0]->uid).gold + table->pot(); };
    const std::uint64_t money = total();
    const std::uint64_t gold = guestLedger();
    const std::uint64_t pot = table->pot();

    Net.compareHandle(0);
    // The hand's end is the last of the frames needed here, so the compare's reply and notice can
    // be read from the record afterwards.
    ASSERT_TRUE(arrives(ID::MSG_NOTIFY_GAME_END));
    EXPECT_TRUE(result(last(ID::MSG_RESP_COMPARE_CARD)).first);
    QXByteArray r(last(ID::MSG_NOTIFY_COMPARE_CARD).body, QXByteArray::ENDIAN_LITTLE);
    r.readUByte();
    EXPECT_EQ(r.readUByte(), kGuest);
    EXPECT_EQ(r.readUByte(), 0) << "against the all-in seat";
    const int loser = r.readUByte();
    r.readUByte();
    EXPECT_EQ(r.readUInt(), amount) << "the compare matches the all-in";
    EXPECT_FALSE(table->handRunning());
    EXPECT_EQ(total(), money);
    // pot was taken before the compare, so it lacks the guest's own amount, which a winner gets
    // back. With 300 gold, an amount of 200 and a pot of 500, a win gives 300 - 200 + 700 = 800,
    // that is gold + pot; a loss leaves 300 - 200 = 100.
    EXPECT_EQ(guestLedger(), loser == kGuest ? gold - amount : gold + pot) << "the winner takes the pot";
}

// --- a long seeded run ------------------------------------------------------------------------

// The guest plays 200 hands as the client's buttons allow (follow, any higher raise, look,
// compare from the compare round on, all-in with two left, a compare to answer an all-in, give
// up) against three bots that play by their own seeded policy. Every move it sends is legal,
// so none is refused; every hand leaves the money of its seats whole on the ledger; a guest
// without the ante is told so by the ready reply, takes relief gold and plays on; bots that
// run dry get up and newcomers sit down.
TEST_F(DealingRulesFixture, TwoHundredSeededHandsRefuseNoLegalMoveAndKeepTheMoneyWhole) {
    // A policy that is set but returns no choice: being set, it keeps open() from putting in the
    // bots that just follow.
    config.botPolicy = [](const dt::Table&, int) { return std::optional<dt::BotChoice>(); };  // their own
    config.seed = 46;
    config.startDelay = 0.5;
    config.botThink = 0.2;
    config.dealTime = 0.2;
    config.botReadyDelay = 0.2;
    config.newcomerDelay = 1;
    // Three bots with little gold, so that some run dry within the run.
    config.bots = {{.pos = 0, .vm = 6'000}, {.pos = 3, .vm = 9'000}, {.pos = 4, .vm = 12'000}};
    open({.guestGold = 3'000});
    ASSERT_FALSE(HasFatalFailure());

    // Seeded like the table, so the run repeats exactly. Another seed, or one more draw from rng,
    // changes all later hands and with them the counts checked at the end.
    std::mt19937 rng(46);
    std::uniform_real_distribution<double> roll(0, 1);
    std::map<std::uint32_t, std::uint64_t> atStart;  // uid: gold, for the seats dealt in
    std::uint64_t potAtStart = 0;
    int refusedLegal = 0, noGold = 0, reliefs = 0, hands = 0;
    int botSkips = 0, botCompares = 0, botAllIns = 0, answeredByCompare = 0, leaves = 0, newcomers = 0;
    int ownRaises = 0, ownCompares = 0, ownAllIns = 0;
    bool allInThisHand = false;
    long stepBefore = 0;  // the step index before the latest raise
    std::optional<int> waiting;  // the reply the guest waits for
    // Follows the run frame by frame: it keeps the books of the hand, counts what the bots do and
    // readies the guest again. It refers to this test's locals, so it must not be called after the
    // test body has returned.
    onFrame = [&](const Frame& f) {
        QXByteArray r(f.body, QXByteArray::ENDIAN_LITTLE);
        switch (f.id) {
            case ID::MSG_NOTIFY_GAME_START: {
                atStart.clear();
                for (const auto& s : table->seats())
                    if (s && tr::inHandState(s->state)) atStart[s->uid] = ledger->get(s->uid).gold;
                // Gold and pot are taken at the same moment, so it does not matter whether the
                // antes are already in. Four seats of 1,000 that paid 100 each count 4 x 900 + 400
                // = 4,000, the same as before paying.
                potAtStart = table->pot();
                allInThisHand = false;
                stepBefore = 0;
                return;
            }
            case ID::MSG_NOTIFY_GAME_END: {
                ++hands;
                std::uint64_t before = potAtStart, after = 0;
                // Goes by uid and not by seat, so a player who has left the seat since the deal is
                // still counted.
                for (const auto& [uid, gold] : atStart) {
                    before += gold;
                    after += ledger->get(uid).gold;
                }
                EXPECT_EQ(after, before) << "hand " << hands;
                r.readUInt();
                std::int64_t results = 0;
                for (int s = 0; s < 5; ++s) {
                    const std::uint64_t vm = r.readInt64();
                    results += r.readInt();
                    r.readUInt();
                    r.readUInt();
                    // An empty seat has no account to compare with, but its fields are still read
                    // to keep the later seats aligned.
                    if (table->seats()[s]) { EXPECT_EQ(vm, ledger->get(table->seats()[s]->uid).gold) << "seat " << s; }
                }
                EXPECT_EQ(results, 0) << "what the winner won, the others lost";
                Net.readyHandle();  // as the client readies by itself after a hand
                return;
            }
            case ID::MSG_NOTIFY_ADD_SCORE: {
                r.readUByte();
                const int pos = r.readUByte();
                r.readUInt();
                r.readUInt();
                r.readUByte();
                const std::uint32_t step = r.readUInt();
                const bool raise = r.readUByte() == 1;
                const auto& steps = table->config().vmSteps;
                const long at = std::find(steps.begin(), steps.end(), step) - steps.begin();
                // Counts a bot's raise of two places or more: from index 0 to 2 adds 1, from 0 to
                // 1 adds nothing.
                if (pos != kGuest && raise) botSkips += at - stepBefore >= 2;
                // Updated for the guest's bets and for follows as well, so the next jump is
                // measured from the step that really stood before it.
                stepBefore = at;
                return;
            }
            case ID::MSG_NOTIFY_COMPARE_CARD:
                r.readUByte();
                if (r.readUByte() != kGuest) {
                    ++botCompares;
                    // The flag adds 1 when somebody went all-in earlier in this hand; the start
                    // notice clears it.
                    answeredByCompare += allInThisHand;
                }
                return;
            case ID::MSG_NOTIFY_ALLIN:
                r.readUByte();
                botAllIns += r.readUByte() != kGuest;
                allInThisHand = true;
                return;
            case ID::MSG_NOTIFY_STATUS_CHANGE:
                r.readUByte();
                leaves += r.readUByte() == PS::LEFT;
                return;
            case ID::MSG_NOTIFY_SITEDOWN_CHAIR: ++newcomers; return;
            case ID::MSG_RESP_GAME_READY: {
                const auto [ok, code] = result(f);
                if (code == tr::kReadyNoGold) {
                    ++noGold;
                    // The relief: gold on the ledger, and the guest sits down afresh with it.
                    ++reliefs;
                    ledger->with(ts::Ledger::kUnsignedUid, [](ts::Account& a) { a.gold += 3'000; });
                    // The answer arrives as MSG_RESP_ENTER_ROOM, whose case below sends the next
                    // ready, so the run goes on without further action here.
                    Net.SocketSendLuaData(ID::MSG_REQ_CHANGE_TABLE, RequestBody().i32(1).u32(0));
                } else if (!ok && code != tr::kReadyInHand && code != tr::kReadyAlready) {
                    // A ready goes out both after a hand and after sitting down, so "already
                    // ready" and "in a hand" can be answers to a repeat and are not counted as
                    // refusals of a legal move.
                    ++refusedLegal;
                }
                return;
            }
            case ID::MSG_RESP_ENTER_ROOM: Net.readyHandle(); return;  // seated afresh
            default:
                if (waiting && f.id == *waiting) {
                    // Frees the guest for its next move; until then the pump loop does not call
                    // play().
                    waiting.reset();
                    if (!result(f).first) {
                        ++refusedLegal;
                        ADD_FAILURE() << "refused " << f.id << " code " << result(f).second;
                    }
                }
                return;
        }
    };
    Net.readyHandle();

    // The guest's turn, as the client's buttons allow it.
    auto play = [&] {
        const dt::Seat& me = guest();
        const auto& steps = table->config().vmSteps;
        const int times = me.looked ? 2 : 1;
        std::vector<int> others;
        for (int s = 0; s < 5; ++s)
            if (s != kGuest && table->seats()[s] && tr::inHandState(table->seats()[s]->state)) others.push_back(s);
        // One roll is shared by the checks below, so their order matters. A blind guest with 0.2
        // looks; 0.4 goes all-in against a single opponent; 0.5 compares once that is allowed and
        // otherwise tries a raise; 0.9 follows. After a look the turn is still the guest's, and
        // the next call rolls again.
        const double r = roll(rng);
        if (table->allInAmount()) {  // the all-in button answers with a compare
            // Follows and raises are refused once an all-in stands, which leaves a compare the
            // guest can pay for, or giving up.
            if (others.size() == 1 && me.vm >= *table->allInAmount() && r < 0.7) {
                waiting = ID::MSG_RESP_COMPARE_CARD;
                ++ownCompares;
                return Net.compareHandle(others[0]);
            }
            // waiting stays unset, because a give-up has no reply that could clear it and the
            // guest would not move again.
            return Net.giveupHandle();
        }
        if (!me.looked && r < 0.3) {
            waiting = ID::MSG_RESP_LOOK_CARD;
            return Net.lookHandle();
        }
        const std::uint64_t follow = std::uint64_t{table->step()} * times;
        // round() is 0 on the opening turn, hence the + 1: with minRound 2 the first turn gives 1
        // and may not compare, the turn after a full round gives 2 and may.
        const bool mayCompare = table->round() + 1 >= table->config().minRound && me.vm >= follow;
        if (others.size() == 1 && me.vm > 0 && r < 0.45) {
            waiting = ID::MSG_RESP_ALLIN;
            ++ownAllIns;
            return Net.allInHandle();
        }
        // Past the last round follows and raises are refused, so a guest who can pay compares
        // whatever the roll; one who cannot gives up on the line after this block.
        if ((mayCompare && r < 0.6) || (table->round() >= table->config().maxRound && mayCompare)) {
            waiting = ID::MSG_RESP_COMPARE_CARD;
            ++ownCompares;
            // Needs at least one opponent in others, or size() - 1 would wrap around to a huge
            // bound.
            return Net.compareHandle(others[std::uniform_int_distribution<std::size_t>(0, others.size() - 1)(rng)]);
        }
        if (table->round() >= table->config().maxRound) return Net.giveupHandle();
        const int index = table->stepIndex();
        if (r < 0.8 && index + 1 < static_cast<int>(steps.size())) {
            const int to = std::uniform_int_distribution<int>(index + 1, static_cast<int>(steps.size()) - 1)(rng);
            // A raise the guest cannot pay is not rolled again but falls through to the follow.
            // With 500 gold after a look, a raise to 300 would cost 600, so at step 100 the guest
            // follows for 200.
            if (me.vm >= std::uint64_t{steps[static_cast<std::size_t>(to)]} * times) {
                waiting = ID::MSG_RESP_ADD_SCORE;
                ++ownRaises;
                return Net.addVmHandle(steps[static_cast<std::size_t>(to)], times, 1);
            }
        }
        if (me.vm >= follow) {
            waiting = ID::MSG_RESP_ADD_SCORE;
            return Net.addVmHandle(table->step(), times, 0);
        }
        return Net.giveupHandle();  // the client's follow would open the shop instead
    };

    // Below zero by more than the pause, so that the first move is not held back even with the
    // clock at 0.
    double lastMove = -1;
    // Seconds of real time at most: the run is some twenty minutes on the fake clock.
    ASSERT_TRUE(ts::pumpUntil(clock, [&] {
        if (hands >= 200) return true;
        // The pause of 0.3 fake seconds covers moves that set no waiting: after a give-up the
        // table may still name the guest as actor until the request has arrived. guestSeated() is
        // asked before play(), which reads the guest's seat.
        if (!waiting && table->guestSeated() && table->actor() == kGuest && clock.now() - lastMove > 0.3) {
            lastMove = clock.now();
            play();
        }
        return false;
    }, [this] { server.poll(); }, {.realLimitSeconds = 60, .realSleepMicros = 0})) << hands << " hands";

    EXPECT_EQ(refusedLegal, 0);
    EXPECT_GE(noGold, 1) << "the guest ran out of gold and was told so";
    EXPECT_EQ(reliefs, noGold);
    // These counts check the run itself: without them a seed or policy that never leads to a
    // raise, a compare or an all-in would pass while proving little.
    EXPECT_GT(ownRaises, 0);
    EXPECT_GT(ownCompares, 0);
    EXPECT_GT(ownAllIns, 0);
    EXPECT_GT(botSkips, 0) << "bots raise over more than one step";
    EXPECT_GT(botCompares, 0);
    EXPECT_GT(botAllIns, 0);
    EXPECT_GT(answeredByCompare, 0) << "an all-in answered by a compare";
    EXPECT_GT(leaves, 0) << "a bot out of gold gets up";
    EXPECT_GT(newcomers, 0);
}

}  // namespace
