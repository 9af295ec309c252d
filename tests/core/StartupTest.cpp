/*
 * Runs the start-up chain from the entry through the updater and the module list to the splash,
 * and once further to the lobby against a simulated game server. Nearly everything it touches is
 * global (game, Net, PORT, GAME_CHANNEL_ID, settings, hooks), so the base fixture resets that
 * state before and after each test. Tests look inside the chain through step observers, replaced
 * module loaders and scripted host answers. Time is a test clock that moves with frame() and the
 * pump helpers, so delays of many seconds are checked without waiting for them. Derived fixtures
 * add the external login and the error reports of the frame loop.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <engine/Device.h>
#include <engine/FileUtils.h>
#include <engine/Log.h>
#include <engine/NativeHost.h>
#include <engine/Node.h>
#include <engine/TouchDispatcher.h>

#include "Http_url_config.h"
#include "MyApp.h"
#include "config.h"
#include "engine/ScratchFolder.h"
#include "framework_extend/display.h"
#include "framework_extend/init.h"
#include "game.h"
#include "init.h"
#include "loader/LoadApp.h"
#include "main_entry.h"
#include "net/Net.h"
#include "startupdate/SceneSplash.h"
#include "support/StartupHttp.h"
#include "update/LayerLoading.h"
#include "update/LayerUpdate.h"
#include "support/EngineTest.h"
#include "support/NetPump.h"
#include "sim/TestGameServer.h"
#include "sim/TestHttpServer.h"
#include "sim/scripts/LoginScript.h"
#include "support/SceneQuery.h"
#include "Settings.h"
#include "tq_framework/net/HTTP.h"

namespace {

using nlohmann::json;

// An address where nothing listens.
constexpr const char* kNowhere = "127.0.0.9";

class StartupTest : public testsupport::EngineTest {
protected:
    StartupTest() {
        // Comes before the resets and the settings, so they already find the scratch folder as the
        // writable path.
        engine::FileUtils::shared().setWritablePathOverride(folder.path());
        resetAll();
        // The development endpoints point where nothing answers, so the splash keeps asking
        // for its switches and nothing connects before a test says where to.
        Settings::setObject({{"HTTP_HOST_N", kNowhere}});
    }
    ~StartupTest() override {
        // The loader goes first because it holds the running application, which should not outlive
        // the globals reset next. The path override is dropped last, while the folder member still
        // exists.
        loader.reset();
        resetAll();
        engine::FileUtils::shared().reset();
    }
    // Runs at both ends of a test: at the start against leftovers from earlier tests in the
    // process, at the end so that nothing set here leaks into later ones.
    void resetAll() {
        init::reset();
        entry::reset();
        LoadApp::resetEntrances();
        framework_extend::reset();
        display::resetScenes();
        LayerUpdate::reset();
        Settings::reset();
        Net.reset();
        resetGame();
        resetConfig();
        resetHttpUrls();
        engine::Device::shared().reset();
        // PORT is a plain global that is assigned by hand here; 9001 is also the value the
        // platform rules give it.
        PORT = 9001;
    }

    scratch::ScratchFolder folder;
    engine::DesktopNativeHost host{director.scheduler(), engine::Device::shared()};
    std::unique_ptr<LoadApp> loader;
};

TEST_F(StartupTest, EntryHandsOverToTheUpdaterWhichLoadsTheModulesInOrderAndRunsTheApp) {
    std::vector<std::string> steps;
    // The same recorder goes to the init step observer and to entry::run, so both write into one
    // list and the order across the two can be compared.
    auto record = [&](std::string_view step) { steps.emplace_back(step); };
    init::setStepObserver(record);
    // Replacing a module's loader gives a look at the globals in the middle of start-up. The
    // optional stays empty if the loader never ran, which differs from a loader that saw false.
    std::optional<bool> netAtHttpUtils;
    init::setLoader(init::Module::HttpUtils, [&](std::string&) {
        netAtHttpUtils = Net.created();
        return true;
    });
    // wordsFilters is the last module before the platform rules. The channel must still be the
    // updater's 1 there, although the host says 6, and turn to 6 afterwards.
    std::optional<int> channelAtLastModule;
    init::setLoader(init::Module::WordsFilters, [&](std::string&) {
        channelAtLastModule = GAME_CHANNEL_ID;
        return true;
    });
    host.setHostInfo({{"channelId", 6}});

    loader = entry::run({}, &host, record);
    frame();  // the splash replaces the loading scene

    const std::vector<std::string> expected = {
        "error hook", "memory", "search paths", "config", "updater",
        "engine framework", "framework_extend", "in-app purchase store", "tq", "const", "Constants",
        "NetConfig", "utils", "game", "Net", "GlobalFunction", "JavaUtils", "config_extend", "HttpUtils",
        "Http_url_config", "Tag", "LanguageConfig", "lib", "wordsFilters", "platform rules"};
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(netAtHttpUtils, true);
    EXPECT_EQ(channelAtLastModule, 1) << "the host's values are settled after every module";
    EXPECT_EQ(GAME_CHANNEL_ID, 6);
    EXPECT_TRUE(framework_extend::isInitialised());
    EXPECT_TRUE(display::hasScene(display::kSceneTable));
    EXPECT_FALSE(HTTP_ALL_URLS.empty());

    ASSERT_TRUE(loader && loader->application());
    ASSERT_NE(app, nullptr);
    EXPECT_TRUE(std::dynamic_pointer_cast<SceneSplash>(director.runningScene()));
    EXPECT_EQ(loader->params().preload_zips,
              (std::vector<std::string>{"framework.zip", "tq_framework.zip", "game.zip"}));
    // The work path is derived from the writable path, so it lies inside the scratch folder.
    EXPECT_EQ(loader->params().work_path, folder / ".data/.loader/");
}

TEST_F(StartupTest, AModuleThatFailsStopsTheStartUpBeforeTheApp) {
    std::vector<std::string> reports;
    // The report is stored before the throw, so the test can tell that the hook was reached once
    // and that its own failure did not escape from entry::run.
    entry::hooks().postError = [&](const std::string& report) {
        reports.push_back(report);
        throw std::runtime_error("the log post failed too");  // swallowed
    };
    std::vector<std::string> steps;
    init::setStepObserver([&](std::string_view step) { steps.emplace_back(step); });
    // A loader fails by returning false and filling in the error text, which has to turn up in the
    // posted report.
    init::setLoader(init::Module::HttpUrlConfig, [](std::string& error) {
        error = "HTTP URL CONFIG ERROR!";
        return false;
    });

    loader = entry::run({}, &host);

    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("HTTP URL CONFIG ERROR!"), std::string::npos);
    // The observer is told of the failing module as well, and of nothing after it.
    EXPECT_EQ(steps.back(), "Http_url_config");
    EXPECT_FALSE(loader->application());
    EXPECT_EQ(app, nullptr);
    // In a good start this frame would bring in the splash, so the scene is checked only after it.
    frame();
    EXPECT_EQ(director.runningScene()->name(), "LoadScene") << "no splash";
    EXPECT_FALSE(init::run(&host)) << "a second run answers the first result";
}

TEST_F(StartupTest, UpdaterSetsTheChannelFromItsNativeCallBeforeAnythingElse) {
    struct Case {
        const char* platform;
        // Each row below gives an answer, and the loop dereferences it without a check; a row
        // without one would need its own branch.
        std::optional<engine::NativeResult> answer;  // none: the host's own answer
        int channel;
    };
    // 1 is the fallback when the answer is refused, negative or out of range. 3'000'000'000 is
    // above the int maximum of 2147483647, so it counts as no answer, just like 1e300.
    const Case cases[] = {
        {"linux", engine::NativeResult{true, 9}, 1},  // the desktop updater asks nothing
        {"android", engine::NativeResult{true, 9}, 9},
        {"android", engine::NativeResult{true, -2}, 1},
        {"android", engine::NativeResult{false, nullptr}, 1},
        {"ios", engine::NativeResult{true, 3}, 3},
        // Past the int range: no answer, never a cast out of range.
        {"android", engine::NativeResult{true, 1e300}, 1},
        {"android", engine::NativeResult{true, 3'000'000'000LL}, 1},
        {"ios", engine::NativeResult{true, -1e300}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.platform) + " " + c.answer->value.dump());
        engine::Device::shared().setPlatform(c.platform);
        host.clearScripts();
        // Both bridges are scripted whatever the platform is: Android asks the first, iOS the
        // second, and Linux must ignore both and end at 1 despite the 9.
        host.script("common/Bridge", "getChannelId", *c.answer);
        host.script("iOSBridge", "getNativeInfo", *c.answer);
        // No row expects 77, so a channel that the updater failed to set shows up at once.
        GAME_CHANNEL_ID = 77;
        LoadApp updater(startupParams(), &host);
        updater.run(true);
        EXPECT_FALSE(updater.application()) << "no application module registered";
        EXPECT_EQ(GAME_CHANNEL_ID, c.channel);
    }
}

// One row of host input and the settled values expected from it. The rows are filled by position,
// so a row has to spell out the fields up to version and verType, while the last three may fall
// back to the values for a host without third-party login.
struct PlatformCase {
    const char* name;
    const char* platform;
    bool withHost;
    json hostInfo;                  // merged over the desktop host's defaults
    bool channelCallFails = false;  // the host's channel query itself fails
    // The value GAME_CHANNEL_ID holds when the rules begin, as left by the updater; the iOS rows
    // use 5 to show when it is kept.
    int updaterChannel = 1;
    int channel;
    const char* version;
    const char* verType;
    const char* loginThird = "f";
    const char* payThird = "f";
    const char* thirdLoginUrl = "";
};

TEST_F(StartupTest, PlatformRulesSettleChannelVersionAndEnvironmentFromTheHost) {
    // Only Android hosts from 1.1.3 on take LoginThird and ThirdLoginUrl from this record, and the
    // empty PayThird becomes "f". Versions compare as text: "1.1.10" sorts below "1.1.2" because
    // '1' comes before '2' at the fifth character, so that host keeps its own login.
    const json thirdMeta = {{"VerType", "w"}, {"LoginThird", "t"}, {"PayThird", ""}, {"ThirdLoginUrl", "qx"}};
    // The channel fallback depends on the platform. On desktop and Android a missing or
    // out-of-range value gives 4, and a failed query or a negative value on Android gives 1. On
    // iOS 3.6 is rounded to 4, while 0, an out-of-range value or a failed query leaves the
    // updater's 5 in place.
    const PlatformCase cases[] = {
        {"desktop without a host", "linux", false, {}, false, 1, 1, "2.2", "n", "f", "f", "anywhere"},
        {"desktop host defaults", "linux", true, {}, false, 1, 1, "1.0.0", "n", "f", "f", "anywhere"},
        {"desktop host.json values", "linux", true,
         {{"channelId", 7}, {"versionName", "1.3.0"}, {"metaData", {{"VerType", "t"}, {"LoginThird", "t"}}}},
         false, 1, 7, "1.3.0", "t", "f", "f", "anywhere"},
        {"desktop channel without a value", "linux", true, {{"channelId", nullptr}}, false, 1, 4, "1.0.0", "n", "f",
         "f", "anywhere"},
        {"desktop empty texts and channel 0", "linux", true,
         {{"channelId", 0}, {"versionName", ""}, {"metaData", {{"VerType", ""}}}}, false, 1, 1, "2.2", "n", "f", "f",
         "anywhere"},
        {"android failed channel query", "android", true, {}, true, 1, 1, "1.0.0", "n"},
        {"android channel without a value", "android", true, {{"channelId", nullptr}}, false, 1, 4, "1.0.0", "n"},
        {"android negative channel", "android", true, {{"channelId", -3}}, false, 1, 1, "1.0.0", "n"},
        {"android without VerType", "android", true, {{"metaData", {{"VerType", nullptr}}}}, false, 1, 1, "1.0.0",
         "t"},
        {"android host 1.1.2 keeps its own login", "android", true, {{"versionName", "1.1.2"}, {"metaData", thirdMeta}},
         false, 1, 1, "1.1.2", "w", "f", "f", ""},
        {"android host 1.1.3 takes the metadata", "android", true, {{"versionName", "1.1.3"}, {"metaData", thirdMeta}},
         false, 1, 1, "1.1.3", "w", "t", "f", "qx"},
        {"android host 2.2 takes the metadata", "android", true, {{"versionName", "2.2"}, {"metaData", thirdMeta}},
         false, 1, 1, "2.2", "w", "t", "f", "qx"},
        {"android host 1.1.10 is below 1.1.2 as text", "android", true,
         {{"versionName", "1.1.10"}, {"metaData", thirdMeta}}, false, 1, 1, "1.1.10", "w", "f", "f", ""},
        {"ios channel rounded", "ios", true, {{"channelId", 3.6}, {"metaData", {{"VerType", nullptr}}}}, false, 5, 4,
         "1.0.0", "t"},
        {"ios channel 0 keeps the updater's", "ios", true, {{"channelId", 0}}, false, 5, 5, "1.0.0", "n"},
        // A channel past the int range counts as no value.
        {"desktop channel 1e300", "linux", true, {{"channelId", 1e300}}, false, 1, 4, "1.0.0", "n", "f", "f",
         "anywhere"},
        {"android channel 1e300 as text", "android", true, {{"channelId", "1e300"}}, false, 1, 4, "1.0.0", "n"},
        {"android channel past the int range", "android", true, {{"channelId", 3'000'000'000LL}}, false, 1, 4,
         "1.0.0", "n"},
        {"ios channel 1e300 keeps the updater's", "ios", true, {{"channelId", 1e300}}, false, 5, 5, "1.0.0", "n"},
        {"ios failed queries keep the updater's channel", "ios", true, {}, true, 5, 5, "2.2", "t"},
    };
    for (const PlatformCase& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Device::shared().setPlatform(c.platform);
        host.setHostInfo(c.hostInfo);
        // Drops the failing answers of an earlier row, so the host's own information is used
        // unless this row scripts a failure again.
        host.clearScripts();
        if (c.channelCallFails) {
            host.script("common/Bridge", "getChannelId", engine::NativeResult{false, nullptr});
            // On iOS this one call fails however often it is asked, and the version and VerType
            // then fall back too, to "2.2" and "t". On Android only the channel query is hit, so
            // the version stays "1.0.0".
            host.script("iOSBridge", "getNativeInfo", [](const engine::NativeCall&) {
                return engine::NativeResult{false, nullptr};
            });
        }
        resetConfig();
        // Assigned after resetConfig so that the reset cannot overwrite it.
        GAME_CHANNEL_ID = c.updaterChannel;
        // Zero first, so that the 9001 checked below must have been written by the rules in this
        // very row.
        PORT = 0;
        init::applyPlatformRules(c.withHost ? &host : nullptr);

        EXPECT_EQ(GAME_CHANNEL_ID, c.channel);
        EXPECT_EQ(VERSION_HOST, c.version);
        EXPECT_EQ(game.VerType, c.verType);
        EXPECT_EQ(game.LoginThird, c.loginThird);
        EXPECT_EQ(game.PayThird, c.payThird);
        EXPECT_EQ(game.ThirdLoginUrl, c.thirdLoginUrl);
        EXPECT_EQ(PORT, 9001);
    }
}

// Sets up the state in which an external login answer arrives: a created Net, a reachable game
// server and a running scene. The host's login and the account check are replaced by hooks that
// record what they are given.
class ExternalLoginTest : public StartupTest {
protected:
    ExternalLoginTest() {
        Net.create();
        game.serverHosts.LOGIN_URL = server.host();
        PORT = server.port();
        // The failure text is looked up in the running scene, so there has to be one.
        director.runWithScene(engine::Scene::create());
        // Counts the request and keeps the callback without answering, so by default no login
        // answer arrives unless a test passes one in.
        init::hooks().threeLogin = [this](std::function<void(const std::string&)> cb) {
            ++hostLogins;
            callback = std::move(cb);
        };
        // Answers within the call, so the effects of a check are visible as soon as _threeLogin
        // returns. In these tests 1 accepts the account and -1 refuses it.
        init::hooks().vetifyPlatformUid = [this](const json& record, std::function<void(int)> done) {
            checked.push_back(record);
            done(checkAnswer);
        };
        Net.addEventListener(NetConnection::LOGIN_EVENT, [this](const json& e) { events.push_back(e); });
    }

    test_support::TestGameServer server;
    int hostLogins = 0;
    std::function<void(const std::string&)> callback;
    std::vector<json> checked;
    std::vector<json> events;
    int checkAnswer = 1;
};

TEST_F(ExternalLoginTest, AnEmptyAnswerAsksAgainTwoSecondsLaterFiveTimesInAllThenReportsTheFailure) {
    // The host off Android: every ask is answered at once, and always empty.
    std::vector<double> asks;
    // Takes the place of the fixture's silent hook. _threeLogin asks again through this same hook,
    // so the repeats are recorded here too.
    init::hooks().threeLogin = [&](std::function<void(const std::string&)> cb) {
        asks.push_back(clock.now());
        cb("");
    };
    auto failureShown = [&] {
        const auto texts = testsupport::labelTexts(*director.runningScene());
        return std::count(texts.begin(), texts.end(), init::kThreeLoginFailedText);
    };
    const double t0 = clock.now();
    init::hooks().threeLogin(init::_threeLogin);
    // The empty answer came back inside the call, yet there is still one ask: the repeat waits for
    // the clock and does not recurse.
    ASSERT_EQ(asks.size(), 1u) << "no ask again from inside the answer";

    ASSERT_TRUE(test_support::pumpUntil(clock, [&] { return asks.size() == 5; }));
    // The asks are due at 0, 2, 4, 6 and 8 seconds. Timers fire on frames, so each may be late by
    // one frame of 1/30 s.
    for (std::size_t i = 0; i < asks.size(); ++i)
        EXPECT_NEAR(asks[i] - t0, 2.0 * i, 1.0 / 30 + 1e-9) << "ask " << i + 1;
    EXPECT_EQ(failureShown(), 1);
    // Far longer than the two-second gap, so a sixth ask would have happened by now.
    test_support::pumpFor(clock, 30);
    EXPECT_EQ(asks.size(), 5u) << "the attempt has ended";
    EXPECT_TRUE(checked.empty());
    EXPECT_FALSE(game.THREELOGIN);

    // A new attempt has its five asks again; an account among the answers ends the asking.
    int emptyLeft = 2;
    // Two empty answers and then an account make three asks, which brings the total from 5 to 8. A
    // count carried over from the first attempt would have ended this one early.
    init::hooks().threeLogin = [&](std::function<void(const std::string&)> cb) {
        asks.push_back(clock.now());
        cb(emptyLeft-- > 0 ? "" : R"({"externid": "ch-7"})");
    };
    init::hooks().threeLogin(init::_threeLogin);
    ASSERT_TRUE(test_support::pumpUntil(clock, [&] { return !checked.empty(); }));
    test_support::pumpFor(clock, 30);
    EXPECT_EQ(asks.size(), 8u);
    ASSERT_EQ(checked.size(), 1u);
    EXPECT_EQ(game.thirdId, "ch-7");
}

TEST_F(ExternalLoginTest, AResultWithoutExternidIsDropped) {
    // Three ways to lack the field: an object without it, text that does not parse, and JSON that
    // is not an object. None may change the login state or start a check.
    for (const char* ret : {"{\"name\": \"x\"}", "not json", "[1, 2]"}) {
        SCOPED_TRACE(ret);
        init::_threeLogin(ret);
        EXPECT_FALSE(game.THREELOGIN);
        EXPECT_TRUE(game.thirdId.is_null());
        EXPECT_TRUE(checked.empty());
    }
    // Five seconds cover more than two of the retry gaps, enough for a wrongly scheduled ask to
    // reach the counting hook.
    test_support::pumpFor(clock, 5);
    EXPECT_EQ(hostLogins, 0) << "only an empty answer asks again";
}

TEST_F(ExternalLoginTest, ACheckedAccountConnectsAndARefusedOneDoesNot) {
    checkAnswer = -1;
    init::_threeLogin(R"({"externid": "ch-42", "token": "t"})");
    // The account is stored before the check is answered, so these fields are set even after a
    // refusal; what the refusal holds back is the connection and its progress event.
    EXPECT_TRUE(game.THREELOGIN);
    EXPECT_EQ(game.thirdId, "ch-42");
    EXPECT_EQ(game.checkThirdId, "ch-42");
    ASSERT_EQ(checked.size(), 1u);
    EXPECT_EQ(checked[0]["token"], "t");
    EXPECT_FALSE(game.connectStarted);
    EXPECT_TRUE(events.empty());

    checkAnswer = 1;
    // Set by hand to show that an accepted account also ends the switching state.
    game.switchAccount = true;
    init::_threeLogin(R"({"externid": "ch-42"})");
    EXPECT_TRUE(game.connectStarted);
    EXPECT_FALSE(game.switchAccount);
    ASSERT_FALSE(events.empty());  // the connection adds its own when it comes up at once
    EXPECT_EQ(events[0], json({{"percent", 85}, {"name", "PROGRESS_CONNECT_SUCCESS"}}));
}

TEST_F(ExternalLoginTest, OnAnOpenConnectionItLogsInThere) {
    int logins = 0;
    Net.hooks.login = [&] { ++logins; };
    // Marks the connection as open without a real one, so the login must go through the hook and
    // no new connection may start.
    Net.isConnect = true;
    game.currentScene = 1;
    // externid is a number here and is accepted just as a text is.
    init::_threeLogin(R"({"externid": 9})");
    EXPECT_EQ(logins, 1);
    EXPECT_TRUE(Net.belogin);
    EXPECT_EQ(game.currentScene, 0);
    EXPECT_FALSE(game.connectStarted);
}

}  // namespace

namespace {

// Adds nothing to the base fixture; it gives the long run to the lobby a suite name of its own.
class StartToLobbyTest : public StartupTest {};

TEST_F(StartToLobbyTest, AFreshInstallLogsInAsGuestAndReachesTheLobby) {
    test_support::TestGameServer server;
    auto book = test_support::login_script::installReplies(server);
    test_support::StartupHttp startup;
    // Has to be in place before entry::run, because PORT is settled during start-up and is
    // compared with the server's port right after it.
    Settings::setObject({{"DEV_GAME_HOST", server.host()}, {"DEV_GAME_PORT", server.port()}, {"HTTP_HOST_N", kNowhere}});
    loader = entry::run({}, &host);
    frame();
    ASSERT_TRUE(loader->application());
    EXPECT_EQ(PORT, server.port()) << "the port setting replaces 9001";
    // Until this call the HTTP host is one where nothing answers, which holds the splash at its
    // first requests while the checks above are made.
    startup.pointEndpointSets();

    // The login answers at once on this machine, yet the splash stays until its bar has made
    // its last move, 70 % to 95 % in 3 s from the end of the version check.
    auto splashBar = [this]() -> std::optional<float> {
        // Each step down to the bar may be missing, before the splash has built it or after the
        // scene has changed, and then there is no percentage.
        auto scene = std::dynamic_pointer_cast<SceneSplash>(director.runningScene());
        auto layer = scene ? scene->layer() : nullptr;
        if (!layer || !layer->loadingLayer) return std::nullopt;
        return layer->loadingLayer->percentage();
    };
    // An empty optional compares as less than any number, so a missing bar keeps the wait going.
    // The game server is polled during the wait so that it can answer.
    ASSERT_TRUE(test_support::pumpUntil(clock, [&] { return splashBar() >= 70.0f; }, [&] { server.poll(); }));
    const double checked = clock.now();
    ASSERT_TRUE(test_support::pumpUntil(clock, [] { return game.currentScene == 1; }, [&] { server.poll(); }));
    // The last move takes 3 s from the moment the bar was seen at 70; one frame is allowed for
    // because the clock moves in steps of 1/30 s.
    EXPECT_GE(clock.now() - checked, 3.0 - 1.0 / 30) << "the splash left after the login, not before its bar";
    EXPECT_EQ(director.runningScene()->name(), "SceneHall");
    ASSERT_EQ(book->loginRequests.size(), 1u);
    // A fresh install has no stored account, so the guest login sends an empty one, along with the
    // desktop channel 1.
    EXPECT_EQ(book->loginRequests[0].account, "");
    EXPECT_EQ(book->loginRequests[0].device.channel, 1);
    Settings::reset();
}

}  // namespace

namespace {

// After the entry has run, an exception that escapes any callback of the frame loop is
// reported once through the error post, and the loop goes on.
class LoopErrorReportTest : public StartupTest {
protected:
    LoopErrorReportTest() {
        tq::HTTP::reset();
        server.route("POST", "/error", test_support::TestHttpReply{200, {}, "text/plain", "ok"});
        server.route("GET", "/page", test_support::TestHttpReply{200, {}, "text/plain", "page"});
        engine::log::setCapture(&logged);
        loader = entry::run({}, &host);
        frame();
        // Set after entry::run so that the configuration done during start-up cannot replace it.
        HTTP_URL_CONFIG["ERROR_URL"] = server.url("/error");
        catcher = engine::Node::create();  // over the whole splash, before anything of it
        catcher->setContentSize({800, 480});
        listener = engine::TouchListener::create();
        listener->swallow = true;
        listener->hitTest = false;
        catcher->addTouchListener(listener);
        // The high order puts the catcher above the splash's own nodes, so the taps reach the
        // test's listener first.
        director.runningScene()->addChild(catcher, 10000);
    }
    ~LoopErrorReportTest() override {
        // Both globals are let go while the members still exist: the capture points at logged, and
        // open requests may still refer to the server.
        engine::log::setCapture(nullptr);
        tq::HTTP::reset();
    }

    // The server also records the /page requests, so they are filtered out. The list grows over
    // the whole test, which is why callers compare it with an earlier count.
    std::vector<test_support::RecordedRequest> errorPosts() const {
        std::vector<test_support::RecordedRequest> out;
        for (auto& r : server.requests())
            if (r.path == "/error") out.push_back(r);
        return out;
    }

    test_support::TestHttpServer server;
    std::string logged;
    engine::NodePtr catcher;
    std::shared_ptr<engine::TouchListener> listener;
};

TEST_F(LoopErrorReportTest, AThrowingTimerTouchOrHttpCompletionIsLoggedAndPostedOnceAndTheLoopGoesOn) {
    struct Case {
        const char* name;
        const char* where;
        // Makes the failing callback happen once, then the same kind of callback again,
        // counting in `later` when that one has run.
        std::function<void(int& later)> run;
    };
    const Case cases[] = {
        {"timer broke", "timer",
         [this](int& later) {
             // The second timer is due after the first has thrown, so it runs only if the
             // scheduler survived the exception.
             director.scheduler().scheduleOnce([] { throw std::runtime_error("timer broke"); }, 0.1);
             director.scheduler().scheduleOnce([&later] { ++later; }, 0.2);
         }},
        {"touch broke", "touch began",
         [this](int& later) {
             listener->onBegan = [&later, first = true](const engine::Touch&) mutable {
                 // The flag lives inside the mutable lambda: exchange returns true on the first
                 // tap, which throws, and false on the second, which is counted.
                 if (std::exchange(first, false)) throw std::runtime_error("touch broke");
                 ++later;
                 return true;
             };
             testsupport::tap(engine::Vec2{400, 240});
             testsupport::tap(engine::Vec2{400, 240});
         }},
        {"completion broke", "http completion",
         [this](int& later) {
             tq::HTTP::get(server.url("/page"),
                           [](const std::string&) { throw std::runtime_error("completion broke"); });
             // Adds 1 only when the body is exactly "page", so an error answer does not pass for a
             // completed request.
             tq::HTTP::get(server.url("/page"), [&later](const std::string& body) { later += body == "page"; });
         }},
    };
    // Reports already seen in earlier cases. Each case must raise the total by exactly one: 1, 2,
    // then 3.
    std::size_t posted = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int later = 0;
        c.run(later);
        // Waits for both outcomes, since the error post and the following callback may finish in
        // either order.
        ASSERT_TRUE(test_support::waitOverHttp(clock, [&] { return errorPosts().size() > posted && later == 1; }));
        test_support::pumpFor(clock, 1.0);  // time for a second report to arrive, were there one
        // A second report might still be on its way after the pause, so the count is taken only
        // once no request is active.
        ASSERT_TRUE(test_support::waitOverHttp(clock, [] { return tq::HTTP::client().activeCount() == 0; }));

        const auto posts = errorPosts();
        ASSERT_EQ(posts.size(), posted + 1) << "one report per exception";
        const auto fields = posts.back().formFields();
        const auto err = std::find_if(fields.begin(), fields.end(), [](auto& f) { return f.first == "err"; });
        ASSERT_NE(err, fields.end());
        // For the first case the report is built from "timer broke" and "in timer", and the log
        // line reads "uncaught exception in timer: timer broke".
        EXPECT_EQ(err->second, entry::errorReport(c.name, std::string("in ") + c.where));
        EXPECT_NE(logged.find(std::string("uncaught exception in ") + c.where + ": " + c.name), std::string::npos);
        EXPECT_EQ(later, 1) << "the next callback of the same kind ran";
        posted = posts.size();
    }
    EXPECT_TRUE(std::dynamic_pointer_cast<SceneSplash>(director.runningScene())) << "the splash is still up";
}

}  // namespace
