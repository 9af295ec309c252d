/*
 * Checks the tips that SpriteTip puts on a parent node: a start tip, an online tip and a prompt.
 * Each test shows tips on plain layers, moves the test clock and reads back parent, place and
 * text. The online tip and the prompt share one current slot, so showing either removes the one
 * before it, and each goes when its time is up. The start tip stays outside that slot.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Tag.h"
#include "dialog/SpriteTip.h"
#include "framework_extend/display.h"
#include "support/EngineTest.h"
#include "support/SceneQuery.h"

using namespace engine;

namespace {

class SpriteTipTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        scene = Scene::create();
        director.runWithScene(scene);
        table = Layer::create();
        scene->addChild(table);
    }
    // The current tip belongs to the module and not to a test, so it is cleared here before the
    // next test can meet it.
    void TearDown() override { SpriteTip::clearTip(); }

    // Gives the label only when the tip holds exactly one. None or several yield null, so a
    // doubled label is caught like a missing one.
    static std::shared_ptr<Label> textOf(const Sprite& tip) {
        auto labels = testsupport::findAll<Label>(const_cast<Sprite&>(tip));
        return labels.size() == 1 ? labels[0] : nullptr;
    }

    std::shared_ptr<Scene> scene;
    std::shared_ptr<Layer> table;
};

TEST_F(SpriteTipTest, StartTipIsBuiltHiddenAtTheCentreAndIsNotTheCurrentTip) {
    auto tip = SpriteTip::showTip(*table, "游戏即将开始： 4");
    EXPECT_EQ(table->getChildByTag(TAG::START_TIP), tip);
    EXPECT_EQ(tip->localZOrder(), 1);
    EXPECT_FALSE(tip->isVisible());
    EXPECT_EQ(tip->position(), (Vec2{400, 240}));
    EXPECT_EQ(tip->source(), SpriteTip::kImage);
    auto label = textOf(*tip);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->string(), "游戏即将开始： 4");
    EXPECT_EQ(label->position(), SpriteTip::kTextPoint);
    EXPECT_EQ(label->style().size, 18);

    SpriteTip::clearTip();
    // Longer than the online tip lives, so a start tip given the same timer would be gone by now.
    clock.advance(5);
    EXPECT_EQ(tip->parent(), table.get());  // nothing clears it but its owner
}

TEST_F(SpriteTipTest, OnlineTipShowsYellowTextBetweenGoldIconsAndGoesAfterItsTime) {
    auto tip = SpriteTip::showOnlineTip(*table, "在线奖励");
    EXPECT_EQ(tip->position(), (Vec2{400, 170}));
    EXPECT_EQ(tip->localZOrder(), 100);
    EXPECT_EQ(textOf(*tip)->color(), (Color3B{255, 255, 0}));
    std::vector<Vec2> icons;
    for (auto& s : testsupport::findAll<Sprite>(*tip))
        if (s->source() == SpriteTip::kGoldIcon) icons.push_back(s->position());
    // Half the tip's width (300) less 60 to each side of the text at (150, 20).
    EXPECT_EQ(icons, (std::vector<Vec2>{{60, 20}, {240, 20}}));
    EXPECT_EQ(SpriteTip::currentTip(), tip);
    // The two advances bracket the lifetime: still up at 3.4 s, gone at 3.6 s.
    clock.advance(3.4);
    EXPECT_EQ(tip->parent(), table.get());
    clock.advance(0.2);
    EXPECT_EQ(tip->parent(), nullptr);
    EXPECT_EQ(SpriteTip::currentTip(), nullptr);

    // At a given point, inside the sprite too.
    auto placed = SpriteTip::showOnlineTip(*table, "在线奖励", Vec2{100, 50});
    EXPECT_EQ(placed->position(), (Vec2{100, 50}));
    EXPECT_EQ(textOf(*placed)->position(), (Vec2{100, 50}));
}

TEST_F(SpriteTipTest, ANewPromptReplacesTheOldOneAndRestartsTheTime) {
    auto first = SpriteTip::showPrompt(*table, "一");
    EXPECT_EQ(first->position(), (Vec2{400, 110}));
    EXPECT_EQ(first->localZOrder(), 1099);
    EXPECT_EQ(textOf(*first)->color(), (Color3B{255, 255, 255}));
    clock.advance(1.0);
    // Shown at 1.0 s. At 2.0 s this prompt is only 1.0 s old, so a timer left over from the first
    // would remove it too early; at 2.6 s it is 1.6 s old and gone.
    auto second = SpriteTip::showPrompt(*table, "二");
    EXPECT_EQ(first->parent(), nullptr);
    clock.advance(1.0);  // past the first prompt's time
    EXPECT_EQ(second->parent(), table.get());
    clock.advance(0.6);
    EXPECT_EQ(second->parent(), nullptr);

    // The current tip is one for the whole module, whichever parent it is on.
    auto other = Layer::create();
    scene->addChild(other);
    auto prompt = SpriteTip::showPrompt(*table, "三");
    auto online = SpriteTip::showOnlineTip(*other, "四");
    EXPECT_EQ(prompt->parent(), nullptr);
    EXPECT_EQ(online->parent(), other.get());
    SpriteTip::clearTip();
    EXPECT_EQ(online->parent(), nullptr);
    SpriteTip::clearTip();  // none left: nothing happens
}

}  // namespace
