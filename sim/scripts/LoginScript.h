#pragma once
// Login, registration and reconnect as the game server plays them: the bodies of the login,
// registration and reconnect replies written field by field in the order the client reads
// them, a reader of the requests, and scripted replies over a small account book.
//
//   login_script::installReplies(server);            // guests and known accounts get in
//   login_script::pushOffsiteLogin(server);          // "logged in elsewhere"
//
// An accepted login answers the reply template of the script with the account's own uid and
// nickname; a guest (empty account and password) always gets the template's player.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "libs/Bytes.h"
#include "sim/Ledger.h"
#include "sim/scripts/RoomScript.h"

namespace test_support {

class TestGameServer;

namespace login_script {

// The player record and the room entries are those of the table-entry script.
using PlayerRecord = room_script::PlayerRecord;
using Room = room_script::Room;

// The daily block at the end of an accepted login.
struct Daily {
    std::uint16_t todayLoginTimes = 1;
    std::uint16_t days = 1;
    std::vector<std::uint32_t> dailyBonus;  // its length is the count sent
    std::string dailyMsg;
    std::uint32_t firstGoods = 0;
    std::uint16_t finishTaskCount = 0;
    std::uint16_t finishTaskWinCount = 0;
    std::uint8_t bhavedepositpwd = 0;
    std::uint64_t depositGold = 0;
    std::uint64_t maxgoldNum = 0;
    std::uint32_t lastdaypaymoney = 0;
    std::uint64_t lastdaywingold = 0;
    std::int32_t lotterydrownum = 0;
};

// An accepted login reply (24673, result 1).
struct LoginReply {
    std::uint32_t sessionId = 0;
    std::string serverVersion = "1.0";
    std::string serverAddress = "127.0.0.1";
    std::uint8_t timeout = 30;
    std::uint32_t onlineCount = 0;
    std::vector<Room> rooms;
    PlayerRecord player;
    std::int32_t tableId = 0;
    std::int32_t roomId = 0;
    std::uint16_t newMailCount = 0;
    std::optional<Daily> daily;  // absent: the reply ends after the mail count
};

// What the client sends: the login request (97) and the registration requests (96, 104).
struct DeviceBlock {
    std::uint8_t platform = 0;
    std::uint16_t channel = 0;
    std::string hostVersion;
    std::string imsi;
    std::string imei;
    std::string model;
    std::string scriptVersion;  // login only
    std::string mac;            // login only
};
struct LoginRequest {
    std::string account;
    std::string password;
    DeviceBlock device;
};
struct RegisterRequest {
    std::string account;
    std::string password;
    DeviceBlock device;
};
// Absent when the body is not one whole request of that kind.
std::optional<LoginRequest> parseLoginRequest(const Bytes& body);
std::optional<RegisterRequest> parseRegisterRequest(const Bytes& body);

Bytes loginReplyBody(const LoginReply& reply);
// A refused login: result 0 and the code; code 47 carries the bound account (u8-length text).
Bytes loginRefusalBody(std::uint32_t code, const std::string& boundAccount = "");
// Registration 24672: result 1, or result 0 and the code.
Bytes registerReplyBody(std::optional<std::uint32_t> refusal);
// Quick registration 24680: result 1 with the new account and password, or 0 and the code.
Bytes fastRegisterReplyBody(const std::string& account, const std::string& password);
Bytes fastRegisterRefusalBody(std::uint32_t code);
Bytes reconnectReplyBody(std::uint8_t result);  // 24704

// A reply template with a guest player (uid 10000) and the three card-table rooms.
LoginReply defaultLoginReply();
// The lobby's seven rooms in server order: card tables 1, 2, 3 and 7 (type 0), private
// tables 4 (type 2), entertainment 5 (type 1), the hundred-player table 6 (type 3).
std::vector<Room> lobbyRooms();

struct Script {
    LoginReply reply = defaultLoginReply();
    std::map<std::string, std::string> accounts;  // name -> password the server knows
    bool guestsAllowed = true;                    // else a guest login is refused with code 1
    std::optional<std::uint32_t> refuseEvery;     // refuse every login with this code
    std::string boundAccount;                     // sent with a refusal of code 47
    std::uint8_t reconnectResult = 1;
    // Sent after an accepted login: the slot-configuration notice (820) listing the channels
    // without the slot machine.
    std::optional<std::vector<std::int32_t>> slotBlockedChannels;
};

// The account book and counters of the installed script; the test may change it between logins.
struct State {
    Script script;
    std::uint32_t nextUid = 10001;
    std::map<std::string, std::uint32_t> uids;  // uid given to each account
    int logins = 0;                              // accepted logins
    std::vector<LoginRequest> loginRequests;     // every login request, in order
};

// Keep the returned state: the replies stop when it goes. With a ledger, an accepted login signs
// the connection in as the player's uid and the reply's gold, diamonds, tickets, VIP level and
// bank balance are the ledger's; without one they are the template's.
// Login 97 -> 24673 (a known account with its password, or a guest, gets in; a wrong password
// is refused with code 2, an unknown account with code 1), registration 96 -> 24672 (a taken
// name is refused with code 3), quick registration 104 -> 24680 (a new account "guest" + uid
// with a fresh password), reconnect 137 -> 24704.
std::shared_ptr<State> installReplies(TestGameServer& server, Script script = {},
                                      std::shared_ptr<Ledger> ledger = nullptr);

// Notice 792 to the current client: the account was logged in elsewhere.
void pushOffsiteLogin(TestGameServer& server);

}  // namespace login_script
}  // namespace test_support
