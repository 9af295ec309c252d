// The start-up screens drawn off screen with the drawn art set, kept under
// build/test-output/startup/ for people to look at.

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <tuple>

#include <nlohmann/json.hpp>

#include <engine/Device.h>
#include <engine/FileUtils.h>
#include <engine/NativeHost.h>
#include <engine/Network.h>

#include "config.h"
#include "config_extend.h"
#include "engine/ScratchFolder.h"
#include "game.h"
#include "startupdate/SceneSplash.h"
#include "support/ArtSet.h"
#include "support/EngineTest.h"
#include "support/OffscreenScreen.h"
#include "support/PngImage.h"
#include "support/SceneQuery.h"
#include "tq_framework/net/HTTP.h"
#include "update/LayerLoading.h"
#include "update/LayerUpdate.h"

namespace {

using nlohmann::json;

// Builds the update reply the tests hand to checkUpdate_: host 2.3 stands above the 2.2 that
// draw() puts in VERSION_HOST, and strong_flag is 1. The size is in bytes, so 3 * 1024 * 1024
// means 3 MiB. The download addresses use loopback port 1, so no outside server is contacted.
json forcedAnswer(long long size) {
    return {{"host", "2.3"},          {"hostUrl", "http://127.0.0.1:1/p.apk"}, {"strong_src", "http://127.0.0.1:1/p.apk"},
            {"strong_flag", 1},       {"strong_size", size},                   {"strong_md5", "0"},
            {"Update_msg", "发现新版本%s，安装包%s，现在下载吗？"},
            {"Max_hot_detail", "更新内容：新的牌桌和大厅，比牌更快"}};
}

class StartupRender : public ::testing::Test {
protected:
    // These objects are shared by the whole process, so a setting left behind would reach the next
    // test: the "android" platform set through androidDownload(), the Mobile3G type of
    // SizeLimitDialog, or the writable path that points into this fixture's folder.
    void TearDown() override {
        tq::HTTP::reset();
        LayerUpdate::reset();
        resetGame();
        resetConfigExtend();
        engine::Device::shared().reset();
        engine::Network::shared().reset();
        engine::FileUtils::shared().reset();
    }

    // Shows the splash (ordinary or external-login mode), runs `arrange` and keeps the PNG.
    test_support::PngImage draw(const std::string& name, const std::string& loginThird,
                                const std::function<void(testsupport::ScopedDirector&)>& arrange) {
        // Locals are destroyed in reverse order, so the native host goes before the director whose
        // scheduler it uses, and the art folder leaves the search paths last.
        test_support::ScopedArtSet images;
        testsupport::ScopedDirector env(false);
        // False leaves out the RecordingRenderer, because these tests need real pixels from the
        // OffscreenScreen built on this director.
        test_support::OffscreenScreen screen(env.director, {images.folder()});
        EXPECT_TRUE(screen.ready());
        engine::FileUtils::shared().setWritablePathOverride(folder.path());
        resetGame();
        LayerUpdate::reset();
        game.LoginThird = loginThird;
        game.VerType = "n";
        VERSION_HOST = "2.2";
        engine::DesktopNativeHost host(env.director.scheduler(), engine::Device::shared());
        game.nativeHost = &host;
        // Runs before the splash is created, so the platform and the scripted answers are in place
        // from the scene's first frame.
        hostAnswer(host);
        env.director.runWithScene(SceneSplash::create());
        env.director.frame();
        // Three fake seconds are about 90 frames of 1/30 s; arrange starts from a splash that has
        // already run that long.
        env.clock.advance(3);
        if (arrange) arrange(env);
        const std::string path = test_support::testOutputDir("startup") + "/" + name;
        EXPECT_TRUE(screen.drawAndSave(path)) << path;
        // Transfers and the update layer are dropped while the director and host still exist. The
        // host is a local, so the pointer in game has to be cleared before it goes out of scope.
        tq::HTTP::reset();
        LayerUpdate::reset();
        game.nativeHost = nullptr;
        return test_support::loadPng(path);
    }
    // A forced update on the Android stand-in whose host answers the download with `answer`.
    std::function<void(engine::DesktopNativeHost&)> hostAnswer = [](engine::DesktopNativeHost&) {};
    // Call this before draw(): it only stores the function that draw() runs later. That is why
    // answer and delay are captured by value. json(answer) wraps the text as one JSON string and
    // does not parse it.
    void androidDownload(const std::string& answer, double delay) {
        hostAnswer = [answer, delay](engine::DesktopNativeHost& host) {
            engine::Device::shared().setPlatform("android");
            host.script("common/InstallApkBridge", "downFile", engine::NativeResult{true, nullptr}, json(answer), delay);
        };
    }

    scratch::ScratchFolder folder;
};

// A failed ASSERT here leaves only this helper; the calling test carries on with its own checks.
void checkDrawn(const test_support::PngImage& png) {
    ASSERT_TRUE(png.loaded());
    EXPECT_EQ(png.width, 800);
    EXPECT_EQ(png.height, 480);
    // The top left pixel serves as the background colour. More than 20000 of the 800 x 480 =
    // 384000 pixels, roughly 5%, must differ from it.
    EXPECT_GT(png.countNot(png.at(0, 0)), 20000) << "not blank";
}

TEST_F(StartupRender, SplashWithItsBarAndStatus) {
    auto png = draw("splash.png", "f", nullptr);
    checkDrawn(png);
    EXPECT_GT(png.distinctColours(360, 385, 440, 412), 4) << "the status text";
    EXPECT_GT(png.distinctColours(200, 170, 600, 260), 20) << "the splash picture";
}

TEST_F(StartupRender, SplashInExternalLoginMode) {
    auto png = draw("splash-external.png", "t", nullptr);
    checkDrawn(png);
    EXPECT_GT(png.distinctColours(500, 400, 640, 450), 4) << "the external-login button";
}

TEST_F(StartupRender, ExitPrompt) {
    auto png = draw("exit-prompt.png", "f", [](testsupport::ScopedDirector& env) {
        testsupport::pressBack();
        env.director.frame();
    });
    checkDrawn(png);
    EXPECT_GT(png.distinctColours(240, 200, 560, 240), 6) << "the question";
}

TEST_F(StartupRender, SizeLimitDialog) {
    auto png = draw("size-limit.png", "f", [](testsupport::ScopedDirector& env) {
        // The connection type is set first, so the update check already sees a mobile network.
        engine::Network::shared().setType(engine::NetworkType::Mobile3G);
        LayerUpdate::shared()->checkUpdate_(forcedAnswer(3 * 1024 * 1024));
        env.director.frame();
    });
    checkDrawn(png);
    EXPECT_GT(png.distinctColours(220, 200, 580, 240), 6) << "the size message";
}

TEST_F(StartupRender, UpdateDialogWhileDownloading) {
    auto png = draw("update-downloading.png", "f", [](testsupport::ScopedDirector& env) {
        LayerUpdate::shared()->checkUpdate_(forcedAnswer(5 * 1024 * 1024));
        env.clock.advance(10);
        // After 10 s the expected value is 95 * 10 / 30.0 = 31.67, so anything from about 29.67 to
        // 33.67 passes. The check sits inside arrange because draw() resets LayerUpdate before it
        // returns.
        EXPECT_NEAR(LayerUpdate::shared()->loading()->percentage(), 95 * 10 / 30.0, 2);
    });
    checkDrawn(png);
}

TEST_F(StartupRender, UpdateDialogReadyToInstall) {
    androidDownload(R"({"status":1,"filePath":"/data/update.apk"})", 1);
    auto png = draw("update-ready.png", "f", [](testsupport::ScopedDirector& env) {
        LayerUpdate::shared()->checkUpdate_(forcedAnswer(5 * 1024 * 1024));
        // The scripted answer comes after 1 s, so 1.5 s leaves half a second for it to be handled.
        env.clock.advance(1.5);
        EXPECT_TRUE(LayerUpdate::shared()->loading()->loadButton->isEnabled());
    });
    checkDrawn(png);
}

TEST_F(StartupRender, UpdateFailedDialog) {
    androidDownload(R"({"status":0})", 1);
    auto png = draw("update-failed.png", "f", [](testsupport::ScopedDirector& env) {
        LayerUpdate::shared()->checkUpdate_(forcedAnswer(5 * 1024 * 1024));
        env.clock.advance(2);
        EXPECT_TRUE(LayerUpdate::shared()->popview());
    });
    checkDrawn(png);
}

}  // namespace
