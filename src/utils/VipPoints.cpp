#include "utils/VipPoints.h"

#include <algorithm>
#include <deque>

#include <nlohmann/json.hpp>

#include "engine/CheckedMath.h"
#include "game.h"
#include "utils/PlayerValues.h"

namespace utils {
namespace {

// Cards one side has counted that the other side has not brought yet. Only a handful can be
// open at a time (one purchase in flight); the cap keeps a server that never sends its notice
// from growing the list.
constexpr std::size_t kMaxOpen = 8;

struct Open {
    std::deque<std::int64_t> byPurchase, byNotice;  // card ids
    std::optional<std::int64_t> purchasing;         // the card of the purchase in flight
};
Open& open() {
    static Open state;
    return state;
}

void remember(std::deque<std::int64_t>& list, std::int64_t card) {
    list.push_back(card);
    while (list.size() > kMaxOpen) list.pop_front();
}

// Takes one entry of that card off the list; false when there is none.
bool takeOff(std::deque<std::int64_t>& list, std::int64_t card) {
    const auto it = std::find(list.begin(), list.end(), card);
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

void addToTotal(std::int64_t points) {
    if (!game.player.is_object()) game.player = nlohmann::json::object();
    const std::int64_t total = wholeField(game.player, "totalPay").value_or(0);
    game.player["totalPay"] = engine::saturatingAdd(total, points);
}

}  // namespace

void openVipPurchase(std::int64_t cardId) {
    open().purchasing = cardId;
    open().byNotice.clear();
}

void countPurchasePoints(std::int64_t points) {
    Open& o = open();
    if (points != 0 && o.purchasing) {
        if (!takeOff(o.byNotice, *o.purchasing)) {
            addToTotal(points);
            remember(o.byPurchase, *o.purchasing);
        }
    } else if (points != 0) {
        addToTotal(points);
    }
    closeVipPurchase();
}

void closeVipPurchase() {
    open().purchasing.reset();
    open().byNotice.clear();
}

void countNoticePoints(std::int64_t points, std::optional<std::int64_t> cardType) {
    Open& o = open();
    if (cardType && takeOff(o.byPurchase, *cardType)) return;
    addToTotal(points);
    // Only a card's notice that arrives while that card's purchase waits for its reply can be
    // that purchase's.
    if (cardType && o.purchasing == cardType) remember(o.byNotice, *cardType);
}

void resetVipPoints() { open() = Open{}; }

}  // namespace utils
