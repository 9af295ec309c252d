/*
 * Keeps a map of holds keyed by reply id, which blocks a second paid request of the same kind.
 * sendPaidRequest adds a hold and starts its timer; the reply handler installed on `Net` releases
 * it, and release runs the waiting steps. If the timer fires first, a wealth re-read is sent, and
 * its answer releases the hold instead.
 */
#include "utils/PaidRequest.h"

#include <map>
#include <utility>
#include <vector>

#include "engine/Director.h"
#include "net/NET_CONFIG.h"
#include "net/Net.h"

namespace utils {
namespace {

struct Hold {
    engine::TimerHandle timer = 0;
    bool askedWealth = false;  // a re-read went out after the time-out: its answer settles
    std::vector<std::function<void()>> settled;
};

std::map<int, Hold>& holds() {
    static std::map<int, Hold> held;
    return held;
}

// The steps are moved out and the hold erased before any step runs, so a step may send a new
// request of the same kind. An id without a hold is ignored.
void release(int replyId) {
    auto& held = holds();
    auto it = held.find(replyId);
    if (it == held.end()) return;
    engine::Director::instance().scheduler().unschedule(it->second.timer);
    std::vector<std::function<void()>> settled = std::move(it->second.settled);
    held.erase(it);
    for (auto& step : settled)
        if (step) step();
}

void onReplyHandled(int id) {
    if (id == NET_CONFIG::MSG_RSP_UPDATE_WEALTH) {
        // Ids are collected first because release erases from the map being walked. Holds that
        // have not asked are skipped: a wealth answer 5 seconds after sending settles nothing.
        std::vector<int> answered;
        for (const auto& [replyId, hold] : holds())
            if (hold.askedWealth) answered.push_back(replyId);
        for (int replyId : answered) release(replyId);
    }
    release(id);
}

// The hold's re-read: sent while connected, asked again each period until answered (a re-read
// sent on a fresh connection before its login may go unanswered).
void scheduleReread(int replyId) {
    holds()[replyId].timer = engine::Director::instance().scheduler().scheduleOnce(
        [replyId] {
            auto it = holds().find(replyId);
            if (it == holds().end()) return;
            if (Net.isConnect) {
                it->second.askedWealth = true;
                Net.updateUserGold();
            }
            // scheduleOnce fires a single time, so the timer is set again even while disconnected:
            // attempts come at 10, 20, 30 seconds.
            scheduleReread(replyId);
        },
        kPaidRequestTimeout);
}

}  // namespace

bool paidRequestHeld(int replyId) { return holds().count(replyId) != 0; }

bool sendPaidRequest(int replyId, const std::function<bool()>& send, std::function<void()> settled) {
    if (paidRequestHeld(replyId)) return false;
    // Read before `send` runs, so the decision to hold rests on the connection state at the moment
    // of sending.
    const bool connected = Net.isConnect;
    if (!send() || !connected) return true;
    Net.onReplyHandled = onReplyHandled;
    holds()[replyId].settled.push_back(std::move(settled));
    scheduleReread(replyId);
    return true;
}

bool whenPaidRequestSettled(int replyId, std::function<void()> settled) {
    auto it = holds().find(replyId);
    if (it == holds().end()) return false;
    it->second.settled.push_back(std::move(settled));
    return true;
}

void resetPaidRequests() {
    auto& held = holds();
    for (auto& [id, hold] : held) engine::Director::instance().scheduler().unschedule(hold.timer);
    held.clear();
}

}  // namespace utils
