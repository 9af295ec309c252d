/*
 * Compares the player's gold with the limits of a room, opens the matching offer (purchase, relief
 * gold or another table) and sends the table requests to Net. The check functions answer true when
 * an offer or request has taken over, so the caller must stop there. State is shared through
 * `game`: the scene selects the variant, tableLevel is the level to play, and lessToContinueLayer
 * marks an open offer. The end of the file converts server seats into screen locations relative to
 * the own seat.
 */
#include "TableGlobalFun.h"

#include <cmath>
#include <memory>

#include <engine/Log.h>

#include "Constants.h"
#include "LanguageConfig.h"
#include "MainLayer.h"
#include "Tag.h"
#include "config_extend.h"
#include "game.h"
#include "net/Net.h"
#include "utils/PlayerValues.h"
#include "utils/PopupHooks.h"
#include "utils/PurchaseEntry.h"

namespace TableGlobalFun {
namespace {

namespace GS = Constants::GAME_STATE;
namespace SOURCE = Constants::PAYSOURCE;

Hooks defaultHooks() {
    Hooks h;
    h.clearAsyncInQue = [] { ENGINE_LOG(Debug) << "avatar loading queues: nothing to clear"; };
    return h;
}

Hooks& hooksStore() {
    static Hooks h = defaultHooks();
    return h;
}

bool inHall() { return game.currentScene == GS::IN_HALL; }
bool atTable() { return game.currentScene == GS::IN_TABLE; }

bool offerUp() { return game.lessToContinueLayer || game.brokenTip || isSet(game.payOther); }

// Gold that is not known yet counts as 0.
std::int64_t gold() { return utils::ownGold().value_or(0); }

// A missing room or limit counts as 0: no upper limit and nothing needed to enter, so the
// server has the last word on a level the client knows nothing of.
std::int64_t roomLimit(int level, const char* field) { return utils::roomValue(level, field).value_or(0); }

// Gives nullptr for a null node as well as for a node that is no MainLayer, so callers test the
// result.
MainLayer* asMainLayer(const engine::NodePtr& node) { return dynamic_cast<MainLayer*>(node.get()); }

std::string text(const char* key) { return std::string(Language::get(key)); }

// The own seat of a card-table layer takes part in the running hand.
bool ownSeatInPlay(const engine::NodePtr& parent) {
    const auto* layer = asMainLayer(parent);
    if (!layer || !layer->players.is_object()) return false;
    const nlohmann::json* seat = layer->seat(kOwnLocation);
    if (!seat) return false;
    const auto state = utils::wholeField(*seat, "gameState");
    namespace S = Constants::PLAYER_GAME_STATE;
    return state && (*state == S::PLAYING || *state == S::LOOKCARD || *state == S::ALLIN);
}

void backToHall() {
    if (game.curLayer) game.curLayer->onBackToHall();
}

// The single-goods purchase of the gold offers.
void paySingleGoods(const engine::NodePtr& parent, std::optional<int> level, std::function<void()> closeStep,
                    std::string_view source, std::function<void()> failStep) {
    utils::PayRequest request;
    request.parent = parent;
    request.level = level;
    request.displayKind = 2;
    request.closeStep = std::move(closeStep);
    request.source = std::string(source);
    request.failStep = std::move(failStep);
    utils::pay2(request);
}

void openTooMuchGold(std::function<void()> step, std::function<void()> outside) {
    utils::popupHooks().goThere(game.tipLayer, text("TOO_MUCH_GOLD"), std::move(step), std::move(outside),
                                engine::Node::kInvalidTag);
}

}  // namespace

bool checkVmEnough(const engine::NodePtr& parent, std::optional<int> level) {
    // An offer already on screen counts as handled, so a second one is not stacked on it.
    if (offerUp()) return true;
    // A missing, zero or negative level is checked as level 1.
    const int lv = level && *level > 0 ? *level : 1;
    // At a higher card table three base stakes are enough to stay: less than the lobby asks.
    const std::int64_t lowerBound =
        atTable() && lv >= 2 ? 3 * roomLimit(lv, "cellVm") : roomLimit(lv, "lowerLimit");
    const std::int64_t upperLimit = roomLimit(lv, "upperLimit");

    // Only levels 1 and 2 send a rich player on. Gold equal to the limit already counts as too
    // much here, while checkVmLimit lets it pass.
    if (upperLimit > 0 && gold() >= upperLimit && (lv == 1 || lv == 2)) {
        // Remembered now, because the scene may have changed by the time the dialog is answered.
        const bool fromHall = inHall();
        auto goNow = [parent, fromHall] {
            game.tableLevel = fromHall ? utils::getCanEntryLevel() : utils::getEntryLevel();
            quickEntryTable(parent);
        };
        // At a table a touch outside the dialog moves the player on just like the button;
        // elsewhere it has no step.
        openTooMuchGold(goNow, atTable() ? std::function<void()>(goNow) : nullptr);
        return true;
    }

    if (gold() < lowerBound) {
        // Banked gold counts only at level 1. With a bound of 1000 and 300 in hand, 500 in the
        // bank makes 800 and leads to the relief branch, while 800 makes 1100 and leads to the
        // purchase offer.
        if (lv == 1 && gold() + utils::bankGold() < lowerBound) {
            // Relief mode 2 offers a purchase first; any other mode asks for relief gold.
            if (game.brokeType == 2)
                showVmNotEnough(parent, 1, [] { showLessToContinue(); }, SOURCE::TABLE_BROKEN);
            else
                utils::brokeReq(1);
        } else {
            showVmNotEnough(parent, lv, [] { showLessToContinue(); },
                            inHall() ? SOURCE::HALL_LESS_ENTRY : SOURCE::TABLE_LESS);
        }
        return true;
    }
    return false;
}

void showVmNotEnough(const engine::NodePtr& parent, std::optional<int> level, std::function<void()> failStep,
                     std::string_view source) {
    // The steps can outlive the layer, so they hold it weakly; once it is gone, lock() gives null
    // and the own seat counts as not playing.
    std::weak_ptr<engine::Node> weakParent = parent;
    auto cancel = [weakParent, level] {
        if (ownSeatInPlay(weakParent.lock())) return;
        // Gold is read again when the step runs. If level 3 needs 5000, a player with 3000 gets
        // the continue offer and one who now has 6000 gets nothing. Relief is asked for only at
        // level 1 or without a level.
        if ((!level || *level <= 1) && gold() < roomLimit(1, "lowerLimit")) {
            utils::brokeReq(game.tableLevel);
        } else if (gold() < roomLimit(level.value_or(1), "lowerLimit")) {
            showLessToContinue();
        }
    };
    // Levels above 3 share the goods of level 7: 3 stays 3, 4 becomes 7, and no level stays none.
    // `cancel` keeps the real level for its limit check.
    const std::optional<int> goodsLevel = level && *level > 3 ? std::optional<int>(7) : level;
    // Copied into a string because `source` is only a view and the purchase may start after this
    // call has returned.
    const std::string paySource(source.empty() ? SOURCE::TABLE_LESS : source);
    auto buy = [weakParent, goodsLevel, cancel, paySource, failStep] {
        paySingleGoods(weakParent.lock(), goodsLevel, cancel, paySource, failStep);
    };
    // At a table the purchase opens directly, without the question; `cancel` then serves as its
    // close step.
    if (atTable()) {
        buy();
        return;
    }
    auto dialog = utils::popupHooks().question(nullptr, text(inHall() ? "TOO_LESS_GOLD4" : "TOO_LESS_GOLD3"),
                                               text("NOW_TO_PAY"), buy, 0, text("LATER_TO_PAY"), cancel);
    if (game.tipLayer && dialog) game.tipLayer->addChild(dialog, kOfferDepth, TAG::POP_VIEW);
}

void showLessToContinue(const engine::NodePtr&) {
    // An open offer blocks another, so both steps below must clear lessToContinueLayer; otherwise
    // this function and checkVmEnough would treat the offer as still open.
    if (inHall() || game.lessToContinueLayer) return;
    // Written back to `game` and not just defaulted locally; the dereference below relies on it.
    if (!game.tableLevel) game.tableLevel = 1;
    const bool broke = gold() < roomLimit(1, "lowerLimit");
    const char* key = *game.tableLevel == 1 || broke ? "TOO_LESS_GOLD3" : "TOO_LESS_GOLD2";
    auto goNow = [] {
        game.lessToContinueLayer = nullptr;
        // Gold is read at the click, since it may have changed while the offer was open. A player
        // still below the level 1 limit leaves the table instead of looking for another.
        if (gold() < roomLimit(1, "lowerLimit")) {
            if (atTable()) backToHall();
        } else {
            quickEntryTable(game.tipLayer);
        }
    };
    auto outside = [] {
        game.lessToContinueLayer = nullptr;
        if (atTable()) backToHall();
    };
    game.lessToContinueLayer =
        utils::popupHooks().goThere(game.tipLayer, text(key), goNow, outside, engine::Node::kInvalidTag);
}

bool checkVmWarn(const engine::NodePtr& parent, std::optional<int> level, std::function<void()> continueStep) {
    auto* layer = asMainLayer(parent);
    // warningTips may still refer to a closed dialog; only one that has a parent is on screen.
    if (layer && layer->warningTips && layer->warningTips->parent()) return true;
    if (!level) return false;
    const auto band = TABLE_VM_WARNING.find(*level);
    // A level without a warning band never warns: the automatic ready goes on.
    if (band == TABLE_VM_WARNING.end()) return false;
    // The lower end is included and the upper one is not: a band of 1000 to 2000 warns at 1000 and
    // 1999, but not at 2000 or 999.
    if (!(band->second.low <= gold() && gold() < band->second.high)) return false;

    std::weak_ptr<engine::Node> weakParent = parent;
    auto payVm = [weakParent, level, continueStep] {
        // continueStep serves as both close and fail step, so the automatic ready also goes on
        // when the purchase closes or fails.
        paySingleGoods(weakParent.lock(), level, continueStep, SOURCE::TABLE_LESS, continueStep);
    };
    auto dialog = utils::popupHooks().question(nullptr, Language::format("TOO_LESS_TO_PLAY", band->second.high),
                                               text("PAY_VM"), payVm, 0, text("CONTINUE_READY"), continueStep);
    if (game.tipLayer && dialog) game.tipLayer->addChild(dialog, kOfferDepth, TAG::POP_VIEW);
    if (layer) layer->warningTips = dialog;
    return true;
}

void quickEntryTable(const engine::NodePtr& parent, std::optional<int> targetLevel) {
    const int target = targetLevel ? *targetLevel : utils::getCanEntryLevel();
    // A target below 1 means there is no level to enter. At level 1, or with no level set, relief
    // is asked for; from a higher level the layer goes back to the hall.
    if (target < 1) {
        if (game.tableLevel.value_or(1) < 2) {
            utils::brokeReq(game.tableLevel);
        } else if (auto* layer = asMainLayer(parent)) {
            layer->onBackToHall();
        }
        return;
    }
    if (atTable()) {
        changeTableReq(parent, std::nullopt, target);
        return;
    }
    Net.enterTraceTableHandle(target, game.sessionId, 0, 1, 0, "");
}

void changeTableReq(const engine::NodePtr&, std::optional<int>, std::optional<int> level) {
    // The old table's info is dropped before the request goes out. An absent `level` also empties
    // game.tableLevel.
    game.tableInfo = nullptr;
    hooks().clearAsyncInQue();
    game.tableLevel = level;
    Net.changeTableHandle(level, game.sessionId);
}

void requestEntryTable(const engine::NodePtr&, std::optional<int>, std::optional<int> level,
                       std::optional<std::int64_t> tableId, std::optional<std::string> password) {
    // Absent values are sent as level 1, table 0 and an empty password, so reEntry() sends level 1
    // together with the current table id.
    Net.enterTableHandle(level.value_or(1), game.sessionId, tableId.value_or(0), password.value_or(""));
}

void reEntry(const engine::NodePtr& parent) {
    requestEntryTable(parent, std::nullopt, std::nullopt, game.tableId, std::nullopt);
}

void requestEntryCodeTable(const engine::NodePtr& parent, std::int64_t tableId, const std::string& password) {
    requestEntryTable(parent, std::nullopt, game.tableLevel, tableId, password);
}

void requestEntryTableByTableId(const engine::NodePtr& parent, std::int64_t tableId) {
    if (tableId > 0) {
        const std::string digits = std::to_string(tableId);
        // The first digit of the id is the type and the second the level: 12034 is type 1, level
        // 2. A one-digit id has no level. Only type 1 is checked against the gold, and an offer
        // there drops the request.
        const int type = digits[0] - '0';
        const std::optional<int> level =
            digits.size() > 1 ? std::optional<int>(digits[1] - '0') : std::nullopt;
        if (type == 1 && checkVmEnough(parent, level)) return;
    }
    requestEntryTable(parent, std::nullopt, std::nullopt, tableId, std::nullopt);
}

bool checkVmLimit(const nlohmann::json& record) {
    const auto roomId = utils::wholeField(record, "roomId");
    // A record without a room id, or with one missing from game.rooms, passes as within the
    // limits.
    if (!roomId || !game.rooms.count(static_cast<int>(*roomId))) return false;
    const int level = static_cast<int>(*roomId);
    const std::int64_t upperLimit = roomLimit(level, "upperLimit");
    // An upper limit of 0 is no limit.
    if (upperLimit > 0 && gold() > upperLimit) {
        openTooMuchGold([] { quickEntryTable(game.tipLayer); }, nullptr);
        return true;
    }
    if (gold() < roomLimit(level, "lowerLimit")) {
        showVmNotEnough(game.tipLayer, level, [] { showLessToContinue(); }, SOURCE::TABLE_BROKEN);
        return true;
    }
    return false;
}

int posToLocation(double seat) {
    // Written as a negated range so that NaN is refused too.
    if (!(seat >= 0 && seat < kSeats)) return kNoLocation;
    const auto own = static_cast<std::int64_t>(std::floor(game.myRoomPos.value_or(0) + 0.5));
    const auto server = static_cast<std::int64_t>(std::floor(seat + 0.5));
    // With five seats and the own seat 2, server seat 4 gives 5 - 2 + 4 = 7 and so location 2; the
    // own seat gives 5, which mod() keeps as 5.
    return static_cast<int>(mod(kSeats - own + server, kSeats));
}

int posToLocation(const nlohmann::json& seat) {
    if (!seat.is_number()) return kNoLocation;
    return posToLocation(seat.get<double>());
}

// The result takes the sign of `a`, and a multiple of `a` gives `a` itself instead of 0: mod(7, 5)
// is 2, mod(-2, 5) is 3, mod(5, 5) is 5. Only x = 0 or a = 0 gives 0.
std::int64_t mod(std::int64_t x, std::int64_t a) {
    if (a == 0 || x == 0) return 0;
    std::int64_t r = x % a;
    if (r != 0 && ((r < 0) != (a < 0))) r += a;
    return r == 0 ? a : r;
}

Hooks& hooks() { return hooksStore(); }

// Assigns into the same object, so a reference taken from hooks() stays valid.
void resetHooks() { hooksStore() = defaultHooks(); }

}  // namespace TableGlobalFun
