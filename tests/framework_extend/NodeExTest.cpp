/*
 * Checks timers, button delays that undo themselves and a pop-in animation, all of them tied to
 * scene nodes and run on simulated time. The fixture puts one node into a running scene; a test
 * starts something on it, moves the clock and then reads counters, recorded times or node state.
 * Delayed work runs while clock.advance moves the time, so the amounts are picked to land just
 * before or just after a deadline. Callbacks write to the test's locals by reference.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/Actions.h"
#include "engine/Button.h"
#include "engine/Node.h"
#include "framework_extend/NodeEx.h"
#include "support/EngineTest.h"
#include "support/SceneQuery.h"

using namespace engine;

namespace {

class NodeExTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        scene = Scene::create();
        director.runWithScene(scene);
        node = Node::create();
        scene->addChild(node);
    }
    // Scheduler time as seen inside a callback. The interval tests compare it with absolute values
    // such as 1 and 2, so they rely on time starting at zero for each test.
    double now() const { return director.scheduler().now(); }
    NodePtr addNode() {
        auto n = Node::create();
        scene->addChild(n);
        return n;
    }

    std::shared_ptr<Scene> scene;
    NodePtr node;
};

TEST_F(NodeExTest, TimeoutCallsOnceAfterItsDelay) {
    int calls = 0;
    NodeEx::setTimeout(*node, [&] { ++calls; }, 0.5);
    clock.advance(0.45);
    EXPECT_EQ(calls, 0);
    clock.advance(0.1);
    EXPECT_EQ(calls, 1);
    // At 2.55 s in total a repeating timer of 0.5 s would have called several times more.
    clock.advance(2);
    EXPECT_EQ(calls, 1);
}

TEST_F(NodeExTest, TimeoutOfARemovedNodeNeverCalls) {
    int calls = 0;
    NodeEx::setTimeout(*node, [&] { ++calls; }, 0.5);
    clock.advance(0.2);
    node->removeFromParent();  // the test still holds the node: removal alone ends its timers
    clock.advance(1);
    EXPECT_EQ(calls, 0);

    // Nor does it come back when the node is shown again.
    scene->addChild(node);
    // Long enough to expose both a timer that resumes with its remaining 0.3 s and one that starts
    // its 0.5 s afresh.
    clock.advance(1);
    EXPECT_EQ(calls, 0);
}

TEST_F(NodeExTest, IntervalCallsFirstAfterOneIntervalThenEveryIntervalUntilStopped) {
    std::vector<double> at;
    auto handle = NodeEx::setInterval(*node, [&] { at.push_back(now()); }, 1);
    clock.advance(29 / 30.0);  // frames of 1/30 s: the last one before 1 s
    EXPECT_TRUE(at.empty());
    // Brings the total to 3 + 1/30 s, one frame past the third call and well short of the fourth.
    clock.advance(2 + 2 / 30.0);
    ASSERT_EQ(at.size(), 3u);
    EXPECT_NEAR(at[0], 1, 1e-6);
    EXPECT_NEAR(at[1], 2, 1e-6);
    EXPECT_NEAR(at[2], 3, 1e-6);

    NodeEx::clearInterval(*node, handle);
    clock.advance(5);
    EXPECT_EQ(at.size(), 3u);
}

TEST_F(NodeExTest, IntervalAndRunCallsAtOnceThenEveryInterval) {
    std::vector<double> at;
    NodeEx::setIntervalAndRun(*node, [&] { at.push_back(now()); }, 0.5);
    ASSERT_EQ(at.size(), 1u);  // inside the call, before any frame
    // Calls are due at 0, 0.5 and 1.0 s; the next would come at 1.5 s.
    clock.advance(1.05);
    ASSERT_EQ(at.size(), 3u);
    EXPECT_NEAR(at[1], 0.5, 1e-6);
    EXPECT_NEAR(at[2], 1.0, 1e-6);
}

TEST_F(NodeExTest, ClearIntervalWithoutHandleStopsTimersAndAnimationsOfThatNodeOnly) {
    int calls = 0, otherCalls = 0;
    NodeEx::setInterval(*node, [&] { ++calls; }, 1);
    node->runAction(MoveBy::create(2, {100, 0}));
    auto other = addNode();
    NodeEx::setInterval(*other, [&] { ++otherCalls; }, 1);

    // Stops halfway to the first tick and a quarter into the two-second move, so both are still
    // pending when they are cleared.
    clock.advance(0.5);
    const float stoppedAt = node->positionX();
    NodeEx::clearInterval(*node);
    clock.advance(3);

    EXPECT_EQ(calls, 0);
    EXPECT_FLOAT_EQ(node->positionX(), stoppedAt);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
    // The other node's interval ran for 3.5 s undisturbed: ticks at 1, 2 and 3 s.
    EXPECT_EQ(otherCalls, 3);
}

TEST_F(NodeExTest, HandlesStopThroughAnyNodeAndFiredHandlesAreHarmless) {
    int fired = 0, viaOther = 0, untouched = 0;
    auto done = NodeEx::setTimeout(*node, [&] { ++fired; }, 0.1);
    auto stopped = NodeEx::setInterval(*node, [&] { ++viaOther; }, 1);
    NodeEx::setInterval(*node, [&] { ++untouched; }, 1);
    auto other = addNode();

    // By now the timeout has fired at 0.1 s and both intervals have ticked once, at 1 s.
    clock.advance(1.05);
    ASSERT_EQ(fired, 1);
    NodeEx::clearInterval(*other, done);     // already fired
    NodeEx::clearInterval(*node, done);      // and again
    NodeEx::clearInterval(*other, stopped);  // runs on `node`, stopped through `other`
    clock.advance(2);

    EXPECT_EQ(fired, 1);
    EXPECT_EQ(viaOther, 1);
    // Ticks at 1, 2 and 3 s within 3.05 s: clearing the two other handles, one of them twice, left
    // this timer on the same node alone.
    EXPECT_EQ(untouched, 3);
}

TEST_F(NodeExTest, CountdownStopsItselfThroughItsOwnHandle) {
    // The SMS code buttons: a tick every second that ends itself when the count runs out.
    int left = 3, ticks = 0;
    // The callback has to exist before setInterval can return the handle it needs. Both share this
    // heap slot, so the callback, which copies only the pointer, sees the handle assigned
    // afterwards.
    auto handle = std::make_shared<NodeEx::TimerHandle>();
    *handle = NodeEx::setInterval(*node, [&, handle] {
        ++ticks;
        if (--left == 0) NodeEx::clearInterval(*node, *handle);
    }, 1);
    // Ten seconds would give ten ticks; the third brings left from 3 to 0 and clears the timer
    // from inside its own callback.
    clock.advance(10);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
    handle->reset();  // breaks the callback's hold on its own handle
}

// --- button delay -----------------------------------------------------------------------

TEST_F(NodeExTest, ButtonDelayPressedAgainComesBackOneDelayAfterTheLastPress) {
    NodeEx::setButtonDelayState(node, false, 0.2);
    EXPECT_FALSE(node->isTouchEnabled());
    EXPECT_EQ(node->opacity(), 180);

    clock.advance(0.1);
    // The second press moves the restore from 0.2 s to 0.1 + 0.2 = 0.3 s. The opacity must stay at
    // 180 rather than be dimmed a second time, and the later restore must still reach 255.
    NodeEx::setButtonDelayState(node, false, 0.2);
    clock.advance(0.15);  // 0.25 s: the first restore would have been due at 0.2 s
    EXPECT_FALSE(node->isTouchEnabled());
    EXPECT_EQ(node->opacity(), 180);
    // The pending restore is visible here as a non-null value, and it is null again once the
    // restore has run.
    EXPECT_NE(NodeEx::delayBtnSch(*node), nullptr);

    clock.advance(0.1);  // 0.35 s: past 0.1 + 0.2
    EXPECT_TRUE(node->isTouchEnabled());
    EXPECT_EQ(node->opacity(), 255);
    EXPECT_EQ(NodeEx::delayBtnSch(*node), nullptr);
}

TEST_F(NodeExTest, ButtonDelayDisablesCompanionsWithoutDimmingThemAndRestoresThemTogether) {
    auto companion = addNode();
    std::vector<std::pair<Node*, bool>> switched;
    // Passed in as the switching function: it notes which node is switched and in what order, and
    // does the switching itself so that the touch checks below hold.
    auto recordingSetter = [&](Node& n, bool enabled) {
        switched.emplace_back(&n, enabled);
        n.setTouchEnabled(enabled);
    };
    NodeEx::setButtonDelayState(node, false, 0.2, {companion}, recordingSetter);
    EXPECT_FALSE(node->isTouchEnabled());
    EXPECT_FALSE(companion->isTouchEnabled());
    EXPECT_EQ(node->opacity(), 180);
    EXPECT_EQ(companion->opacity(), 255);

    clock.advance(0.15);
    EXPECT_FALSE(companion->isTouchEnabled());
    clock.advance(0.1);
    EXPECT_TRUE(node->isTouchEnabled());
    EXPECT_TRUE(companion->isTouchEnabled());
    // The node goes before its companion both when disabling and when restoring, and each is
    // switched exactly once each way.
    const std::vector<std::pair<Node*, bool>> expected = {
        {node.get(), false}, {companion.get(), false}, {node.get(), true}, {companion.get(), true}};
    EXPECT_EQ(switched, expected);
}

TEST_F(NodeExTest, DelayedPushButtonsTakeNoTapsUntilTheRestore) {
    // The login and guest-login buttons name each other as companion.
    auto login = Button::create();
    auto guest = Button::create();
    // Same size and positions 300 apart against a width of 100, so the buttons cannot overlap and
    // a tap meets only the one it is meant for.
    for (auto& b : {login, guest}) b->setContentSize({100, 40});
    login->setPosition(200, 200);
    guest->setPosition(500, 200);
    scene->addChild(login);
    scene->addChild(guest);
    int loginClicks = 0, guestClicks = 0;
    // Capturing by reference matters: a callback that held a copy of login would be owned by the
    // button it keeps alive.
    login->setClickCallback([&](Widget&) {
        ++loginClicks;
        NodeEx::setButtonDelayState(login, false, 0.2, {guest});
    });
    guest->setClickCallback([&](Widget&) { ++guestClicks; });

    // No time passes between the three taps. The first starts the delay from within its own click,
    // so the second finds login disabled and the third finds guest disabled as its companion.
    testsupport::tap(*login);
    testsupport::tap(*login);
    testsupport::tap(*guest);
    EXPECT_EQ(loginClicks, 1);
    EXPECT_EQ(guestClicks, 0);
    EXPECT_FALSE(login->isEnabled());
    EXPECT_EQ(login->state(), Button::State::Disabled);

    clock.advance(0.25);
    testsupport::tap(*guest);
    EXPECT_EQ(guestClicks, 1);
    EXPECT_TRUE(login->isEnabled());
}

TEST_F(NodeExTest, ButtonDelaySkipsACompanionThatIsGoneByTheRestore) {
    auto companion = addNode();
    std::weak_ptr<Node> weak = companion;
    NodeEx::setButtonDelayState(node, false, 0.2, {companion});
    companion->removeFromParent();
    companion.reset();
    // Expiry proves that the pending delay does not own the companion; with an owning reference
    // the restore below would not meet a vanished node.
    ASSERT_TRUE(weak.expired());

    clock.advance(0.3);
    EXPECT_TRUE(node->isTouchEnabled());
}

TEST_F(NodeExTest, PopActionScalesFromZeroToOneAndHandsTheNodeBack) {
    auto dialog = Layer::create();
    // The result keeps the type Layer, not a base type, so the call can be wrapped around a dialog
    // where it is added to a scene.
    std::shared_ptr<Layer> same = NodeEx::popAction(dialog);
    scene->addChild(same);
    EXPECT_EQ(same, dialog);
    // Already zero before a frame has run, so the dialog cannot flash up at full size.
    EXPECT_FLOAT_EQ(dialog->scale(), 0);
    clock.advance(0.075);
    EXPECT_NEAR(dialog->scale(), 0.5, 0.05);
    // Half size at 0.075 s means an even growth ends near 0.15 s; at 0.175 s in total the scale
    // must be exactly 1.
    clock.advance(0.1);
    EXPECT_FLOAT_EQ(dialog->scale(), 1);
}

}  // namespace
