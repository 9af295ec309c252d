#pragma once
// Private tables as the game server plays them: reply bodies in the order the client reads
// them, and scripted replies that keep a list of open tables.
//
//   auto tables = private_script::installReplies(server);
//   tables->tables.push_back({.owner = 20002, .tableId = 501, .tableName = "好友局"});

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

namespace private_script {

struct Entry {
    std::int32_t owner = 0;
    std::int32_t tableId = 0;
    std::uint8_t playerCount = 0;
    std::int32_t cellVm = 100;
    std::uint8_t needpwd = 0;
    std::int32_t expireTime = 3600;
    std::int32_t minVm = 1000;
    // The rules chosen at the creation, which the table's entry carries (not on the list).
    std::int32_t topCellVm = 0;  // 0: ten times cellVm
    std::int32_t minRound = 2;
    std::int32_t maxRound = 19;
    std::string tableName;
    std::string password;  // on the wire behind the name
};

// 24597 accepted: total, this page's entries, tables per page.
Bytes listBody(std::uint16_t total, const std::vector<Entry>& entries, std::uint8_t perPage = 10);
// 611 accepted: the entries found.
Bytes searchBody(const std::vector<Entry>& entries);
// 24595 accepted.
struct Created {
    std::int32_t owner = 0;
    std::int32_t tableId = 0;
    std::uint8_t playerCount = 1;
    std::int32_t baseAnte = 100;
    std::uint8_t needpwd = 0;
    std::uint64_t ownGold = 0;
    std::int32_t ownDiamonds = 0;
    std::string name;
};
Bytes createdBody(const Created& created);
// Result alone (a refused search, an accepted deletion).
Bytes resultBody(std::uint8_t result);
// Result 0 and a u32 code: list, creation and deletion refusals.
Bytes refusedBody(std::uint32_t code);

// What the client sends with 19.
struct CreateRequest {
    std::int32_t roomid = 0;
    std::string name, pwd;
    std::int32_t dizhu = 0, dingzhu = 0, kebilunshu = 0, zuidaluanshu = 0, zuixiaoxiedai = 0, waittime = 0;
    std::uint8_t payType = 0;
    std::uint16_t payHour = 0;
};
// Absent when the body is not one whole request.
std::optional<CreateRequest> parseCreateRequest(const Bytes& body);

struct State {
    std::vector<Entry> tables;  // open tables, listed in this order
    std::uint8_t perPage = 10;
    std::shared_ptr<Ledger> ledger;  // the owner pays from it
    std::int32_t diamondsPerHour = 2;  // pay type 1 pays diamonds, pay type 2 gold
    std::int32_t goldPerHour = 10'000;
    std::int32_t nextTableId = 900;
    // The VIP level a creation asks for (the published privetableviplevel); refused with 2 below it.
    std::uint8_t creationVip = 0;
    // The server's clock in seconds: a table's hours run on it from its creation (or from the
    // install, for tables set up before) and a table whose hours are up closes. Without a
    // clock the hours never run.
    std::function<double()> now;
    std::map<std::int32_t, double> openedAt;  // by table id
    // Seats an admitted player at the table (bots and all); without it the player sits alone.
    std::function<void(const Entry&, int connection, TestGameServer&)> seat;
    // Whether a player (not a bot) sits at the table: it cannot be deleted then (code 3).
    std::function<bool(const Entry&)> occupied;
};

// The seconds the table has left (its expireTime at the last look, as the list sends it).
std::int32_t secondsLeft(State& state, const Entry& table);
// Takes off the list every table whose hours are up.
void closeExpired(State& state);

// 21 -> 24597 with the page asked for (pages count from 1), or 611 with the table of a room
// id, each table with the seconds it has left; 19 -> 24595 (the table heads the list; refused
// with code 9 when the sender owns a table, 5 for a name in use, 3 for a level other than the
// private one, 8 for rules out of range (no base stake, a cap below it, 0 or over 48 hours, a
// way of paying other than 1 and 2), 2 below the VIP level, 4 when short of gold, 7 when
// short of diamonds); 612 -> 613 (the own tables leave the list; refused with code 2 when
// there is none, 3 while a player sits at it). Without a ledger the script keeps one of its own, opening with 100000 gold and
// 50 diamonds.
std::shared_ptr<State> installReplies(TestGameServer& server, std::shared_ptr<Ledger> ledger = nullptr);

// Entries (6) at level 4: a table that is not open (never was, deleted, or its hours are up)
// is refused with code 9; a table with a password that is not the sender's own is refused
// with code 17 unless the password matches, a full one with 7, and a player with less gold
// than the table asks for with 8; an admitted entry is seated by `seat`, or else alone at the
// table with the rules chosen at its creation (stakes, rounds, hours left). Every other entry
// goes on to the responder installed before (room_script's).
inline constexpr std::uint32_t TABLE_NOT_FOUND = 9;
inline constexpr std::uint32_t WRONG_PASSWORD = 17;
inline constexpr std::uint32_t TABLE_FULL = 7;
inline constexpr std::uint32_t GOLD_BELOW_TABLE = 8;
// The five stakes of a private table, from its base stake to its top stake.
std::array<std::int32_t, 5> stakesOf(const Entry& table);
void guardEntries(TestGameServer& server, std::shared_ptr<State> state);

// 25 tables for the development server: open and passworded ones (password "abc123"), a full
// one, one that runs out within a minute and one of `ownUid`.
std::vector<Entry> showcaseTables(std::int32_t ownUid);

}  // namespace private_script
}  // namespace test_support
