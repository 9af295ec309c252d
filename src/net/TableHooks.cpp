/*
 * Keeps the one set of card table hooks that the whole process shares, built on first use with
 * callables that do nothing. No slot starts empty, because calling an empty std::function throws
 * std::bad_function_call.
 */
#include "net/TableHooks.h"

namespace {

TableScreenHooks defaults() {
    TableScreenHooks h;
    const TableScreenHooks::Entry none = [](MainLayer&, const TableScreenHooks::Record&) {};
    // An Entry slot added to the struct must be listed here too, or it stays empty.
    for (auto entry : {&TableScreenHooks::onGameStart, &TableScreenHooks::onGameEnd, &TableScreenHooks::onFollowVm,
                       &TableScreenHooks::onAddVm, &TableScreenHooks::onGiveUp, &TableScreenHooks::onCompareCard,
                       &TableScreenHooks::onSeeCard, &TableScreenHooks::onAllIn, &TableScreenHooks::notifyChips,
                       &TableScreenHooks::onReady, &TableScreenHooks::onEntry, &TableScreenHooks::onKick,
                       &TableScreenHooks::onUpdatePlayer, &TableScreenHooks::onSendExpression,
                       &TableScreenHooks::onSendChat})
        h.*entry = none;
    h.onLeave = [](MainLayer&, const TableScreenHooks::Record&, bool) {};
    h.reverseOperate = [](MainLayer&) {};
    h.updatePlayerNetState = [](MainLayer&, int, bool) {};
    h.cardTable = []() -> MainLayer* { return nullptr; };
    h.restoreStakeStep = [](MainLayer&) {};
    return h;
}

}  // namespace

TableScreenHooks& tableScreenHooks() {
    static TableScreenHooks hooks = defaults();
    return hooks;
}

// Assigns into the same object, so references handed out earlier stay valid.
void resetTableScreenHooks() { tableScreenHooks() = defaults(); }
