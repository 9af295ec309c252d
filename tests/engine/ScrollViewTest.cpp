#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/Button.h"
#include "engine/Sprite.h"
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

// --- rows out of view ------------------------------------------------------------------

// A row that counts how often the frame visits it.
class CountedRow : public Node {
public:
    int visits = 0;
    void visit(Renderer& r, const AffineTransform& t, std::uint8_t o, Color3B c) override {
        ++visits;
        Node::visit(r, t, o, c);
    }
};

// 25 rows of 200 x 20 fill the container from its top: row i spans container y 480 - 20 i
// to 500 - 20 i, and the view shows container y 400 to 500 at first (rows 0 to 4).
class ScrollViewRowsTest : public ScrollViewTest {
protected:
    void SetUp() override {
        ScrollViewTest::SetUp();
        for (int i = 0; i < 25; ++i) {
            auto row = std::make_shared<CountedRow>();
            row->setContentSize({200, 20});
            row->setPosition(0, 480 - 20.0f * static_cast<float>(i));
            auto face = Sprite::create("row" + std::to_string(i) + ".png", {200, 20});
            face->setAnchorPoint({0, 0});
            row->addChild(face);
            view->innerContainer().addChild(row);
            rows.push_back(row);
        }
    }
    // The rows visited by one frame.
    std::vector<int> visited() {
        for (auto& row : rows) row->visits = 0;
        frame();
        std::vector<int> out;
        for (int i = 0; i < static_cast<int>(rows.size()); ++i)
            if (rows[static_cast<std::size_t>(i)]->visits > 0) out.push_back(i);
        return out;
    }
    bool drawn(int i) const { return !renderer.drawsOf("row" + std::to_string(i) + ".png").empty(); }

    std::vector<std::shared_ptr<CountedRow>> rows;
};

TEST_F(ScrollViewRowsTest, AFrameVisitsOnlyTheRowsInViewAndARowScrolledIntoViewIsDrawn) {
    // Rows 0 to 4 fill the view; row 5 lies within the margin below it.
    EXPECT_EQ(visited(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_TRUE(drawn(4));
    EXPECT_FALSE(drawn(12));

    view->scrollToPosition({0, -200}, 0);  // container y 200 to 300: rows 10 to 14
    EXPECT_EQ(visited(), (std::vector<int>{9, 10, 11, 12, 13, 14, 15}));
    EXPECT_TRUE(drawn(12));
    EXPECT_FALSE(drawn(4));
    // A glide visits what each frame shows.
    view->scrollToPosition({0, 0}, 0.2);
    clock.advance(0.3);
    EXPECT_EQ(visited(), (std::vector<int>{19, 20, 21, 22, 23, 24}));

    // Without clipping every row shows and is visited.
    view->setClippingEnabled(false);
    EXPECT_EQ(visited().size(), rows.size());
}

TEST_F(ScrollViewRowsTest, ARowOutOfViewIsDrawnOnceWhatItHoldsReachesIntoTheView) {
    // A badge of row 12 that hangs far out of its row, up into the view, is drawn with it.
    auto badge = Sprite::create("badge.png", {20, 20});
    badge->setPosition(100, 260);  // row 12 sits at container y 240: the badge at 500
    rows[12]->addChild(badge);
    frame();
    EXPECT_TRUE(drawn(12));
    EXPECT_FALSE(renderer.drawsOf("badge.png").empty());

    // Moved back into its row (out of view) it is no longer drawn; moved out again it is.
    badge->setPosition(100, 10);
    EXPECT_EQ(visited(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_TRUE(renderer.drawsOf("badge.png").empty());
    badge->setPosition(100, 250);
    frame();
    EXPECT_FALSE(renderer.drawsOf("badge.png").empty());

    // Rows that move, hide, show or arrive are taken again.
    rows[12]->setVisible(false);
    frame();
    EXPECT_TRUE(renderer.drawsOf("badge.png").empty());
    rows[20]->setPosition(0, 420);
    auto late = Sprite::create("late.png", {200, 20});
    late->setAnchorPoint({0, 0});
    late->setPosition(0, 440);
    view->innerContainer().addChild(late);
    frame();
    EXPECT_TRUE(drawn(20));
    EXPECT_FALSE(renderer.drawsOf("late.png").empty());
    rows[0]->removeFromParent();
    frame();
    EXPECT_FALSE(drawn(0));
    EXPECT_TRUE(drawn(1));
}

TEST_F(ScrollViewRowsTest, RowsRemovedAmongOthersOrAddedLeaveTheOthersDrawnWhereTheyAre) {
    frame();
    // Two rows go from the view, a run of ten further down, and a new row takes row 2's place.
    for (const int i : {1, 2, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}) rows[static_cast<std::size_t>(i)]->removeFromParent();
    auto late = Sprite::create("late.png", {200, 20});
    late->setAnchorPoint({0, 0});
    late->setPosition(0, 440);
    view->innerContainer().addChild(late);
    EXPECT_EQ(visited(), (std::vector<int>{0, 3, 4, 5}));
    EXPECT_FALSE(renderer.drawsOf("late.png").empty());
    view->scrollToPosition({0, -100}, 0);  // container y 100 to 200: rows 15 to 19
    EXPECT_EQ(visited(), (std::vector<int>{16, 17, 18, 19, 20}));
}

// Rows that only moved keep their measured extent, moved with them; a row turned, grown or
// changed inside is measured again.
TEST_F(ScrollViewRowsTest, RowsMovedAsAWholeAreFoundWhereTheyWentAndRowsChangedOtherwiseAreMeasuredAgain) {
    EXPECT_EQ(visited(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    for (auto& row : rows) row->setPosition(row->position().x, row->position().y - 40);
    EXPECT_EQ(visited(), (std::vector<int>{0, 1, 2, 3}));
    rows[10]->setRotation(-90);                  // at y 240, turned up into the view
    rows[12]->children().front()->setPosition(0, 200);  // its face 200 above the row, in view
    rows[14]->setContentSize({200, 300});         // at y 160, reaching up into the view
    EXPECT_EQ(visited(), (std::vector<int>{0, 1, 2, 3, 10, 12, 14}));
    for (const int i : {10, 12, 14}) rows[static_cast<std::size_t>(i)]->setPosition(0, -400);
    EXPECT_EQ(visited(), (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(ScrollViewRowsTest, ARowHoldingAClippingScrollViewReachesOnlyAsFarAsThatViewsBox) {
    // Row 12 (container y 240, out of view) holds a small list whose own content reaches up
    // into the outer view; that list shows only within its own box.
    auto inner = ScrollView::create({200, 20});
    inner->setInnerContainerSize({200, 400});
    auto far = Sprite::create("far.png", {200, 20});
    far->setAnchorPoint({0, 0});
    far->setPosition(0, 200);
    inner->innerContainer().addChild(far);
    inner->jumpToBottom();  // `far` sits 200 points above the row: in the outer view
    rows[12]->addChild(inner);
    EXPECT_EQ(visited(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_TRUE(renderer.drawsOf("far.png").empty());
    // Not clipping, the inner list's content shows where it is, and the row is drawn.
    inner->setClippingEnabled(false);
    rows[12]->setPosition(0, 241);  // a change in the row has its extent taken again
    EXPECT_EQ(visited(), (std::vector<int>{0, 1, 2, 3, 4, 5, 12}));
    EXPECT_FALSE(renderer.drawsOf("far.png").empty());
}

TEST_F(ScrollViewRowsTest, TouchesLookOnlyAtTheRowsInViewAndStillReachThem) {
    EXPECT_EQ(view->rowsInView(), (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5}));
    int clicks = 0;
    auto button = Button::create("btn.png");
    button->setPosition(100, 10);
    button->setClickCallback([&clicks](Widget&) { ++clicks; });
    rows[3]->addChild(button);  // on screen at (200, 130)
    tap(Vec2{200, 130});
    EXPECT_EQ(clicks, 1);
    // Scrolled out of view the row is not looked at; scrolled back it takes the tap again.
    view->scrollToPosition({0, -200}, 0);
    EXPECT_EQ(view->rowsInView(), (std::vector<std::uint32_t>{9, 10, 11, 12, 13, 14, 15}));
    view->jumpToTop();
    tap(Vec2{200, 130});
    EXPECT_EQ(clicks, 2);
}

}  // namespace
