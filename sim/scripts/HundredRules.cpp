/*
 * Holds the table of conditions that refuse a move at the hundred-player table and looks up the
 * first one a View breaks. The rules keep no state: the caller fills the View, asks broken() and
 * sends the code of the rule it gets back. Code numbers repeat between moves, so a code has a
 * meaning only together with its move.
 */
#include "sim/scripts/HundredRules.h"

#include <array>

#include "sim/scripts/RulesTable.h"

namespace test_support::hundred_rules {
namespace {

using M = Move;

// From the deal to the settlement a round is on; the banker change and its confirmation lie
// between rounds.
bool roundOn(const View& v) { return v.state != kBankerChange && v.state != 1; }
// Shared by rules that refuse acting for someone else.
bool otherUid(const View& v) { return !v.sameUid; }

// Order within a move decides the code. Bet tests the range first, so later casts to unsigned
// never see a negative amount. The gold test precedes the fifth test because a chip above the gold
// breaks both: chip 1,000 with 500 gold gives code 2, with 5,000 gold code 5, and passes both from
// 5,001. JoinQueue tests for the banker before the queue, since a banker counts as queued too and
// would otherwise get the wrong code.
constexpr std::array kRules = {
    Rule{M::Bet, kBetParams, "an area, chip or amount out of range",
         [](const View& v) { return v.area < 0 || v.area > 3 || v.chip < 0 || v.chip > 4 || v.amount <= 0; }},
    Rule{M::Bet, kBetState, "out of the betting time", [](const View& v) { return v.state != kBetting; }},
    Rule{M::Bet, kBetBanker, "the banker bets", [](const View& v) { return v.isBanker; }},
    Rule{M::Bet, kBetGold, "the gold does not pay the chip",
         [](const View& v) { return v.gold < static_cast<std::uint64_t>(v.amount); }},
    // The same rule as the client's own: a chip must stay below a fifth of the gold on hand.
    Rule{M::Bet, kBetOverFifth, "a chip of a fifth of the gold or more",
         [](const View& v) { return static_cast<std::uint64_t>(v.amount) * 5 >= v.gold; }},
    // The banker pays every winning stake: all the stakes together must stay within its gold.
    Rule{M::Bet, kBetBankerShort, "the banker cannot cover the stakes",
         [](const View& v) { return v.staked + static_cast<std::uint64_t>(v.amount) > v.bankerGold; }},

    Rule{M::JoinQueue, kQueueNoUser, "another player's uid", otherUid},
    Rule{M::JoinQueue, kQueueIsBanker, "the banker asks again", [](const View& v) { return v.isBanker; }},
    Rule{M::JoinQueue, kQueueTwice, "already in the queue", [](const View& v) { return v.queued; }},
    Rule{M::JoinQueue, kQueueGold, "less gold than a banker needs", [](const View& v) { return v.gold < kBankerGold; }},

    Rule{M::LeaveQueue, kQueueNoUser, "another player's uid, or not in the queue",
         [](const View& v) { return !v.sameUid || !v.queued; }},
    Rule{M::LeaveQueue, kQueueRoundOn, "the banker steps down while a round is on",
         [](const View& v) { return v.isBanker && roundOn(v); }},

    Rule{M::SitDown, kSeatParams, "a chair out of range, or another player's uid",
         [](const View& v) { return !v.sameUid || v.askedChair < 0 || v.askedChair > 3; }},
    Rule{M::SitDown, kSeatNotHere, "not at the table", [](const View& v) { return !v.entered; }},
    Rule{M::SitDown, kSeatBanker, "the banker sits down", [](const View& v) { return v.isBanker; }},
    Rule{M::SitDown, kSeatTwice, "seated already", [](const View& v) { return v.chair >= 0; }},
    Rule{M::SitDown, kSeatTaken, "someone sits there", [](const View& v) { return v.chairTaken; }},
    Rule{M::SitDown, kSeatGoldShort, "less gold than a seat needs", [](const View& v) { return v.gold < kSeatGold; }},

    Rule{M::StandUp, kSeatNone, "not seated", [](const View& v) { return v.chair < 0; }},

    Rule{M::LeaveTable, kLeaveBanker, "the banker leaves while a round is on",
         [](const View& v) { return v.isBanker && roundOn(v); }},
    Rule{M::LeaveTable, kLeaveHasBet, "a stake stands in this round", [](const View& v) { return v.hasBet; }},
};

}  // namespace

// The span views a constant with static lifetime, so it and pointers to its rules stay valid.
std::span<const Rule> rules() { return kRules; }

// Check the result for nullptr before reading the code; a legal move has no rule to return.
const Rule* broken(Move move, const View& view) { return firstBroken(rules(), move, view); }

}  // namespace test_support::hundred_rules
