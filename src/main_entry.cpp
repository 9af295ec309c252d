/*
 * Runs the start-up steps in a fixed order and gathers errors in one place. run() points both the
 * init hook and the engine's error guard at errorHook(), which prints a report and passes it to
 * the replaceable postError hook. It then reads the settings, registers the function that makes
 * MyApp, and starts the updater, which calls that function when it is done.
 */
#include "main_entry.h"

#include <iostream>
#include <string>

#include <engine/Director.h>
#include <engine/ErrorBoundary.h>
#include <engine/FileUtils.h>
#include <engine/Json.h>
#include <engine/Log.h>

#include "MyApp.h"
#include "utils/LogPost.h"
#include "Settings.h"
#include "config.h"
#include "game.h"
#include "init.h"
#include "loader/LoadApp.h"

namespace entry {
namespace {

const std::string kDashes(40, '-');
constexpr const char* kSettingsFile = "settings.json";

Hooks defaultHooks() {
    Hooks h;
    h.postError = [](const std::string& report) { ::postError(report); };
    return h;
}

// Built on first use, so hooks() works even when called from another file's static initialiser.
Hooks& hookSlot() {
    static Hooks h = defaultHooks();
    return h;
}

}  // namespace

Hooks& hooks() { return hookSlot(); }

// Deployment settings from the writable folder; a file that is not a JSON object counts as none.
void readSettings() {
    engine::FileUtils& files = engine::FileUtils::shared();
    const std::string path = files.writablePath() + kSettingsFile;
    std::optional<std::string> text = files.readFile(path);
    // With no file, Settings keeps what it already holds.
    if (!text) return;
    nlohmann::json object = engine::readJson(*text);
    if (!object.is_object()) {
        ENGINE_LOG(Warn) << path << " is not a JSON object; ignored";
        return;
    }
    Settings::setObject(std::move(object));
}

std::string errorReport(const std::string& message, const std::string& trace) {
    return "[client error] " + message + "\n" + trace + "\n";
}

void errorHook(const std::string& message, const std::string& trace) {
    const std::string report = errorReport(message, trace);
    // Printed before the post, so the report is on stderr even when posting fails.
    std::cerr << kDashes << "\n" << report << kDashes << std::endl;
    try {
        // The hook may have been set to an empty function, which would throw if called.
        if (hookSlot().postError) hookSlot().postError(report);
    } catch (...) {
    }
}

std::unique_ptr<LoadApp> run(const Options& options, engine::NativeHost* host,
                             const std::function<void(std::string_view)>& observer) {
    auto step = [&](std::string_view name) {
        ENGINE_LOG(Debug) << "entry: " << name;
        if (observer) observer(name);
    };

    game.nativeHost = host;

    // Comes first so that errors in the later steps are already reported.
    step("error hook");
    init::hooks().reportError = [](const std::string& message) { errorHook(message); };
    // C++ keeps no call trace of a caught exception; the kind of callback stands in for it.
    engine::errors::setHandler(
        [](const std::string& message, const std::string& where) { errorHook(message, "in " + where); });

    // Memory is owned by the objects themselves; there is no collector to tune.
    step("memory");

    step("search paths");
    if (!options.resourceDir.empty()) engine::FileUtils::shared().addSearchPath(options.resourceDir);

    step("config");
    // On the desktop this is a second read: main reads the settings before run() because it needs
    // the device platform earlier.
    readSettings();
    CONFIG_SCREEN_WIDTH = engine::Director::instance().visibleSize().width;

    step("updater");
    // Has to be registered before loader->run() below. A null result tells the updater that no
    // application was made; otherwise the shared_ptr<void> keeps the MyApp alive without showing
    // its type.
    LoadApp::registerEntrance(std::string(GAME_ENTRANCE), []() -> std::shared_ptr<void> {
        std::shared_ptr<MyApp> made = MyApp::load();
        if (!made) return nullptr;
        made->run();
        return made;
    });
    auto loader = std::make_unique<LoadApp>(startupParams(), host);
    loader->run(true);
    return loader;
}

void reset() {
    hookSlot() = defaultHooks();
    engine::errors::setHandler({});
}

}  // namespace entry
