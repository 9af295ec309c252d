// Each account popup drawn off screen with the art set over a plain backdrop, kept as a PNG
// under test-output/account and checked to show its panel and text.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "config_extend.h"
#include "engine/FileUtils.h"
#include "game.h"
#include "login/LayerAccountBind.h"
#include "login/LayerAccountManage.h"
#include "login/LayerAccountUpdate.h"
#include "login/LayerBingPhone.h"
#include "login/LayerChangePhone.h"
#include "login/LayerPwdForgot.h"
#include "login/LayerPwdUpdate.h"
#include "support/ArtSet.h"
#include "support/EngineTest.h"
#include "support/OffscreenScreen.h"
#include "support/PngImage.h"
#include "user/FriendScreens.h"

namespace {

using engine::Color4B;

// Works without a server or the account fixture: each picture gets its own director, screen and
// game record.
class AccountRender : public ::testing::Test {
protected:
    // File lookup, configuration and game record are shared by the whole process, so what the
    // drawing set is undone for the tests that follow.
    ~AccountRender() override {
        engine::FileUtils::shared().reset();
        resetConfigExtend();
        resetGame();
    }

    // Takes a function because the popup can be built only once the art, director, player record
    // and tip layer are in place. If the screen isn't ready or the picture can't be saved, an
    // unloaded image comes back, which expectReadable reports as a failure.
    test_support::PngImage draw(const std::string& file, const std::function<engine::NodePtr()>& build) {
        engine::FileUtils::shared().reset();
        test_support::ScopedArtSet artSet;
        testsupport::ScopedDirector env(false);
        test_support::OffscreenScreen screen(env.director, {artSet.folder()});
        if (!screen.ready()) return {};
        // The game record still holds the tip layer of the previous picture, whose director is
        // gone by now.
        resetGame();
        game.player = {{"uid", 10001}, {"nickname", "小明"}, {"descr", "今天手气不错"}, {"contact", "13800138000"},
                       {"address", "北京"}, {"gender", 1}};
        game.configBase = {{"bindphone", 2000}};
        auto scene = engine::Scene::create();
        scene->addChild(engine::LayerColor::create(Color4B{40, 110, 70, 255}));
        game.tipLayer = engine::Layer::create();
        scene->addChild(game.tipLayer, 3);
        env.director.runWithScene(scene);
        env.director.frame();
        game.tipLayer->addChild(build(), 999);
        // A frame with the popup in the scene has to run before the picture is taken.
        env.director.frame();
        const std::string path = test_support::testOutputDir("account") + "/" + file;
        if (!screen.drawAndSave(path)) return {};
        return test_support::loadPng(path);
    }

    // The panel is drawn (much differs from the backdrop's corner) with dark ink on it.
    static void expectReadable(const test_support::PngImage& png, const std::string& what) {
        // A failed assertion leaves just this function, so the loop over the popups goes on and
        // the remaining pictures are still drawn.
        ASSERT_TRUE(png.loaded()) << what;
        // The colour to compare with is read from the finished picture's corner, so an even
        // dimming over the whole screen doesn't count as a panel.
        EXPECT_GT(png.countNotIn(png.at(2, 2), 200, 100, 600, 380), 20000) << what;
        EXPECT_GT(png.distinctColours(200, 100, 600, 380), 20) << what;
    }
};

TEST_F(AccountRender, EveryAccountPopup) {
    // The plain info layer is enough, as no button is pressed here.
    auto info = std::make_shared<LayerMyInfo>();
    const std::vector<std::pair<std::string, std::function<engine::NodePtr()>>> popups = {
        {"bind-phone.png", [&] { return LayerBingPhone::create(info); }},
        {"password-forgot.png",
         [] { return LayerPwdForgot::create(engine::LayerColor::create({0, 0, 0, 150}), engine::Layer::create()); }},
        {"password-update.png", [] { return LayerPwdUpdate::create(); }},
        {"profile.png", [&] { return LayerAccountUpdate::create(info); }},
        {"account-bind.png", [&] { return LayerAccountBind::create(0, [] {}, info); }},
        {"account-manage.png", [] { return LayerAccountManage::create(); }},
        {"change-phone.png", [] { return LayerChangePhone::create(); }},
    };
    for (const auto& [file, build] : popups) expectReadable(draw(file, build), file);
}

}  // namespace
