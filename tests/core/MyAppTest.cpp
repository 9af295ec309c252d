/*
 * Drives MyApp through start-up, connecting, heartbeats, reconnects and app events against a game
 * server that runs inside the test. Time comes from the test clock and the server only gets its
 * turn when polled, so tests wait with the fixture's pump helpers rather than by sleeping. Hooks
 * on the app and on Net count or hold back steps such as login and exit. Nearly everything the app
 * touches is global, including game, Net and PORT, so the fixture sets it up before each test and
 * puts it back afterwards. A test calls makeApp before connect, because makeApp supplies the
 * server's address.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <engine/Device.h>
#include <engine/FileUtils.h>
#include <engine/Network.h>

#include "MyApp.h"
#include "Settings.h"
#include "engine/ScratchFolder.h"
#include "framework_extend/display.h"
#include "dialog/NoticeBack.h"
#include "game.h"
#include "tq_framework/IAPWrapper.h"
#include "init.h"
#include "net/NET_CONFIG.h"
#include "net/Net.h"
#include "startupdate/SceneSplash.h"
#include "support/StartupHttp.h"
#include "Http_url_config.h"
#include "update/LayerUpdate.h"
#include "tq_framework/net/HTTP.h"
#include "support/EngineTest.h"
#include "support/NetPump.h"
#include "support/SceneQuery.h"
#include "sim/TestGameServer.h"

namespace {

using engine::NetworkType;
using test_support::TestGameServer;

// The server counts received messages by this number.
constexpr int kHeartbeat = NET_CONFIG::MSG_REQ_HEARTBEAT;

// Holds the server, the start-up answers and the app under test. The counters logins and exits are
// raised by hooks, so a test can tell a step that happened twice from one that happened once.
class MyAppTest : public testsupport::EngineTest {
protected:
    MyAppTest() {
        // Comes first, so that files written from here on land in the scratch folder.
        engine::FileUtils::shared().setWritablePathOverride(folder.path());
        resetGame();
        Net.reset();
        Net.create();
        game.VerType = "n";
        // PORT is where the app connects, so it is aimed at the test server before any app is
        // made.
        PORT = server.port();
        Net.hooks.login = [this] { ++logins; };
        // Some tests add layers to the running scene, so there has to be one from the start.
        director.runWithScene(engine::Scene::create());
    }
    ~MyAppTest() override {
        // The app goes first, because its watchdogs and heartbeat work on Net and game, which are
        // reset below.
        myApp.reset();
        tq::HTTP::reset();  // no kept connection to the start-up server as it goes
        Net.reset();
        resetGame();
        display::resetScenes();
        LayerUpdate::reset();
        resetHttpUrls();
        init::reset();
        engine::Network::shared().reset();
        engine::Device::shared().reset();
        engine::FileUtils::shared().reset();
        PORT = 9001;
    }

    // The app as the start-up makes it, talking to the test server.
    MyApp& makeApp() {
        // When called again, the new app is built before the old one is destroyed, and references
        // to the old one are invalid from then on.
        myApp = std::make_unique<MyApp>();
        game.serverHosts.LOGIN_URL = server.host();
        myApp->hooks.exit = [this] { ++exits; };
        startup.pointEndpointSets();
        return *myApp;
    }

    // Returns whether the condition came true, so callers wrap it in ASSERT_TRUE. The server is
    // polled along the way, as it could not accept or read anything otherwise.
    bool pumpUntil(const std::function<bool()>& done) {
        return test_support::pumpUntil(clock, done, [this] { server.poll(); });
    }
    void pumpFor(double seconds) { test_support::pumpFor(clock, seconds, [this] { server.poll(); }); }

    // Waits for both ends, since the client can count as connected before the server has taken up
    // the connection, and a test that drops it needs the server's side. A failed ASSERT here
    // leaves only this helper, not the calling test.
    void connect() {
        Net.startNetConnect();
        ASSERT_TRUE(pumpUntil([] { return Net.isConnected(); }));
        ASSERT_TRUE(pumpUntil([this] { return server.hasClient(); }));
    }

    scratch::ScratchFolder folder;
    TestGameServer server;
    test_support::StartupHttp startup;
    std::unique_ptr<MyApp> myApp;
    int logins = 0;
    int exits = 0;
};

TEST_F(MyAppTest, TheDevelopmentGameServersPortIsASettingThatFallsBackTo9001) {
    struct Case {
        const char* what;
        nlohmann::json settings;
        const char* environment;
        int port;
    } cases[] = {
        {"no setting", nlohmann::json::object(), "n", 9001},
        {"a number", {{"DEV_GAME_PORT", 19001}}, "n", 19001},
        {"a text", {{"DEV_GAME_PORT", "9011"}}, "n", 9011},
        {"out of range", {{"DEV_GAME_PORT", 70000}}, "n", 9001},
        {"not a number", {{"DEV_GAME_PORT", "90x1"}}, "n", 9001},
        {"the production environment ignores it", {{"DEV_GAME_PORT", 19001}}, "w", 9001},
    };
    // Only the constructor matters here, so the app is built directly and never started. PORT goes
    // back to 9001 in each round so that a port left by the previous row cannot pass for the
    // result; 70000 falls back because ports end at 65535.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Settings::setObject(c.settings);
        game.VerType = c.environment;
        PORT = 9001;
        myApp = std::make_unique<MyApp>();
        EXPECT_EQ(PORT, c.port);
        myApp.reset();
    }
    Settings::reset();
}

TEST_F(MyAppTest, BeforeTheFirstConnectNeitherWatchdogTouchesTheServer) {
    makeApp();
    // Long enough for each watchdog to tick at least once, so the type watchdog already knows the
    // first network type when it changes below.
    pumpFor(2.0);
    engine::Network::shared().setType(NetworkType::Mobile4G);  // seen as a change by the 1.1 s watchdog
    pumpFor(4.0);

    EXPECT_EQ(server.connectionsAccepted(), 0);
    EXPECT_FALSE(game.connectStarted);
    EXPECT_FALSE(Net.isInConnecting());
}

TEST_F(MyAppTest, ReconnectWatchdogHealsADroppedConnectionWithinItsPeriod) {
    makeApp();
    connect();
    EXPECT_EQ(logins, 1);

    server.dropConnection();
    const double dropped = clock.now();
    // Net may still report a connection just after the drop, before the close is noticed. The
    // second accepted connection is what proves that this is a new one.
    ASSERT_TRUE(pumpUntil([this] { return server.connectionsAccepted() == 2 && Net.isConnected(); }));
    // The socket notices the close at its next 0.1 s poll; the next 1.5 s tick connects again.
    EXPECT_LE(clock.now() - dropped, MyApp::NET_STATUS_INTERVAL + 0.3);
    EXPECT_EQ(logins, 2);  // a fresh connection logs in by itself
}

TEST_F(MyAppTest, ReconnectWatchdogStaysIdleAfterALoginElsewhere) {
    makeApp();
    connect();
    game.inOtherPlaceLogin = true;
    server.dropConnection();
    // Covers three periods of the 1.5 s watchdog, so a reconnect would have had time to happen.
    pumpFor(5.0);

    EXPECT_EQ(server.connectionsAccepted(), 1);
    EXPECT_FALSE(Net.isConnected());
}

TEST_F(MyAppTest, NetworkTypeChangeClosesTheSocketAndTheReconnectFollows) {
    makeApp();
    connect();
    pumpFor(1.2);  // the type watchdog has seen WiFi
    pumpFor(3.0);
    ASSERT_EQ(server.connectionsAccepted(), 1) << "an unchanged type closes nothing";

    engine::Network::shared().setType(NetworkType::Mobile3G);
    const double changed = clock.now();
    ASSERT_TRUE(pumpUntil([] { return !Net.isConnected(); }));
    EXPECT_LE(clock.now() - changed, MyApp::NET_AVAILABLE_INTERVAL + 0.05);

    // Timed from the close and not from the type change, because closing and reconnecting are done
    // by two watchdogs, each with its own period.
    const double closed = clock.now();
    ASSERT_TRUE(pumpUntil([this] { return server.connectionsAccepted() == 2 && Net.isConnected(); }));
    EXPECT_LE(clock.now() - closed, MyApp::NET_STATUS_INTERVAL + 0.3);
    EXPECT_EQ(logins, 2);
}

TEST_F(MyAppTest, HeartbeatEveryFiveSecondsOnlyWhileLoggedIn) {
    MyApp& app = makeApp();
    server.setEchoHeartbeats(false);  // each beat then lowers the balance
    app.startGame();                  // connects at once
    ASSERT_TRUE(pumpUntil([] { return Net.isConnected(); }));
    ASSERT_TRUE(Net.belogin);
    const double start = clock.now();
    // Pumps up to the time 15.5 instead of for 15.5 seconds, so the time spent connecting is not
    // added. Beats at 5, 10 and 15 make three, and with no echo each takes one off hearBeatTime,
    // which ends at -3.
    pumpFor(15.5 - start);

    EXPECT_EQ(server.count(kHeartbeat), 3u);
    EXPECT_EQ(Net.hearBeatTime, -3);

    // Ten more seconds span two heartbeat periods, yet neither the count nor the balance may move
    // once the login flag is off.
    Net.belogin = false;
    pumpFor(10.0);
    EXPECT_EQ(server.count(kHeartbeat), 3u);
    EXPECT_EQ(Net.hearBeatTime, -3);
}

TEST_F(MyAppTest, StopNoticeShowsOnlyTheNoticeAndItsButtonEndsTheApp) {
    MyApp& app = makeApp();
    // The splash normally brings the layers, but this test skips it, so it adds the one on which
    // the notice appears.
    game.tipLayer = engine::Node::create();
    director.runningScene()->addChild(game.tipLayer);
    int configLoads = 0;
    // Would continue the start-up at once if it were called, so the zero count below shows that
    // startGame stopped at the notice before loading the configuration.
    app.hooks.getConfigData = [&](std::function<void()> then) {
        ++configLoads;
        then();
    };
    game.respData = {{"Ting_msg", "停服维护中"}};
    app.startGame();
    pumpFor(6.0);

    auto notices = testsupport::findAll<NoticeBack>(*game.tipLayer);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0]->localZOrder(), MyApp::NOTICE_Z);
    EXPECT_TRUE(testsupport::showsText(*notices[0], "停服维护中"));
    // The stored answer is cleared once its notice is shown.
    EXPECT_TRUE(game.respData.is_null());
    EXPECT_EQ(configLoads, 0);
    EXPECT_FALSE(app.heartbeatRunning());
    EXPECT_FALSE(game.connectStarted);
    EXPECT_EQ(server.connectionsAccepted(), 0);

    testsupport::tap(engine::Vec2{10, 10});  // outside the box
    frame();
    EXPECT_EQ(testsupport::findAll<NoticeBack>(*game.tipLayer).size(), 1u);
    EXPECT_EQ(exits, 0);
    testsupport::tap(*notices[0]->yellowButton());
    frame();
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(testsupport::findAll<NoticeBack>(*game.tipLayer).size(), 1u) << "nothing else can be done";
}

TEST_F(MyAppTest, ExternalLoginStartsTheChannelLoginAfterTheConfiguration) {
    MyApp& app = makeApp();
    game.LoginThird = "t";
    std::function<void()> continuation;
    std::vector<std::string> calls;
    std::function<void(const std::string&)> loginCallback;
    // Keeps the continuation instead of running it, which lets the test look at the state between
    // the start and the arrival of the configuration.
    app.hooks.getConfigData = [&](std::function<void()> then) { continuation = std::move(then); };
    app.hooks.getExtensionCode = [&] { calls.push_back("extension code"); };
    app.hooks.threeLogin = [&](std::function<void(const std::string&)> cb) {
        calls.push_back("three login");
        loginCallback = std::move(cb);
    };
    app.startGame();
    EXPECT_TRUE(app.heartbeatRunning()) << "the heartbeat does not wait for the configuration";
    EXPECT_TRUE(calls.empty());

    ASSERT_TRUE(continuation);
    continuation();
    EXPECT_EQ(calls, (std::vector<std::string>{"extension code", "three login"}));
    // The channel login has been handed its callback but not answered, so no connection may have
    // been started yet.
    EXPECT_TRUE(loginCallback);
    EXPECT_FALSE(game.connectStarted);
}

TEST_F(MyAppTest, AfterALogoutElsewhereTheLoginSceneOpensAndNothingConnects) {
    int loginScenes = 0;
    display::registerScene(display::kSceneLogin, [&](const display::SceneParams&) {
        ++loginScenes;
        return engine::Scene::create();
    });
    MyApp& app = makeApp();
    // This stored setting sends startGame to the login scene. The old thirdId and the connected
    // flag are planted so that the checks below can show startGame clearing them.
    game.UserDefault->set("setting.loginOtherPlace", 1);
    game.thirdId = "old";
    Net.isConnect = true;
    app.startGame();
    pumpFor(3.0);

    EXPECT_EQ(loginScenes, 1);
    EXPECT_FALSE(game.connectStarted);
    EXPECT_EQ(server.connectionsAccepted(), 0);
    EXPECT_EQ(game.thirdId, 0);
    EXPECT_FALSE(Net.isConnect);
    EXPECT_TRUE(app.heartbeatRunning());
}

TEST_F(MyAppTest, OtherwiseItConnectsAtOnceAndLogsInWithTheStoredAccount) {
    // Registered only to prove that it is not opened when no logout elsewhere was stored.
    int loginScenes = 0;
    display::registerScene(display::kSceneLogin, [&](const display::SceneParams&) {
        ++loginScenes;
        return engine::Scene::create();
    });
    MyApp& app = makeApp();
    game.thirdName = "channel user";
    app.startGame();
    EXPECT_TRUE(game.connectStarted);
    EXPECT_EQ(game.thirdName, "");
    ASSERT_TRUE(pumpUntil([this] { return logins == 1 && server.hasClient(); }));
    EXPECT_EQ(loginScenes, 0);
    EXPECT_EQ(server.connectionsAccepted(), 1);
}

TEST_F(MyAppTest, RunShowsTheSplashWhichStartsTheGameOnce) {
    MyApp& app = makeApp();
    app.run();
    // The splash becomes the running scene only after a frame, so the cast below needs this.
    frame();
    auto splash = std::dynamic_pointer_cast<SceneSplash>(director.runningScene());
    ASSERT_TRUE(splash);
    EXPECT_TRUE(game.tipLayer && game.toastLayer && game.alertLayer && game.broadLayer && game.animalLayer);
    EXPECT_EQ(game.curLayer, splash->layer());
    // Unset while the splash is up. Zero is a real scene number and differs from unset, which the
    // next test relies on.
    EXPECT_FALSE(game.currentScene);
    ASSERT_TRUE(pumpUntil([] { return game.connectStarted; }));
    EXPECT_TRUE(game.respData.is_object()) << "the version answer is kept";
    EXPECT_EQ(startup.state->switchRequests(), 1);
    EXPECT_EQ(startup.state->versionRequests(), 1);
    EXPECT_TRUE(app.heartbeatRunning());
    ASSERT_TRUE(pumpUntil([this] { return logins == 1; }));
}

TEST_F(MyAppTest, SplashOfAnotherSceneStateStartsNothing) {
    MyApp& app = makeApp();
    app.run();
    frame();
    game.currentScene = 0;  // the login scene took over before the switches arrived
    ASSERT_TRUE(pumpUntil([this] { return startup.state->switchRequests() == 1; }));
    test_support::pumpFor(clock, 2.0);
    EXPECT_EQ(startup.state->versionRequests(), 0);
    EXPECT_FALSE(game.connectStarted);
    EXPECT_FALSE(app.heartbeatRunning());
}

TEST_F(MyAppTest, PurchaseWrapperStartsOnceAndOnlyOnIOS) {
    for (const char* platform : {"linux", "android", "ios"}) {
        SCOPED_TRACE(platform);
        engine::Device::shared().setPlatform(platform);
        MyApp& app = makeApp();
        std::vector<std::string> started;
        app.hooks.startIAP = [&](const std::string& cache, const std::string&) { started.push_back(cache); };
        // Called twice on the same app: the second call must not start the wrapper again. Every
        // round has a new app and a new list, so the count is per platform.
        app.IAPInit();
        app.IAPInit();
        const bool ios = std::string(platform) == "ios";
        ASSERT_EQ(started.size(), ios ? 1u : 0u);
        if (ios) { EXPECT_EQ(started[0], folder / "iap_cache.log"); }
    }
}

TEST_F(MyAppTest, OnIOSTheDefaultStartKeepsTheWrapperInGameOverTheEncryptedCache) {
    engine::Device::shared().setPlatform("ios");
    MyApp& app = makeApp();
    // No startIAP hook is set here, so the app's own start runs and leaves the wrapper in game.
    app.IAPInit();
    ASSERT_NE(game.IAPPayment, nullptr);
    // A held transaction lands in the encrypted cache file, not in clear text.
    ASSERT_TRUE(game.IAPPayment->saveTransaction({{"transactionIdentifier", "t-1"}, {"state", "purchased"}}));
    // A missing file reads as an empty text and fails the next check. Without that check, the
    // search for "t-1" would succeed on a file that was never written.
    const std::string cache = engine::FileUtils::shared().readFile(folder / "iap_cache.log").value_or("");
    EXPECT_FALSE(cache.empty());
    EXPECT_EQ(cache.find("t-1"), std::string::npos);
    // The wrapper belongs to game and not to the app, so it is released here, while the scratch
    // folder still exists.
    game.IAPPayment.reset();
}

TEST_F(MyAppTest, BackgroundAndForegroundReachGame) {
    makeApp();
    connect();
    game.THREELOGIN = true;  // only an external-login run leaves in the background
    // Going to the background sets the flag and closes the connection; coming back is only checked
    // for clearing the flag, not for a new connection.
    director.handleAppEvent(engine::AppEvent::EnterBackground);
    EXPECT_TRUE(game.enterBackground);
    EXPECT_FALSE(Net.isConnected());
    director.handleAppEvent(engine::AppEvent::EnterForeground);
    EXPECT_FALSE(game.enterBackground);
}

}  // namespace
