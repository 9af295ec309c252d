/*
 * Drives the splash from its first frame to the start of the game and checks what the player sees
 * and what the servers receive. runSplash enters the scene; pumping the fake clock then carries it
 * through the switch pull, the version check and the game start, which the fixture only counts.
 * Tests that need the splash to stay put publish status 500 for the switches, which keeps it
 * retrying the pull so that the version check is not reached. The later tests call the splash's
 * and the updater's handlers directly, or build the dialog themselves.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "dialog/NoticeBack.h"
#include "init.h"
#include "startupdate/DialogBack.h"
#include "startupdate/StartupFixture.h"
#include "update/LayerLoading.h"

namespace {

using nlohmann::json;
using startup_test::StartupFixture;
using Published = test_support::startup_http_script::Published;
using testsupport::findLabel;
using testsupport::showsText;

class SplashTest : public StartupFixture {
protected:
    // Null once another scene runs. bar and status use the result unchecked, so they may be called
    // only while the splash is the running scene.
    std::shared_ptr<LayerSplash> layer() {
        auto scene = std::dynamic_pointer_cast<SceneSplash>(director.runningScene());
        return scene ? scene->layer() : nullptr;
    }
    // Needs loadingLayer, which the external login mode does not create.
    float bar() { return layer()->loadingLayer->percentage(); }
    std::string status() { return layer()->loadDetailLb->string(); }
    // The last dialog found under tipLayer, or null when there is none, which is how the tests see
    // that a prompt was closed.
    std::shared_ptr<startupdate::DialogBack> prompt() {
        auto dialogs = testsupport::findAll<startupdate::DialogBack>(*game.tipLayer);
        return dialogs.empty() ? nullptr : dialogs.back();
    }
};

TEST_F(SplashTest, GatePullsSwitchesThenChecksTheVersionThenStartsTheGameOnce) {
    runSplash();
    EXPECT_EQ(game.curLayer, layer());
    // An empty currentScene marks the splash phase; the handlers test further down relies on the
    // difference between empty and 0.
    EXPECT_FALSE(game.currentScene);
    EXPECT_EQ(status(), "正在连接");
    ASSERT_TRUE(pumpUntil([&] { return starts == 1; }));
    const auto requests = startup.http.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[1].method, "GET");
    EXPECT_EQ(status(), "开始登录");
    EXPECT_FLOAT_EQ(bar(), 70);
    // The bar is at 70 when the game start is called and has to arrive at 95 within the next 3.1
    // seconds.
    test_support::pumpFor(clock, 3.1);
    EXPECT_FLOAT_EQ(bar(), 95);
    // Five more seconds in which a repeated start would show up in the count.
    test_support::pumpFor(clock, 5);
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(myApp->heartbeatRunning());
}

TEST_F(SplashTest, AStopNoticeWithoutAForcedUpdateIsShownByTheGameStart) {
    // Code 0 with a Ting_msg and no strong_flag: the message appears in a NoticeBack,
    // getConfigData is not reached and respData stays null.
    publish([](Published& p) { p.version = {{"code", 0}, {"info", {{"Ting_msg", "服务器维护中"}}}}; });
    runSplash();
    ASSERT_TRUE(pumpUntil([&] { return !testsupport::findAll<NoticeBack>(*game.tipLayer).empty(); }));
    EXPECT_TRUE(showsText(*game.tipLayer, "服务器维护中"));
    EXPECT_EQ(starts, 0) << "the notice ends the start there";
    EXPECT_TRUE(game.respData.is_null());
}

// The pause after failure k is k seconds until it reaches 30. The first eleven requests are
// therefore 1 + 2 + ... + 10 = 55 seconds apart in total.
TEST_F(SplashTest, FailedPullsRetryAfterGrowingPausesUpToThirtySecondsQuietly) {
    publish([](Published& p) { p.switchStatus = 500; });
    runSplash();
    std::vector<double> sentAt;
    // Fake time stands still while a request is in flight, so the pauses measured are the
    // client's own and not the real time a reply takes.
    auto pumpIdle = [&](std::size_t count, double step) {
        // Real time, so that a client which stops sending makes the helper return false instead of
        // looping forever.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (sentAt.size() < count && std::chrono::steady_clock::now() < limit) {
            if (tq::HTTP::client().activeCount() > 0)
                frame();
            else
                clock.advance(step);
            // Requests are noticed by polling the server's count, so a recorded time can be late
            // by about one step. The tolerances allow for it: 0.1 for steps of 0.05, and 0.6 for
            // steps of 0.5.
            const int n = startup.state->switchRequests();
            while (static_cast<int>(sentAt.size()) < n) sentAt.push_back(now());
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return sentAt.size() >= count;
    };
    // Eleven requests give ten pauses; sentAt[k] is the request that follows failure k.
    ASSERT_TRUE(pumpIdle(11, 0.05));
    for (int k = 1; k <= 10; ++k) {
        const double pause = sentAt[k] - sentAt[k - 1];
        EXPECT_NEAR(pause, k, 0.1) << "pause after failure " << k;
    }
    EXPECT_NEAR(sentAt[10] - sentAt[0], 55, 0.5);
    EXPECT_FLOAT_EQ(bar(), 10) << "the bar stops at 10 %";
    EXPECT_EQ(status(), "正在连接");
    EXPECT_TRUE(game.toastLayer->children().empty()) << "failures are not shown";

    // The count is a total, as sentAt keeps the first eleven entries. The larger step gets through
    // the long pauses in fewer passes.
    ASSERT_TRUE(pumpIdle(33, 0.5));
    EXPECT_NEAR(sentAt[29] - sentAt[28], 29, 0.6);
    EXPECT_NEAR(sentAt[30] - sentAt[29], 30, 0.6) << "from the 30th failure on the pause stays 30 s";
    // This is the pause after failure 32, which would be 32 seconds without the upper limit.
    EXPECT_NEAR(sentAt[32] - sentAt[31], 30, 0.6);
    EXPECT_EQ(starts, 0);
    EXPECT_EQ(startup.state->versionRequests(), 0);
}

// The bar gains one percent per second: about 5 after five seconds, and still 10 after eleven,
// because it waits there for the pull.
TEST_F(SplashTest, BarMovesToTenPercentInTenSecondsWhileWaiting) {
    publish([](Published& p) { p.switchStatus = 500; });
    runSplash();
    EXPECT_FLOAT_EQ(bar(), 0);
    test_support::pumpFor(clock, 5);
    EXPECT_NEAR(bar(), 5, 0.2);
    test_support::pumpFor(clock, 6);
    EXPECT_FLOAT_EQ(bar(), 10);
}

TEST_F(SplashTest, EnvironmentSwitchSendsTheVersionCheckToTheOtherSet) {
    test_support::StartupHttp testing;
    testing.state->signKey = startup_test::kKey;
    makeApp();
    // Has to follow makeApp, which points the endpoint sets itself. runSplash keeps an app that
    // already exists, so this address is still in place when the splash runs.
    HTTP_ALL_URLS.at("t")["UPDATE_URL"] = testing.http.url("/index.php");
    publish([](Published& p) { p.switches = {{"HTTP_ENVIRONMENT", "t"}}; });
    runSplash();
    ASSERT_TRUE(pumpUntil([&] { return starts == 1; }));
    EXPECT_EQ(startup.state->versionRequests(), 0);
    EXPECT_EQ(testing.state->versionRequests(), 1);
    tq::HTTP::reset();  // drop the kept connection before its server goes
}

TEST_F(SplashTest, VersionTextJoinsHostChannelScriptAndEnvironment) {
    makeApp();
    game.VerType = "t";
    GAME_CHANNEL_ID = 1;
    runSplash();
    // From the left: VERSION_HOST 2.2 from the fixture, channel 1 in place of the fixture's 4, the
    // script's 1, and VerType "t".
    EXPECT_EQ(layer()->versionLb->string(), "2.2_1_1_t");
}

// The prompt speaks of an update when respData has a hot_position of 2, a hot_flag of 1 or a
// strong_flag of "1"; null, an empty object and flags of 0 or false give the login wording.
TEST_F(SplashTest, BackKeyOpensAndClosesTheExitPromptWithTextsByTheAnswer) {
    struct Case {
        const char* name;
        json respData;
        const char* question;
        const char* green;
    };
    const std::vector<Case> cases = {
        {"no answer yet", nullptr, "正在登录中,是否确认退出游戏", "继续登录"},
        {"empty answer", json::object(), "正在登录中,是否确认退出游戏", "继续登录"},
        {"script update in progress", {{"hot_position", 2}}, "正在加载游戏更新,是否确认退出游戏", "继续更新"},
        {"pending script update", {{"hot_flag", 1}}, "正在加载游戏更新,是否确认退出游戏", "继续更新"},
        {"forced update", {{"strong_flag", "1"}}, "正在加载游戏更新,是否确认退出游戏", "继续更新"},
        {"flags off", {{"hot_flag", 0}, {"strong_flag", false}}, "正在登录中,是否确认退出游戏", "继续登录"},
    };
    publish([](Published& p) { p.switchStatus = 500; });
    runSplash();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Changed while the same splash keeps running, so the texts have to be chosen at each key
        // press and not when the layer is built.
        game.respData = c.respData;
        testsupport::pressBack();
        frame();
        auto dialog = prompt();
        ASSERT_TRUE(dialog);
        EXPECT_TRUE(showsText(*dialog, c.question));
        EXPECT_EQ(dialog->yellowButton()->titleText(), "退出游戏");
        ASSERT_TRUE(dialog->greenButton());
        EXPECT_EQ(dialog->greenButton()->titleText(), c.green);
        testsupport::pressBack();
        frame();
        EXPECT_FALSE(prompt()) << "the second press removes it";
    }
    // The green button and a tap outside forget the prompt; the yellow one ends the app.
    testsupport::pressBack();
    frame();
    testsupport::tap(*prompt()->greenButton());
    frame();
    EXPECT_FALSE(prompt());
    // The layer must also let go of its own reference, or the next back key would meet a prompt
    // that is no longer on screen.
    EXPECT_FALSE(layer()->popview);
    testsupport::pressBack();
    frame();
    testsupport::tap(engine::Vec2{20, 20});
    frame();
    EXPECT_FALSE(prompt());
    testsupport::pressBack();
    frame();
    // Closing by key, green button or outside tap must not have ended the app; only the yellow
    // button below raises the count.
    EXPECT_EQ(exits, 0);
    testsupport::tap(*prompt()->yellowButton());
    EXPECT_EQ(exits, 1);
}

TEST_F(SplashTest, ChannelExitThatTakesOverLeavesNoPrompt) {
    engine::Device::shared().setPlatform("android");
    game.LoginThird = "t";
    // The scripted reply stands in for a channel that handles the exit itself. Exactly one native
    // call is expected, and no prompt of the game's own.
    host.script("com/brisko/wbx/GameActivity", "gameExit", engine::NativeResult{true, nullptr}, json("true"));
    publish([](Published& p) { p.switchStatus = 500; });
    runSplash();
    testsupport::pressBack();
    test_support::pumpFor(clock, 0.2);
    EXPECT_FALSE(prompt());
    EXPECT_EQ(host.callsTo("com/brisko/wbx/GameActivity", "gameExit").size(), 1u);
}

TEST_F(SplashTest, ExternalLoginModeShowsTheButtonAndStepsTheDots) {
    for (const char* mode : {"t", "x"}) {
        SCOPED_TRACE(mode);
        game.LoginThird = mode;
        publish([](Published& p) { p.switchStatus = 500; });
        // Without this, runSplash would reuse the app of the previous mode.
        myApp.reset();
        runSplash();
        auto splash = layer();
        EXPECT_TRUE(splash->externalLoginMode());
        EXPECT_FALSE(splash->loadingLayer);
        ASSERT_TRUE(splash->thirdLoginBtn);
        EXPECT_TRUE(showsText(*splash, "加载中"));
        // The label starts at three dots and changes every half second in a cycle of four: empty,
        // one, two, three. Five steps therefore end on the empty text again.
        std::vector<std::string> dots{splash->dotsLb->string()};
        for (int i = 0; i < 5; ++i) {
            test_support::pumpFor(clock, 0.5);
            dots.push_back(splash->dotsLb->string());
        }
        EXPECT_EQ(dots, (std::vector<std::string>{"...", "", ".", "..", "...", ""}));
        int logins = 0;
        init::hooks().threeLogin = [&](std::function<void(const std::string&)>) { ++logins; };
        testsupport::tap(*splash->thirdLoginBtn);
        EXPECT_EQ(logins, 1);
        // The threeLogin hook refers to logins, a local of this pass, so it must not stay
        // installed after the pass ends.
        init::reset();
    }
}

// The percentage shown is the largest of the download's share, the floor and the last value. 50 of
// 200 gives 25; 20 of 200 would be 10 and stays at 25; 60 of 200 is 30 and is lifted to 40 by the
// floor.
TEST_F(SplashTest, DownloadProgressNeverGoesBackAndHonoursTheFloor) {
    publish([](Published& p) { p.switchStatus = 500; });
    runSplash();
    auto splash = layer();
    struct Step {
        json event;
        std::optional<double> floor;
        // A negative value means the bar is not checked in that step.
        float bar;
        const char* text;
    };
    const std::vector<Step> steps = {
        {nullptr, std::nullopt, -1, "下载更新"},
        {{{"dltotal", 200}, {"downloaded_size", 50}}, std::nullopt, 25, "下载更新25%"},
        {{{"dltotal", 200}, {"downloaded_size", 20}}, std::nullopt, 25, "下载更新25%"},
        {{{"dltotal", 200}, {"downloaded_size", 60}}, 40.0, 40, "下载更新40%"},
        {{{"dltotal", 200}, {"downloaded_size", 200}}, std::nullopt, -1, "下载更新"},
    };
    EXPECT_EQ(splash->lastPer, 10);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.text);
        splash->onProgress_(s.event, s.floor);
        EXPECT_EQ(status(), s.text);
        if (s.bar >= 0) { EXPECT_FLOAT_EQ(bar(), s.bar); }
        if (s.event.is_object()) { EXPECT_FALSE(splash->loadingLayer->progressRunning()) << "the running move stops"; }
    }
    EXPECT_EQ(splash->lastPer, 100);
}

TEST_F(SplashTest, HandlersLeftOnTheVersionCheckDoNothingOnceTheSplashIsGoneOrAnotherSceneRuns) {
    runSplash();
    ASSERT_TRUE(pumpUntil([&] { return starts == 1; }));
    const std::shared_ptr<LayerUpdate>& update = LayerUpdate::shared();
    ASSERT_TRUE(update->endLoadCallBack && update->apkLoadCallBack && update->progressLoadCallBack);

    // The splash is still the running scene here, but currentScene now holds a value. Even 0
    // counts as another scene, so the handlers have to return without touching the status or
    // starting the game again.
    game.currentScene = 0;
    update->endLoadCallBack(-1);
    update->progressLoadCallBack();
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(status(), "开始登录");

    director.replaceScene(engine::Scene::create());
    frame();
    // Clearing both leaves the layer without this reference and takes away the condition that
    // stopped the handlers above, so what is tested now is that they cope with a splash that is
    // gone.
    game.curLayer = nullptr;
    game.currentScene.reset();
    update->endLoadCallBack(-1);
    update->apkLoadCallBack(30.0);
    update->apkLoadCallBack(std::nullopt);
    update->progressLoadCallBack();
    EXPECT_EQ(starts, 1) << "the splash's handlers hold it weakly";
}

// An absent notClose lets buttons and outside taps close the dialog, 0 lets only the buttons do
// so, and 1 keeps it open in both cases. The callbacks run whether or not it closes.
TEST_F(SplashTest, StartupDialogCloseRuleTable) {
    struct Case {
        const char* name;
        std::optional<int> notClose;
        bool buttonCloses;
        bool outsideCloses;
    };
    const std::vector<Case> cases = {
        {"absent", std::nullopt, true, true},
        {"0", 0, true, false},
        {"1", 1, false, false},
    };
    publish([](Published& p) { p.switchStatus = 500; });
    runSplash();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int which = 0; which < 3; ++which) {  // yellow, green, outside
            int cb = 0, cb2 = 0;
            auto dialog = startupdate::DialogBack::create([&] { ++cb; }, "问", std::string("绿"), [&] { ++cb2; },
                                                          c.notClose, std::string("黄"));
            game.tipLayer->addChild(dialog, 1999);
            frame();
            if (which == 0) testsupport::tap(*dialog->yellowButton());
            if (which == 1) testsupport::tap(*dialog->greenButton());
            if (which == 2) testsupport::tap(engine::Vec2{15, 15});
            frame();
            EXPECT_EQ(cb, which == 0 ? 1 : 0);
            EXPECT_EQ(cb2, which == 0 ? 0 : 1) << "a tap outside runs cb2";
            // A closed dialog has no parent. With notClose 0, for example, the outside tap runs
            // cb2 yet the dialog must still be attached to tipLayer.
            const bool closes = which == 2 ? c.outsideCloses : c.buttonCloses;
            EXPECT_EQ(dialog->parent() == nullptr, closes) << "case " << which;
            // Dialogs that stayed open are removed here, so they do not lie on tipLayer when the
            // next one is tapped.
            dialog->close();
        }
    }
    // One button "确 定" without btnname1 and btnname2.
    auto single = startupdate::DialogBack::create(nullptr, "只有一个按钮");
    EXPECT_EQ(single->yellowButton()->titleText(), "确 定");
    EXPECT_FALSE(single->greenButton());
}

}  // namespace
