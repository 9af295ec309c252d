#include "utils/VipPoints.h"

#include <algorithm>
#include <deque>

#include <nlohmann/json.hpp>

#include "engine/CheckedMath.h"
#include "game.h"
#include "utils/PlayerValues.h"

namespace utils {
namespace {

// Amounts one side has added that the other has not brought yet. Only a handful can be open
// at a time (one purchase in flight); the cap keeps a server that never sends its notice from
// growing the list.
constexpr std::size_t kMaxOpen = 8;

struct Open {
    std::deque<std::int64_t> byPurchase, byNotice;
    bool purchasing = false;
};
Open& open() {
    static Open state;
    return state;
}

void remember(std::deque<std::int64_t>& list, std::int64_t points) {
    list.push_back(points);
    while (list.size() > kMaxOpen) list.pop_front();
}

// Takes one entry of that amount off the list; false when there is none.
bool takeOff(std::deque<std::int64_t>& list, std::int64_t points) {
    const auto it = std::find(list.begin(), list.end(), points);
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

void openVipPurchase() {
    open().purchasing = true;
    open().byNotice.clear();
}

void countPurchasePoints(std::int64_t points) {
    Open& o = open();
    const bool noticed = points != 0 && takeOff(o.byNotice, points);
    if (!noticed && points != 0) {
        addToTotal(points);
        remember(o.byPurchase, points);
    }
    closeVipPurchase();
}

void closeVipPurchase() {
    open().purchasing = false;
    open().byNotice.clear();
}

void countNoticePoints(std::int64_t points) {
    Open& o = open();
    if (points != 0 && takeOff(o.byPurchase, points)) return;
    addToTotal(points);
    // Only a notice that arrives while a purchase waits for its reply can be that purchase's.
    if (o.purchasing && points != 0) remember(o.byNotice, points);
}

void resetVipPoints() { open() = Open{}; }

}  // namespace utils
