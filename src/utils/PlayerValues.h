#pragma once
// Small decisions about the own player that several screens share: refreshing the running
// main layer after the own values changed, prize results applied to the player record, relief
// gold, the room level the gold fits, the level ranks of profiles and which goods of the shop
// to offer when gold or a VIP level is missing.
//
// They read `player`, `rooms` and the goods and VIP tables of `game`. Goods positions are
// counted from 1, as the pay windows count their tabs. Prices are whole fen.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include <engine/Node.h>

#include "config_extend.h"

namespace utils {

// --- reading records ------------------------------------------------------------------
// A whole-number field of a record, as engine::wholeField reads it: a number (a fraction is
// cut off) or a text holding a whole number; nothing when the field is absent, holds anything
// else or a figure outside the 64-bit range.
std::optional<std::int64_t> wholeField(const nlohmann::json& record, std::string_view field);
std::optional<std::int64_t> ownGold();   // `vm` of the player record
// The own uid: `uid` of game once logged in, else `uid` of the player record.
std::optional<std::int64_t> ownUid();
std::int64_t bankGold();                 // `depositGold` of the player record, 0 when absent
// A whole-number field of the room entry of a level; nothing when the room or field is absent.
std::optional<std::int64_t> roomValue(int level, std::string_view field);

// --- screen refresh -------------------------------------------------------------------
// The running main layer's updateMyInfo / its own seat's off-line mark (location 5).
void updateMyInfo(const nlohmann::json& data = nullptr, bool refresh = false);
void updatePlayerNetState(bool add);

// --- prize results --------------------------------------------------------------------
// Lucky-wheel result {car, yacht, gold, ticket}: counts and amounts are added to the record.
void updateUserInfo(const nlohmann::json& result);
// Sign-in-wheel result {car, yacht, gold, diamond, ticket}: the record takes these values.
void bullwellUpdateMyInfo(const nlohmann::json& result);
// The named gift counters of a player record, by gift id 1..5, kept beside its `gift` list.
inline constexpr std::array<const char*, 5> GIFT_FIELDS = {"flower", "aggs", "car", "villa", "yacht"};
// charm := the sum over the five gift counters of count x the kind's charm in giftConfig.
void refreshCharm();

// --- relief gold ----------------------------------------------------------------------
// Asks for relief gold when the player may have it: not with gold in the bank that lifts the
// total above room 1's entry limit, not with diamonds, not at a table above level 1.
void brokeReq(std::optional<int> tableLevel);
void checkBrokeReq();  // brokeReq at `tableLevel` of game

inline constexpr const char* kBrokeGiftText = "您的金币不足，系统第%d次免费赠送您%d金币（每天%s次）";
inline constexpr double kReadyAfterRelief = 1.0;  // seconds until the table presses ready

// --- levels ---------------------------------------------------------------------------
// The highest of the levels 1, 2, 3, 7 whose entry limit the gold reaches (a missing room
// ends the climb); 0 under room 1's limit or without gold or room 1.
int getCanEntryLevel();
// The room to move to from a card table when the gold has outgrown its room.
int getEntryLevel();
const PlayerLevelRow& getPlayerLevel(std::optional<std::int64_t> gamesPlayed);
const SkillLevelRow& getPlayerSkillLevel(std::optional<std::int64_t> gamesWon);
const FortuneLevelRow& getPlayerFortuneLevel(std::optional<std::int64_t> gold);

// --- goods choice ---------------------------------------------------------------------
inline constexpr std::int64_t kLeastWindowPrice = 600;  // cheapest goods of the pay windows

// First mall goods offered for a room level; null when none.
nlohmann::json roomPay(int level);
// Lucky-wheel band: 1 when price - gold is at most 60000, else 2.
int luckdrawdifference(std::int64_t price, std::int64_t gold);
// Mall goods listed in the shop (bmalldisplay 1), not first-purchase (isfirstpay 0) and, for
// checkGoods2, priced at least 600, in table order.
nlohmann::json checkGoods2();
nlohmann::json checkGoods();
// Position of the first goods of the list with the price of `goods`; 1 when none.
int selectGoodsPos(const nlohmann::json& list, const nlohmann::json& goods);
// Position of the goods to offer for a diamond price (under 600 counts as 600): the first
// with exactly that price, else the first at least that dear; nothing when none is.
std::optional<int> diamondsPay(const nlohmann::json& list, std::int64_t price);
// The diamond goods (tgoodsConfig) priced exactly `amount`, else the nearest (the earlier of
// two equally near); null for an empty list.
nlohmann::json moneyMatching(std::int64_t amount);
// The goods price that covers an amount still missing to the next VIP level.
std::int64_t vipTargetPrice(std::int64_t missing);
// Offers the purchase that reaches the next VIP level: the diamond-goods window on tipLayer,
// or a direct order through the payment prompt. `source` is a PAYSOURCE text.
void vipPay(engine::NodePtr parent, std::string_view source);

struct SvipCard {
    nlohmann::json names;
    std::int64_t gold = 0;
};
// The super-VIP card with that id; nothing when none.
std::optional<SvipCard> svipCard(std::int64_t id);

// --- lookups that no screen uses yet --------------------------------------------------
// The mall goods whose goodsId is that id; ids come as numbers or texts, so they are
// compared as texts. Null when none.
nlohmann::json toGoodsIDPay(std::string_view goodsId);
// A login gift of a VIP level. The configuration keeps the login gifts in the rows of the VIP
// table `vip` (row n is level n - 1): `logingivegold` (daily gold), `raffleticketnum` (free
// draws) beside the other level values, so `kind` names the field of the level's row. Null
// when the level has no row or the row no such field.
nlohmann::json obtainVIPConfig(int vipLevel, std::string_view kind);
// The row of INIT_CONFIG's rmExchange for a diamond count (a row's `rm`, which is also the
// price of those diamonds in yuan): its position counted from 1, as the exchange request
// sends it, and its gold. Nothing when no row has that count.
std::optional<int> getRmExchangeIdx(std::int64_t rm);
std::optional<std::int64_t> getRmExchangeValue(std::int64_t rm);
// The exchange itself goes through the shop; this does nothing.
void exchange();
// The last entry of a list; 0 for an empty list (or anything that is not a list).
nlohmann::json lotteryNum(const nlohmann::json& list);
// The task records of Constants::TASKINFO are keyed by `taskid` and pay their gold as
// `reward` (the task list calls it `vm`), so these look up by taskid.
// The name of the task with that id; empty when none.
std::string getTaskName(int id);
// The gold of the task with that id; nothing when none.
std::optional<std::int64_t> taskVmById(int id);

// --- calls into modules that come later ---------------------------------------------------
// Completion of the relief request: (result, gold after the relief, times today, times a day).
using BrokeCallback = std::function<void(int result, std::int64_t gold, int times, int timesPerDay)>;
struct ValueHooks {
    // `reqBroke` of Net: the relief-gold request.
    std::function<void(BrokeCallback)> reqBroke;
    // `updateUserGold` of Net: asks the server for the current wealth.
    std::function<void()> updateUserGold;
};
// Until those requests exist the defaults log the call and send nothing.
ValueHooks& valueHooks();
void resetValueHooks();

}  // namespace utils
