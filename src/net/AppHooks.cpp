/*
 * Keeps one process-wide set of hooks, prefilled with callable defaults, because calling an empty
 * std::function would throw.
 */
#include "net/AppHooks.h"

namespace {

AppHooks defaults() {
    AppHooks h;
    h.login = [] {};
    h.enterTable = [](int) {};
    h.posToLocation = [](int) { return -1; };
    h.openChatUid = []() -> std::optional<std::int64_t> { return std::nullopt; };
    return h;
}

}  // namespace

AppHooks& appHooks() {
    static AppHooks hooks = defaults();
    return hooks;
}

void resetAppHooks() { appHooks() = defaults(); }
