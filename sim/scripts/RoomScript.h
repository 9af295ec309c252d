#pragma once
// Player record and table entry as the game server plays them: the own player record and the
// room list of the login reply, the table-entry reply with its table snapshot (or a refusal),
// written field by field in the order the client reads them; a reader of the table-entry and
// change-table requests; and scripted replies to both.
//
//   room_script::installReplies(server);          // every entry admitted to a table of its own
//   room_script::installReplies(server, [](const room_script::EnterRequest& r) {
//       return room_script::enterRefusalBody(7);  // or a snapshot body of the test's making
//   });
//
// Seats are server seats 0..4.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "libs/Bytes.h"
#include "sim/Ledger.h"

namespace test_support {

class TestGameServer;

namespace room_script {

// The own player record of the login reply, in wire order.
struct PlayerRecord {
    std::uint32_t uid = 10001;
    std::uint8_t gender = 1;
    std::uint8_t vipType = 0;
    std::uint32_t avatarId = 0;  // replaced by `avatar` on the client
    std::uint16_t level = 1;
    std::uint64_t vm = 0;
    std::uint32_t rm = 0;
    std::uint32_t ticket = 0;
    std::uint32_t change_card = 0;
    std::uint32_t four_fold_card = 0;
    std::uint32_t eight_fold_card = 0;
    std::uint32_t ban_than = 0;
    std::uint32_t flower = 0;
    std::uint32_t aggs = 0;
    std::uint32_t car = 0;
    std::uint32_t villa = 0;
    std::uint32_t yacht = 0;
    std::int32_t charm = 0;
    std::uint32_t kick = 0;
    std::int32_t wonCount = 0;
    std::int32_t lostCount = 0;
    std::int32_t max_win_gold = 0;
    std::uint8_t checkin = 0;
    std::int32_t total_win_counts = 0;
    std::int32_t total_primary_win_counts = 0;
    std::int32_t total_middle_win_counts = 0;
    std::int32_t total_high_win_counts = 0;
    std::int32_t today_game_counts = 0;
    std::int32_t today_win_counts = 0;
    std::int32_t totalPay = 0;
    std::int32_t total_laba_counts = 0;
    std::string avatar = "0";
    std::string nickname = "player";
};

// A room entry in login form.
struct Room {
    std::uint32_t tableLevel = 1;
    std::uint8_t tableType = 0;
    std::uint32_t online = 0;
    std::uint32_t lowerLimit = 0;
    std::uint32_t upperLimit = 0;
    std::uint32_t cellVm = 0;  // the client takes the first stake instead
    std::string roomName;
    std::string imageUrl;
    std::uint16_t minRound = 0;
    std::uint16_t maxRound = 0;  // the client stores it plus 1
    std::array<std::uint32_t, 5> vmSteps{};
};

// Bodies in the login reply's layout, to be placed where the login reply carries them.
Bytes playerRecordBody(const PlayerRecord& player);
Bytes roomBody(const Room& room);
Bytes roomListBody(const std::vector<Room>& rooms);  // u16 count, then the entries

// The three card-table rooms of the lobby (levels 1..3) and the hundred-player room (level 6, type 3).
std::vector<Room> defaultRooms();

// --- table entry ------------------------------------------------------------------------------

// One player at the table, as the snapshot lists them; `charm` goes after the table id.
struct SeatUser {
    std::uint32_t uid = 0;
    std::uint8_t gender = 1;
    std::uint8_t vipType = 0;
    std::uint32_t avatarId = 0;
    std::uint16_t level = 1;
    std::uint64_t vm = 0;
    std::uint8_t pos = 0;
    std::uint8_t gameState = 0;
    std::uint32_t gamingVm = 0;
    std::string avatar = "0";
    std::string nickname;
    std::string address;
    std::int32_t charm = 0;
};

// The running hand; sent only when the table status is 1.
struct RunningHand {
    std::uint8_t round = 0;  // the client stores it plus 1
    std::uint32_t totalVm = 0;
    std::uint8_t bankerPos = 0;
    std::uint8_t actorPos = 0;
    std::uint32_t tableVm = 0;
    std::array<std::uint8_t, 3> myCards{};
};

// The rules of a private table; sent only at level 4.
struct PrivateRules {
    std::int32_t owner = 0;
    std::int32_t expireTime = 0;
    std::int32_t cellVm = 0;
    std::int32_t topCellVm = 0;
    std::int32_t minRound = 0;
    std::int32_t maxRound = 0;  // the client stores it plus 1
    std::array<std::int32_t, 5> vmSteps{};
};

// An admitted entry (24582, result 1).
struct TableSnapshot {
    std::uint8_t result = 1;
    std::vector<SeatUser> users;
    std::optional<RunningHand> hand;  // table status 1 when present, else 0
    std::int32_t level = 1;
    std::int32_t tableId = 1;
    PrivateRules privateRules;  // written when level is 4
};

Bytes tableSnapshotBody(const TableSnapshot& snapshot);
// A refused entry: result 0 and the error code.
Bytes enterRefusalBody(std::uint32_t code);

// What the client sends: table entry (6) and change table (9).
struct EnterRequest {
    std::int32_t level = 0;
    std::uint32_t sessionId = 0;
    std::int32_t tableId = 0;
    std::uint8_t followFlag = 0;
    std::uint32_t followedUid = 0;
    std::string password;
};
struct ChangeRequest {
    std::int32_t level = 0;
    std::uint32_t sessionId = 0;
};
// Absent when the body is not one whole request of that kind.
std::optional<EnterRequest> parseEnterRequest(const Bytes& body);
std::optional<ChangeRequest> parseChangeRequest(const Bytes& body);

// The body that answers a table entry (a snapshot or a refusal).
using EnterAnswer = std::function<Bytes(const EnterRequest& request)>;

// --- tables with bots ---------------------------------------------------------------------------
//
//   room_script::BotTable t;
//   t.ownSeat = 3;
//   t.bots = {{.pos = 4, .gameState = 4}, {.pos = 0, .gameState = 6}, {.pos = 1, .gameState = 8}};
//   t.hand = room_script::RunningHand{.round = 2, .totalVm = 200, .bankerPos = 4, .actorPos = 0, .tableVm = 3800};
//   server.send(MSG_RESP_ENTER_ROOM, room_script::tableSnapshotBody(room_script::botTable(t)));

// A bot at a seat: uid kBotUidBase + seat, named "机器人<seat>" unless a name is given.
struct BotSeat {
    std::uint8_t pos = 0;
    std::uint8_t gameState = 0;  // a player state, 0 watching .. 8 all-in
    std::uint32_t gamingVm = 0;
    std::uint64_t vm = 200000;
    std::string nickname;
};
inline constexpr std::uint32_t kBotUidBase = 20000;

// The own player and bots at a table of a level, with or without a running hand.
struct BotTable {
    std::uint32_t ownUid = 10001;
    std::uint8_t ownSeat = 0;
    std::uint8_t ownState = 0;
    std::uint64_t ownVm = 1000000;
    std::uint32_t ownStake = 0;
    std::string ownNickname = "player";
    std::vector<BotSeat> bots;
    std::optional<RunningHand> hand;
    std::int32_t level = 1;
    std::int32_t tableId = 1;
};

SeatUser botUser(const BotSeat& bot);
// The snapshot: the own entry first, then the bots in the order given.
TableSnapshot botTable(const BotTable& table);

// --- scripted replies -------------------------------------------------------------------------

// What the installed replies saw.
struct State {
    std::vector<EnterRequest> enterRequests;
    std::vector<ChangeRequest> changeRequests;
    std::shared_ptr<Ledger> ledger;  // the default answer seats the entering player with its gold
    std::int32_t nextTableId = 101;
    // Tables of bots the default answer holds, by table id: an entry naming one of them (at its
    // level) seats the entering player at the table's own seat, with its uid and its gold.
    std::map<std::int32_t, BotTable> botTables;
};

// The own player seated alone at seat 0 of a fresh table of the requested level, no hand
// running; a private level carries default rules.
TableSnapshot soloTable(const EnterRequest& request, std::uint32_t ownUid, std::int32_t tableId,
                        std::uint64_t ownGold = 1'000'000);

// Table entry 6 -> 24582 with the answer's body (default: the bot table of `botTables` the
// entry names, else soloTable of the entering connection's uid in the ledger, with its gold,
// at a new table id each time). Change table 9 -> 24585, then a table-entry reply for the
// same level at a new table, as the server moves the player.
std::shared_ptr<State> installReplies(TestGameServer& server, EnterAnswer answer = {},
                                      std::shared_ptr<Ledger> ledger = nullptr);

}  // namespace room_script
}  // namespace test_support
