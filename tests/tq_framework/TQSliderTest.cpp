/*
 * Checks a slider's arithmetic between percentage, knob position and touch point, and the events
 * it sends on the way. The fixture's make() builds a slider at the screen centre and records its
 * changes in one shared list, which the tests compare in order. A touch or setPercentage() reports
 * the new value at once, while the shown percentage glides there as the fake clock advances. Drags
 * skip the glide.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/EngineTest.h"
#include "support/SceneQuery.h"
#include "tq_framework/TQSlider.h"
#include "tq_framework/uihelper.h"

using namespace engine;
using json = nlohmann::json;
using tq::TQSlider;
using P = TouchEvent::Phase;

namespace {

// One recorded change. An absent source means that the caller gave no event name, which differs
// from an empty name.
struct Event {
    float percent;
    std::optional<std::string> source;
    bool operator==(const Event&) const = default;
};
// It sits in the same namespace as Event so that gtest finds it and prints readable values when a
// comparison fails.
std::ostream& operator<<(std::ostream& os, const Event& e) {
    return os << "{" << e.percent << ", " << e.source.value_or("<none>") << "}";
}

// A slider centred on the screen; its bar is 200 x 12 (horizontal) or 12 x 200 (vertical)
// and keeps its knob 10 points from either end.
class TQSliderTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        scene = Scene::create();
        director.runWithScene(scene);
        renderer.addImage("slider/bar.png", {200, 12});
        renderer.addImage("slider/vbar.png", {12, 200});
        renderer.addImage("slider/knob.png", {20, 20});
        renderer.addImage("slider/bg.png", {220, 20});
    }
    // The options come by value, so the additions stay local. A test may choose its own bar, but
    // the knob image and the margin are always overwritten.
    std::shared_ptr<TQSlider> make(json options) {
        if (!options.contains("bar")) options["bar"] = "slider/bar.png";
        options["button"] = "slider/knob.png";
        options["buttonMargin"] = 10;
        auto slider = TQSlider::create(options);
        slider->setPosition(400, 240);
        scene->addChild(slider);
        // The handler is attached after creation and captures the fixture. When a test makes
        // several sliders, they all add to the same list.
        slider->onPercentChanged([this](const TQSlider::PercentChange& c) { events.push_back({c.percent, c.source}); });
        return slider;
    }

    std::shared_ptr<Scene> scene;
    std::vector<Event> events;
};

// The usable length is 200 - 2 x 10 = 180 points, starting at x 310. A tap at 355 gives 45 / 180 =
// 25 %, and one at 401 gives 91 / 180 = 50.6 %, reported as 51. Taps at 302 and 498 lie in the
// margins and count as the ends.
TEST_F(TQSliderTest, TapsGiveThePercentageOfTheUsableLengthAndGlideThere) {
    auto slider = make({{"bg", "slider/bg.png"}});
    ASSERT_NE(slider->background(), nullptr);
    // The bar runs from x 300 to 500; the knob's centre stays within 310..490.
    struct Case {
        float x;
        int percent;
    } cases[] = {{302, 0}, {310, 0}, {355, 25}, {400, 50}, {401, 51}, {490, 100}, {498, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        events.clear();
        // The tap is 3 points above the bar's middle line, which must not change the value.
        testsupport::tap({c.x, 243});
        EXPECT_EQ(events, (std::vector<Event>{{float(c.percent), "began"}, {float(c.percent), "ended"}}));
        // A quarter of a second is enough for the glide to finish, so the shown value can be
        // compared with the target.
        clock.advance(0.25);
        EXPECT_FLOAT_EQ(slider->getPercentage(), c.percent);
    }
    slider->setPercentage(50, "test");
    clock.advance(0.25);
    // Knob positions are measured from the bar's centre, whereas getBarPosition() answers in the
    // parent's coordinates.
    EXPECT_EQ(slider->knobPositionFor(50), (Vec2{0, 0}));  // 50 sits at the bar's centre
    EXPECT_EQ(slider->getBarPosition(), (Vec2{400, 240}));
}

// A quarter of 180 is 45 points from the start, which leaves the knob 90 - 45 = 45 points short of
// the centre. The sign and the axis follow the direction, and the touch point is that offset added
// to (400, 240).
TEST_F(TQSliderTest, KnobPlacementAndTouchReadingFollowTheDirection) {
    struct Case {
        const char* direction;
        const char* bar;
        Vec2 knobAt25;
        Vec2 touch;  // a world point 25 % along the direction
    } cases[] = {
        {"left_to_right", "slider/bar.png", {-45, 0}, {355, 240}},
        {"right_to_left", "slider/bar.png", {45, 0}, {445, 240}},
        {"bottom_to_top", "slider/vbar.png", {0, -45}, {400, 195}},
        {"top_to_bottom", "slider/vbar.png", {0, 45}, {400, 285}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.direction);
        scene->removeAllChildren();
        auto slider = make({{"bar", c.bar}, {"direction", c.direction}, {"percent", 25}});
        EXPECT_EQ(slider->knob()->position(), c.knobAt25);  // shown at once on construction
        EXPECT_EQ(slider->percentAt(c.touch), 25);
    }
    EXPECT_TRUE(events.empty());  // the initial value is no change
}

TEST_F(TQSliderTest, SetPercentageDispatchesUnlessNothingChanges) {
    auto slider = make({{"percent", 30}});
    // Setting the present value without a name returns false and sends nothing.
    EXPECT_FALSE(slider->setPercentage(30));
    EXPECT_TRUE(events.empty());

    EXPECT_TRUE(slider->setPercentage(40));
    EXPECT_EQ(events, (std::vector<Event>{{40, std::nullopt}}));
    // The two steps of 0.1 and 0.15 add up to the whole glide, so the first check catches the knob
    // between 30 and 40.
    clock.advance(0.1);
    EXPECT_GT(slider->getPercentage(), 30);
    EXPECT_LT(slider->getPercentage(), 40);  // still gliding
    clock.advance(0.15);
    EXPECT_FLOAT_EQ(slider->getPercentage(), 40);
    EXPECT_EQ(slider->knob()->position(), slider->knobPositionFor(40));

    // With an event name the same value is dispatched again.
    EXPECT_TRUE(slider->setPercentage(40, "sync"));
    EXPECT_EQ(events.back(), (Event{40, "sync"}));
    // A value past the ends is shown and reported as the end.
    slider->setPercentage(130, "moved");
    EXPECT_EQ(events.back(), (Event{100, "moved"}));
    EXPECT_FLOAT_EQ(slider->getPercentage(), 100);
}

TEST_F(TQSliderTest, DragFollowsTheFingerAtOnceAndReportsEveryMove) {
    auto slider = make({});
    testsupport::touchAt(P::Began, {400, 240});  // on the knob
    testsupport::touchAt(P::Moved, {445, 250});
    // At x 445 the finger is 135 of 180 points along, which is 75 %. The clock is not advanced
    // here, so a glide would still show an older value.
    EXPECT_FLOAT_EQ(slider->getPercentage(), 75);  // no glide while moving
    EXPECT_EQ(slider->knob()->position(), (Vec2{45, 0}));
    testsupport::touchAt(P::Moved, {445, 230});    // the same place along the bar again
    testsupport::touchAt(P::Moved, {600, 240});
    testsupport::touchAt(P::Cancelled, {600, 240});
    // Repeated places are reported again, and x 600 is held at 100 although it lies beyond the
    // bar.
    EXPECT_EQ(events, (std::vector<Event>{{50, "began"}, {75, "moved"}, {75, "moved"}, {100, "moved"}, {100, "cancelled"}}));
}

TEST_F(TQSliderTest, ReverseFlipsOnlyTheBarsFill) {
    auto plain = make({{"percent", 25}});
    auto reversed = make({{"percent", 25}, {"reverse", true}});
    // The midpoint is the side from which the bar fills: x 0 is the left end and x 1 the right
    // one.
    EXPECT_EQ(plain->progress()->midpoint(), (Vec2{0, 0.5f}));
    EXPECT_EQ(reversed->progress()->midpoint(), (Vec2{1, 0.5f}));
    EXPECT_EQ(reversed->knob()->position(), plain->knob()->position());
}

TEST_F(TQSliderTest, BarAndKnobAreRequired) {
    // Each call leaves out one of the two required images, and the one below leaves out both to
    // read the message.
    EXPECT_THROW(TQSlider::create({{"bar", "slider/bar.png"}}), std::logic_error);
    EXPECT_THROW(TQSlider::create({{"button", "slider/knob.png"}}), std::logic_error);
    try {
        TQSlider::create(json::object());
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "bar and button must be set.");
    }
}

}  // namespace
