#include "utils/PaidRequest.h"

#include <map>

#include "engine/Director.h"
#include "net/Net.h"

namespace utils {
namespace {

std::map<int, engine::TimerHandle>& holds() {
    static std::map<int, engine::TimerHandle> held;
    return held;
}

void release(int replyId) {
    auto& held = holds();
    auto it = held.find(replyId);
    if (it == held.end()) return;
    engine::Director::instance().scheduler().unschedule(it->second);
    held.erase(it);
}

}  // namespace

bool paidRequestHeld(int replyId) { return holds().count(replyId) != 0; }

bool sendPaidRequest(int replyId, const std::function<bool()>& send) {
    if (paidRequestHeld(replyId)) return false;
    const bool connected = Net.isConnect;
    if (!send() || !connected) return true;
    Net.onReplyHandled = [](int id) { release(id); };
    holds()[replyId] = engine::Director::instance().scheduler().scheduleOnce(
        [replyId] {
            holds().erase(replyId);
            if (Net.isConnect) Net.updateUserGold();
        },
        kPaidRequestTimeout);
    return true;
}

void resetPaidRequests() {
    auto& held = holds();
    for (auto& [id, timer] : held) engine::Director::instance().scheduler().unschedule(timer);
    held.clear();
}

}  // namespace utils
