/*
 * Drives a button with simulated touches and checks its callbacks, visible image, zoom and hit
 * area. The fixture puts one button with three images into a running scene, and its callbacks
 * write to clicks and phases, which the tests read after sending touches. Touches are aimed by
 * position, so what receives them depends on the button's box, its z-order and whether it is
 * enabled. A press runs from Began through optional Moved to Ended, and the button turns that into
 * its own Began, Moved, Ended or Canceled.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Button.h"
#include "support/EngineTest.h"
#include "support/SceneQuery.h"

using namespace engine;
using testsupport::centreOf;
using testsupport::tap;
using testsupport::touchAt;
using Phase = TouchEvent::Phase;

namespace {

// Both callbacks capture the fixture, so counts and phases build up over a test; a test that runs
// several touches in turn has to clear them itself.
class ButtonTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        renderer.addImage("btn.png", {100, 40});
        renderer.addImage("btn_down.png", {100, 40});
        renderer.addImage("btn_off.png", {100, 40});
        scene = Scene::create();
        director.runWithScene(scene);
        button = Button::create("btn.png", "btn_down.png", "btn_off.png");
        button->setPosition(200, 200);  // centre; the box is (150, 180)-(250, 220)
        button->setClickCallback([this](Widget&) { ++clicks; });
        button->setTouchCallback([this](Widget&, Widget::TouchEventType t) { phases.push_back(t); });
        scene->addChild(button);
    }

    std::shared_ptr<Scene> scene;
    std::shared_ptr<Button> button;
    int clicks = 0;
    std::vector<Widget::TouchEventType> phases;
};

TEST_F(ButtonTest, FiresOncePerTapAndNeverWhileDisabled) {
    tap(*button);
    EXPECT_EQ(clicks, 1);
    tap(*button);
    EXPECT_EQ(clicks, 2);

    button->setEnabled(false);
    tap(*button);
    EXPECT_EQ(clicks, 2);
    button->setEnabled(true);
    tap(*button);
    EXPECT_EQ(clicks, 3);
}

TEST_F(ButtonTest, WhereTheTouchBeginsAndEndsDecidesTheClick) {
    using T = Widget::TouchEventType;
    // The edge point lies one unit inside the corner (250, 220) of the button's box, so it still
    // counts as a hit.
    const Vec2 on{200, 200}, off{400, 400}, edge{249, 219};
    struct Case {
        const char* name;
        std::vector<Vec2> path;  // began, moves..., ended
        int clicks;
        std::vector<T> phases;
    } cases[] = {
        {"ends outside", {on, off}, 0, {T::Began, T::Canceled}},
        {"slides out and ends outside", {on, off, off}, 0, {T::Began, T::Moved, T::Canceled}},
        {"slides out and back in", {on, off, on, on}, 1, {T::Began, T::Moved, T::Moved, T::Ended}},
        {"begins outside, ends on it", {off, on}, 0, {}},
        {"ends on the corner", {on, edge}, 1, {T::Began, T::Ended}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clicks = 0;
        phases.clear();
        touchAt(Phase::Began, c.path.front());
        // The points between first and last become moves; a path of two points sends none. With
        // {on, off, on, on} the loop sends two moves, and the last point is the release.
        for (std::size_t i = 1; i + 1 < c.path.size(); ++i) touchAt(Phase::Moved, c.path[i]);
        touchAt(Phase::Ended, c.path.back());
        EXPECT_EQ(clicks, c.clicks);
        EXPECT_EQ(phases, c.phases);
        // Whichever way the touch ended, the pressed look must be gone, or the next case would
        // start from a highlighted button.
        EXPECT_FALSE(button->isHighlighted());
    }
}

TEST_F(ButtonTest, ShowsTheImageOfItsStateAndAbsentImagesFallBackToNormal) {
    // Returns the source of the visible state image, or an empty string if none shows. The null
    // check is needed because a state may have no image node. Should two be visible, the later
    // state wins, so a leftover Pressed image would show up as a wrong name.
    auto shown = [](const Button& b) {
        std::string out;
        for (auto s : {Button::State::Normal, Button::State::Pressed, Button::State::Disabled})
            if (b.imageNode(s) && b.imageNode(s)->isVisible()) out = b.imageNode(s)->source();
        return out;
    };
    EXPECT_EQ(button->contentSize(), Size(100, 40));
    EXPECT_EQ(shown(*button), "btn.png");
    touchAt(Phase::Began, centreOf(*button));
    EXPECT_EQ(shown(*button), "btn_down.png");
    touchAt(Phase::Moved, {500, 300});
    EXPECT_EQ(shown(*button), "btn.png");  // finger off the button
    touchAt(Phase::Ended, {500, 300});
    button->setEnabled(false);
    EXPECT_EQ(shown(*button), "btn_off.png");

    // With one image given, the other states resolve to it, so a disabled plain button still shows
    // something.
    auto plain = Button::create("btn.png");
    scene->addChild(plain);
    for (auto s : {Button::State::Pressed, Button::State::Disabled}) EXPECT_EQ(plain->imageFor(s), "btn.png");
    plain->setEnabled(false);
    EXPECT_EQ(shown(*plain), "btn.png");
}

TEST_F(ButtonTest, ZoomsWhilePressedOnlyWhenAsked) {
    // The title is set so that titleLabel() has a label whose scale can be compared below.
    button->setTitleText("确定");
    touchAt(Phase::Began, centreOf(*button));
    EXPECT_FLOAT_EQ(button->imageNode(Button::State::Pressed)->scale(), 1.0f);
    touchAt(Phase::Ended, centreOf(*button));

    // From here a press scales the image and the title together to 1.1, and the release must bring
    // both back to 1.
    button->setPressedActionEnabled(true);
    touchAt(Phase::Began, centreOf(*button));
    EXPECT_FLOAT_EQ(button->imageNode(Button::State::Pressed)->scale(), 1.1f);
    EXPECT_FLOAT_EQ(button->titleLabel()->scale(), 1.1f);
    touchAt(Phase::Ended, centreOf(*button));
    EXPECT_FLOAT_EQ(button->imageNode(Button::State::Normal)->scale(), 1.0f);
    EXPECT_FLOAT_EQ(button->titleLabel()->scale(), 1.0f);
}

TEST_F(ButtonTest, ADisabledButtonLetsTheTouchReachWhatLiesBelow) {
    auto below = Button::create("btn.png");
    below->setPosition(200, 200);
    int belowClicks = 0;
    below->setClickCallback([&](Widget&) { ++belowClicks; });
    // A z-order of -1 puts this button under the fixture's one at the same spot, so one tap
    // position can reach either.
    scene->addChild(below, -1);

    tap(*button);
    EXPECT_EQ(belowClicks, 0);  // the button on top swallows the tap
    button->setEnabled(false);
    tap(*button);
    EXPECT_EQ(belowClicks, 1);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, DisablingDuringAPressEndsItWithoutAClick) {
    touchAt(Phase::Began, centreOf(*button));
    // Disabling sends the Canceled at once; the release that follows finds no press to end and
    // adds neither a phase nor a click.
    button->setEnabled(false);
    touchAt(Phase::Ended, centreOf(*button));
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(phases, (std::vector<Widget::TouchEventType>{Widget::TouchEventType::Began,
                                                            Widget::TouchEventType::Canceled}));
}

TEST_F(ButtonTest, AClickThatRemovesTheButtonIsSafe) {
    // The callback drops the scene's reference and the fixture's, so the button may lose its last
    // owner while its own click is still being delivered. The button must therefore stay alive
    // until that call has returned.
    button->setClickCallback([this](Widget& w) {
        ++clicks;
        w.removeFromParent();
        button.reset();
    });
    // Tapped by point, since the button no longer exists for the fixture once the click has run.
    tap(Vec2{200, 200});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(scene->childCount(), 0u);
}

TEST_F(ButtonTest, NineSliceImagesStretchToTheSetSize) {
    auto wide = Button::create("btn.png");
    // For a 100 x 40 image this centre part leaves a border of 10 on each side; the middle
    // stretches to fill 300 x 60.
    wide->setScale9Enabled(true, {10, 10, 80, 20});
    wide->setContentSize({300, 60});
    wide->setTitleText("提  交");
    wide->setPosition(400, 100);
    scene->addChild(wide);
    EXPECT_EQ(wide->imageNode(Button::State::Normal)->contentSize(), Size(300, 60));
    EXPECT_EQ(centreOf(*wide->titleLabel()), (Vec2{400, 100}));
    int hits = 0;
    wide->setClickCallback([&](Widget&) { ++hits; });
    // The stretched box is (250, 70)-(550, 130), while an unstretched image would cover (350,
    // 80)-(450, 120), so x 270 hits the set size alone.
    tap(Vec2{270, 80});  // inside the stretched box, outside the image's own size
    EXPECT_EQ(hits, 1);
}

}  // namespace
