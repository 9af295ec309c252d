/*
 * Checks the loading overlay and the check box built by UITools. Overlays are created directly on
 * a parent layer under a tag; creating another under the same tag takes the old one away, and
 * removing the tag's child ends it. The clock drives the spinner, while simulated taps drive the
 * check box. Both kinds of widget are inspected through their own accessors and the scene query
 * helpers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Tag.h"
#include "utils/UILoading.h"
#include "components/UITools.h"
#include "engine/Label.h"
#include "engine/Sprite.h"
#include "support/EngineTest.h"
#include "support/SceneQuery.h"

using namespace engine;

namespace {

class UILoadingTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        scene = Scene::create();
        director.runWithScene(scene);
        parent = Layer::create();
        scene->addChild(parent);
    }
    // Collects all matches, where a lookup by tag would return one node and hide a leftover
    // duplicate.
    std::vector<NodePtr> tagged(int tag) const {
        std::vector<NodePtr> out;
        for (auto& child : parent->children())
            if (child->tag() == tag) out.push_back(child);
        return out;
    }

    std::shared_ptr<Scene> scene;
    std::shared_ptr<Layer> parent;
};

TEST_F(UILoadingTest, ASecondOverlayUnderTheSameTagReplacesTheFirstAndTheTagRemovesIt) {
    auto first = UILoading::create(*parent, UILoading::Params{"正在提交中...."}, TAG::WAITING, 990);
    auto second = UILoading::create(*parent, UILoading::Params{"正在验证中..."}, TAG::WAITING, 990);
    // Passing nullopt for the parameters is allowed; this overlay shows that replacement is
    // limited to the same tag.
    auto other = UILoading::create(*parent, std::nullopt, TAG::LOADING, 990);  // another tag stays

    const auto overlays = tagged(TAG::WAITING);
    ASSERT_EQ(overlays.size(), 1u);
    EXPECT_EQ(overlays[0], second);
    EXPECT_EQ(first->parent(), nullptr);
    EXPECT_EQ(second->localZOrder(), 990);
    EXPECT_TRUE(testsupport::showsText(*second, "正在验证中..."));
    EXPECT_EQ(other->parent(), parent.get());

    parent->removeChildByTag(TAG::WAITING);  // the caller's way of ending it
    EXPECT_TRUE(tagged(TAG::WAITING).empty());
    EXPECT_EQ(tagged(TAG::LOADING).size(), 1u);
}

TEST_F(UILoadingTest, TextDefaultsWhenAbsentAndAnEmptyTextLeavesTheSpinnerAlone) {
    // The overlays in this test use the tags 1, 2 and 3 so that none of them replaces another.
    auto plain = UILoading::create(*parent, std::nullopt, 1, 0);
    EXPECT_EQ(testsupport::labelTexts(*plain), std::vector<std::string>{"正在加载，请稍等..."});
    // Parameters without a text are treated like no parameters at all: the default text appears.
    auto noText = UILoading::create(*parent, UILoading::Params{}, 2, 0);
    EXPECT_EQ(testsupport::labelTexts(*noText), std::vector<std::string>{"正在加载，请稍等..."});

    auto empty = UILoading::create(*parent, UILoading::Params{""}, 3, 0);
    EXPECT_TRUE(testsupport::labelTexts(*empty).empty());
    // A single child means that no label node was made, not merely a blank one.
    ASSERT_EQ(empty->childCount(), 1u);
    EXPECT_EQ(std::static_pointer_cast<Sprite>(empty->spinner())->source(), "texture/loading.png");
}

TEST_F(UILoadingTest, TransparentOverlayWithTheSpinnerAboveTheTextThatTurnsOncePerSecond) {
    auto overlay = UILoading::create(*parent, std::nullopt, TAG::WAITING, 0, Vec2{450, 140});
    EXPECT_EQ(overlay->opacity(), 0);
    EXPECT_EQ(overlay->label()->position(), (Vec2{450, 140}));
    EXPECT_EQ(overlay->label()->opacity(), 180);
    // The spinner sits 50 points above the text position, 140 + 50 = 190.
    EXPECT_EQ(overlay->spinner()->position(), (Vec2{450, 190}));

    // Without a position the text goes to the centre of the 800 x 480 design area.
    auto centred = UILoading::create(*parent, std::nullopt, 7, 0);
    EXPECT_EQ(centred->label()->position(), (Vec2{400, 240}));

    clock.advance(0.5);
    // Rotation may keep growing past 360, so it is reduced to one turn before comparing.
    EXPECT_NEAR(std::fmod(overlay->spinner()->rotation(), 360.0f), 180, 0.5);
    clock.advance(0.5);
    // After a full turn the angle may land just below or just above 360. Adding 0.25 moves both to
    // the same side: 359.9 becomes 0.15, which passes, where the bare remainder 359.9 would be far
    // from zero.
    EXPECT_NEAR(std::fmod(overlay->spinner()->rotation() + 0.25f, 360.0f), 0.25, 0.5);  // a full turn
    clock.advance(0.25);
    // At 1.25 s the spinner is a quarter into its second turn.
    EXPECT_NEAR(std::fmod(overlay->spinner()->rotation(), 360.0f), 90, 0.5);  // and it keeps turning
}

// The callback receives the state after the tap, so two taps starting from off report true and
// then false.
TEST_F(UILoadingTest, ToggleReportsEachNewStateAndUsesTheGivenOrDefaultImages) {
    std::vector<bool> states;
    auto toggle = UITools::addCheckBox("texture/table/table_btn_follow_all_on.png",
                                       "texture/table/table_btn_follow_all_off.png",
                                       [&](bool on) { states.push_back(on); }, false, parent.get());
    EXPECT_EQ(toggle->parent(), parent.get());
    EXPECT_FALSE(toggle->isSelected());
    EXPECT_EQ(toggle->shownImage(), "texture/table/table_btn_follow_all_off.png");
    // No pressed or disabled images were passed: off-pressed falls back to the off image and
    // on-disabled to the on image.
    EXPECT_EQ(toggle->images().offPressed, "texture/table/table_btn_follow_all_off.png");
    EXPECT_EQ(toggle->images().onDisabled, "texture/table/table_btn_follow_all_on.png");

    testsupport::tap(*toggle);
    testsupport::tap(*toggle);
    EXPECT_EQ(states, (std::vector<bool>{true, false}));

    // Without a parent the toggle is returned unattached, and the local pointer keeps it alive.
    auto settings = UITools::addCheckBox("", "", nullptr, true);  // no callback, no parent
    EXPECT_EQ(settings->parent(), nullptr);
    EXPECT_TRUE(settings->isSelected());
    EXPECT_EQ(settings->shownImage(), "#setting_btn_on.png");
    settings->setSelected(false);  // a change without a callback is harmless
    EXPECT_EQ(settings->shownImage(), "#setting_btn_off.png");
}

}  // namespace
