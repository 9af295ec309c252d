/*
 * Drives node-bound timers, per-frame updates and actions with a fake clock, and checks when they
 * fire, pause or end. The fixture puts one node on a running scene. Each test schedules work,
 * advances the clock and compares recorded times or call counts. Because the scene and the test
 * both hold references to nodes, removing a node and destroying it are separate events, and
 * several tests depend on which of the two happens.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/Actions.h"
#include "engine/Node.h"
#include "support/EngineTest.h"

using namespace engine;

namespace {

class NodeTimerTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        scene = Scene::create();
        director.runWithScene(scene);
        node = Node::create();
        scene->addChild(node);
    }
    // Read inside a callback, this gives the timer's due time, even when a single long frame runs
    // past it.
    double now() const { return director.scheduler().now(); }
    std::shared_ptr<Scene> scene;
    NodePtr node;
};

TEST_F(NodeTimerTest, TimersScheduledFromTimersFireAtTheirOwnTimes) {
    std::vector<double> at;
    node->scheduleOnce([&] {
        at.push_back(now());
        node->scheduleOnce([&] {
            at.push_back(now());
            node->scheduleOnce([&] { at.push_back(now()); }, 0);
        }, 0.25);
    }, 0.5);
    clock.setMaxStep(10);  // everything falls within one long frame
    clock.advance(2.0);
    ASSERT_EQ(at.size(), 3u);
    EXPECT_NEAR(at[0], 0.5, 1e-9);
    EXPECT_NEAR(at[1], 0.75, 1e-9);
    EXPECT_NEAR(at[2], 0.75, 1e-9);
}

TEST_F(NodeTimerTest, RepeatingTimerStopsItselfThroughItsHandle) {
    std::vector<double> at;
    // Captured by reference, because the callback needs the value that schedule() returns only
    // after the lambda is built.
    TimerHandle handle = 0;
    handle = node->schedule([&](double) {
        at.push_back(now());
        if (at.size() == 3) node->unschedule(handle);
    }, 1.0);
    clock.advance(10);
    EXPECT_EQ(at.size(), 3u);
    EXPECT_NEAR(at[0], 1.0, 1e-6);
    EXPECT_NEAR(at[2], 3.0, 1e-6);
}

TEST_F(NodeTimerTest, ANodeRemovingItselfInItsOwnCallbackIsSafeAndItsOtherTimersEnd) {
    int self = 0, other = 0, action = 0;
    std::weak_ptr<Node> weak = node;
    node->scheduleOnce([&] {
        ++self;
        // Leaving the parent must come first: after the reset, node is null and could not be used
        // for the call.
        node->removeFromParent();
        node.reset();  // the last outside reference goes while the callback runs
    }, 0.2);
    // Due at 0.3, and the action at 0.4, both after the removal at 0.2, so neither may run.
    node->schedule([&](double) { ++other; }, 0.3);
    node->runAction(Sequence::create({DelayTime::create(0.4), CallFunc::create([&] { ++action; })}));
    clock.advance(1.0);
    EXPECT_EQ(self, 1);
    EXPECT_EQ(other, 0);
    EXPECT_EQ(action, 0);
    EXPECT_TRUE(weak.expired());
}

TEST_F(NodeTimerTest, ACallbackRemovingASiblingThatIsDueInTheSameFrameStopsIt) {
    auto sibling = Node::create();
    scene->addChild(sibling);
    int siblingCalls = 0;
    node->scheduleOnce([&] { sibling->removeFromParent(); sibling.reset(); }, 0.1);
    std::weak_ptr<Node> weakSibling = sibling;
    sibling->scheduleOnce([&] { ++siblingCalls; }, 0.1);
    sibling->scheduleUpdate();
    // One step covers the whole 0.5, so both timers due at 0.1 fall in the same update and the
    // earlier scheduled one removes the other's node.
    clock.setMaxStep(1);
    clock.advance(0.5);
    EXPECT_EQ(siblingCalls, 0);
    EXPECT_TRUE(weakSibling.expired());
}

TEST_F(NodeTimerTest, DelayedCallbackDoesNothingOnceItsNodeIsGone) {
    int calls = 0;
    {
        auto loose = Node::create();
        scene->addChild(loose);
        loose->scheduleOnce([&] { ++calls; }, 0.5);
        loose->runAction(Sequence::create({DelayTime::create(0.5), CallFunc::create([&] { ++calls; })}));
        clock.advance(0.2);
        loose->removeFromParent(false);  // no cleanup: only its destruction ends the timers
    }
    clock.advance(1.0);
    EXPECT_EQ(calls, 0);
}

TEST_F(NodeTimerTest, TimersOfANodeOffTheScenePauseAndKeepTheirRemainingTime) {
    std::vector<double> at;
    node->schedule([&](double) { at.push_back(now()); }, 1.0);
    // Leaves 0.4 of the interval. The 5.0 off the scene do not count, so the timer is due at 0.6 +
    // 5.0 + 0.4 = 6.0: still silent at 5.99, fired by 6.01.
    clock.advance(0.6);
    node->removeFromParent(false);
    clock.advance(5.0);
    EXPECT_TRUE(at.empty());
    scene->addChild(node);
    clock.advance(0.39);
    EXPECT_TRUE(at.empty());
    clock.advance(0.02);
    ASSERT_EQ(at.size(), 1u);
    EXPECT_NEAR(at[0], 6.0, 0.04);
}

TEST_F(NodeTimerTest, TimersOfANodeNotYetOnTheSceneStartWhenItEnters) {
    auto later = Node::create();
    int calls = 0, updates = 0;
    later->scheduleOnce([&] { ++calls; }, 0.5);
    struct Counting : Node {
        int* n;
        void update(double) override { ++*n; }
    };
    auto counting = std::make_shared<Counting>();
    // Must be set before the first update, which writes through this pointer.
    counting->n = &updates;
    counting->scheduleUpdate();
    clock.advance(2.0);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(updates, 0);
    scene->addChild(later);
    scene->addChild(counting);
    clock.advance(0.5);
    EXPECT_EQ(calls, 1);
    EXPECT_GT(updates, 10);
}

TEST_F(NodeTimerTest, CleanupDropsTimersAndUpdatesForGood) {
    int calls = 0;
    node->schedule([&](double) { ++calls; }, 0.1);
    node->scheduleOnce([&] { ++calls; }, 0.1);
    // The fixture still holds the node, so the silence afterwards comes from the cleanup and not
    // from destruction.
    node->removeFromParent(true);
    scene->addChild(node);  // back on screen: the dropped timers do not come back
    clock.advance(1.0);
    EXPECT_EQ(calls, 0);
}

TEST_F(NodeTimerTest, ReplacedSceneTakesTheTimersOfAllItsNodesWithIt) {
    auto deep = Node::create();
    node->addChild(deep);
    int calls = 0;
    deep->schedule([&](double) { ++calls; }, 0.1);
    // Reaches the first call at 0.1 but not the second at 0.2, which the scene change then
    // prevents.
    clock.advance(0.15);
    EXPECT_EQ(calls, 1);
    director.replaceScene(Scene::create());
    clock.advance(1.0);
    EXPECT_EQ(calls, 1);
}

}  // namespace
