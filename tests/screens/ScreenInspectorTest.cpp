// The screen inspector on small scenes that each hold one fault a player would see, and on
// the same scenes put right, where it must stay quiet.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>

#include "engine/Button.h"
#include "engine/FileUtils.h"
#include "engine/Label.h"
#include "engine/ScrollView.h"
#include "engine/Sprite.h"
#include "engine/TouchDispatcher.h"
#include "support/EngineTest.h"
#include "support/OffscreenScreen.h"
#include "support/PngImage.h"
#include "support/ScreenInspector.h"

namespace {

using engine::Color4B;
using engine::NodePtr;
using Kind = test_support::InspectorReport::Kind;

constexpr const char* kFont = "";

std::shared_ptr<engine::Label> text(const std::string& s, float size, engine::Vec2 at, engine::Color3B colour = {40, 20, 10}) {
    auto l = engine::Label::create(s, kFont, size);
    l->setAnchorPoint({0.5f, 0.5f});
    l->setPosition(at);
    l->setColor(colour);
    return l;
}

std::shared_ptr<engine::Sprite> picture(const std::string& file, engine::Vec2 at) {
    auto s = engine::Sprite::create(file);
    s->setPosition(at);
    return s;
}

std::shared_ptr<engine::Button> button(engine::Vec2 at, const std::string& title = "") {
    auto b = engine::Button::create("btn.png");
    b->setPosition(at);
    if (!title.empty()) {
        b->setTitleText(title);
        b->setTitleFontSize(18);
        b->setTitleColor({255, 255, 255});
    }
    return b;
}

// A scroll list standing at `at` with one 9-slice box in it, a row's frame; returns what the
// list scrolls.
engine::Node& listWithRow(engine::Node& scene, engine::Size listSize, engine::Vec2 at, engine::Size rowSize,
                          engine::Vec2 rowAt) {
    auto list = engine::ScrollView::create(listSize);
    list->setPosition(at);
    scene.addChild(list);
    auto row = engine::Scale9Sprite::create("btn.png", {}, rowSize);
    row->setPosition(rowAt);
    list->innerContainer().addChild(row);
    return list->innerContainer();
}

// A caption centred on a ground picture, the scene of the contrast cases; what lies over the
// caption, if anything, the case adds itself.
NodePtr captionOn(engine::Node& scene, const std::string& ground, const std::string& words, float size,
                  engine::Color3B colour) {
    scene.addChild(picture(ground, {400, 240}));
    scene.addChild(text(words, size, {400, 240}, colour));
    return NodePtr();
}

// A modal layer: a panel that takes every touch when `swallow`.
NodePtr modalLayer(bool swallow) {
    auto layer = engine::Layer::create();
    if (swallow) {
        auto l = engine::TouchListener::create();
        l->swallow = true;
        l->hitTest = false;
        layer->addTouchListener(l);
    }
    layer->addChild(picture("panel.png", {400, 240}));
    return layer;
}

struct Case {
    const char* name;
    Kind kind;  // what the faulty scene reports
    // Builds the scene, faulty or put right; returns the modal layer if any.
    std::function<NodePtr(engine::Node& scene, bool faulty)> build;
};

const Case kCases[] = {
    {"a title wider than its panel", Kind::TextOutside,
     [](engine::Node& scene, bool faulty) {
         scene.addChild(picture("panel.png", {400, 240}));  // 300 x 200
         scene.addChild(text(faulty ? "这是一个比面板还要宽很多的标题文字" : "面板标题", 24, {400, 300}));
         return NodePtr();
     }},
    {"a text off the design screen", Kind::TextOutside,
     [](engine::Node& scene, bool faulty) {
         scene.addChild(text("金币: 9,876,543,210", 22, {faulty ? 790.0f : 600.0f, 20}, {255, 255, 255}));
         return NodePtr();
     }},
    {"two texts on one another", Kind::TextOverlap,
     [](engine::Node& scene, bool faulty) {
         scene.addChild(picture("panel.png", {400, 240}));
         scene.addChild(text("昵称：牌王", 20, {400, 280}));
         scene.addChild(text("地址：北京", 20, {400, faulty ? 274.0f : 240.0f}));
         return NodePtr();
     }},
    // Side by side on a turned wheel their upright bounds meet though the texts do not.
    {"two turned texts on one another", Kind::TextOverlap,
     [](engine::Node& scene, bool faulty) {
         scene.addChild(picture("panel.png", {400, 240}));
         for (float x : {380.0f, faulty ? 390.0f : 420.0f}) {
             auto prize = text("500万金币", 20, {x, 240});
             prize->setRotation(45);
             scene.addChild(prize);
         }
         return NodePtr();
     }},
    {"a text running under a button", Kind::TextOverlap,
     [](engine::Node& scene, bool faulty) {
         scene.addChild(picture("panel.png", {400, 240}));
         scene.addChild(text("绑定手机送3000金币", 20, {faulty ? 400.0f : 345.0f, 200}));
         scene.addChild(button({faulty ? 450.0f : 490.0f, 200}, "绑定"));
         return NodePtr();
     }},
    {"a button under another button", Kind::TouchCovered,
     [](engine::Node& scene, bool faulty) {
         scene.addChild(button({200, 100}));
         scene.addChild(button({faulty ? 230.0f : 330.0f, 100}));
         return NodePtr();
     }},
    // Only their edges meet: each still takes its own centre.
    {"a button's edge over its neighbour", Kind::TouchCovered,
     [](engine::Node& scene, bool faulty) {
         scene.addChild(button({200, 100}));
         scene.addChild(button({faulty ? 290.0f : 310.0f, 100}));
         return NodePtr();
     }},
    {"a chat layer that lets taps through", Kind::TouchThrough,
     [](engine::Node& scene, bool faulty) {
         scene.addChild(button({400, 60}));
         auto modal = modalLayer(!faulty);
         scene.addChild(modal, 10);
         return modal;
     }},
    {"a picture the art set lacks", Kind::MissingPicture,
     [](engine::Node& scene, bool faulty) {
         scene.addChild(picture(faulty ? "no_such_picture.png" : "btn.png", {100, 400}));
         return NodePtr();
     }},
    {"a picture stretched one way", Kind::UnevenScale,
     [](engine::Node& scene, bool faulty) {
         auto p = picture("btn.png", {100, 400});
         p->setScale(faulty ? 1.5f : 1.2f, 1.2f);
         scene.addChild(p);
         return NodePtr();
     }},
    {"a 9-slice cut past its picture", Kind::UnevenScale,
     [](engine::Node& scene, bool faulty) {
         auto box = engine::Scale9Sprite::create("btn.png", faulty ? engine::Rect{60, 10, 60, 10} : engine::Rect{10, 10, 80, 20},
                                                 {300, 80});
         box->setPosition({400, 240});
         scene.addChild(box);
         return NodePtr();
     }},
    // A hint bubble hung under the player bar reaches down over the left end of the news bar
    // below it, a bar that takes taps itself: its horn end is half hidden.
    {"a hint bubble over the end of a bar", Kind::TouchCovered,
     [](engine::Node& scene, bool faulty) {
         auto lobby = engine::Layer::create();
         scene.addChild(lobby);
         auto bar = engine::Scale9Sprite::create("btn.png", {}, {600, 36});
         bar->setPosition({400, 410});
         auto tapped = engine::TouchListener::create();
         tapped->onBegan = [](const engine::Touch&) { return true; };
         bar->addTouchListener(tapped);
         lobby->addChild(bar, 2);
         lobby->addChild(text("恭喜玩家赢得大奖", 18, {400, 410}, {255, 255, 255}), 2);
         auto bubble = engine::Scale9Sprite::create("btn.png", {}, {250, 52});
         bubble->setAnchorPoint({0, 1});
         bubble->setPosition({0, faulty ? 430.0f : 390.0f});
         bubble->addChild(text("绑定账号送金币", 15, {125, 26}, {255, 255, 255}));
         lobby->addChild(bubble, 12);
         return NodePtr();
     }},
    // The goods picture of a list row is taller than the row's frame.
    {"a picture standing out of its row", Kind::TextOutside,
     [](engine::Node& scene, bool faulty) {
         auto goods = picture("btn.png", {140, 200});
         goods->setScale(faulty ? 2.4f : 1.8f);
         listWithRow(scene, {600, 300}, {100, 90}, {580, 82}, {300, 200}).addChild(goods, 1);
         return NodePtr();
     }},
    // A notice's box is wider than its item, and the item stands at the list's left edge.
    {"a row's box cut by the side of its list", Kind::TextOutside,
     [](engine::Node& scene, bool faulty) {
         listWithRow(scene, {470, 280}, {165, 100}, {470, 120}, {faulty ? 202.5f : 235.0f, 200});
         return NodePtr();
     }},
    // A frame picture with its title rule 40 pixels down: a 9-slice whose top cap ends above the
    // rule stretches the rule down into the page under the title bar.
    {"a frame's rule in the stretched middle of its 9-slice", Kind::UnevenScale,
     [](engine::Node& scene, bool faulty) {
         auto frame = engine::Scale9Sprite::create("titled.png", {60, faulty ? 28.0f : 40.0f, 0, 0}, {800, 480});
         frame->setPosition({400, 240});
         scene.addChild(frame);
         return NodePtr();
     }},
    // The page list of a framed screen reaching up past the rule under the title bar.
    {"a list across its frame's rule", Kind::TextOutside,
     [](engine::Node& scene, bool faulty) {
         auto frame = engine::Scale9Sprite::create("titled.png", {60, 40, 0, 0}, {800, 480});
         frame->setPosition({400, 240});
         scene.addChild(frame);
         auto list = engine::ScrollView::create({740, faulty ? 455.0f : 438.0f});
         list->setPosition({60, 0});
         scene.addChild(list, 1);
         return NodePtr();
     }},
    {"pale yellow on cream", Kind::LowContrast,
     [](engine::Node& scene, bool faulty) {
         return captionOn(scene, "panel.png", "押注规则说明", 20, faulty ? engine::Color3B{255, 230, 120} : engine::Color3B{110, 60, 20});
     }},
    // 3:1 is enough from 24 points on; this orange has about 3.2:1 on the cream.
    {"large pale text on cream", Kind::LowContrast,
     [](engine::Node& scene, bool faulty) {
         return captionOn(scene, "panel.png", "大标题", faulty ? 20.0f : 28.0f, {196, 100, 0});
     }},
    // The felt's four shades sit on both sides of the inspector's colour bins: a white caption on
    // it reads well, a dark brown one does not.
    {"text on a dithered felt", Kind::LowContrast,
     [](engine::Node& scene, bool faulty) {
         return captionOn(scene, "felt.png", "跟到底", 15, faulty ? engine::Color3B{40, 20, 10} : engine::Color3B{255, 255, 255});
     }},
    // Contrast is read from what a text adds to the frame: a notice or a veil drawn over it
    // changes what shows of it, not the colours it was given.
    {"a notice lying over half a caption", Kind::LowContrast,
     [](engine::Node& scene, bool faulty) {
         // The half still showing is read on the cream, not on the dark notice above the rest.
         captionOn(scene, "panel.png", "大家好，很高兴见到各位", 20, faulty ? engine::Color3B{200, 200, 200} : engine::Color3B{0, 0, 0});
         scene.addChild(picture("notice.png", {400, 248}));
         return NodePtr();
     }},
    {"a light picture over a pale caption", Kind::LowContrast,
     [](engine::Node& scene, bool faulty) {
         // Wholly under the picture the caption is hidden, not faint; half under it, its other
         // half is still too pale on the cream.
         captionOn(scene, "panel.png", "累积奖金", 20, {255, 230, 120});
         scene.addChild(picture("burst.png", {faulty ? 440.0f : 400.0f, 240}));
         return NodePtr();
     }},
    {"a caption under a dimming veil", Kind::LowContrast,
     [](engine::Node& scene, bool faulty) {
         // The veil darkens the caption's white along with the stripes; it still reads.
         captionOn(scene, "stripes.png", "100", 18, faulty ? engine::Color3B{90, 90, 90} : engine::Color3B{255, 255, 255});
         scene.addChild(engine::LayerColor::create({0, 0, 0, 20}), 5);
         return NodePtr();
     }},
};

// The case's place in kCases, for its file names (a test holds a copy of its case).
std::size_t caseIndex(const Case& c) {
    const auto at = std::find_if(std::begin(kCases), std::end(kCases),
                                 [&](const Case& k) { return std::string_view(k.name) == c.name; });
    return static_cast<std::size_t>(at - std::begin(kCases));
}

class ScreenInspector : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        art = test_support::testOutputDir("inspector-art");
        ASSERT_TRUE(test_support::writeFramedPng(art + "/panel.png", 300, 200, {250, 236, 205, 255}, {150, 95, 40, 255}, 6));
        ASSERT_TRUE(test_support::writeFramedPng(art + "/btn.png", 100, 40, {40, 110, 180, 255}, {20, 60, 120, 255}, 3));
        ASSERT_TRUE(test_support::writePng(art + "/titled.png", 200, 150, [](int x, int y) {
            if (y >= 38 && y < 40 && x >= 60) return Color4B{200, 150, 60, 255};
            if (y >= 40 && x >= 60) return Color4B{84, 44, 28, 255};
            return Color4B{40, 20, 10, 255};
        }));
        ASSERT_TRUE(test_support::writePng(art + "/felt.png", 200, 100, [](int x, int y) {
            const Color4B shades[] = {{15, 47, 31, 255}, {16, 48, 32, 255}, {15, 48, 32, 255}, {16, 47, 31, 255}};
            return shades[(x + 2 * y) % 4];
        }));
        ASSERT_TRUE(test_support::writeFramedPng(art + "/notice.png", 260, 14, {30, 28, 36, 255}, {30, 28, 36, 255}, 1));
        ASSERT_TRUE(test_support::writeFramedPng(art + "/burst.png", 100, 40, {255, 255, 230, 255}, {255, 250, 220, 255}, 2));
        // Dark stripes of eight far-apart colours, none of them the ground on its own.
        ASSERT_TRUE(test_support::writePng(art + "/stripes.png", 120, 60, [](int x, int) {
            const Color4B shades[] = {{90, 20, 20, 255}, {20, 90, 20, 255}, {20, 20, 90, 255}, {90, 90, 20, 255},
                                      {90, 20, 90, 255}, {20, 90, 90, 255}, {60, 60, 60, 255}, {20, 20, 20, 255}};
            return shades[(x / 2) % 8];
        }));
    }

    std::vector<test_support::InspectorReport> inspect(const Case& c, bool faulty) {
        testsupport::ScopedDirector env(false);
        test_support::OffscreenScreen screen(env.director, {art + "/"});
        // The inspector reads the pictures of 9-slices through the file search path.
        engine::FileUtils::shared().addSearchPath(art + "/");
        EXPECT_TRUE(screen.ready());
        auto scene = engine::Scene::create();
        scene->addChild(engine::LayerColor::create({30, 30, 30, 255}), -10);
        env.director.runWithScene(scene);
        env.director.frame();
        const NodePtr modal = c.build(*scene, faulty);
        env.director.frame();
        const std::string path = test_support::testOutputDir("inspector") + "/" + (faulty ? "faulty-" : "right-") +
                                 std::to_string(caseIndex(c)) + ".png";
        EXPECT_TRUE(screen.drawAndSave(path));
        test_support::InspectorOptions options;
        options.modal = modal.get();
        // One file per case and variant: the cases run side by side under ctest.
        const std::string again = test_support::testOutputDir("inspector") + "/redrawn-" + (faulty ? "faulty-" : "right-") +
                                  std::to_string(caseIndex(c)) + ".png";
        options.redraw = [&screen, again] {
            return screen.drawAndSave(again) ? test_support::loadPng(again) : test_support::PngImage{};
        };
        return test_support::inspectScreen(*scene, test_support::loadPng(path), options);
    }

    std::string art;
};

std::string listed(const std::vector<test_support::InspectorReport>& reports) {
    std::string out;
    for (const auto& r : reports) out += "\n  " + test_support::describe(r);
    return out;
}

TEST_P(ScreenInspector, ReportsTheFaultAndNothingOnceItIsPutRight) {
    const Case& c = GetParam();
    const auto faulty = inspect(c, true);
    bool found = false;
    for (const auto& r : faulty) found |= r.kind == c.kind;
    EXPECT_TRUE(found) << c.name << ": expected a " << test_support::kindName(c.kind) << " report" << listed(faulty);
    const auto right = inspect(c, false);
    EXPECT_TRUE(right.empty()) << c.name << ", put right:" << listed(right);
}

INSTANTIATE_TEST_SUITE_P(EachKindOfFault, ScreenInspector, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return "case" + std::to_string(info.index); });

TEST(ContrastRatio, FollowsTheLuminanceFormula) {
    EXPECT_NEAR(test_support::contrastRatio({0, 0, 0}, {255, 255, 255}), 21.0, 1e-6);
    EXPECT_NEAR(test_support::contrastRatio({255, 255, 255}, {255, 255, 255}), 1.0, 1e-9);
    // #777 on white is the well-known near miss of 4.48:1.
    EXPECT_NEAR(test_support::contrastRatio({0x77, 0x77, 0x77}, {255, 255, 255}), 4.48, 0.01);
}

}  // namespace
