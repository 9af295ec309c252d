#pragma once
// The rules of the hundred-player banker table: who may bet, queue for the banker's seat, step
// down, take or leave a seat and leave the table, when, and the code a refused request is
// answered with. The table's script asks them for every request of the player and for every
// bet of its bots, so a rule and its code live in this one table.
//
//   hundred_rules::View v = ...;  // the table as the mover finds it
//   if (const hundred_rules::Rule* r = hundred_rules::broken(hundred_rules::Move::Bet, v))
//       refuse(r->code);
//
// The rules of a move are checked in their order; the first one broken refuses it. The codes
// are the ones the client has texts for: the bet reply's 1..6, the banker queue replies' 1..6,
// the seat replies' 1..8 and the leave reply's 1..2.

#include <cstdint>
#include <span>

namespace test_support::hundred_rules {

enum class Move : std::uint8_t { Bet, JoinQueue, LeaveQueue, SitDown, StandUp, LeaveTable };

// Round states as the table sends them.
inline constexpr int kBankerChange = 0;
inline constexpr int kBetting = 3;

// Gold the queue asks of a would-be banker, and below which a banker steps down.
inline constexpr std::uint64_t kBankerGold = 50'000'000;
inline constexpr std::uint64_t kBankerKeepGold = 30'000'000;
// Gold a seat asks for.
inline constexpr std::uint64_t kSeatGold = 30'000'000;

// The table as a request finds it, seen from the player that sends it.
struct View {
    int state = kBetting;          // the round state
    bool entered = true;           // the mover is at the table
    bool sameUid = true;           // the uid in the request is the sender's
    bool isBanker = false;         // the mover holds the banker's seat
    bool queued = false;           // the mover is in the banker queue (the banker included)
    int chair = -1;                // the mover's seat, 0-based; -1 when none
    bool hasBet = false;           // the mover has a stake in this round
    std::uint64_t gold = 0;        // the mover's gold on hand
    // Bet: the area and chip index as sent (0-based) and the amount.
    int area = 0;
    int chip = 0;
    std::int64_t amount = 0;
    std::uint64_t bankerGold = 0;  // the banker's gold
    std::uint64_t staked = 0;      // every stake on the four areas so far, this round
    // Sit down: the chair asked for (0-based) and whether someone sits there.
    int askedChair = 0;
    bool chairTaken = false;
};

struct Rule {
    Move move;
    std::uint8_t code;  // the result byte of the refusal
    const char* what;   // the condition that breaks the rule, in words
    bool (*breaks)(const View&);
};

// Every rule, grouped by move, in the order they are checked.
std::span<const Rule> rules();
// The first rule of the move that the view breaks; nullptr when the move is legal.
const Rule* broken(Move move, const View& view);

// Codes the rules refuse with.
inline constexpr std::uint8_t kBetParams = 1;       // "用户传过来的参数错误"
inline constexpr std::uint8_t kBetGold = 2;         // "金币不够"
inline constexpr std::uint8_t kBetState = 3;        // "不在下注状态"
inline constexpr std::uint8_t kBetBanker = 4;       // "庄家不能下注"
inline constexpr std::uint8_t kBetOverFifth = 5;    // "超过玩家最大下注筹码"
inline constexpr std::uint8_t kBetBankerShort = 6;  // "庄家金币不足"
inline constexpr std::uint8_t kQueueNoUser = 1;     // "没有找到此用户"
inline constexpr std::uint8_t kQueueTwice = 2;      // "庄列表已经存在"
inline constexpr std::uint8_t kQueueGold = 3;       // "金币不足"
inline constexpr std::uint8_t kQueueRoundOn = 5;    // "游戏开始状态不能下庄"
inline constexpr std::uint8_t kQueueIsBanker = 6;   // "已经是庄家"
inline constexpr std::uint8_t kSeatParams = 1;      // "参数错误"
inline constexpr std::uint8_t kSeatTaken = 2;       // "桌子有人"
inline constexpr std::uint8_t kSeatNotHere = 3;     // "用户不在房间里面"
inline constexpr std::uint8_t kSeatGoldShort = 4;   // "金币不够"
inline constexpr std::uint8_t kSeatBanker = 6;      // "庄家不允许坐下"
inline constexpr std::uint8_t kSeatTwice = 7;       // "用户已经在位置上"
inline constexpr std::uint8_t kSeatNone = 8;        // "您未在贵宾座上"
inline constexpr std::uint8_t kLeaveBanker = 1;     // "牌局开始庄家不能离开"
inline constexpr std::uint8_t kLeaveHasBet = 2;     // "已经下注的玩家不能离开"

}  // namespace test_support::hundred_rules
