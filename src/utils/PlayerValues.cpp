/*
 * Reads and changes the player's figures held in `game`, and picks rooms, level rows and goods
 * from the loaded configuration. Numbers are read through wholeField, which gives nothing when it
 * finds no usable value; fieldOr0 turns that into 0 where a sum needs it. Prize results are
 * applied in a fixed order, gift counts, gift list, charm, because each is computed from the one
 * before. Relief gold passes the checks of brokeReq before valueHooks sends the request, and a
 * callback then shows the outcome in a popup.
 */
#include "utils/PlayerValues.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include <engine/CheckedMath.h>
#include <engine/Director.h>
#include <engine/Json.h>
#include <engine/Log.h>

#include "Constants.h"
#include "LanguageConfig.h"
#include "Tag.h"
#include "game.h"
#include "utils/OwnInfoEvent.h"
#include "utils/PaymentHooks.h"
#include "utils/PopupHooks.h"
#include "utils/PurchaseEntry.h"
#include "utils/Toast.h"

namespace utils {
namespace {

// The default request only logs and drops the callback, so brokeReq then ends without a popup.
ValueHooks defaultValueHooks() {
    ValueHooks hooks;
    hooks.reqBroke = [](BrokeCallback) { ENGINE_LOG(Warn) << "relief-gold request is not available"; };
    hooks.updateUserGold = [] { ENGINE_LOG(Warn) << "wealth request is not available"; };
    return hooks;
}

ValueHooks& hooksStore() {
    static ValueHooks hooks = defaultValueHooks();
    return hooks;
}

std::int64_t fieldOr0(const nlohmann::json& record, std::string_view field) {
    return wholeField(record, field).value_or(0);
}

// Writing by key throws on JSON that is neither an object nor null, so other content is replaced
// by an empty object before the reference is handed out.
nlohmann::json& playerRecord() {
    if (!game.player.is_object()) game.player = nlohmann::json::object();
    return game.player;
}

void rebuildGiftList() {
    auto& player = playerRecord();
    nlohmann::json gift = nlohmann::json::array();
    // Positions follow GIFT_FIELDS, and refreshCharm pairs position i with giftConfig[i], so both
    // must keep the same order.
    for (const char* field : GIFT_FIELDS) gift.push_back(fieldOr0(player, field));
    player["gift"] = gift;
}

// The row of a level table for a value: row 1 for nothing or a value of 0 or below, else the
// last row whose threshold is at or below the value (row 1 when none is).
template <typename Rows>
const typename Rows::value_type& levelRow(const Rows& rows, std::optional<std::int64_t> value) {
    if (!value || *value <= 0) return rows.front();
    const auto* row = &rows.front();
    for (const auto& candidate : rows) {
        // Stopping at the first larger threshold needs rows in ascending order. With thresholds 0,
        // 10 and 50, a value of 30 stops at 50 and returns the row of 10.
        if (candidate.threshold > *value) break;
        row = &candidate;
    }
    return *row;
}

double now() { return engine::Director::instance().clock().now(); }

}  // namespace

// --- reading records ------------------------------------------------------------------------

std::optional<std::int64_t> wholeField(const nlohmann::json& record, std::string_view field) {
    return engine::wholeField(record, field);
}

std::optional<std::int64_t> ownGold() { return wholeField(game.player, "vm"); }

std::optional<std::int64_t> ownUid() {
    if (game.uid) return game.uid;
    return wholeField(game.player, "uid");
}

std::int64_t bankGold() { return fieldOr0(game.player, "depositGold"); }

// A missing room and a missing field both give nothing; callers that must tell them apart also ask
// game.rooms.count.
std::optional<std::int64_t> roomValue(int level, std::string_view field) {
    const auto it = game.rooms.find(level);
    if (it == game.rooms.end()) return std::nullopt;
    return wholeField(it->second, field);
}

// --- screen refresh ---------------------------------------------------------------------------

void updateMyInfo(const nlohmann::json& data, bool refresh) {
    if (game.curLayer) game.curLayer->updateMyInfo(data, refresh);
    // Screens over the main layer that show the level (the shop's VIP page, the bank) follow.
    if (refresh) engine::Director::instance().eventDispatcher().dispatch(OWN_INFO_REFRESHED);
}

void updatePlayerNetState(bool add) {
    if (game.curLayer) game.curLayer->updatePlayerNetState(5, add);
}

// --- prize results ----------------------------------------------------------------------------

void updateUserInfo(const nlohmann::json& result) {
    auto& player = playerRecord();
    const std::int64_t car = fieldOr0(result, "car");
    const std::int64_t yacht = fieldOr0(result, "yacht");
    // Sums stop at the 64-bit range; the wealth asked for below brings the server's figures.
    player["car"] = engine::saturatingAdd(fieldOr0(player, "car"), car);
    player["yacht"] = engine::saturatingAdd(fieldOr0(player, "yacht"), yacht);
    if (car > 0 || yacht > 0) {
        rebuildGiftList();
        refreshCharm();
    }
    player["vm"] = engine::saturatingAdd(fieldOr0(player, "vm"), fieldOr0(result, "gold"));
    player["ticket"] = engine::saturatingAdd(fieldOr0(player, "ticket"), fieldOr0(result, "ticket"));
    valueHooks().updateUserGold();
}

// The result holds new totals here, not gains: with 500 in vm and a gold of 200, updateUserInfo
// ends at 700 and this at 200. A field the result lacks is written as 0.
void bullwellUpdateMyInfo(const nlohmann::json& result) {
    auto& player = playerRecord();
    player["car"] = fieldOr0(result, "car");
    player["yacht"] = fieldOr0(result, "yacht");
    player["vm"] = fieldOr0(result, "gold");
    player["rm"] = fieldOr0(result, "diamond");
    player["ticket"] = fieldOr0(result, "ticket");
    rebuildGiftList();
    refreshCharm();
    valueHooks().updateUserGold();
}

void refreshCharm() {
    auto& player = playerRecord();
    const auto& gifts = player.contains("gift") ? player["gift"] : nlohmann::json();
    std::int64_t charm = 0;
    if (gifts.is_array()) {
        for (std::size_t i = 0; i < gifts.size(); ++i) {
            const std::int64_t count = gifts[i].is_number() ? engine::wholeNumber(gifts[i]).value_or(0) : 0;
            const nlohmann::json kind =
                game.giftConfig.is_array() && i < game.giftConfig.size() ? game.giftConfig[i] : nlohmann::json();
            charm = engine::saturatingAdd(charm, engine::saturatingMul(count, fieldOr0(kind, "charm")));
        }
    }
    // Computed from zero each time, so a repeated call gives the same figure: counts 2 and 1 with
    // charms 100 and 500 give 700.
    player["charm"] = charm;
}

// --- relief gold ------------------------------------------------------------------------------

void brokeReq(std::optional<int> tableLevel) {
    // A missing limit counts as 0. With a limit of 1000, 400 in hand and 700 in the bank make 1100
    // and end here, while a sum of exactly 1000 goes on to the next check.
    const std::int64_t lowest = roomValue(Constants::ROOMID::PRIMARY, "lowerLimit").value_or(0);
    if (engine::saturatingAdd(ownGold().value_or(0), bankGold()) > lowest) {
        showToast(std::string(Language::get("VM_IN_BANK")));
        return;
    }
    if (fieldOr0(game.player, "rm") > 0) {
        showToast(std::string(Language::get("HAVE_RM")));
        return;
    }
    if (tableLevel && *tableLevel > 1) {
        showToast(std::string(Language::get("BORKEN_IN_BEGINROOM")));
        return;
    }
    valueHooks().reqBroke([](int result, std::int64_t gold, int times, int timesPerDay) {
        if (result > 0) {
            // gold is the new total, so the gift must be taken before vm is overwritten: 200 held
            // and 3000 answered make a gift of 2800.
            const std::int64_t gift = gold - ownGold().value_or(0);
            playerRecord()["vm"] = gold;
            updateMyInfo();
            const std::string text = Language::formatText(
                kBrokeGiftText, std::array<std::string, 3>{std::to_string(times), std::to_string(gift),
                                                           std::to_string(timesPerDay)});
            popupHooks().confirm(game.alertLayer, text, nullptr, nullptr, TAG::BROKEN_TIP);
            if (game.currentScene == Constants::GAME_STATE::IN_TABLE && game.curLayer) {
                // The layer may be closed during the delay; a weak pointer lets the timer find
                // that out instead of keeping the layer alive.
                std::weak_ptr<MainLayer> layer = game.curLayer;
                game.curLayer->scheduleOnce(
                    [layer] {
                        if (auto table = layer.lock()) table->onReadyClick();
                    },
                    kReadyAfterRelief);
            }
            return;
        }
        // Both callback slots of confirm get this step, so either one clears brokenTip before the
        // purchase offer opens.
        auto offerPurchase = [] {
            game.brokenTip = nullptr;
            popupHooks().lessToContinue();
        };
        game.brokenTip = popupHooks().confirm(game.alertLayer, std::string(Language::get("HELP_VM_TIMEOUT")),
                                              offerPurchase, offerPurchase, TAG::BROKEN_TIP);
        game.brokenTime = now();
    });
}

void checkBrokeReq() { brokeReq(game.tableLevel); }

// --- levels -----------------------------------------------------------------------------------

int getCanEntryLevel() {
    const auto gold = ownGold();
    const auto primary = roomValue(1, "lowerLimit");
    if (!gold || !game.rooms.count(1) || *gold < primary.value_or(0)) return 0;
    // Each further level needs its room and its entry limit; a missing room ends the climb.
    int level = 1;
    // With lower limits of 5000, 20000 and 100000 for rooms 2, 3 and 7, 30000 gold passes two
    // steps and stops at 7, giving 3. A room without a limit counts as open from 0.
    for (int next : {2, 3, 7}) {
        if (!game.rooms.count(next) || *gold < roomValue(next, "lowerLimit").value_or(0)) return level;
        level = next;
    }
    return level;
}

// Moves on from rooms 1 and 2 by their upper limits, where getCanEntryLevel climbs by lower ones.
// With upper limits of 5000 and 20000, 4999 gold gives 1 if room 1 admits it, 5000 gives 2, and
// 20000 gives 3 until the lower limit of room 7 is reached.
int getEntryLevel() {
    const auto gold = ownGold();
    if (!gold || !game.rooms.count(1) || *gold < roomValue(1, "lowerLimit").value_or(0)) return 0;
    if (*gold < roomValue(1, "upperLimit").value_or(0)) return 1;
    if (!game.rooms.count(2) || *gold < roomValue(2, "upperLimit").value_or(0)) return 2;
    if (!game.rooms.count(7) || *gold < roomValue(7, "lowerLimit").value_or(0)) return 3;
    return 7;
}

const PlayerLevelRow& getPlayerLevel(std::optional<std::int64_t> gamesPlayed) {
    return levelRow(PLAYER_LEVEL, gamesPlayed);
}

const SkillLevelRow& getPlayerSkillLevel(std::optional<std::int64_t> gamesWon) {
    return levelRow(PLAYER_SKILL_LEVEL, gamesWon);
}

const FortuneLevelRow& getPlayerFortuneLevel(std::optional<std::int64_t> gold) {
    return levelRow(PLAYER_FORTUNE_LEVEL, gold);
}

// --- goods choice -----------------------------------------------------------------------------

nlohmann::json roomPay(int level) {
    if (!game.mallConfig.is_array()) return nullptr;
    for (const auto& goods : game.mallConfig) {
        if (wholeField(goods, "roomid") == level) return goods;
    }
    return nullptr;
}

// A shortfall of exactly 60000 still gives 1: price 100000 with 40000 gold gives 1, with 39999
// gives 2.
int luckdrawdifference(std::int64_t price, std::int64_t gold) { return price - gold <= 60000 ? 1 : 2; }

namespace {
nlohmann::json listedGoods(std::int64_t leastPrice) {
    nlohmann::json list = nlohmann::json::array();
    if (!game.mallConfig.is_array()) return list;
    for (const auto& goods : game.mallConfig) {
        // Both flags must be present: a goods record without isfirstpay fails the test, since
        // nothing is not 0.
        if (wholeField(goods, "bmalldisplay") == 1 && wholeField(goods, "isfirstpay") == 0 &&
            fieldOr0(goods, "price") >= leastPrice)
            list.push_back(goods);
    }
    return list;
}
}  // namespace

nlohmann::json checkGoods2() { return listedGoods(kLeastWindowPrice); }

nlohmann::json checkGoods() { return listedGoods(std::numeric_limits<std::int64_t>::min()); }

// Matches by price, not by goods id, and the first of equal prices is chosen. Position 1 also
// stands for no match, no price and an empty list, so it does not prove a hit.
int selectGoodsPos(const nlohmann::json& list, const nlohmann::json& goods) {
    const auto price = wholeField(goods, "price");
    if (!list.is_array() || !price) return 1;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (wholeField(list[i], "price") == price) return static_cast<int>(i) + 1;
    }
    return 1;
}

std::optional<int> diamondsPay(const nlohmann::json& list, std::int64_t price) {
    if (!list.is_array()) return std::nullopt;
    price = std::max(price, kLeastWindowPrice);
    // An exact price anywhere wins over an earlier dearer one. With prices 9000 and 6000 and
    // kLeastWindowPrice below both requests, 6000 gives position 2, while 5000 has no exact match
    // and the second pass gives 1.
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (wholeField(list[i], "price") == price) return static_cast<int>(i) + 1;
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (fieldOr0(list[i], "price") >= price) return static_cast<int>(i) + 1;
    }
    return std::nullopt;
}

nlohmann::json moneyMatching(std::int64_t amount) {
    if (!game.tgoodsConfig.is_array()) return nullptr;
    nlohmann::json nearest;
    std::int64_t nearestDistance = std::numeric_limits<std::int64_t>::max();
    for (const auto& goods : game.tgoodsConfig) {
        // llabs of the lowest int64 is undefined; one above it is as far for this search.
        const std::int64_t difference = engine::saturatingSub(fieldOr0(goods, "price"), amount);
        const std::int64_t distance = std::llabs(std::max(difference, std::numeric_limits<std::int64_t>::min() + 1));
        if (distance == 0) return goods;
        // Strictly smaller, so a tie keeps the earlier goods: for 2000, prices 1000 and 3000 are
        // equally far and 1000 stays if listed first.
        if (distance < nearestDistance) {
            nearest = goods;
            nearestDistance = distance;
        }
    }
    return nearest;
}

// Gives the lowest step that covers the missing amount: 4200 becomes 5000, and 0 or less becomes
// 1000. Above 50000 the answer is 100000, even for a larger gap.
std::int64_t vipTargetPrice(std::int64_t missing) {
    for (std::int64_t step : {1000, 3000, 5000, 10000, 30000, 50000}) {
        if (missing <= step) return step;
    }
    return 100000;
}

void vipPay(engine::NodePtr parent, std::string_view source) {
    // Aimed at the real next level, whatever the level (the top level has no next row).
    const std::int64_t vipLevel = fieldOr0(game.player, "vipType");
    // Row n of the VIP table describes level n - 1, so the next level's row is at index level + 1.
    const std::size_t nextRow = static_cast<std::size_t>(std::max<std::int64_t>(vipLevel, 0)) + 1;
    // At vipType 2 the index is 3. With a paycount of 8000 there and a totalPay of 3800, 4200 is
    // missing, the target is 5000, and moneyMatching takes the goods priced nearest to it.
    const auto paycount = game.vip.is_array() && nextRow < game.vip.size()
                              ? wholeField(game.vip[nextRow], "paycount")
                              : std::nullopt;
    // Without a row for the next level there is nothing to aim at: treated as no goods.
    const auto goods = paycount ? moneyMatching(vipTargetPrice(*paycount - fieldOr0(game.player, "totalPay")))
                                : nlohmann::json();
    if (goods.is_null()) {
        showToast("无匹配的支付配置。");
        return;
    }
    if (payWindowsOffered()) {
        auto window = paymentHooks().openWindow(
            {game.tgoodsConfig, selectGoodsPos(game.tgoodsConfig, goods), 1, std::string(source), nullptr}, false);
        if (game.tipLayer && window) game.tipLayer->addChild(window, 999);
        return;
    }
    showPayPrompt(std::move(parent), payOrder(goods, source));
}

std::optional<SvipCard> svipCard(std::int64_t id) {
    if (!game.svip.is_array()) return std::nullopt;
    for (const auto& card : game.svip) {
        if (wholeField(card, "id") == id) return SvipCard{card.value("names", nlohmann::json()), fieldOr0(card, "gold")};
    }
    return std::nullopt;
}

// --- lookups that no screen uses yet ----------------------------------------------------------

namespace {
// A missing id or a fraction gives nothing rather than text, so it matches no search, not even one
// for an empty id.
std::optional<std::string> idText(const nlohmann::json& record, std::string_view field) {
    if (!record.is_object()) return std::nullopt;
    const auto it = record.find(field);
    if (it == record.end()) return std::nullopt;
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number_integer() || it->is_number_unsigned()) return it->dump();
    return std::nullopt;
}

const Constants::TaskInfo* taskById(int id) {
    for (const auto& task : Constants::TASKINFO) {
        if (task.taskid == id) return &task;
    }
    return nullptr;
}

// position counts from 1 and is written only on a hit, so a caller must check the returned row
// first. The row points into INIT_CONFIG and is not a copy.
const RmExchangeRow* rmExchangeRow(std::int64_t rm, std::size_t* position = nullptr) {
    for (std::size_t i = 0; i < INIT_CONFIG.rmExchange.size(); ++i) {
        if (INIT_CONFIG.rmExchange[i].rm != rm) continue;
        if (position) *position = i + 1;
        return &INIT_CONFIG.rmExchange[i];
    }
    return nullptr;
}
}  // namespace

nlohmann::json toGoodsIDPay(std::string_view goodsId) {
    if (!game.mallConfig.is_array()) return nullptr;
    for (const auto& goods : game.mallConfig) {
        if (idText(goods, "goodsId") == goodsId) return goods;
    }
    return nullptr;
}

nlohmann::json obtainVIPConfig(int vipLevel, std::string_view kind) {
    // The sign is tested before the cast, which would turn -1 into a huge index. The level is the
    // index itself, so level 0 reads the first row.
    if (vipLevel < 0 || !game.vip.is_array() || static_cast<std::size_t>(vipLevel) >= game.vip.size())
        return nullptr;
    const auto& row = game.vip[static_cast<std::size_t>(vipLevel)];
    if (!row.is_object()) return nullptr;
    const auto it = row.find(kind);
    return it == row.end() ? nlohmann::json() : *it;
}

std::optional<int> getRmExchangeIdx(std::int64_t rm) {
    std::size_t position = 0;
    if (!rmExchangeRow(rm, &position)) return std::nullopt;
    return static_cast<int>(position);
}

std::optional<std::int64_t> getRmExchangeValue(std::int64_t rm) {
    const auto* row = rmExchangeRow(rm);
    if (!row) return std::nullopt;
    return row->vm;
}

void exchange() {}

// Gives the last entry of the list, or the number 0 when there is none.
nlohmann::json lotteryNum(const nlohmann::json& list) {
    if (!list.is_array() || list.empty()) return 0;
    return list.back();
}

std::string getTaskName(int id) {
    const auto* task = taskById(id);
    return task ? task->name : std::string();
}

// Nothing tells an unknown task from one with a reward of 0, whereas getTaskName gives an empty
// name for an unknown id.
std::optional<std::int64_t> taskVmById(int id) {
    const auto* task = taskById(id);
    if (!task) return std::nullopt;
    return task->reward;
}

// --- hooks ------------------------------------------------------------------------------------

ValueHooks& valueHooks() { return hooksStore(); }

// Assigns into the same object, so references from valueHooks() stay valid.
void resetValueHooks() { hooksStore() = defaultValueHooks(); }

}  // namespace utils
