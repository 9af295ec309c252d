#pragma once
// The rules of the card table: who may make which move when, and the code a refused move is
// answered with. The dealing table asks them for every request of the player and for every
// move of its bots, so a rule and its code live in this one table.
//
//   table_rules::View v = ...;  // the table as the mover finds it
//   if (const table_rules::Rule* r = table_rules::broken(table_rules::Move::Follow, v))
//       refuse(r->code);
//
// The rules of a move are checked in their order; the first one broken refuses it. The codes
// are the ones the client has texts for: the ready reply's 1..3, the follow and raise reply's
// 61..67, the look reply's 1..2, the general error texts for a compare and the kick reply's
// 1..6. An all-in reply carries no code and a give-up has no reply: their rules only decide.

#include <cstdint>
#include <span>

namespace test_support::table_rules {

enum class Move : std::uint8_t { Ready, Follow, Raise, Look, Compare, AllIn, GiveUp, Kick };

// The table as a move finds it, seen from the seat that makes the move.
struct View {
    bool handRunning = false;
    int state = 0;             // the mover's player state
    bool looked = false;
    bool myTurn = false;
    bool allInMade = false;    // a seat went all-in in this hand
    int inHand = 0;            // seats playing, looked or all-in
    int round = 0;             // betting rounds completed, from 0
    int minRound = 0;          // first round (counted from 1) in which a compare is allowed
    int maxRound = 0;          // rounds completed after which no more bets go in
    int stepIndex = 0;         // the current bet step
    int steps = 5;
    int askedStep = -1;        // follow, raise: index of the step asked for; -1 when none is
    int askedTimes = 0;        // follow, raise: the multiplier asked for
    bool targetInHand = false; // compare: the target is another seat in the hand
    std::uint64_t gold = 0;    // the mover's gold on hand
    std::uint64_t cost = 0;    // what the move puts into the pot
    std::uint64_t ante = 0;
    // kick: the target sits here (another seat), owns this private table, and its VIP level;
    // the mover's VIP level and the level a kick needs (the cost is the kick's price)
    bool targetSeated = false;
    bool targetOwner = false;
    int targetVip = 0;
    int vip = 0;
    int kickVip = 0;
};

struct Rule {
    Move move;
    std::uint32_t code;    // sent with the refusal (0 where the reply carries none)
    const char* what;      // the condition that breaks the rule, in words
    bool (*breaks)(const View&);
};

// Every rule, grouped by move, in the order they are checked.
std::span<const Rule> rules();
// The first rule of the move that the view breaks; nullptr when the move is legal.
const Rule* broken(Move move, const View& view);

// The multiplier of a stake: 1 while blind, 2 once the cards are looked at.
inline int timesOf(bool looked) { return looked ? 2 : 1; }
// A state that takes part in the running hand (playing, looked, all-in).
bool inHandState(int state);

// Codes the rules refuse with.
inline constexpr std::uint32_t kReadyAlready = 1;    // "已准备"
inline constexpr std::uint32_t kReadyInHand = 2;     // "游戏中"
inline constexpr std::uint32_t kReadyNoGold = 3;     // "金币不够"
inline constexpr std::uint32_t kBetState = 62;       // "游戏状态错误"
inline constexpr std::uint32_t kBetNotTurn = 63;     // "没轮到自己"
inline constexpr std::uint32_t kBetStep = 64;        // "筹码错误"
inline constexpr std::uint32_t kBetAllIn = 65;       // "已全压"
inline constexpr std::uint32_t kBetGold = 66;        // "金币不够"
inline constexpr std::uint32_t kBetLastRound = 67;   // "超过最大下注轮数"
inline constexpr std::uint32_t kLookTwice = 1;       // "已经看牌"
inline constexpr std::uint32_t kLookNotInHand = 2;   // "不在游戏中"
inline constexpr std::uint32_t kCompareGold = 8;     // "金币不足" of the general texts
inline constexpr std::uint32_t kKickGone = 1;        // "要踢的玩家已离开"
inline constexpr std::uint32_t kKickVip = 2;         // "vip等级不够"
inline constexpr std::uint32_t kKickTargetVip = 3;   // "玩家等级大于自己vip等级"
inline constexpr std::uint32_t kKickStarted = 4;     // "游戏已经开始"
inline constexpr std::uint32_t kKickGold = 5;        // "游戏金币不足"
inline constexpr std::uint32_t kKickOwner = 6;       // "私人房不能T房主"

}  // namespace test_support::table_rules
