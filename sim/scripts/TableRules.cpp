/*
 * Decides whether a move at the card table is legal by scanning one constant table of rules. The
 * caller fills a View and calls broken(), which skips the rules of other moves and returns the
 * first one whose predicate holds. Nothing here keeps state or changes the table, so an answer is
 * only as current as the View. Grouping by move merely helps the reader, but the order within a
 * move decides which code a refusal carries.
 */
#include "sim/scripts/TableRules.h"

#include <array>

#include "Constants.h"
#include "sim/scripts/RulesTable.h"

namespace test_support::table_rules {

namespace PS = Constants::PLAYER_GAME_STATE;

// An all-in seat still counts as in the hand, although it has no more bets to make.
bool inHandState(int state) { return state == PS::PLAYING || state == PS::LOOKCARD || state == PS::ALLIN; }

namespace {

using M = Move;

// Listed ahead of notInHand for each move that uses both, so a seat state left from an earlier
// hand does not matter once no hand runs.
bool noHand(const View& v) { return !v.handRunning; }
bool notInHand(const View& v) { return !inHandState(v.state); }
bool notTurn(const View& v) { return !v.myTurn; }
// Stops follow and raise only. A compare stays open after an all-in and then also skips its
// minimum round; otherwise, with minRound 3, it is refused at round 1 (1 + 1 < 3) and allowed at
// round 2.
bool allInMade(const View& v) { return v.allInMade; }
// round counts completed rounds: with maxRound 10 a bet still goes in at round 9 and is refused at
// 10.
bool lastRoundDone(const View& v) { return v.round >= v.maxRound; }
// The multiplier must match exactly: a seat that has looked and asks for 1 is refused, as is a
// blind seat asking for 2.
bool wrongTimes(const View& v) { return v.askedTimes != timesOf(v.looked); }
// Gold equal to the cost is enough. Ready does not use this check; it compares the gold with the
// ante.
bool goldShort(const View& v) { return v.gold < v.cost; }

// Rules of a move in the order they are checked.
constexpr std::array kRules = {
    Rule{M::Ready, kReadyInHand, "the seat plays in the running hand",
         [](const View& v) { return v.handRunning && inHandState(v.state); }},
    Rule{M::Ready, kReadyAlready, "the seat is ready already", [](const View& v) { return v.state == PS::READY; }},
    Rule{M::Ready, kReadyNoGold, "the gold does not pay the ante", [](const View& v) { return v.gold < v.ante; }},

    Rule{M::Follow, kBetState, "no hand runs", noHand},
    Rule{M::Follow, kBetState, "the seat is out of the hand", notInHand},
    Rule{M::Follow, kBetAllIn, "a seat went all-in", allInMade},
    Rule{M::Follow, kBetNotTurn, "another seat's turn", notTurn},
    Rule{M::Follow, kBetLastRound, "the last betting round is over", lastRoundDone},
    Rule{M::Follow, kBetStep, "not the current step at the seat's multiplier",
         [](const View& v) { return v.askedStep != v.stepIndex || wrongTimes(v); }},
    Rule{M::Follow, kBetGold, "the gold does not pay the step", goldShort},

    Rule{M::Raise, kBetState, "no hand runs", noHand},
    Rule{M::Raise, kBetState, "the seat is out of the hand", notInHand},
    Rule{M::Raise, kBetAllIn, "a seat went all-in", allInMade},
    Rule{M::Raise, kBetNotTurn, "another seat's turn", notTurn},
    Rule{M::Raise, kBetLastRound, "the last betting round is over", lastRoundDone},
    Rule{M::Raise, kBetStep, "not a higher step at the seat's multiplier",
         [](const View& v) { return v.askedStep <= v.stepIndex || v.askedStep >= v.steps || wrongTimes(v); }},
    Rule{M::Raise, kBetGold, "the gold does not pay the step", goldShort},

    Rule{M::Look, kLookNotInHand, "no hand runs", noHand},
    Rule{M::Look, kLookNotInHand, "the seat is out of the hand", notInHand},
    Rule{M::Look, kLookTwice, "the cards are looked at already", [](const View& v) { return v.looked; }},

    Rule{M::Compare, kBetState, "no hand runs", noHand},
    Rule{M::Compare, kBetState, "the seat is out of the hand", notInHand},
    Rule{M::Compare, kBetNotTurn, "another seat's turn", notTurn},
    // An all-in is answered by a compare whatever the round.
    Rule{M::Compare, kBetState, "before the first compare round",
         [](const View& v) { return !v.allInMade && v.round + 1 < v.minRound; }},
    Rule{M::Compare, kBetState, "the target is no other seat in the hand",
         [](const View& v) { return !v.targetInHand; }},
    Rule{M::Compare, kCompareGold, "the gold does not pay the compare", goldShort},

    Rule{M::AllIn, 0, "no hand runs", noHand},
    Rule{M::AllIn, 0, "the seat is out of the hand", notInHand},
    Rule{M::AllIn, 0, "another seat's turn", notTurn},
    Rule{M::AllIn, 0, "more than two seats in the hand", [](const View& v) { return v.inHand != 2; }},
    // Against a seat with nothing left the all-in puts in nothing and the cards decide.
    Rule{M::AllIn, 0, "no gold to put in", [](const View& v) { return v.gold == 0 || v.gold < v.cost; }},

    Rule{M::GiveUp, 0, "no hand runs", noHand},
    Rule{M::GiveUp, 0, "the seat is out of the hand", notInHand},

    Rule{M::Kick, kKickGone, "the target is not at the table", [](const View& v) { return !v.targetSeated; }},
    Rule{M::Kick, kKickOwner, "the target owns the private table", [](const View& v) { return v.targetOwner; }},
    Rule{M::Kick, kKickStarted, "a hand runs", [](const View& v) { return v.handRunning; }},
    Rule{M::Kick, kKickVip, "below the VIP level a kick needs", [](const View& v) { return v.vip < v.kickVip; }},
    Rule{M::Kick, kKickTargetVip, "the target's VIP level is above the mover's",
         [](const View& v) { return v.targetVip > v.vip; }},
    Rule{M::Kick, kKickGold, "the gold does not pay the kick", goldShort},
};

}  // namespace

// The array has static storage, so the span and the pointers that broken() returns stay valid for
// the whole run.
std::span<const Rule> rules() { return kRules; }

// For example, a looked seat on its turn at step 2 raises to step 3 with multiplier 1 and too
// little gold: the step rule comes before the gold rule, so the code is 64, not 66. With the right
// multiplier, steps 3 and 4 of 5 would pass that rule.
const Rule* broken(Move move, const View& view) { return firstBroken(rules(), move, view); }

}  // namespace test_support::table_rules
