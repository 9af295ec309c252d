/*
 * Builds one scene from several widgets, draws a single frame with an off-screen SDL renderer,
 * saves it as a PNG and reads that file back to measure it. The suite set-up first writes the
 * small pictures that the widgets load by path. The test then hands renderer and frame size to the
 * director, fills the scene, types into the edit box through the shared TextInput and runs one
 * frame. The checks count pixels per area instead of comparing with a stored picture.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/Backend.h"
#include "engine/Button.h"
#include "engine/CheckBoxGroup.h"
#include "engine/EditBox.h"
#include "engine/ListView.h"
#include "engine/TextInput.h"
#include "support/EngineTest.h"
#include "support/PngImage.h"

using namespace engine;
using test_support::PngImage;

namespace {

// Draws a panel of widgets with the SDL2 backend off screen and keeps the PNG for people
// to look at: a button, a check-box group, a list view, an edit box with Chinese text and a
// password box.
class WidgetPanelRender : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The driver has to be chosen before SDL starts its video part. A value already in the
        // environment wins, so a run can pick another driver.
        if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
        dir = test_support::testOutputDir("widgets");
        // Returns a painter for a w by h picture with a 3-pixel edge. The inner lambda copies its
        // captures because it outlives the call that made it.
        auto rounded = [](Color4B fill, Color4B edge, int w, int h) {
            return [=](int x, int y) {
                const bool border = x < 3 || y < 3 || x >= w - 3 || y >= h - 3;
                return border ? edge : fill;
            };
        };
        ASSERT_TRUE(test_support::writePng(dir + "/button.png", 120, 44, rounded({235, 140, 40, 255}, {150, 80, 10, 255}, 120, 44)));
        ASSERT_TRUE(test_support::writePng(dir + "/box_off.png", 28, 28, rounded({240, 240, 240, 255}, {90, 90, 90, 255}, 28, 28)));
        ASSERT_TRUE(test_support::writePng(dir + "/box_on.png", 28, 28, [](int x, int y) {
            const bool border = x < 3 || y < 3 || x >= 25 || y >= 25;
            const bool tick = x > 7 && x < 21 && y > 7 && y < 21;
            return border ? Color4B{90, 90, 90, 255} : tick ? Color4B{40, 160, 60, 255} : Color4B{240, 240, 240, 255};
        }));
        ASSERT_TRUE(test_support::writePng(dir + "/input.png", 32, 32, rounded({255, 255, 255, 255}, {120, 120, 120, 255}, 32, 32)));
        ASSERT_TRUE(test_support::writePng(dir + "/row.png", 16, 16, rounded({60, 70, 110, 255}, {90, 100, 150, 255}, 16, 16)));
    }

    static inline std::string dir;
};

TEST_F(WidgetPanelRender, PanelWithButtonCheckBoxesListAndChineseEditBoxRendersToPng) {
    testsupport::ScopedDirector env(false);
    RenderSettings settings;
    settings.width = 800;
    settings.height = 480;
    settings.offscreen = true;
    auto sdl = makeSdlRenderer(settings);
    ASSERT_NE(sdl, nullptr);
    env.director.setRenderer(sdl.get());
    env.director.setFrameSize(framePixelSize(*sdl));

    auto scene = Scene::create();
    scene->addChild(LayerColor::create({24, 40, 64, 255}));
    auto panel = LayerColor::create({46, 70, 104, 255}, {700, 400});
    panel->setPosition(50, 40);
    scene->addChild(panel);

    auto title = Label::create("设置与好友", "", 28);
    title->setPosition(350, 370);
    panel->addChild(title);

    auto button = Button::create(dir + "/button.png");
    button->setTitleText("确  定");
    button->setTitleFontSize(22);
    button->setPosition(120, 60);
    panel->addChild(button);

    auto group = CheckBoxGroup::create(CheckBoxGroup::Direction::LeftToRight);
    for (const char* caption : {"男", "女", "保密"}) {
        auto box = CheckBox::create(dir + "/box_off.png", dir + "/box_on.png");
        box->setTitleText(caption);
        box->setTitleOffset({40, 0});
        group->addCheckBox(box);
    }
    // One cell is 4 + 28 + 60 = 92 wide, which leaves room for the caption shifted 40 to the
    // right. Three cells span 276, the width of the area measured below.
    group->setMargin({4, 60, 4, 4});
    group->setSelectedIndex(1);
    group->setPosition(30, 290);
    panel->addChild(group);

    auto edit = EditBox::create({300, 40}, dir + "/input.png", {6, 6, 20, 20});
    edit->setPlaceholder("请输入昵称");
    edit->setFontColor({20, 20, 20});
    edit->setMaxLength(10);
    edit->setPosition(190, 200);
    panel->addChild(edit);

    auto password = EditBox::create({300, 40}, dir + "/input.png", {6, 6, 20, 20});
    password->setPasswordEnabled(true);
    password->setFontColor({20, 20, 20});
    password->setText("secret12");
    password->setPosition(190, 140);
    panel->addChild(password);

    auto list = ListView::create({300, 300});
    list->setPosition(370, 40);
    list->setItemSize({290, 40});
    list->setItemMargin({3, 5, 3, 5});
    ListViewDelegate rows;
    rows.count = [] { return 1000; };
    rows.fillItem = [](ListItem& item, std::size_t index) {
        // Picture and label are built just once per item. An item that comes back for another
        // index keeps them, so the text has to be set after this block, not inside it.
        if (!item.content()) {
            auto row = Scale9Sprite::create(dir + "/row.png", {4, 4, 8, 8}, {290, 40});
            auto label = Label::create("", "", 20);
            label->setPosition(145, 20);
            label->setName("text");
            row->addChild(label);
            item.setContent(row);
        }
        auto label = std::static_pointer_cast<Label>(item.content()->getChildByName("text"));
        label->setString("第 " + std::to_string(index + 1) + " 位好友");
    };
    list->setDelegate(rows);
    list->reloadData();
    list->jumpToItem(3);
    panel->addChild(list);

    env.director.runWithScene(scene);
    // The edit box must be attached before text is inserted, since TextInput is shared by the
    // fields. The name has five characters but 15 bytes in UTF-8, so a limit of 10 that counted
    // bytes would cut it.
    edit->attachWithIME();
    TextInput::instance().insertText("三张牌玩家");
    TextInput::instance().pressReturn();
    env.director.frame();

    const std::string path = dir + "/widget-panel.png";
    // A picture left by an earlier run must not stand in for this frame.
    std::filesystem::remove(path);
    ASSERT_TRUE(saveFramePng(*sdl, path)) << path;
    PngImage png = test_support::loadPng(path);
    ASSERT_TRUE(png.loaded());
    EXPECT_EQ(png.width, 800);
    EXPECT_EQ(png.height, 480);
    const Color4B backdrop{24, 40, 64, 255}, panelColour{46, 70, 104, 255};
    EXPECT_EQ(png.at(5, 5), backdrop);
    EXPECT_GT(png.countNot(backdrop), 200000);  // the panel covers most of the frame
    // Pixel rows run top down: design y maps to 480 - y. Each widget drew something of
    // its own over the panel colour.
    struct Area {
        // Top and bottom swap in the conversion. The button's centre lies at 40 + 60 = 100, so
        // with its height of 44 it spans 78 to 122, which gives rows 480 - 122 = 358 to 480 - 78 =
        // 402.
        const char* what;
        int x0, y0, x1, y1;
    } areas[] = {
        {"button", 110, 358, 230, 402},
        {"check boxes", 80, 114, 356, 150},
        {"edit box", 90, 220, 390, 260},
        {"list", 420, 100, 720, 400},
    };
    for (const auto& a : areas)
        EXPECT_GT(png.countNotIn(panelColour, a.x0, a.y0, a.x1, a.y1), 500) << a.what;
    EXPECT_EQ(edit->text(), "三张牌玩家");
}

}  // namespace
