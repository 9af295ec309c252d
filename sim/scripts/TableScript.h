#pragma once
// The card table as the game server plays it: bodies of the card-table replies and notices,
// written field by field in the order the client reads them, the scripted replies to the
// card-table requests, and pushes of each notice to the current client.
//
//   table_script::installReplies(server);                 // every request accepted
//   table_script::pushAddScore(server, {.pos = 2, .addGold = 200, .tableId = 42});
//
// Seats are server seats 0..4; a hand is three card bytes and the hand type.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "libs/Bytes.h"

namespace test_support {

class TestGameServer;

namespace table_script {

using Hand = std::array<std::uint8_t, 4>;

// --- notices -------------------------------------------------------------------------------

struct GameStart {  // 769
    std::uint32_t tableVm = 0;
    std::uint8_t bankerPos = 0;
    std::uint8_t actorPos = 0;
    std::uint32_t sysBaseGolds = 0;
    std::vector<std::uint8_t> playerChair;  // its length is the count sent
    std::int32_t tableId = 0;
};

struct EndSeat {
    std::uint64_t vm = 0;
    std::int32_t winVm = 0;
    std::uint32_t tickets = 0;
    Hand playerCards{};
};
struct GameEnd {  // 770
    std::uint32_t winnerTax = 0;
    std::array<EndSeat, 5> seats{};  // seats 0..4
    std::int32_t tableId = 0;
};

struct AddScore {  // 771
    std::uint8_t actorPos = 0;
    std::uint8_t pos = 0;
    std::uint32_t addGold = 0;
    std::uint32_t totalGold = 0;
    std::uint8_t round = 0;  // the client counts from 1
    std::uint32_t curGold = 0;
    std::uint8_t isAdd = 0;
    std::uint64_t vm = 0;
    std::uint32_t tableAllVm = 0;
    std::int32_t tableId = 0;
};

struct GiveUp {  // 773
    std::uint8_t actorPos = 0;
    std::uint8_t pos = 0;
    std::uint8_t round = 0;
    std::int32_t tableId = 0;
};

struct CompareCard {  // 774
    std::uint8_t actorPos = 0;
    std::uint8_t pos = 0;
    std::uint8_t targetPos = 0;
    std::uint8_t losePos = 0;
    std::uint8_t round = 0;
    std::uint32_t compareGold = 0;
    std::uint32_t curGold = 0;
    std::uint64_t vm = 0;
    std::uint32_t totalGold = 0;
    std::uint32_t tableAllVm = 0;
    std::int32_t tableId = 0;
};

struct LookCard {  // 775
    std::uint8_t pos = 0;
    Hand cards{};
    std::int32_t tableId = 0;
};

struct AllIn {  // 801
    std::uint8_t actorPos = 0;
    std::uint8_t pos = 0;
    std::uint32_t vm = 0;
    std::uint32_t tableVm = 0;
    std::uint8_t round = 0;
    std::uint32_t curVm = 0;
    std::uint64_t actorVm = 0;
    std::uint32_t totalGold = 0;
    std::uint32_t tableAllVm = 0;
    std::int32_t tableId = 0;
};

struct TableChips {  // 610
    std::int32_t roomid = 0;
    std::int32_t curGold = 0;
    std::array<std::int32_t, 5> vmSteps{};
};

struct SiteDown {  // 784
    std::uint32_t uid = 0;
    std::uint8_t gender = 0;
    std::uint8_t vipType = 0;
    std::uint32_t avatarId = 0;
    std::int16_t level = 0;
    std::uint64_t vm = 0;
    std::uint8_t pos = 0;
    std::uint8_t gameState = 0;
    std::uint32_t gamingVm = 0;
    std::string avatar;
    std::string nickname;
    std::string addr;
    std::int32_t charm = 0;
};

struct UpdateGold {  // 804
    std::int32_t uid = 0;
    std::uint64_t vm = 0;
    std::uint8_t vipType = 0;
    std::int32_t vipExpiry = 0;
    std::int32_t diamonds = 0;
    std::uint64_t deposit = 0;
};

struct Kick {  // 803; the names and seat follow only a result of 1
    std::uint8_t result = 1;
    std::int32_t uid = 0;
    std::int32_t targetUid = 0;
    std::string bekickname;
    std::string kickname;
    std::uint8_t pos = 0;
};

struct PayExpression {  // 273
    std::int32_t uid = 0;
    std::int32_t targetUid = 0;
    std::uint8_t index = 0;
    std::uint8_t count = 0;
    std::int32_t gold = 0;
};

Bytes body(const GameStart& n);
Bytes body(const GameEnd& n);
Bytes body(const AddScore& n);
Bytes body(const GiveUp& n);
Bytes body(const CompareCard& n);
Bytes body(const LookCard& n);
Bytes body(const AllIn& n);
Bytes body(const TableChips& n);
Bytes body(const SiteDown& n);
Bytes body(const UpdateGold& n);
Bytes body(const Kick& n);
Bytes body(const PayExpression& n);
Bytes statusChangeBody(std::uint8_t pos, std::uint8_t status);  // 776
Bytes sysLeaveBody();                                           // 788

void pushGameStart(TestGameServer& server, const GameStart& n);
void pushGameEnd(TestGameServer& server, const GameEnd& n);
void pushAddScore(TestGameServer& server, const AddScore& n);
void pushGiveUp(TestGameServer& server, const GiveUp& n);
void pushCompareCard(TestGameServer& server, const CompareCard& n);
void pushLookCard(TestGameServer& server, const LookCard& n);
void pushAllIn(TestGameServer& server, const AllIn& n);
void pushTableChips(TestGameServer& server, const TableChips& n);
void pushSiteDown(TestGameServer& server, const SiteDown& n);
void pushUpdateGold(TestGameServer& server, const UpdateGold& n);
void pushKick(TestGameServer& server, const Kick& n);
void pushStatusChange(TestGameServer& server, std::uint8_t pos, std::uint8_t status);
void pushSysLeave(TestGameServer& server);

// --- replies ---------------------------------------------------------------------------------

// How the server answers the card-table requests. The defaults accept everything.
struct Replies {
    std::uint32_t readyCode = 0;        // 6: maintenance, with readyText after it
    std::string readyText;
    std::optional<std::uint32_t> lookRefusal;      // code of a refused look
    std::optional<std::uint32_t> compareRefusal;   // code of a refused compare
    std::optional<std::uint32_t> addScoreRefusal;  // code of a refused follow or raise
    bool allInRefused = false;
    std::optional<std::uint8_t> kickRefusal;       // code of a refused kick
    // The online reward: result, gold, seconds until the next reward, isfinish.
    std::uint8_t rewardResult = 1;
    std::int32_t rewardGold = 0;
    std::int32_t rewardSeconds = 600;
    std::uint8_t rewardFinish = 1;
    std::int32_t expressionGold = 0;    // sent back with the paid-expression notice
};

Bytes readyReplyBody(std::uint32_t code, const std::string& text = "");  // 24584
// An accepted (nothing) or refused (code) reply of look 24580, compare 24579, add score 24577.
Bytes resultReplyBody(std::optional<std::uint32_t> refusal);
Bytes kickReplyBody(std::optional<std::uint8_t> refusal);  // 276
Bytes rewardReplyBody(std::uint8_t result, std::int32_t gold, std::int32_t seconds, std::uint8_t isfinish);

// Ready 8 -> 24584, look 4 -> 24580, compare 3 -> 24579, add score 1 -> 24577,
// all-in 118 -> 24727, leave chair 18 -> 24594 (empty), leave room 7 -> 24583 (empty), kick 131 -> 276, reward 119 -> 24697,
// paid expression 272 -> notice 273 with the request's uids, index and count. Give-up (2) is
// not answered.
void installReplies(TestGameServer& server, const Replies& replies = {});

}  // namespace table_script
}  // namespace test_support
