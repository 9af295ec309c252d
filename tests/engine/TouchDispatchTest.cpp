/*
 * Checks which listeners of a scene receive a touch or the back key, and in what order. Helpers
 * send touches in design points through the director, which offers them to listeners from the
 * topmost node down until one both claims and swallows. The boxes built by the fixture write their
 * events to a shared log, so most checks compare that log with an expected sequence. Other tests
 * cover visibility, clipping, transformed nodes, the mapping from screen pixels, and nodes that
 * leave the scene while a touch is under way.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ClippingNode.h"
#include "engine/Node.h"
#include "engine/TouchDispatcher.h"
#include "support/EngineTest.h"
#include "support/SceneQuery.h"

using namespace engine;
using testsupport::tap;

namespace {

class TouchDispatchTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        scene = Scene::create();
        director.runWithScene(scene);
    }
    // A 100 x 100 box at (x, y) that logs "<name>:<event>" and claims when `claim`.
    NodePtr box(const std::string& name, float x, float y, bool claim, bool swallow, NodePtr parent = nullptr,
                int z = 0) {
        auto n = Node::create();
        n->setName(name);
        n->setContentSize({100, 100});
        n->setPosition(x, y);
        auto l = TouchListener::create();
        l->swallow = swallow;
        // The name and the claim flag are captured by value because the listener outlives this
        // call. The return value decides whether the box gets the rest of the touch.
        l->onBegan = [this, name, claim](const Touch&) {
            log.push_back(name + ":began");
            return claim;
        };
        l->onMoved = [this, name](const Touch&) { log.push_back(name + ":moved"); };
        l->onEnded = [this, name](const Touch&) { log.push_back(name + ":ended"); };
        l->onCancelled = [this, name](const Touch&) { log.push_back(name + ":cancelled"); };
        // Without a parent the box goes directly into the scene; with one, x and y are in the
        // parent's space.
        n->addTouchListener(l);
        (parent ? parent : scene)->addChild(n, z);
        return n;
    }
    std::shared_ptr<Scene> scene;
    std::vector<std::string> log;
};

TEST_F(TouchDispatchTest, TopmostClaimingSwallowerTakesTheTouchAndTheOnesBelowGetNothing) {
    box("bottom", 0, 0, true, true);
    auto top = box("top", 50, 50, true, true);
    // The boxes cover 0 to 100 and 50 to 150 on both axes, so this point lies in both.
    tap(Vec2{60, 60});
    EXPECT_EQ(log, (std::vector<std::string>{"top:began", "top:ended"}));
    log.clear();
    tap(Vec2{20, 20});  // outside "top": only the bottom box is hit
    EXPECT_EQ(log, (std::vector<std::string>{"bottom:began", "bottom:ended"}));
}

TEST_F(TouchDispatchTest, PriorityIsDrawOrderNotInsertionOrder) {
    auto low = box("raised", 0, 0, true, true, nullptr, 5);
    box("later", 0, 0, true, true, nullptr, 0);
    tap(Vec2{10, 10});
    EXPECT_EQ(log.front(), "raised:began");
    log.clear();
    // Moves the first box from z 5 to below the other one's 0, so the order has to follow the
    // change without the node being added again.
    low->setLocalZOrder(-1);
    tap(Vec2{10, 10});
    EXPECT_EQ(log.front(), "later:began");
    // A child above its parent comes first; a child at negative z lies under it.
    log.clear();
    auto parent = box("parent", 300, 300, true, true);
    // At (0, 0) in the parent's space the child covers the same area as the parent, so z alone
    // decides which comes first.
    box("under", 0, 0, true, true, parent, -1);
    tap(Vec2{310, 310});
    EXPECT_EQ(log.front(), "parent:began");
    log.clear();
    box("over", 0, 0, true, true, parent, 1);
    tap(Vec2{310, 310});
    EXPECT_EQ(log.front(), "over:began");
}

TEST_F(TouchDispatchTest, NonSwallowingAndDecliningListenersLetTheTouchThrough) {
    box("bottom", 0, 0, true, false);
    box("decliner", 0, 0, false, true);
    box("sharer", 0, 0, true, false);
    tap(Vec2{10, 10});
    // With equal z the box added last is on top. The decliner is set to swallow, but this has no
    // effect without a claim: the touch goes on to the bottom box, and the decliner gets no end.
    EXPECT_EQ(log, (std::vector<std::string>{"sharer:began", "decliner:began", "bottom:began", "sharer:ended",
                                             "bottom:ended"}));
}

TEST_F(TouchDispatchTest, InvisibleNodesAndChildrenOfInvisibleNodesGetNoTouches) {
    auto bottom = box("bottom", 0, 0, true, true);
    auto hiddenParent = Node::create();
    scene->addChild(hiddenParent, 10);
    box("child-of-hidden", 0, 0, true, true, hiddenParent);
    auto hidden = box("hidden", 0, 0, true, true, nullptr, 20);
    // Only the parent is hidden here; the child's own flag is untouched, so it must be left out
    // because of its ancestor.
    hiddenParent->setVisible(false);
    hidden->setVisible(false);
    tap(Vec2{10, 10});
    EXPECT_EQ(log, (std::vector<std::string>{"bottom:began", "bottom:ended"}));
    log.clear();
    bottom->setTouchEnabled(false);
    tap(Vec2{10, 10});
    EXPECT_TRUE(log.empty());
}

TEST_F(TouchDispatchTest, HitTestingHappensInNodeSpace) {
    auto turned = box("turned", 400, 240, true, true);
    turned->setAnchorPoint({0.5f, 0.5f});
    turned->setScale(2.0f, 0.5f);  // 200 wide, 50 high around (400, 240)
    turned->setRotation(90);       // now 50 wide, 200 high
    // The point is 90 above the centre: inside the turned box, which reaches 100, but outside the
    // unturned one, which reaches 25.
    tap(Vec2{400, 330});
    EXPECT_EQ(log.size(), 2u);
    log.clear();
    // The reverse case: 80 to the right is within the unturned half width of 100 but beyond the
    // turned one of 25.
    tap(Vec2{480, 240});
    EXPECT_TRUE(log.empty());
}

TEST_F(TouchDispatchTest, MovesAndEndsGoToTheClaimerEvenOutsideItsArea) {
    auto b = box("b", 0, 0, true, true);
    // The last argument is the number of moves, so two "moved" entries are expected, with the
    // finger ending far outside the box.
    testsupport::drag(Vec2{50, 50}, Vec2{500, 400}, 2);
    EXPECT_EQ(log, (std::vector<std::string>{"b:began", "b:moved", "b:moved", "b:ended"}));
    log.clear();
    testsupport::touchAt(TouchEvent::Phase::Began, {50, 50});
    testsupport::touchAt(TouchEvent::Phase::Cancelled, {50, 50});
    EXPECT_EQ(log, (std::vector<std::string>{"b:began", "b:cancelled"}));
}

TEST_F(TouchDispatchTest, AListenerRemovingItsNodeOrTheOneBelowDuringDispatchIsSafe) {
    auto bottom = box("bottom", 0, 0, true, false);
    auto top = Node::create();
    top->setContentSize({100, 100});
    auto l = TouchListener::create();
    l->onBegan = [&](const Touch&) {
        log.push_back("top:began");
        // The node below is taken out, and the test's own reference dropped, while the dispatch
        // that found it is still running. Its listener must not be called.
        bottom->removeFromParent();
        bottom.reset();
        return true;
    };
    l->onEnded = [&](const Touch&) {
        log.push_back("top:ended");
        // The node removes itself from inside its own listener. The variables are captured by
        // reference, so the reset clears the test's pointer.
        top->removeFromParent();
        top.reset();
    };
    top->addTouchListener(l);
    scene->addChild(top, 1);
    tap(Vec2{10, 10});
    EXPECT_EQ(log, (std::vector<std::string>{"top:began", "top:ended"}));
    EXPECT_EQ(scene->childCount(), 0u);
    tap(Vec2{10, 10});
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(TouchDispatchTest, ANodeThatLeftTheSceneMidTouchGetsNoEnd) {
    auto b = box("b", 0, 0, true, true);
    testsupport::touchAt(TouchEvent::Phase::Began, {10, 10});
    b->removeFromParent();
    testsupport::touchAt(TouchEvent::Phase::Ended, {10, 10});
    // No "cancelled" entry is expected either: once the node is out of the scene its listener
    // hears nothing more of the touch.
    EXPECT_EQ(log, (std::vector<std::string>{"b:began"}));
}

TEST_F(TouchDispatchTest, ClippedChildrenAreNotHitOutsideTheClip) {
    auto clip = ClippingNode::create();
    clip->setContentSize({100, 100});
    scene->addChild(clip);
    box("cell", 50, 0, true, true, clip);  // reaches out to x 150
    // x 120 is inside the cell, which spans 50 to 150, but outside the clip, which ends at 100.
    // The next tap, at 80, is inside both.
    tap(Vec2{120, 50});
    EXPECT_TRUE(log.empty());
    tap(Vec2{80, 50});
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(TouchDispatchTest, FullScreenLayerIsHitAnywhereOnAWideScreen) {
    // The scale is 600 / 480 = 1.25, so 1280 pixels show 1024 points. The 224 points beyond the
    // design width of 800 are split into 112 on each side, giving x from -112 to 912. Both taps
    // fall in these margins.
    director.setFrameSize({1280, 600});  // 1024 x 480 visible, origin x -112
    auto layer = Layer::create();
    auto l = TouchListener::create();
    int began = 0;
    // Counts and claims in one expression: the count is above 0 after the increment, so the result
    // is true.
    l->onBegan = [&](const Touch&) { return ++began > 0; };
    layer->addTouchListener(l);
    scene->addChild(layer);
    tap(Vec2{-100, 10});
    tap(Vec2{900, 470});
    EXPECT_EQ(began, 2);
}

TEST_F(TouchDispatchTest, ScreenPixelsMapToDesignPoints) {
    director.setFrameSize({1280, 600});
    Vec2 seen;
    auto b = box("b", 0, 0, true, true);
    // Replaces the box's logging handler with one that keeps the location the listener is given.
    b->touchListeners()[0]->onBegan = [&](const Touch& t) {
        seen = t.location;
        return true;
    };
    TouchEvent e;
    // Screen y runs down from the top while design y runs up, hence the subtraction from 600. The
    // pixel is (152.5, 575).
    e.screen = {(10 + 112) * 1.25f, 600 - 20 * 1.25f};  // design (10, 20)
    director.handleTouch(e);
    EXPECT_NEAR(seen.x, 10, 1e-3);
    EXPECT_NEAR(seen.y, 20, 1e-3);
}

TEST_F(TouchDispatchTest, BackKeyGoesTopmostFirstUntilOneHandlesIt) {
    std::vector<std::string> keys;
    auto addKeys = [&](const std::string& name, bool handles, int z) {
        auto n = Node::create();
        auto k = KeyListener::create();
        // The list is captured by reference because it lives as long as the test; the name and the
        // flag are copied because they end with this call.
        k->onReleased = [&keys, name, handles](KeyEvent::Key key) {
            if (key == KeyEvent::Key::Back) keys.push_back(name);
            return handles;
        };
        n->addKeyListener(k);
        scene->addChild(n, z);
        return n;
    };
    addKeys("scene-layer", true, 0);
    auto dialog = addKeys("dialog", false, 10);
    testsupport::pressBack();
    // The dialog has the higher z and hears the key first; it returns false, so the key goes on to
    // the layer below.
    EXPECT_EQ(keys, (std::vector<std::string>{"dialog", "scene-layer"}));
    keys.clear();
    dialog->removeFromParent();
    KeyEvent pressed;
    pressed.key = KeyEvent::Key::Back;
    pressed.released = false;
    director.handleKey(pressed);  // presses are not delivered
    testsupport::pressBack();
    // A delivered press would have added a second entry.
    EXPECT_EQ(keys, (std::vector<std::string>{"scene-layer"}));
}

}  // namespace
