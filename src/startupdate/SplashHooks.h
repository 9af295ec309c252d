#pragma once
// What the splash and the updater need of the application object, filled in by the app while
// it exists. The defaults do what can be done without it: no game start, no external login,
// and the end of the frame loop for an exit.

#include <functional>

namespace splash {

struct Hooks {
    // startGame of the application object; empty: there is no app to start.
    std::function<void()> startGame;
    // The external login of a channel with the start-up's own callback.
    std::function<void()> externalLogin;
    // Ends the application.
    std::function<void()> exit;
};
Hooks& hooks();
void resetHooks();

}  // namespace splash

// Ends the application (the exit hook).
void endApplication();
