/*
 * Draws the loading scene offscreen in three states and saves each as a picture: the no-network
 * alert, the mobile data prompt and plain progress at 37 percent. The states are reached in that
 * order by changing the network type and tapping the alert's own buttons, so each step relies on
 * the alert the step before left open. The last picture uses a new scene, because cancelling the
 * prompt ends the first one.
 */
#include <gtest/gtest.h>

#include <string>

#include "loader/LoadScene.h"
#include "support/ArtSet.h"
#include "support/OffscreenScreen.h"
#include "support/PngImage.h"
#include "support/SceneQuery.h"
#include "UpdaterFixture.h"

namespace {

using namespace loadertest;

class LoadSceneRenderTest : public UpdaterFixture {
public:
    // Draws the running scene and checks that the picture is not blank.
    void save(test_support::OffscreenScreen& screen, const std::string& name) {
        // A failed ASSERT leaves only this helper, not the test that called it, so the remaining
        // pictures are still attempted.
        ASSERT_TRUE(screen.ready());
        const std::string path = test_support::testOutputDir("update") + "/" + name;
        ASSERT_TRUE(screen.drawAndSave(path)) << path;
        test_support::PngImage png = test_support::loadPng(path);
        ASSERT_TRUE(png.loaded());
        EXPECT_NE(png.at(400, 100), png.at(400, 470)) << "background and bar area differ";
    }
};

TEST_F(LoadSceneRenderTest, TheLoadingSceneAtThirtySevenPercentTheNoNetworkAlertAndTheMobileDataPrompt) {
    ASSERT_FALSE(test_support::artSetFolder().empty());
    test_support::OffscreenScreen screen(director, {test_support::artSetFolder()});
    install({{"res/a.txt", "a"}}, 1);
    server.publish(2, {{"res/big.bin", std::string(3 * 1024 * 1024, 'z')}});
    makeUpdater();
    loader::init();

    engine::Network::shared().setType(engine::NetworkType::None);
    // The callback for the end of the update is empty, so no game starts when the scene ends.
    auto scene = LoadScene::create(updaterApp->params(), [] {});
    director.runWithScene(scene);
    scene->onLoaderEvent("progress", 37);
    ASSERT_TRUE(testsupport::findByName(*scene, LoadScene::kAlertName));
    save(screen, "loader-no-network.png");

    // Set before the tap, since the retry looks at the network again and now has to reach the
    // mobile data prompt.
    engine::Network::shared().setType(engine::NetworkType::Mobile4G);
    testsupport::tap(*testsupport::findByName(*scene, "alertButton1"));  // "重试"
    ASSERT_TRUE(test_support::pumpUntil(clock, [] { return loader_device::openAlert() != nullptr; }));
    ASSERT_TRUE(testsupport::findByName(*scene, LoadScene::kAlertName));
    EXPECT_TRUE(testsupport::findLabel(*scene, "取消") || testsupport::findByName(*scene, "alertButton2"));
    save(screen, "loader-mobile-data.png");

    testsupport::tap(*testsupport::findByName(*scene, "alertButton1"));  // "取消"
    EXPECT_FALSE(testsupport::findByName(*scene, LoadScene::kAlertName));
    EXPECT_TRUE(scene->ended());
    EXPECT_EQ(scene->messageLabel()->string(), "user cancel in WWAN.");

    auto fresh = LoadScene::create(updaterApp->params(), [] {});
    director.replaceScene(fresh);
    frame();
    fresh->onLoaderEvent("progress", 37);
    save(screen, "loader-37.png");
}

}  // namespace
