#pragma once
// The entry: the first code of the client. It installs the error hook, sets the resource search
// path, reads the base configuration and hands over to the start-up updater, which in the end
// makes the application object and runs it.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace engine {
class NativeHost;
}
class LoadApp;

namespace entry {

// The error report: a line of 40 dashes, the report text (prefix, message, newline, trace,
// newline), 40 dashes again, all to stderr; then the report text is posted. Anything that
// goes wrong while posting is swallowed. run() makes it the handler of the engine's error
// guard, so every exception that escapes a callback of the frame loop ends up here.
void errorHook(const std::string& message, const std::string& trace = "");
// What the report text looks like.
std::string errorReport(const std::string& message, const std::string& trace);

struct Hooks {
    // `postError` of the log posts.
    std::function<void(const std::string& report)> postError;
};
Hooks& hooks();

struct Options {
    std::string resourceDir;  // "res" of the client
};

// Runs the entry sequence; the returned updater holds the application object. Told each step's
// name ("error hook", "memory", "search paths", "config", "updater") when an observer is given.
std::unique_ptr<LoadApp> run(const Options& options, engine::NativeHost* host,
                             const std::function<void(std::string_view step)>& observer = {});

// Reads settings.json of the writable folder into Settings; a file that is not a JSON object
// counts as none. The entry does it first.
void readSettings();

void reset();  // tests

}  // namespace entry
