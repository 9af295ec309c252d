/*
 * Puts sliders and loading bars into a headless scene and checks the percent they settle on.
 * Touches go in through the shared test helpers in design points, pass through the engine's
 * dispatch to the slider, and come back out as its percent and as calls to its percent callback.
 * The fixture stores those calls in a list, so a test can tell a change made by a finger from one
 * made by the program. The loading bar test needs no touches and reads the shown part of the image
 * directly.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/LoadingBar.h"
#include "engine/ScrollView.h"
#include "engine/Slider.h"
#include "support/EngineTest.h"
#include "support/SceneQuery.h"

using namespace engine;
using testsupport::drag;
using testsupport::tap;
using testsupport::touchAt;
using Phase = TouchEvent::Phase;

namespace {

class SliderTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        // Both bar images are 200 points along their direction, so one percent is two points in
        // the touch tests below.
        renderer.addImage("bar.png", {200, 20});
        renderer.addImage("fill.png", {200, 20});
        renderer.addImage("thumb.png", {30, 30});
        renderer.addImage("tall.png", {20, 200});
        scene = Scene::create();
        director.runWithScene(scene);
    }

    // Vertical sliders use the tall image for bar and fill alike. The callback captures the
    // fixture, so sliders made in one test share one list of changes.
    std::shared_ptr<Slider> slider(Slider::Direction d = Slider::Direction::LeftToRight) {
        const bool vertical = d == Slider::Direction::BottomToTop || d == Slider::Direction::TopToBottom;
        auto s = Slider::create(vertical ? "tall.png" : "bar.png", vertical ? "tall.png" : "fill.png", "thumb.png", d);
        s->setPosition(300, 300);  // centre: the bar spans 200 .. 400 (or 200 .. 400 upwards)
        s->setPercentCallback([this](Slider&, int p) { changes.push_back(p); });
        scene->addChild(s);
        return s;
    }

    std::shared_ptr<Scene> scene;
    std::vector<int> changes;
};

// The percent is the distance from the start of the direction over the bar's 200 points: x 250
// gives 50 / 200 = 25, or 75 from the right. The touch at 399 is 99.5 percent along and must come
// out as 100.
TEST_F(SliderTest, TouchesSetThePercentFromTheirPlaceAlongTheBar) {
    using D = Slider::Direction;
    struct Case {
        D direction;
        Vec2 point;
        int percent;
    } cases[] = {
        {D::LeftToRight, {250, 300}, 25}, {D::LeftToRight, {200, 300}, 0},   {D::LeftToRight, {399, 300}, 100},
        {D::RightToLeft, {250, 300}, 75}, {D::BottomToTop, {300, 350}, 75},  {D::TopToBottom, {300, 350}, 25},
        {D::LeftToRight, {202, 300}, 1},
        {D::LeftToRight, {150, 300}, 50},  // begins off the slider: not taken
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.direction));
        auto s = slider(c.direction);
        // Starting from 50 lets the touch that misses the slider show up as an unchanged percent.
        s->setPercent(50);
        touchAt(Phase::Began, c.point);
        touchAt(Phase::Ended, c.point);
        EXPECT_EQ(s->percent(), c.percent) << c.point.x << "," << c.point.y;
        EXPECT_FLOAT_EQ(s->progressNode()->percent(), static_cast<float>(c.percent));
        // The scene outlives the loop turn, so a slider left in it would lie in the same place as
        // the next one and could take its touch.
        s->removeFromParent();
    }
}

TEST_F(SliderTest, ADragFollowsTheFingerEvenPastTheEndsAndReportsEachChange) {
    auto s = slider();
    touchAt(Phase::Began, {300, 300});
    touchAt(Phase::Moved, {300, 300});  // same place: no change to report
    touchAt(Phase::Moved, {340, 330});  // off the bar vertically: still follows along it
    touchAt(Phase::Moved, {600, 330});
    touchAt(Phase::Ended, {600, 330});
    // The touches at x 300, 340 and 600 give 50, 70 and 100; the last is 200 percent along, held
    // at the end. The release at the same place adds no entry.
    EXPECT_EQ(changes, (std::vector<int>{50, 70, 100}));
    // The thumb's position is in the slider's own space: 200 along the bar and half of its height
    // of 20.
    EXPECT_EQ(s->thumbNode()->position(), (Vec2{200, 10}));  // at the right end

    changes.clear();
    s->setPercent(-20);  // the program: kept in range, not reported
    EXPECT_EQ(s->percent(), 0);
    s->setPercent(130);
    EXPECT_EQ(s->percent(), 100);
    EXPECT_TRUE(changes.empty());
    s->setEnabled(false);
    // On an enabled slider this tap would give 10 percent.
    tap(Vec2{220, 300});
    EXPECT_EQ(s->percent(), 100);
}

TEST_F(SliderTest, DraggingAThumbInsideAScrollViewDoesNotScrollIt) {
    auto view = ScrollView::create({400, 200}, ScrollView::Direction::Horizontal);
    view->setInnerContainerSize({1000, 200});
    view->setPosition(100, 200);
    scene->addChild(view);
    auto s = Slider::create("bar.png", "fill.png", "thumb.png");
    s->setPosition(200, 100);  // the bar spans 200 .. 400 on screen at y 300
    view->innerContainer().addChild(s);
    // Both the slider and the view could follow this horizontal drag. It ends 180 points along the
    // bar, hence 90 percent, while the container must stay at 0.
    drag({300, 300}, {380, 300});
    EXPECT_EQ(s->percent(), 90);
    EXPECT_FLOAT_EQ(view->innerContainerPosition().x, 0);
}

TEST_F(SliderTest, LoadingBarsShowTheirPercentFromTheStartOfTheirDirection) {
    using D = LoadingBar::Direction;
    struct Case {
        D direction;
        // At 30 percent, the directions that start at the far edge begin their part at 1 - 0.3 =
        // 0.7.
        Rect part;  // fractions of the image, y up
    } cases[] = {
        {D::LeftToRight, {0, 0, 0.3f, 1}},
        {D::RightToLeft, {0.7f, 0, 0.3f, 1}},
        {D::BottomToTop, {0, 0, 1, 0.3f}},
        {D::TopToBottom, {0, 0.7f, 1, 0.3f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.direction));
        auto bar = LoadingBar::create("fill.png", 30, c.direction);
        EXPECT_EQ(bar->contentSize(), Size(200, 20));
        const Rect got = bar->shownPart();
        EXPECT_NEAR(got.minX(), c.part.minX(), 1e-5);
        EXPECT_NEAR(got.minY(), c.part.minY(), 1e-5);
        EXPECT_NEAR(got.size.width, c.part.size.width, 1e-5);
        EXPECT_NEAR(got.size.height, c.part.size.height, 1e-5);
    }
    auto bar = LoadingBar::create("fill.png");
    EXPECT_EQ(bar->direction(), D::LeftToRight);
    bar->setPercent(150);
    EXPECT_FLOAT_EQ(bar->percent(), 100);
}

}  // namespace
