#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/Button.h"
#include "engine/ScrollView.h"
#include "support/EngineTest.h"
#include "support/SceneQuery.h"

using namespace engine;
using testsupport::drag;
using testsupport::tap;
using testsupport::touchAt;
using Phase = TouchEvent::Phase;
using Event = ScrollView::Event;

namespace {

// A vertical view of 200 x 100 at (100, 100) over a 200 x 500 container: the container's
// y runs from -400 (top shown) to 0 (bottom shown).
class ScrollViewTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        renderer.addImage("btn.png", {80, 30});
        scene = Scene::create();
        director.runWithScene(scene);
        view = ScrollView::create({200, 100});
        view->setPosition(100, 100);
        view->setInnerContainerSize({200, 500});
        view->setEventCallback([this](ScrollView&, Event e) {
            if (e != Event::Scrolling) events.push_back(e);
        });
        scene->addChild(view);
    }

    float y() const { return view->innerContainerPosition().y; }
    int count(Event e) const { return static_cast<int>(std::count(events.begin(), events.end(), e)); }

    // A button in the container at container point (100, 450), on screen at (200, 150).
    std::shared_ptr<Button> buttonInside(int& clicks) {
        auto b = Button::create("btn.png");
        b->setPosition(100, 450);
        b->setClickCallback([&clicks](Widget&) { ++clicks; });
        view->innerContainer().addChild(b);
        return b;
    }

    std::shared_ptr<Scene> scene;
    std::shared_ptr<ScrollView> view;
    std::vector<Event> events;
};

TEST_F(ScrollViewTest, StartsWithTheTopShownAndADragMovesTheContentWithTheFinger) {
    EXPECT_FLOAT_EQ(y(), -400);
    drag({150, 130}, {190, 190});  // up 60, sideways 40: only the vertical part counts
    EXPECT_EQ(view->innerContainerPosition(), (Vec2{0, -340}));
    EXPECT_FALSE(view->isDragging());
    drag({150, 190}, {150, 185});  // below the drag threshold: nothing moves
    EXPECT_FLOAT_EQ(y(), -340);
}

TEST_F(ScrollViewTest, PastAnEndItFollowsAtHalfSpeedAndSpringsBackWhenBounceIsOn) {
    drag({200, 150}, {200, 100}, 5);  // pulls the top down by 50
    EXPECT_FLOAT_EQ(y(), -425);
    EXPECT_EQ(count(Event::BounceTop), 1);
    clock.advance(ScrollView::kBounceDuration / 2);
    EXPECT_GT(y(), -425);
    EXPECT_LT(y(), -400);
    clock.advance(ScrollView::kBounceDuration);
    EXPECT_FLOAT_EQ(y(), -400);
    EXPECT_EQ(count(Event::ScrollEnded), 1);
    EXPECT_FALSE(view->isAutoScrolling());

    // At the bottom end likewise, and arriving there is reported once.
    events.clear();
    view->jumpToBottom();
    EXPECT_EQ(count(Event::ScrolledToBottom), 1);
    drag({200, 120}, {200, 180});
    EXPECT_FLOAT_EQ(y(), 30);
    clock.advance(1);
    EXPECT_FLOAT_EQ(y(), 0);
    EXPECT_EQ(count(Event::BounceBottom), 1);
    EXPECT_EQ(count(Event::ScrolledToBottom), 1);
}

TEST_F(ScrollViewTest, WithoutBounceItStopsAtTheEnds) {
    view->setBounceEnabled(false);
    drag({200, 150}, {200, 100});
    EXPECT_FLOAT_EQ(y(), -400);
    for (int i = 0; i < 6; ++i) drag({200, 110}, {200, 190});  // 480 points up, 400 possible
    EXPECT_FLOAT_EQ(y(), 0);
    EXPECT_EQ(count(Event::ScrolledToBottom), 1);
    EXPECT_EQ(count(Event::BounceBottom), 0);
    clock.advance(1);
    EXPECT_FLOAT_EQ(y(), 0);
}

TEST_F(ScrollViewTest, AQuickReleaseGlidesOnThenSlowsToAStopWithinTheEnds) {
    touchAt(Phase::Began, {200, 110});
    for (int i = 1; i <= 3; ++i) {
        clock.advance(1.0 / 30);
        touchAt(Phase::Moved, {200, 110.0f + 10 * i});  // 300 points per second
    }
    touchAt(Phase::Ended, {200, 140});
    const float released = y();
    EXPECT_FLOAT_EQ(released, -370);
    clock.advance(0.2);
    const float gliding = y();
    EXPECT_GT(gliding, released);
    clock.advance(3);
    EXPECT_FALSE(view->isAutoScrolling());
    EXPECT_EQ(count(Event::ScrollEnded), 1);
    EXPECT_LE(y(), 0);
    EXPECT_LT(y() - released, 150);  // it slows down: no runaway
    // A touch stops a glide where it is.
    touchAt(Phase::Began, {200, 110});
    for (int i = 1; i <= 3; ++i) {
        clock.advance(1.0 / 30);
        touchAt(Phase::Moved, {200, 110.0f + 10 * i});
    }
    touchAt(Phase::Ended, {200, 140});
    clock.advance(0.1);
    tap(Vec2{200, 150});
    const float stopped = y();
    clock.advance(1);
    EXPECT_FLOAT_EQ(y(), stopped);
}

TEST_F(ScrollViewTest, ADragThatStartsOnAButtonScrollsAndTheButtonDoesNotClick) {
    int clicks = 0;
    auto b = buttonInside(clicks);
    tap(Vec2{200, 150});
    EXPECT_EQ(clicks, 1);  // a plain tap still clicks

    drag({200, 150}, {200, 180});
    EXPECT_EQ(clicks, 1);
    EXPECT_FLOAT_EQ(y(), -370);
    EXPECT_FALSE(b->isHighlighted());

    // Slight jitter within the threshold is still a tap.
    touchAt(Phase::Began, {200, 180});
    touchAt(Phase::Moved, {203, 184});
    touchAt(Phase::Ended, {203, 184});
    EXPECT_EQ(clicks, 2);
    EXPECT_FLOAT_EQ(y(), -370);
}

TEST_F(ScrollViewTest, ContentScrolledOutOfTheViewTakesNoTouches) {
    int clicks = 0;
    buttonInside(clicks);
    view->scrollToPosition({0, -330}, 0);  // the button now sits just above the view, at y 220
    tap(Vec2{200, 220});
    EXPECT_EQ(clicks, 0);
    view->setClippingEnabled(false);
    tap(Vec2{200, 220});
    EXPECT_EQ(clicks, 1);
}

TEST_F(ScrollViewTest, AnimatedScrollsEaseToTheirTargetWithinTheRange) {
    view->scrollToBottom(0.5);
    clock.advance(0.25);
    EXPECT_GT(y(), -400);
    EXPECT_LT(y(), 0);
    EXPECT_EQ(count(Event::ScrolledToBottom), 0);
    clock.advance(0.3);
    EXPECT_FLOAT_EQ(y(), 0);
    EXPECT_EQ(count(Event::ScrolledToBottom), 1);
    EXPECT_EQ(count(Event::ScrollEnded), 1);

    const struct {
        float percent;
        float y;
    } cases[] = {{0, -400}, {25, -300}, {100, 0}, {150, 0}, {-5, -400}};
    for (const auto& c : cases) {
        view->scrollToPercentVertical(c.percent, 0);
        EXPECT_FLOAT_EQ(y(), c.y) << c.percent;
    }
    view->scrollToPosition({50, -1000}, 0);
    EXPECT_EQ(view->innerContainerPosition(), (Vec2{0, -400}));
}

TEST_F(ScrollViewTest, GrowingTheContainerKeepsTheContentOnScreenInPlace) {
    auto marker = Node::create();
    marker->setPosition(10, 380);  // container point
    view->innerContainer().addChild(marker);
    view->scrollToPercentVertical(50, 0);
    const Vec2 before = marker->convertToWorldSpace({0, 0});
    // Rows added below: the container grows at its bottom; the content moves up inside it.
    view->setInnerContainerSize({200, 800});
    marker->setPosition(10, 680);
    EXPECT_EQ(marker->convertToWorldSpace({0, 0}), before);
    // Shrinking below the view size is kept at the view size.
    view->setInnerContainerSize({10, 10});
    EXPECT_EQ(view->innerContainerSize(), Size(200, 100));
    EXPECT_EQ(view->innerContainerPosition(), (Vec2{0, 0}));
}

TEST_F(ScrollViewTest, HorizontalViewsMoveOnlyAlongX) {
    view->setDirection(ScrollView::Direction::Horizontal);
    view->setInnerContainerSize({600, 100});
    drag({250, 150}, {150, 190});
    EXPECT_EQ(view->innerContainerPosition(), (Vec2{-100, 0}));
    view->jumpToRight();
    EXPECT_EQ(view->innerContainerPosition(), (Vec2{-400, 0}));
    EXPECT_EQ(count(Event::ScrolledToRight), 1);
}

}  // namespace
