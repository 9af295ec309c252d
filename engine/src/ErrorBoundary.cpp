/*
 * Holds one handler for uncaught exceptions and reports them to the log and then to it. report()
 * is noexcept, so a failure in the handler or in logging ends here.
 */
#include "engine/ErrorBoundary.h"

#include <exception>

#include "engine/Log.h"

namespace engine::errors {
namespace {

Handler& slot() {
    static Handler handler;
    return handler;
}

}  // namespace

// Returns the earlier handler, so a caller can put it back later.
Handler setHandler(Handler handler) { return std::exchange(slot(), std::move(handler)); }

void report(const char* where, const char* message) noexcept {
    try {
        ENGINE_LOG(Error) << "uncaught exception in " << where << ": " << message;
        // A copy: the handler may install another one while it runs.
        if (Handler handler = slot()) handler(message, where);
    } catch (const std::exception& e) {
        try {
            ENGINE_LOG(Error) << "the error handler failed too: " << e.what();
        } catch (...) {
        }
    } catch (...) {
    }
}

}  // namespace engine::errors
