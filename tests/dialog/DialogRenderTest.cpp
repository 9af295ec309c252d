#include <gtest/gtest.h>

#include <string>

#include "dialog/DialogBack.h"
#include "dialog/DialogFixture.h"
#include "game.h"
#include "support/EngineTest.h"
#include "support/OffscreenScreen.h"
#include "support/PngImage.h"

using namespace engine;

namespace {

// Draws a two-button message dialog with Chinese text over a lobby-coloured screen with the
// SDL2 backend off screen and the drawn art set, and keeps the PNG in the build folder for
// people to look at.
TEST(DialogRender, TwoButtonDialogWithChineseTextRendersToPng) {
    const std::string art = test_support::artSetFolder();
    ASSERT_FALSE(art.empty());

    testsupport::ScopedDirector env(false);
    test_support::OffscreenScreen screen(env.director, {art});
    ASSERT_TRUE(screen.ready());

    resetGame();
    const Color4B backdrop{40, 110, 70, 255};
    auto scene = Scene::create();
    scene->addChild(LayerColor::create(backdrop));
    game.tipLayer = Layer::create();
    scene->addChild(game.tipLayer, 10);
    auto dialog = DialogBack::create([] {}, "您的金币不足以继续游戏，是否立即补充金币？", "补充金币", [] {}, 0,
                                     "继续准备");
    game.tipLayer->addChild(dialog);
    env.director.runWithScene(scene);

    const std::string path = test_support::testOutputDir("dialogs") + "/dialog-back.png";
    const bool saved = screen.drawAndSave(path);
    resetGame();
    ASSERT_TRUE(saved) << path;

    test_support::PngImage png = test_support::loadPng(path);
    ASSERT_TRUE(png.loaded());
    EXPECT_EQ(png.width, 800);
    EXPECT_EQ(png.height, 480);
    // Outside the box the screen is dimmed by black at 150 of 255.
    const Color4B corner = png.at(5, 5);
    EXPECT_NEAR(corner.g, 110 * (255 - 150) / 255, 3);
    EXPECT_NEAR(corner.r, 40 * (255 - 150) / 255, 3);
    // The box (400 x 250 in the middle), its text and its two buttons drew over it. Pixel
    // rows run top down: design y maps to 480 - y.
    EXPECT_EQ(png.at(211, 240), DialogArt::boxFill());  // box fill between its edge and the text field
    EXPECT_EQ(png.at(400, 110), corner);                          // just above the box
    struct Area {
        const char* what;
        int x0, y0, x1, y1;
        Color4B base;
    } areas[] = {
        {"text", 220, 135, 580, 265, DialogArt::fieldFill()},
        {"blue button title", 250, 310, 360, 340, DialogArt::blueFace()},
        {"orange button title", 440, 310, 550, 340, DialogArt::orangeFace()},
    };
    for (const auto& a : areas) EXPECT_GT(png.countNotIn(a.base, a.x0, a.y0, a.x1, a.y1), 300) << a.what;
    EXPECT_EQ(png.at(280, 335), DialogArt::blueFace());    // blue button face, left
    EXPECT_EQ(png.at(520, 335), DialogArt::orangeFace());  // orange button face, right
}

}  // namespace
