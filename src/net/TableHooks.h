#pragma once
// What the card table's handlers hand to the card table itself: its round controller, its
// seats' off-line marks, its chat lines and its stake steps. The card table is a screen; the
// app fills these in at start-up (init::installScreenHooks). The defaults do nothing, and
// `cardTable` finds none. The handlers' own slots (tableHooks, chatHooks of `Net`) call these
// unless a test put its recorder there.

#include <functional>

#include <nlohmann/json.hpp>

class MainLayer;

struct TableScreenHooks {
    using Record = nlohmann::json;
    using Entry = std::function<void(MainLayer& layer, const Record& record)>;
    // The round controller.
    Entry onGameStart, onGameEnd, onFollowVm, onAddVm, onGiveUp, onCompareCard, onSeeCard, onAllIn, notifyChips,
        onReady, onEntry, onKick, onUpdatePlayer, onSendExpression, onSendChat;
    std::function<void(MainLayer& layer, const Record& record, bool beKick)> onLeave;
    std::function<void(MainLayer& layer)> reverseOperate;
    // The off-line mark at a screen location (add true: shown).
    std::function<void(MainLayer& layer, int location, bool add)> updatePlayerNetState;
    // The running main layer when it is the card table's, else nullptr.
    std::function<MainLayer*()> cardTable;
    // A refused raise: the card table's stake step goes back to the one before it, if any.
    std::function<void(MainLayer& table)> restoreStakeStep;
};

TableScreenHooks& tableScreenHooks();
void resetTableScreenHooks();  // back to the defaults (tests)
