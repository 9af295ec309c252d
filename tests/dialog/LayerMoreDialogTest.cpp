#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Tag.h"
#include "dialog/DialogFixture.h"
#include "dialog/LayerMoreDialog.h"
#include "engine/Backend.h"
#include "game.h"
#include "support/PngImage.h"
#include "support/SceneQuery.h"
#include "tq_framework/uihelper.h"

using namespace engine;
using testsupport::tap;

namespace {

class LayerMoreDialogTest : public DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        // Whatever lies under the menu (the lobby) counts the touches that reach it.
        auto lobby = Layer::create();
        scene->addChild(lobby, 0);
        tq::uihelper::setTouchHandler(*lobby, [this](const tq::uihelper::TouchHandlerEvent&) { ++lobbyTouches; });
    }
    // Opened as the lobby opens it.
    std::shared_ptr<LayerMoreDialog> open(int slot, bool withStep = true) {
        LayerMoreDialog::Step step;
        if (withStep) step = [this](int index) { chosen.push_back(index); };
        auto menu = LayerMoreDialog::create(step, slot);
        tipLayer->addChild(menu, 999, TAG::POP_VIEW);
        return menu;
    }
    static Rect worldBox(const Node& node) {
        const Rect box = node.boundingBox();
        const Vec2 origin = node.parent()->convertToWorldSpace(box.origin);
        return {origin.x, origin.y, box.size.width, box.size.height};
    }

    std::vector<int> chosen;
    int lobbyTouches = 0;
};

TEST_F(LayerMoreDialogTest, BubbleStandsAboveTheSlotThatOpenedIt) {
    for (auto [slot, x] : {std::pair{1, 50.0f}, {3, 240.0f}, {5, 430.0f}}) {
        auto menu = open(slot);
        const Rect box = worldBox(*menu->bubble());
        EXPECT_FLOAT_EQ(box.origin.x + box.size.width / 2, x) << slot;
        EXPECT_FLOAT_EQ(box.minY(), 95) << slot;
        menu->removeFromParent();
    }
}

TEST_F(LayerMoreDialogTest, EachEntryHandsItsIndexToTheStepAndCloses) {
    struct Entry {
        int index;
        const char* image;
    } entries[] = {{1, "texture/hall/help_btn.png"}, {2, "texture/hall/notice_btn.png"}, {3, "texture/hall/setting_btn.png"}};
    float aboveY = 1e9f;
    for (const auto& e : entries) {
        SCOPED_TRACE(e.image);
        chosen.clear();
        auto menu = open(2);
        auto button = menu->button(e.index);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->imageFor(Button::State::Normal), e.image);
        const float y = testsupport::centreOf(*button).y;
        EXPECT_LT(y, aboveY);  // stacked from top to bottom
        aboveY = y;
        EXPECT_TRUE(worldBox(*menu->bubble()).contains(testsupport::centreOf(*button)));
        tap(*button);
        EXPECT_EQ(chosen, std::vector<int>{e.index});
        EXPECT_EQ(menu->parent(), nullptr);
        EXPECT_EQ(tipLayer->getChildByTag(TAG::POP_VIEW), nullptr);
    }
    EXPECT_EQ(lobbyTouches, 0);
}

TEST_F(LayerMoreDialogTest, TouchesOnTheBubbleStayThereAndTouchesElsewhereClose) {
    auto menu = open(1);
    const Rect bubble = worldBox(*menu->bubble());
    // Between the pointer at the foot and the lowest button.
    tap(Vec2{bubble.origin.x + 4, bubble.minY() + 3});
    EXPECT_NE(menu->parent(), nullptr);
    EXPECT_TRUE(chosen.empty());
    EXPECT_EQ(lobbyTouches, 0);

    tap(Vec2{600, 300});
    EXPECT_EQ(menu->parent(), nullptr);
    EXPECT_TRUE(chosen.empty());
    EXPECT_EQ(lobbyTouches, 0);  // the closing touch went no further
    tap(Vec2{600, 300});
    EXPECT_EQ(lobbyTouches, 1);
}

TEST_F(LayerMoreDialogTest, WithoutAStepTheEntriesDoNothing) {
    auto menu = open(1, false);
    tap(*menu->button(LayerMoreDialog::kSettings));
    EXPECT_NE(menu->parent(), nullptr);
    tap(Vec2{600, 300});
    EXPECT_EQ(menu->parent(), nullptr);
}

// The menu over a lobby-coloured screen, drawn by the SDL2 backend off screen; the PNG stays
// in the build folder for people to look at.
TEST(LayerMoreDialogRender, MenuOverTheLobbyRendersToPng) {
    if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    const std::string art = test_support::artSetFolder();
    ASSERT_FALSE(art.empty());
    testsupport::ScopedDirector env(false);
    RenderSettings settingsForScreen;
    settingsForScreen.width = 800;
    settingsForScreen.height = 480;
    settingsForScreen.offscreen = true;
    settingsForScreen.searchRoots = {art};
    auto sdl = makeSdlRenderer(settingsForScreen);
    ASSERT_NE(sdl, nullptr);
    env.director.setRenderer(sdl.get());
    env.director.setFrameSize(framePixelSize(*sdl));

    const Color4B backdrop{40, 110, 70, 255};
    auto scene = Scene::create();
    scene->addChild(LayerColor::create(backdrop));
    auto menu = LayerMoreDialog::create([](int) {}, 3);
    scene->addChild(menu, 999, TAG::POP_VIEW);
    env.director.runWithScene(scene);
    env.director.frame();

    const std::string path = test_support::testOutputDir("dialogs") + "/more-dialog.png";
    std::filesystem::remove(path);
    ASSERT_TRUE(saveFramePng(*sdl, path)) << path;
    test_support::PngImage png = test_support::loadPng(path);
    ASSERT_TRUE(png.loaded());
    ASSERT_EQ(png.width, 800);
    ASSERT_EQ(png.height, 480);

    // Pixel rows run top down: design y maps to 480 - y. The bubble spans x 192..288 and
    // y 95..331; its rows of 74 points above the 14-point foot hold the three buttons, each
    // drawn at its picture's own size: every opaque pixel of a picture shows on the screen.
    auto mismatches = [&png](const std::string& picture, int left, int top) {
        const test_support::PngImage image = test_support::loadPng(test_support::artSetFolder() + picture);
        if (!image.loaded()) return -1;
        int n = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                n += image.at(x, y).a == 255 && !(png.at(left + x, top + y) == image.at(x, y));
        return n;
    };
    EXPECT_EQ(png.at(100, 240), backdrop);  // the menu's own layer is transparent
    const test_support::PngImage bubble = test_support::loadPng(art + "texture/hall/more_bg.png");
    ASSERT_TRUE(bubble.loaded());
    EXPECT_EQ(png.at(240, 480 - 100), bubble.at(48, 231));  // the foot of the bubble
    EXPECT_EQ(png.at(196, 480 - 220), bubble.at(4, 111));   // beside the middle button
    struct Face {
        const char* picture;
        float y;
    } faces[] = {{"texture/hall/help_btn.png", 95 + 14 + 74 * 2.5f},
                 {"texture/hall/notice_btn.png", 95 + 14 + 74 * 1.5f},
                 {"texture/hall/setting_btn.png", 95 + 14 + 74 * 0.5f}};
    for (const auto& f : faces) {
        const test_support::PngImage image = test_support::loadPng(art + f.picture);
        ASSERT_TRUE(image.loaded()) << f.picture;
        EXPECT_EQ(mismatches(f.picture, 240 - image.width / 2, 480 - static_cast<int>(f.y) - image.height / 2), 0)
            << f.picture;
    }
    EXPECT_EQ(png.at(240, 480 - 340), backdrop);  // above the bubble
}

}  // namespace
