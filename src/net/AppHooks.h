#pragma once
// What the connection's handlers ask of the services and screens above them: the app fills
// these in at start-up (init::installScreenHooks); the defaults do nothing.

#include <cstdint>
#include <functional>
#include <optional>

struct AppHooks {
    // The standard login of utils (account and password from the account store).
    std::function<void()> login;
    // The lobby's table entry at the level (the hundred-player room after a login there).
    std::function<void(int level)> enterTable;
    // TableGlobalFun's seat mapping: server seat 0..4 -> screen location 1..5, -1 for none.
    std::function<int(int seat)> posToLocation;
    // The friend whose chat screen is open (`FriendChatLayer` of game, running); nothing
    // when none is.
    std::function<std::optional<std::int64_t>()> openChatUid;
};

AppHooks& appHooks();
void resetAppHooks();  // back to the defaults (tests)
