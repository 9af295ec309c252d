/*
 * Keeps one process-wide set of start-up hooks, built from the defaults on first use and replaced
 * whole by a reset.
 */
#include "startupdate/SplashHooks.h"

#include <engine/Director.h>

namespace splash {

namespace {

Hooks defaults() {
    Hooks h;
    h.externalLogin = [] {};
    h.exit = [] { engine::Director::instance().end(); };
    return h;
}

}  // namespace

Hooks& hooks() {
    static Hooks h = defaults();
    return h;
}

void resetHooks() { hooks() = defaults(); }

}  // namespace splash

void endApplication() {
    // An emptied exit hook still ends the frame loop.
    if (splash::hooks().exit)
        splash::hooks().exit();
    else
        engine::Director::instance().end();
}
