/*
 * Checks how a slot-machine reel is filled, rolled and stopped, first on a bare UIRollView and
 * then on SpritePullSlots, which wraps one. Layout starts with the first item in view, the frame
 * step then moves the strip to its last item, and a roll brings it back down to the first, where a
 * reel keeps its target card. The fixture owns the running scene, and `step` moves its clock by a
 * thirtieth of a second, so roll lengths are counted in steps. The remaining tests cover drags,
 * the help layer and the time needed to build a strip.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>

#include "engine/Node.h"
#include "entertainment/PullBaHelp.h"
#include "entertainment/SpritePullSlots.h"
#include "entertainment/UIRollView.h"
#include "support/EngineTest.h"
#include "support/SceneQuery.h"

using namespace engine;

namespace {

class ReelTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        scene = Scene::create();
        director.runWithScene(scene);
        frame();
    }
    // A view of `count` + 1 items of height `h`, rolled `count` items.
    std::shared_ptr<UIRollView> rollView(int items, float h) {
        UIRollView::Params params;
        // The window is one item high, so the container's y is h - items * h with the first item
        // in view and 0 with the last: for 5 items of 90, -360 and 0.
        params.viewRect = Rect(0, 0, 100, h);
        params.itemHeight = h;
        params.totalCount = items;
        auto view = UIRollView::create(params);
        for (int i = 0; i < items; ++i) view->addItem(view->newItem());
        view->reload();
        scene->addChild(view);
        return view;
    }
    void step() { clock.advance(1.0 / 30); }

    std::shared_ptr<Scene> scene;
};

TEST_F(ReelTest, StripsHoldTheirLengthWithTheTargetOnTop) {
    struct Case {
        std::optional<int> reel;
        int cards;
    } cases[] = {{1, 45}, {2, 49}, {3, 53}, {std::nullopt, 53}};
    for (const auto& c : cases) {
        auto reel = SpritePullSlots::create(3, 12, c.reel);
        EXPECT_EQ(reel->totalCount, c.cards);
        ASSERT_EQ(reel->listView->items().size(), static_cast<std::size_t>(c.cards));
        // `create` takes the colour before the value, while a card pair holds the value first, so
        // (3, 12) comes back as (12, 3).
        EXPECT_EQ(reel->itemCards.front(), std::make_pair(12, 3));
        for (const auto& [value, colour] : reel->itemCards) {
            EXPECT_GE(value, 1);
            EXPECT_LE(value, 13);
            EXPECT_GE(colour, 1);
            EXPECT_LE(colour, 4);
        }
        EXPECT_FLOAT_EQ(reel->listView->itemHeight(), reel->slotHeight);
        EXPECT_FLOAT_EQ(reel->listView->contentSize().width, reel->slotWidth);
        // The window is one card, centred on the reel's origin.
        EXPECT_FLOAT_EQ(reel->listView->position().x, -reel->slotWidth / 2);
        EXPECT_FLOAT_EQ(reel->listView->position().y, -reel->slotHeight / 2);
    }
}

TEST_F(ReelTest, LayoutShowsTheFirstItemThenTheFrameStepHoldsTheLastUntilARoll) {
    auto view = rollView(5, 90);
    EXPECT_FLOAT_EQ(view->innerContainerPosition().y, 90 - 5 * 90);
    EXPECT_FLOAT_EQ(view->items()[0]->position().y, 4 * 90);
    EXPECT_FLOAT_EQ(view->items()[4]->position().y, 0);
    step();
    // Without a roll, a single frame step takes the container from -360 to 0, which puts item 4,
    // laid out at y 0, in the window.
    EXPECT_FLOAT_EQ(view->innerContainerPosition().y, 0);
    EXPECT_EQ(view->inState(), "stop");
}

// At 90 px items and 30 frames a second the three reels run 44, 48 and 52 items; each lands
// exactly on its target whatever the frame steps add up to, never below the speed floor,
// and they stop from left to right.
TEST_F(ReelTest, RollsLandExactlyAfterTheirFrameCountsWithTheSpeedAboveTheFloor) {
    struct Case {
        int items;
        int frames;
    } cases[] = {{45, 234}, {49, 256}, {53, 277}};
    int previous = 0;
    for (const auto& c : cases) {
        auto view = rollView(c.items, 90);
        step();
        EXPECT_EQ(view->inState(), "stop");
        view->rollToTargetPosition(c.items - 1);
        EXPECT_EQ(view->inState(), "roll");  // from the call on
        int rolling = 0;
        float lastY = view->innerContainerPosition().y;
        while (true) {
            step();
            // The step that lands is not counted: `frames` is the number of steps that end with
            // the view still rolling.
            if (view->inState() == "stop") break;
            ++rolling;
            EXPECT_GE(view->speedY(), UIRollView::MIN_SPEED);
            EXPECT_LE(view->innerContainerPosition().y, lastY);  // only down
            lastY = view->innerContainerPosition().y;
            // Bounds the loop, which otherwise ends only when the view reports "stop".
            ASSERT_LT(rolling, 2000);
        }
        EXPECT_EQ(rolling, c.frames) << c.items;
        EXPECT_GT(rolling, previous);
        previous = rolling;
        EXPECT_FLOAT_EQ(view->innerContainerPosition().y, -(c.items - 1) * 90.0f);
        // The idle frame step holds an unrolled strip at 0. Thirty more steps show that a finished
        // roll is not pulled back there.
        for (int i = 0; i < 30; ++i) step();
        EXPECT_FLOAT_EQ(view->innerContainerPosition().y, -(c.items - 1) * 90.0f);
        EXPECT_EQ(view->inState(), "stop");
        // Takes the finished view out of the scene before the next strip is measured.
        view->removeFromParent();
    }
}

TEST_F(ReelTest, ARollOfLessThanAStepKeepsTheFloorAndLandsExactly) {
    // One item of 1 px: the first slow-down takes the speed to 0, the floor holds it at 0.4.
    auto view = rollView(2, 1);
    view->rollToTargetPosition(1);
    int frames = 0;
    for (; frames < 100 && view->inState() != "stop"; ++frames) {
        step();
        // The speed is compared only while the view still rolls, because the floor is a rule for a
        // roll under way and the step may just have landed it.
        if (view->inState() == "roll") { EXPECT_GE(view->speedY(), UIRollView::MIN_SPEED); }
    }
    EXPECT_EQ(view->inState(), "stop");
    EXPECT_FLOAT_EQ(view->innerContainerPosition().y, -1);
}

TEST_F(ReelTest, ARollOfNoItemsStaysStill) {
    auto view = rollView(3, 90);
    step();
    view->rollToTargetPosition(0);
    // A count of 0 never enters "roll", not even inside the call, whereas other counts here change
    // the state at once.
    EXPECT_EQ(view->inState(), "stop");
    for (int i = 0; i < 10; ++i) {
        step();
        EXPECT_EQ(view->inState(), "stop");
        EXPECT_FLOAT_EQ(view->innerContainerPosition().y, 0);
    }
}

TEST_F(ReelTest, ReelsStartedTogetherStopLeftToRightOnTheirTargets) {
    std::shared_ptr<SpritePullSlots> reels[3];
    for (int n = 0; n < 3; ++n) {
        // Reels 1, 2 and 3 get strips of 45, 49 and 53 cards. No step runs inside this loop, so
        // they start level and only the strip length decides the order of stopping.
        reels[n] = SpritePullSlots::create(n + 1, 13 - n, n + 1);
        scene->addChild(reels[n]);
        EXPECT_TRUE(reels[n]->isInStopState());
        reels[n]->rollToTargetPosition();
        EXPECT_FALSE(reels[n]->isInStopState());
    }
    // 0 marks a reel that is still rolling, which is why the step count below starts at 1.
    int stoppedAt[3] = {0, 0, 0};
    for (int f = 1; f < 2000 && !stoppedAt[2]; ++f) {
        step();
        for (int n = 0; n < 3; ++n)
            if (!stoppedAt[n] && reels[n]->isInStopState()) stoppedAt[n] = f;
    }
    EXPECT_LT(stoppedAt[0], stoppedAt[1]);
    EXPECT_LT(stoppedAt[1], stoppedAt[2]);
    for (auto& reel : reels)
        EXPECT_FLOAT_EQ(reel->listView->innerContainerPosition().y, -(reel->totalCount - 1) * reel->slotHeight);
}

TEST_F(ReelTest, ADragDoesNotMoveAReel) {
    auto reel = SpritePullSlots::create(1, 1, 1);
    reel->setPosition({400, 240});
    scene->addChild(reel);
    // Lets the container make its first move from the layout position to the held one, so a later
    // change of y could only come from the drag.
    step();
    const float y = reel->listView->innerContainerPosition().y;
    // The window is centred on the reel's origin, so the drag begins inside it.
    testsupport::drag({400, 240}, {400, 300});
    step();
    EXPECT_FLOAT_EQ(reel->listView->innerContainerPosition().y, y);
}

TEST_F(ReelTest, HelpClosesOnATouchAnywhere) {
    auto help = PullBaHelp::create();
    scene->addChild(help, 9);
    step();
    EXPECT_EQ(help->opacity(), 150);
    testsupport::tap(Vec2{5, 5});
    step();
    // `help` still owns the layer after its removal, so its parent can be read.
    EXPECT_EQ(help->parent(), nullptr);
}

TEST_F(ReelTest, AFullStripIsBuiltQuickly) {
#ifdef CLIENT_SANITIZED
    GTEST_SKIP() << "timings are not measured in a sanitizer build";
#endif
    SpritePullSlots::create(1, 1, 3);  // the card atlas is loaded once
    double best = 1e9;
    for (int i = 0; i < 20; ++i) {
        const auto start = std::chrono::steady_clock::now();
        auto reel = SpritePullSlots::create(2, 7, std::nullopt);
        // The least of 20 runs is kept, as it is the one least disturbed by other load. The reel
        // is destroyed after the clock is read, so its destruction is not part of the time.
        best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        ASSERT_EQ(reel->totalCount, 53);
    }
    EXPECT_LT(best, 2.0);
}

}  // namespace
