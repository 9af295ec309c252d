/*
 * Sets up an update from end to end and records what it reports. install and installCurrent write
 * the state on disk, server holds what is offered, and runUpdate starts the loader with a handler
 * that appends to events. ended, outcome, states and progress all read that list, which runUpdate
 * empties first. The modules behind it are shared by the process, so the destructor resets them
 * for the next test.
 */
#pragma once
// An updater over a packaged resource folder of its own and a live update server on
// 127.0.0.1, on the fake clock, playing an Android device on WiFi with channel 4.

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "config.h"
#include "engine/Device.h"
#include "engine/FileUtils.h"
#include "engine/NativeHost.h"
#include "engine/Network.h"
#include "engine/ScratchFolder.h"
#include "loader/LoadApp.h"
#include "loader/LoadDevice.h"
#include "loader/LoaderFile.h"
#include "loader/loader.h"
#include "sim/update/UpdateServer.h"
#include "support/EngineTest.h"
#include "support/NetPump.h"
#include "tq_framework/net/HTTP.h"

namespace loadertest {

using nlohmann::json;
using Files = std::map<std::string, std::string>;

// One call of the loader's handler. value is a string for state, success and fail and an integer
// for progress; the readers below rely on this, as get throws on a mismatched type.
struct Event {
    std::string name;
    json value;
};

class UpdaterFixture : public testsupport::EngineTest {
public:
    UpdaterFixture() {
        files().setWritablePathOverride(folder.path());
        engine::Device::shared().setPlatform("android");
        host.setHostInfo({{"channelId", 4}});
        files().addSearchPath(packageDir());
        // The lambda holds this, so the destructor has to clear the entrances before the fixture
        // is gone.
        LoadApp::registerEntrance(std::string(GAME_ENTRANCE), [this]() -> std::shared_ptr<void> {
            ++appRuns;
            return std::make_shared<int>(1);
        });
    }
    ~UpdaterFixture() override {
        updaterApp.reset();
        loader::reset();
        loader_device::reset();
        loader_file::resetLogLevel();
        LoadApp::resetEntrances();
        tq::HTTP::reset();
        engine::Device::shared().reset();
        engine::Network::shared().reset();
        files().reset();
    }

    static engine::FileUtils& files() { return engine::FileUtils::shared(); }
    // Ends in a slash, as work() does, because callers join relative paths straight to it.
    std::string packageDir() const { return folder / "pkg/"; }
    std::string work() const { return folder / ".data/.loader/"; }

    // The installed package: its files and its index, which names this server's version file.
    void install(const Files& packaged, std::int64_t version, const json& patch = json::object()) {
        packagedFiles = packaged;
        json index = server.indexOf(packaged, version);
        // The patch goes on last and wins over the generated value; a null stays in the file as
        // null. Files of an earlier install are not removed.
        for (const auto& [name, value] : patch.items()) index[name] = value;
        for (const auto& [path, bytes] : packaged) scratch::writeBytes(packageDir() + path, bytes);
        scratch::writeBytes(packageDir() + "resindex.txt", index.dump());
    }
    // A version already downloaded and made current by an earlier start.
    void installCurrent(const Files& changed, std::int64_t version, const json& patch = json::object()) {
        json index = server.indexOf(changed, version);
        for (const auto& [name, value] : patch.items()) index[name] = value;
        // Version 10 with res/b.txt lands in 10/res/b.txt under work().
        for (const auto& [path, bytes] : changed) scratch::writeBytes(work() + std::to_string(version) + "/" + path, bytes);
        scratch::writeBytes(work() + "resindex.txt.curr", index.dump());
    }

    void makeUpdater(LoadAppParams params = startupParams()) {
        // The new LoadApp is built before the assignment destroys an old one, so a test that wants
        // a fresh start resets updaterApp first.
        updaterApp = std::make_unique<LoadApp>(std::move(params), &host);
    }

    // init + update straight on the protocol module; true when it ended within the pump.
    bool runUpdate(double realLimit = 10) {
        if (!updaterApp) makeUpdater();
        // Old events would make ended() true at once and stop the pump before the new run got
        // anywhere.
        events.clear();
        loader::init();
        loader::update(handler());
        return waitForEnd(realLimit);
    }
    loader::Handler handler() {
        return [this](const std::string& name, const json& value) { events.push_back({name, value}); };
    }
    bool waitForEnd(double realLimit = 10) {
        test_support::PumpOptions options;
        options.realLimitSeconds = realLimit;
        // An open alert stops the pump too, as the run then waits for a button. A true result can
        // thus mean a prompt, with outcome() still empty.
        return test_support::pumpUntil(
            clock, [this] { return ended() || loader_device::openAlert(); }, {}, options);
    }
    bool ended() const {
        for (const Event& e : events)
            if (e.name == "success" || e.name == "fail") return true;
        return false;
    }
    // "success: updateSuccess", "fail: errorUnknown", or "" while running.
    std::string outcome() const {
        for (const Event& e : events)
            if (e.name == "success" || e.name == "fail") return e.name + ": " + e.value.get<std::string>();
        return "";
    }
    std::vector<std::string> states() const {
        std::vector<std::string> out;
        for (const Event& e : events)
            if (e.name == "state") out.push_back(e.value.get<std::string>());
        return out;
    }
    std::vector<int> progress() const {
        std::vector<int> out;
        for (const Event& e : events)
            if (e.name == "progress") out.push_back(e.value.get<int>());
        return out;
    }
    // What the game would read for a resource path through the search paths.
    std::string gameReads(const std::string& path) const {
        // The search paths are tried in order, so the bytes tell which folder serves. The
        // bracketed results keep a missing or unreadable file apart from an empty one.
        const std::string full = files().fullPathForFilename(path);
        return full.empty() ? std::string("<none>") : files().readFile(full).value_or("<unreadable>");
    }

    scratch::ScratchFolder folder;
    engine::DesktopNativeHost host{director.scheduler(), engine::Device::shared()};
    test_support::UpdateServer server;
    // Declared after host, whose address it is given, so it is destroyed first.
    std::unique_ptr<LoadApp> updaterApp;
    Files packagedFiles;
    std::vector<Event> events;
    int appRuns = 0;
};

}  // namespace loadertest
