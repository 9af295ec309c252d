/*
 * Checks the short messages shown over the game: which node they are attached to, where they sit,
 * how they fade, and what they replace. Each test runs a fresh scene, shows toasts through utils,
 * then advances the clock so that their actions play. Replacement works through the node's tag
 * under one parent, so the tests count children by tag. The toast overlay lives in the global game
 * object, which the fixture resets on both sides of a test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Tag.h"
#include "engine/Node.h"
#include "engine/Sprite.h"
#include "framework_extend/display.h"
#include "game.h"
#include "support/EngineTest.h"
#include "utils/Toast.h"

using namespace engine;

namespace {

class ToastTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        resetGame();
        scene = Scene::create();
        director.runWithScene(scene);
    }
    void TearDown() override { resetGame(); }

    // Registers the layer in game.toastLayer, which makes it the default parent for later toasts.
    // Tests that skip this call get the running scene instead.
    NodePtr addToastLayer() {
        auto layer = Layer::create();
        scene->addChild(layer, 100);
        game.toastLayer = layer;
        return layer;
    }
    // Returns null unless the strip has exactly one child and that child is a TTFLabel, so a
    // caller that asserts on the result also checks the strip's structure.
    static std::shared_ptr<display::TTFLabel> labelOf(const NodePtr& strip) {
        if (!strip || strip->childCount() != 1) return nullptr;
        return std::dynamic_pointer_cast<display::TTFLabel>(strip->children()[0]);
    }
    // Returns shared pointers, so a toast in the list can still be examined after it has left its
    // parent.
    static std::vector<NodePtr> childrenTagged(const Node& parent, int tag) {
        std::vector<NodePtr> out;
        for (auto& child : parent.children())
            if (child->tag() == tag) out.push_back(child);
        return out;
    }

    std::shared_ptr<Scene> scene;
};

TEST_F(ToastTest, TheNextToastReplacesThePreviousOneAtOnce) {
    auto first = utils::showToast("金币不足");
    clock.advance(0.3);
    auto second = utils::showToast("网络已断开");

    // Holding the pointer keeps the first toast alive after removal, which lets the test read its
    // null parent.
    EXPECT_EQ(first->parent(), nullptr);  // gone without fading out
    const auto toasts = childrenTagged(*scene, TAG::TOAST);
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0], second);
    EXPECT_EQ(labelOf(second)->string(), "网络已断开");

    clock.advance(3);  // the first one's actions ended with it; the second ends on its own
    EXPECT_TRUE(childrenTagged(*scene, TAG::TOAST).empty());
}

TEST_F(ToastTest, FadesInStaysAndFadesOutOnTheClock) {
    struct Case {
        // Lifetime is the holding time plus half a second of fade-in and half a second of
        // fade-out: 0.5 + 1 + 0.5 = 2.
        double time;  // holding time
        double lifetime;
    };
    const Case cases[] = {{1, 2}, {3, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        auto strip = utils::showToast("ok", {.time = c.time});
        auto label = labelOf(strip);
        ASSERT_TRUE(label);
        EXPECT_EQ(strip->opacity(), 0);
        // Halfway through the half-second fade-in, opacity is about 255 / 2; the tolerance of 3
        // absorbs rounding.
        clock.advance(0.25);
        EXPECT_NEAR(strip->opacity(), 128, 3);
        // The label is checked separately from the strip because both have to fade together.
        EXPECT_NEAR(label->opacity(), 128, 3);
        clock.advance(0.25);
        EXPECT_EQ(strip->opacity(), 255);
        // For a holding time of 1 this advances 0.95 s to 1.45 s, just short of the fade-out at
        // 1.5 s. The next two steps reach 1.75 s and 2.05 s.
        clock.advance(c.lifetime - 0.5 - 0.55);  // just before the fade-out starts
        EXPECT_EQ(strip->opacity(), 255);
        EXPECT_EQ(label->opacity(), 255);
        clock.advance(0.3);  // inside the fade-out
        EXPECT_LT(strip->opacity(), 200);
        EXPECT_GT(strip->opacity(), 0);
        EXPECT_LT(label->opacity(), 200);
        EXPECT_EQ(strip->parent(), scene.get());
        clock.advance(0.3);  // past time + 1 s
        EXPECT_EQ(strip->parent(), nullptr);
    }
}

TEST_F(ToastTest, SitsAboveTheScreenCentreOrOnTheGivenPointSizedToItsText) {
    auto strip = utils::showToast("abc");
    EXPECT_EQ(strip->position(), (Vec2{400, 395}));
    EXPECT_EQ(strip->localZOrder(), 1999);
    EXPECT_EQ(strip->source(), "texture/common/player_tip.png");
    auto label = labelOf(strip);
    EXPECT_FLOAT_EQ(label->style().size, 20);
    EXPECT_EQ(label->color(), (Color3B{255, 255, 255}));
    // The strip is 80 wider than its text, and its height is fixed at 54, which puts the label's
    // centre at 27.
    EXPECT_EQ(strip->contentSize(), (Size{label->width() + 80, 54}));
    EXPECT_EQ(label->position(), (Vec2{strip->contentSize().width / 2, 27}));
    EXPECT_EQ(label->localZOrder(), 1);

    auto placed = utils::showToast("", {.color = Color3B{255, 255, 0}, .pos = Vec2{120, 60}});
    EXPECT_EQ(placed->position(), (Vec2{120, 60}));
    EXPECT_EQ(placed->contentSize(), (Size{80, 54}));  // an empty text still shows the strip
    EXPECT_EQ(labelOf(placed)->color(), (Color3B{255, 255, 0}));
}

TEST_F(ToastTest, OnADenseWideScreenTheStripIsSizedInDesignPoints) {
    // The scale comes from the height: 1080 / 2.25 = 480 points. The width is then 2340 / 2.25 =
    // 1040 points, and the extra is shared between both sides, so the centre stays at x = 400.
    director.setFrameSize({2340, 1080});  // f = 2.25, wider than 5:3
    auto strip = utils::showToast("abc");
    auto label = labelOf(strip);
    // The label's content is in pixels; the strip around it is in design points.
    EXPECT_NEAR(strip->contentSize().width, label->contentSize().width / 2.25f + 80, 1e-3);
    EXPECT_EQ(strip->contentSize().height, 54);
    EXPECT_NEAR(strip->positionX(), 400, 1e-3);  // the visible area is centred on the design area
    EXPECT_NEAR(strip->positionY(), 395, 1e-3);
}

TEST_F(ToastTest, GoesOnTheGivenParentElseTheToastOverlayElseTheRunningScene) {
    EXPECT_EQ(utils::showToast("a")->parent(), scene.get());

    auto overlay = addToastLayer();
    EXPECT_EQ(utils::showToast("b")->parent(), overlay.get());

    auto dialog = Node::create();
    scene->addChild(dialog);
    EXPECT_EQ(utils::showToast("c", {.parent = dialog})->parent(), dialog.get());
    // Toast "b" survives the showing of "c" because "c" went to a different parent.
    EXPECT_EQ(childrenTagged(*overlay, TAG::TOAST).size(), 1u);  // one toast per parent

    // With the overlay cleared and the director reset there is no parent left to choose, so the
    // call returns null instead of a toast.
    game.toastLayer = nullptr;
    director.reset();
    EXPECT_EQ(utils::showToast("d"), nullptr);
}

TEST_F(ToastTest, StandToastsNeitherReplaceNorGetReplaced) {
    utils::showStandToast("完成任务");
    utils::showStandToast("在线奖励");
    utils::showToast("x");
    utils::showToast("y");

    std::vector<NodePtr> stand;
    // Stand toasts do not carry TAG::TOAST, which is why later toasts leave them in place. Both
    // sit at the same point and overlap.
    for (auto& child : scene->children())
        if (child->tag() != TAG::TOAST) stand.push_back(child);
    ASSERT_EQ(stand.size(), 2u);
    EXPECT_EQ(stand[0]->position(), stand[1]->position());
    EXPECT_EQ(stand[0]->position(), (Vec2{400, 395}));
    EXPECT_EQ(childrenTagged(*scene, TAG::TOAST).size(), 1u);

    clock.advance(2.05);
    EXPECT_TRUE(scene->children().empty());
}

TEST_F(ToastTest, CountdownToastNeedsTheOverlayAndReplacesItsPredecessor) {
    utils::showGameStarToast("游戏即将开始： 3", 1);
    EXPECT_TRUE(scene->children().empty());  // no fallback to the running scene

    auto overlay = addToastLayer();
    utils::showGameStarToast("游戏即将开始： 3", 1);
    clock.advance(0.5);
    utils::showGameStarToast("游戏即将开始： 2", 1);
    auto stars = childrenTagged(*overlay, TAG::STAR_TOAST);
    ASSERT_EQ(stars.size(), 1u);
    EXPECT_EQ(labelOf(stars[0])->string(), "游戏即将开始： 2");
    EXPECT_EQ(stars[0]->position(), (Vec2{400, 325}));
    EXPECT_EQ(stars[0]->localZOrder(), 999);

    // For a time of 1 the fade-in takes 0.2 s. The checks that follow fall at 1.35 s and 1.45 s,
    // on either side of the end at 1.4 s.
    clock.advance(0.2);  // fades in over time / 5
    EXPECT_EQ(stars[0]->opacity(), 255);
    clock.advance(1.15);
    EXPECT_EQ(stars[0]->parent(), overlay.get());
    clock.advance(0.1);  // gone after 1.4 x time
    EXPECT_EQ(stars[0]->parent(), nullptr);
}

}  // namespace
