/*
 * Checks the director's frame loop through a fake clock: scene changes, screen mapping, resets,
 * events and the skipping of unchanged frames. Nothing moves by itself; a test makes a request,
 * advances the clock and then looks at the running scene, the timers or the renderer's count of
 * drawn frames. Requests such as replaceScene wait for the next frame, so checks made before and
 * after an advance differ on purpose. A second fixture turns frame skipping on and counts how many
 * frames each kind of change costs.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/Label.h"
#include "engine/Node.h"
#include "engine/Sprite.h"
#include "support/EngineTest.h"

using namespace engine;

namespace {

class DirectorTest : public testsupport::EngineTest {};

TEST_F(DirectorTest, ReplacedSceneTakesOverAtTheStartOfTheNextFrame) {
    std::vector<std::string> log;
    auto first = Scene::create();
    first->setOnExitCallback([&] { log.push_back("first-"); });
    director.runWithScene(first);
    EXPECT_TRUE(first->isRunning());

    auto second = Scene::create();
    second->setOnEnterCallback([&] { log.push_back("second+"); });
    int firstTimer = 0;
    // The short interval would fire many times within the one-second advance below, so a count of
    // 0 shows that the timer went with its scene.
    first->schedule([&](double) { ++firstTimer; }, 0.01);
    director.replaceScene(second);
    EXPECT_EQ(director.runningScene(), first);
    EXPECT_TRUE(log.empty());
    // Advancing by 0 still runs a frame, which applies the replacement without letting time pass.
    clock.advance(0.0);
    EXPECT_EQ(director.runningScene(), second);
    EXPECT_EQ(log, (std::vector<std::string>{"first-", "second+"}));
    EXPECT_FALSE(first->isRunning());
    // The old scene was cleaned up before the frame's timers ran.
    EXPECT_EQ(firstTimer, 0);
    clock.advance(1.0);
    EXPECT_EQ(firstTimer, 0);
}

TEST_F(DirectorTest, LastReplacementBeforeAFrameWinsAndAReplacementFromEnterWaitsAFrame) {
    director.runWithScene(Scene::create());
    auto a = Scene::create(), b = Scene::create(), c = Scene::create();
    director.replaceScene(a);
    director.replaceScene(b);
    // This request arrives while b is being entered, in the middle of a scene change. It has to
    // wait for the next frame, so b runs for one frame before c. Scene a was overwritten before
    // any frame and is not entered.
    b->setOnEnterCallback([&] { director.replaceScene(c); });
    clock.advance(0);
    EXPECT_EQ(director.runningScene(), b);
    EXPECT_FALSE(a->isRunning());
    clock.advance(0);
    EXPECT_EQ(director.runningScene(), c);
}

TEST_F(DirectorTest, VisibleAreaKeepsTheHeightAndCentresTheDesignWidth) {
    struct Case {
        Size frame;
        Size visible;
        float originX;
        float scale;
    };
    // The scale is the frame height over 480, and the visible width is the frame width over that
    // scale. For 1024 x 768 the scale is 1.6 and the width 640, so the origin is (800 - 640) / 2 =
    // 80. A wider window shows more than the design width and gets a negative origin, about -26.7
    // for 1920 x 1080.
    const Case cases[] = {
        {{800, 480}, {800, 480}, 0, 1},
        {{1920, 1080}, {1920 / 2.25f, 480}, (800 - 1920 / 2.25f) / 2, 2.25f},
        {{1024, 768}, {640, 480}, 80, 1.6f},
    };
    for (const auto& c : cases) {
        director.setFrameSize(c.frame);
        EXPECT_NEAR(director.visibleSize().width, c.visible.width, 1e-3);
        EXPECT_FLOAT_EQ(director.visibleSize().height, 480);
        EXPECT_NEAR(director.visibleOrigin().x, c.originX, 1e-3);
        EXPECT_FLOAT_EQ(director.contentScaleFactor(), c.scale);
        // The window's corners are the visible area's corners.
        const Vec2 topLeft = director.screenToDesign({0, 0});
        const Vec2 bottomRight = director.screenToDesign({c.frame.width, c.frame.height});
        EXPECT_NEAR(topLeft.x, c.originX, 1e-3);
        EXPECT_NEAR(topLeft.y, 480, 1e-3);
        EXPECT_NEAR(bottomRight.x, c.originX + c.visible.width, 1e-3);
        EXPECT_NEAR(bottomRight.y, 0, 1e-3);
    }
    EXPECT_EQ(director.designSize(), (Size{800, 480}));
    EXPECT_DOUBLE_EQ(director.animationInterval(), 1.0 / 30.0);
}

TEST_F(DirectorTest, FakeClockRunsOneFrameForEveryStepAndDrawsEach) {
    director.runWithScene(Scene::create());
    const auto before = director.frameCount();
    clock.advance(1.0);
    // One second at 1/30 per frame gives 30 frames; each is drawn because skipping is off by
    // default.
    EXPECT_EQ(director.frameCount() - before, 30u);
    EXPECT_EQ(renderer.framesDrawn(), 30);
    EXPECT_NEAR(director.scheduler().now(), 1.0, 1e-9);
}

TEST_F(DirectorTest, ResetDropsScenesTimersAndListenersAndDetachesTheClock) {
    auto scene = Scene::create();
    director.runWithScene(scene);
    int timer = 0, event = 0;
    director.scheduler().schedule([&](double) { ++timer; }, 0.1);
    director.eventDispatcher().addListener("x", [&](const nlohmann::json&) { ++event; });
    director.reset();
    EXPECT_FALSE(scene->isRunning());
    EXPECT_EQ(director.runningScene(), nullptr);
    EXPECT_EQ(director.renderer(), nullptr);
    const auto frames = director.frameCount();
    clock.advance(1.0);  // no longer attached
    EXPECT_EQ(director.frameCount(), frames);
    // Dispatching still works after a reset but finds no listener, so the counter stays at 0.
    director.eventDispatcher().dispatch("x");
    EXPECT_EQ(timer, 0);
    EXPECT_EQ(event, 0);
    director.setClock(clock);  // as the fixture left it
}

TEST_F(DirectorTest, AppEventsArriveAsNamedEvents) {
    std::vector<std::string> got;
    auto& events = director.eventDispatcher();
    events.addListener("app_enter_background", [&](const nlohmann::json&) { got.push_back("bg"); });
    events.addListener("app_enter_foreground", [&](const nlohmann::json&) { got.push_back("fg"); });
    director.handleAppEvent(AppEvent::EnterBackground);
    director.handleAppEvent(AppEvent::EnterForeground);
    EXPECT_EQ(got, (std::vector<std::string>{"bg", "fg"}));
}

// A dispatch must cope with its own list changing. Removal takes effect at once, even for a
// listener still waiting its turn, while an added listener waits for the next dispatch.
TEST(EventDispatcher, ListenersAddedOrRemovedDuringADispatchTakeEffectSafely) {
    EventDispatcher events;
    std::vector<std::string> log;
    ListenerHandle second = 0, third = 0;
    events.addListener("e", [&](const nlohmann::json& p) {
        // A dispatch without a payload passes something other than an object, on which value()
        // would throw, hence the check.
        log.push_back("first:" + (p.is_object() ? p.value("n", std::string()) : std::string()));
        events.removeListener(second);  // not called in this dispatch any more
        events.addListener("e", [&](const nlohmann::json&) { log.push_back("added"); });
    });
    second = events.addListener("e", [&](const nlohmann::json&) { log.push_back("second"); });
    third = events.addListener("e", [&](const nlohmann::json&) {
        log.push_back("third");
        events.removeListener(third);  // itself
    });
    events.addListener("other", [&](const nlohmann::json&) { log.push_back("other"); });
    // The first listener and the third ran, so the result is 2.
    EXPECT_EQ(events.dispatch("e", {{"n", "1"}}), 2);
    EXPECT_EQ(log, (std::vector<std::string>{"first:1", "third"}));
    log.clear();
    // The handle of the second listener is removed again here and must do no harm. The listener
    // added last time now runs, and the one added during this dispatch does not.
    events.dispatch("e");
    EXPECT_EQ(log, (std::vector<std::string>{"first:", "added"}));
    events.removeListener(12345);  // unknown: harmless
    events.removeListenersFor("e");
    EXPECT_FALSE(events.hasListeners("e"));
    EXPECT_TRUE(events.hasListeners("other"));
}

// The window skips frames that would look like the last one drawn; each kind of change
// must still reach the screen in the frame after it, and a frame after that with nothing
// new is skipped again.
class SkippedFrameTest : public DirectorTest {
protected:
    void SetUp() override {
        director.runWithScene(scene);
        label = Label::create("12", "", 14);
        sprite = Sprite::create("card.png", {20, 30});
        scene->addChild(label);
        scene->addChild(sprite);
        director.setSkipUnchangedFrames(true);
        clock.advance(director.animationInterval());  // the first frame always draws
    }
    // Frames drawn by `frames` frames of the fake clock.
    int drawnIn(int frames) {
        const int before = renderer.framesDrawn();
        // Steps one interval at a time, so that each advance is one frame and can be drawn or
        // skipped by itself.
        for (int i = 0; i < frames; ++i) clock.advance(director.animationInterval());
        return renderer.framesDrawn() - before;
    }
    std::shared_ptr<Scene> scene = Scene::create();
    std::shared_ptr<Label> label;
    std::shared_ptr<Sprite> sprite;
};

TEST_F(SkippedFrameTest, EachChangeIsDrawnOnceAndAnUnchangedFrameIsSkipped) {
    struct Case {
        const char* change;
        std::function<void()> apply;
        int drawnOfThree;
    };
    // The rows share one scene and depend on their order: "the same label text" draws nothing
    // because the row before has set 345. Of three frames, the first shows the change and the
    // other two are skipped, leaving nothing pending for the next row. Input and an empty new node
    // cost a frame even if the picture stays the same. The scene change comes last as it retires
    // the nodes used above.
    const Case cases[] = {
        {"nothing", [] {}, 0},
        {"label text", [&] { label->setString("345"); }, 1},
        {"the same label text", [&] { label->setString("345"); }, 0},
        {"node colour", [&] { sprite->setColor({255, 0, 0}); }, 1},
        {"the same colour", [&] { sprite->setColor({255, 0, 0}); }, 0},
        {"opacity", [&] { sprite->setOpacity(10); }, 1},
        {"visibility", [&] { label->setVisible(false); }, 1},
        {"position", [&] { sprite->setPosition(5, 6); }, 1},
        {"the same position", [&] { sprite->setPosition(5, 6); }, 0},
        {"rotation", [&] { sprite->setRotation(30); }, 1},
        {"image", [&] { sprite->setTexture("chip.png", {20, 20}); }, 1},
        {"z-order", [&] { label->setLocalZOrder(-1); }, 1},
        {"a new child", [&] { scene->addChild(Node::create()); }, 1},
        {"a removed child", [&] { label->removeFromParent(); }, 1},
        {"a touch", [&] { director.handleTouch({TouchEvent::Phase::Began, 0, {1, 1}}); }, 1},
        {"a key", [&] { director.handleKey({KeyEvent::Key::Back, true}); }, 1},
        {"a scene change", [&] { director.replaceScene(Scene::create()); }, 1},
    };
    for (const Case& c : cases) {
        c.apply();
        EXPECT_EQ(drawnIn(3), c.drawnOfThree) << c.change;
    }
}

TEST_F(SkippedFrameTest, ARunningActionDrawsEveryFrameUntilItEnds) {
    // At 1/30 per frame, 0.2 seconds are six frames; the action must be finished after them, or
    // the five frames that follow would not all be skipped.
    sprite->runAction(MoveBy::create(0.2, {30, 0}));  // six frames
    EXPECT_EQ(drawnIn(6), 6);
    EXPECT_FLOAT_EQ(sprite->positionX(), 30);
    EXPECT_EQ(drawnIn(5), 0);
    // An action that changes nothing a node shows still counts as stepping.
    int fired = 0;
    // The delay of 0.1 seconds lasts three frames, and the callback fires within them.
    scene->runAction(Sequence::create({DelayTime::create(0.1), CallFunc::create([&] { ++fired; })}));
    EXPECT_EQ(drawnIn(3), 3);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(drawnIn(3), 0);
}

TEST_F(SkippedFrameTest, ResetAndTheDefaultDrawEveryFrame) {
    director.setSkipUnchangedFrames(false);
    EXPECT_EQ(drawnIn(3), 3);
    director.setSkipUnchangedFrames(true);
    // Turning skipping on draws one frame first, even though nothing changed, and then skips the
    // other two.
    EXPECT_EQ(drawnIn(3), 1);
    director.reset();
    EXPECT_FALSE(director.skipsUnchangedFrames());
}

}  // namespace
