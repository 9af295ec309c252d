#pragma once
// `TableGlobalFun`: whether the own gold fits a stake level before a card table is entered
// and while the player stays at one, the way out when it does not (quick entry at a fitting
// level, back to the lobby, a purchase, a relief request), the table-entry and change-table
// requests these lead to, and the mapping of server seats to screen locations.
//
// It keeps nothing itself; it reads and writes `game` (gold, rooms, the warning bands, the
// scene state, the table level and the three offer slots lessToContinueLayer, brokenTip and
// payOther). While an offer slot is set every check refuses at once and opens nothing new.
//
// The parent is the calling screen's main layer unless said otherwise; where a function
// needs main-layer members (seats, the gold warning, onBackToHall) and the parent is some
// other node, those parts do nothing.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include <engine/Node.h>

namespace TableGlobalFun {

inline constexpr int kNoLocation = -1;  // the location of a seat that is not on the table
inline constexpr int kSeats = 5;
inline constexpr int kOwnLocation = 5;
inline constexpr int kOfferDepth = 1999;  // z of the purchase offers on tipLayer

// True when entering or staying at the level is refused: an offer is already up, or one was
// opened now. False when the caller may go on. A level without a room entry has no limits
// here; the server has the last word on it.
bool checkVmEnough(const engine::NodePtr& parent, std::optional<int> level);

// True when the gold warning of the card table is open (opened now or still open).
bool checkVmWarn(const engine::NodePtr& parent, std::optional<int> level, std::function<void()> continueStep);

// Opens the not-enough-gold purchase offer: at a card table the single-goods window at once,
// elsewhere a question first. `source` is a PAYSOURCE text (TABLE_LESS when empty).
void showVmNotEnough(const engine::NodePtr& parent, std::optional<int> level, std::function<void()> failStep,
                     std::string_view source);

// Opens the less-to-continue dialog on tipLayer (not in the lobby, not while one is open).
void showLessToContinue(const engine::NodePtr& parent = nullptr);

// Moves the player to the given level or, without one, to the highest level the gold enters.
void quickEntryTable(const engine::NodePtr& parent, std::optional<int> targetLevel = std::nullopt);

// Change-table request at the level (the table type is not used).
void changeTableReq(const engine::NodePtr& parent, std::optional<int> tableType, std::optional<int> level);

// Table-entry requests. Absent values take the request's defaults (level 1, any table, no
// password); the table type is not used.
void requestEntryTable(const engine::NodePtr& parent, std::optional<int> tableType, std::optional<int> level,
                       std::optional<std::int64_t> tableId, std::optional<std::string> password);
void reEntry(const engine::NodePtr& parent);
void requestEntryCodeTable(const engine::NodePtr& parent, std::int64_t tableId, const std::string& password);
// The first decimal digit of the id is the table type, the second the level.
void requestEntryTableByTableId(const engine::NodePtr& parent, std::int64_t tableId);

// The gold limits of the room of the record's `roomId`: true when an offer was opened.
bool checkVmLimit(const nlohmann::json& record);

// Server seat 0..4 -> screen location 1..5, the own seat (`myRoomPos`, 0 when absent) always
// at 5 and the next seats in server order at 1, 2, 3, 4. Anything else gives kNoLocation.
int posToLocation(double seat);
int posToLocation(const nlohmann::json& seat);  // a seat that is not a number: kNoLocation

// Floor remainder with the sign of a; a zero remainder of a non-zero x gives a, and x = 0
// gives 0 (so seat offsets land in 1..a). A of 0 gives 0.
std::int64_t mod(std::int64_t x, std::int64_t a);

// Calls into modules that come later; the defaults log the call and do nothing.
struct Hooks {
    // `clearAsyncInQue` of utils: empties the avatar loading queues.
    std::function<void()> clearAsyncInQue;
};
Hooks& hooks();
void resetHooks();

}  // namespace TableGlobalFun
