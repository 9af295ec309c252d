#pragma once
// The game server of the development build: every script installed over one ledger, as
// tools/devserver runs it and as the tests that check what the desktop window shows set it up.
//
//   auto ledger = std::make_shared<Ledger>();
//   dev_server::Scripts scripts = dev_server::install(server, ledger, config);
//
// A login leads to the lobby with its rooms and the slot machine allowed; the account
// "test01" / "pass01" is known besides the guests. An entry at a card-table room (levels 1, 2,
// 3, 7) seats the player with three bots at that room's dealing table, which plays whole hands
// by the table's rules; leaving it goes back to the lobby.
// The friends, rivals and the stranger of sim/scripts/FriendShowcase answer the friend list,
// the rival list and their detail requests.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/Ledger.h"
#include "sim/scripts/AccountScript.h"
#include "sim/scripts/BankScript.h"
#include "sim/scripts/BankerroomScript.h"
#include "sim/scripts/DealingTable.h"
#include "sim/scripts/FriendScript.h"
#include "sim/scripts/GiftScript.h"
#include "sim/scripts/HallScript.h"
#include "sim/scripts/LoginScript.h"
#include "sim/scripts/MailScript.h"
#include "sim/scripts/NoticeScript.h"
#include "sim/scripts/OnlineRewardScript.h"
#include "sim/scripts/PrivateScript.h"
#include "sim/scripts/PullbaScript.h"
#include "sim/scripts/RoomScript.h"
#include "sim/scripts/TableRouter.h"
#include "sim/scripts/TaskScript.h"
#include "sim/scripts/UserDetailScript.h"

namespace test_support {

class TestGameServer;
class TestHttpServer;

namespace dev_server {

inline constexpr const char* kAccount = "test01";
inline constexpr const char* kPassword = "pass01";

// The table a level-1 entry for any table leads to, and its level.
inline constexpr std::int32_t kTableLevel = 1;
inline constexpr std::int32_t kTableId = 1001;
// Hands every account has won before its first hand here: enough for the private-table gate.
inline constexpr std::int32_t kOpeningWins = 60;

// A picture of that table in the middle of a hand: the player at seat 3 in a running hand,
// bots at seats 4, 0 and 1.
room_script::BotTable midHandTable();

// What the installed scripts keep; the replies stop when it goes.
struct Scripts {
    std::shared_ptr<login_script::State> accounts;
    std::shared_ptr<room_script::State> tables;
    std::shared_ptr<bankerroom_script::State> hundredTable;
    std::shared_ptr<table_router::State> router;
    std::shared_ptr<mail_script::State> mail;
    std::shared_ptr<notice_script::State> wealth;
    std::shared_ptr<user_detail_script::Players> players;
    std::shared_ptr<task_script::State> tasks;
    std::shared_ptr<friend_script::State> friends;
    std::shared_ptr<gift_script::Desk> gifts;
    std::shared_ptr<bank_script::State> bank;
    std::shared_ptr<private_script::State> privateTables;
    std::shared_ptr<pullba_script::State> slotMachine;
    std::shared_ptr<hall_script::State> hall;
    std::shared_ptr<bankerroom_script::RoundRunner> hundredRounds;  // advanced by the caller
    std::shared_ptr<account_script::State> account;
    // The level-1 card table: the player with three bots, whole hands; its owner calls tick().
    std::shared_ptr<dealing_table::Table> cardTable;
    // The dealing table of every card-table room of the lobby (levels 1, 2, 3 and 7), level 1
    // first, each with bots at the room's stakes; its owner calls tick() on each.
    std::vector<std::shared_ptr<dealing_table::Table>> cardTables;
    // The card table of every private table (level 4): set up at each entry with the rules the
    // table was created with and bots at its stakes; its owner calls tick() on it too.
    std::shared_ptr<dealing_table::Table> privateCardTable;
    // The online reward: 500 gold every 10 minutes, three times.
    std::shared_ptr<online_reward_script::State> onlineReward;
};

// The dealing table of the level-1 room: the player at seat 3, bots at seats 4, 0 and 1.
dealing_table::Config cardTableConfig();
// The dealing tables of the lobby's other card-table rooms (2, 3, 7), laid out as level 1's.
std::vector<dealing_table::Config> higherTableConfigs();

// A private table as the dealing table plays it: its id, stakes, rounds and hours, and three
// bots carrying what the table asks for and more.
dealing_table::Config privateTableConfig(const private_script::Entry& table);
// The bots of a new private table sit down this long after its creation.
inline constexpr double kPrivateBotsAfter = 3;

// The avatar texts of the bots the scripts seat, each once ("0", no picture, left out).
std::vector<std::string> botAvatars();
// Serves each bot avatar where the client downloads avatars, "/work/<avatar>.jpg" on the
// picture port, as the picture file `picture` (a file of the art set); false when the file
// cannot be read.
bool publishBotAvatars(TestHttpServer& pictures, const std::string& picture);

// Installs every script on the server. `config` is the remote configuration the operator
// publishes; its horn cost ("base"."h") is what the horn charges.
// `now` is the card table's clock in seconds (default: a steady clock).
Scripts install(TestGameServer& server, std::shared_ptr<Ledger> ledger, const nlohmann::json& config,
                std::function<double()> now = {});

}  // namespace dev_server
}  // namespace test_support
