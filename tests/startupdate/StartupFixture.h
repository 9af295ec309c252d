/*
 * Gives start-up tests a known set of process-wide state and takes it down again afterwards. The
 * constructor sets the globals, makeApp and runSplash build the app and its scene on top of them,
 * and publish and pumpUntil then shape the server's answers and move the fake clock. A test that
 * wants other globals changes them before runSplash.
 */
#pragma once
// A client at its splash: the application object (its configuration download and exit
// counted instead of run), the operator's start-up endpoints on a test server, the desktop
// host standing in for the phone, and a scratch data folder.

#include <memory>
#include <string>

#include <engine/Device.h>
#include <engine/FileUtils.h>
#include <engine/NativeHost.h>
#include <engine/Network.h>

#include "Http_url_config.h"
#include "MyApp.h"
#include "Settings.h"
#include "config.h"
#include "config_extend.h"
#include "engine/ScratchFolder.h"
#include "framework_extend/display.h"
#include "game.h"
#include "net/Net.h"
#include "startupdate/Installer.h"
#include "startupdate/SceneSplash.h"
#include "support/EngineTest.h"
#include "support/NetPump.h"
#include "support/SceneQuery.h"
#include "support/StartupHttp.h"
#include "tq_framework/net/HTTP.h"
#include "update/LayerUpdate.h"

namespace startup_test {

// Client and test server both get this key. The digests written out in ChannelConfigTest were made
// with it, so a new value needs new digests there.
inline const std::string kKey = "abcdefghijklmnopqr";

class StartupFixture : public testsupport::EngineTest {
protected:
    // The resets come before the assignments to game, VERSION_HOST and GAME_CHANNEL_ID, which they
    // could otherwise undo.
    StartupFixture() {
        engine::FileUtils::shared().setWritablePathOverride(folder.path());
        Settings::setObject({{"SIGN_KEY", kKey}});
        startup.state->signKey = kKey;
        resetGame();
        resetConfigExtend();
        LayerUpdate::reset();
        game.VerType = "w";
        game.nativeHost = &host;
        VERSION_HOST = "2.2";
        GAME_CHANNEL_ID = 4;
    }
    // Runs before the members are destroyed, so the app and the HTTP connections go while the
    // server and host still exist, and game is reset while its pointer to host is still valid.
    ~StartupFixture() override {
        myApp.reset();
        tq::HTTP::reset();
        LayerUpdate::reset();
        utils::resetInstaller();
        Net.reset();
        resetGame();
        resetConfigExtend();
        resetHttpUrls();
        resetConfig();
        display::resetScenes();
        Settings::reset();
        engine::Network::shared().reset();
        engine::Device::shared().reset();
        engine::FileUtils::shared().reset();
    }

    MyApp& makeApp() {
        myApp = std::make_unique<MyApp>();
        // The function passed in is dropped, so the start stops at this count and nothing after
        // the download runs.
        myApp->hooks.getConfigData = [this](std::function<void()>) { ++starts; };
        myApp->hooks.exit = [this] { ++exits; };
        startup.pointEndpointSets();
        return *myApp;
    }
    // The splash of a fresh app, entered.
    std::shared_ptr<SceneSplash> runSplash() {
        // An app made earlier by the test is kept, together with what the test changed after
        // makeApp.
        if (!myApp) makeApp();
        auto scene = SceneSplash::create();
        director.runWithScene(scene);
        frame();
        return scene;
    }
    // realLimit is in real seconds, unlike the fake clock being moved; the result is false when
    // done did not come true in that time.
    bool pumpUntil(const std::function<bool()>& done, double realLimit = 5) {
        test_support::PumpOptions o;
        o.realLimitSeconds = realLimit;
        return test_support::pumpUntil(clock, done, {}, o);
    }
    void publish(const std::function<void(test_support::startup_http_script::Published&)>& f) {
        startup.state->with([&](test_support::startup_http_script::Published& p) { f(p); });
    }
    // Fake time in seconds, the scale on which retry pauses are measured.
    double now() const { return director.scheduler().now(); }

    scratch::ScratchFolder folder;
    test_support::StartupHttp startup;
    // game.nativeHost points at this member, so it must outlive every use through game.
    engine::DesktopNativeHost host{director.scheduler(), engine::Device::shared()};
    std::unique_ptr<MyApp> myApp;
    int starts = 0;
    int exits = 0;
};

}  // namespace startup_test
