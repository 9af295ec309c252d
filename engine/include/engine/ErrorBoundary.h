#pragma once
// The one guard around every callback the frame loop runs. An exception that escapes a
// callback ends that callback only: it is logged with where it happened and handed to the
// installed handler (the application reports it), and the loop goes on with the next
// callback. The guard is a plain try block: nothing is allocated and nothing is paid while
// nothing throws.
//
// Guards may nest (a guarded timer that dispatches a guarded event): the innermost one
// catches, so each exception is reported once.

#include <exception>
#include <functional>
#include <string>
#include <utility>

namespace engine::errors {

// `message` is the exception's text; `where` names the kind of callback ("timer", "touch
// began", "http completion", ...).
using Handler = std::function<void(const std::string& message, const std::string& where)>;

// One handler for the process; an empty one leaves only the log line. Returns the old one.
Handler setHandler(Handler handler);

// Logs and hands on an exception caught at `where`. Never throws: a handler that throws is
// logged and ignored.
void report(const char* where, const char* message) noexcept;

// Runs `callback` under the guard; false when it ended with an exception.
template <typename Callback>
bool guard(const char* where, Callback&& callback) noexcept {
    try {
        std::forward<Callback>(callback)();
        return true;
    } catch (const std::exception& e) {
        report(where, e.what());
    } catch (...) {
        report(where, "unknown exception");
    }
    return false;
}

}  // namespace engine::errors
