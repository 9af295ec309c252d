/*
 * Checks that an exception thrown in a callback run by the engine is caught at that callback and
 * reported as a message and a place, while the frame loop carries on. The fixture installs a
 * handler that appends to reports, captures the log in logged and runs a scene; callbacks note in
 * seen that they ran. A test arms callbacks that throw, drives frames through the test clock or
 * simulated input, then compares what ran and what was reported, in order. The socket and HTTP
 * tests pump the clock until a condition holds, because real transfers take an unknown number of
 * frames.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Actions.h"
#include "engine/Button.h"
#include "engine/Device.h"
#include "engine/ErrorBoundary.h"
#include "engine/HttpClient.h"
#include "engine/IAPStore.h"
#include "engine/Log.h"
#include "engine/NativeHost.h"
#include "engine/Node.h"
#include "engine/TcpSocket.h"
#include "support/EngineTest.h"
#include "support/NetPump.h"
#include "support/SceneQuery.h"
#include "support/TcpPeer.h"
#include "sim/TestHttpServer.h"

using namespace engine;
using testsupport::tap;

namespace {

// Defaulted equality lets a test compare whole report lists, order included, and count equal
// entries with std::count.
struct Report {
    std::string message;
    std::string where;
    bool operator==(const Report&) const = default;
};
// Makes gtest print a failed comparison as readable text.
std::ostream& operator<<(std::ostream& out, const Report& r) { return out << r.where << ": " << r.message; }

class ErrorBoundaryTest : public testsupport::EngineTest {
protected:
    ErrorBoundaryTest() {
        // The handler captures this, so it must be removed before the fixture's members go away.
        errors::setHandler([this](const std::string& message, const std::string& where) {
            reports.push_back({message, where});
        });
        log::setCapture(&logged);
        scene = Scene::create();
        director.runWithScene(scene);
    }
    ~ErrorBoundaryTest() override {
        // Both hooks point into members that are destroyed right after this body, before the base
        // class is torn down. Left in place, a late error or log line would write into dead
        // objects.
        log::setCapture(nullptr);
        errors::setHandler({});
    }

    // A 100 x 100 box at (x, y) whose listener logs "<name>:<phase>" and throws in `throwIn`.
    NodePtr box(const std::string& name, float x, float y, bool swallow, const std::string& throwIn = "") {
        auto n = Node::create();
        n->setContentSize({100, 100});
        n->setPosition(x, y);
        auto l = TouchListener::create();
        l->swallow = swallow;
        // Captures name and throwIn by value because box() has returned long before a touch
        // arrives. The phase is recorded before the throw, so seen also lists the phase that
        // failed.
        auto step = [this, name, throwIn](const char* phase) {
            seen.push_back(name + ":" + phase);
            if (throwIn == phase) throw std::runtime_error(name + " failed in " + phase);
        };
        l->onBegan = [step](const Touch&) {
            step("began");
            // Claims the touch, which is what makes the ended phase reach this listener too.
            return true;
        };
        l->onEnded = [step](const Touch&) { step("ended"); };
        n->addTouchListener(l);
        scene->addChild(n);
        return n;
    }

    std::vector<Report> reports;
    std::vector<std::string> seen;
    std::string logged;
    std::shared_ptr<Scene> scene;
};

TEST_F(ErrorBoundaryTest, AThrowingTimerOrUpdateEndsOnlyItselfAndTheNextFramesRun) {
    auto& s = director.scheduler();
    // Three timers fall due together and the middle one throws, so "third" is seen only if the
    // failure stays within its own timer.
    s.scheduleOnce([this] { seen.push_back("first"); }, 0.05);
    s.scheduleOnce([] { throw std::runtime_error("timer broke"); }, 0.05);
    s.scheduleOnce([this] { seen.push_back("third"); }, 0.05);
    int updates = 0;
    // This update throws in every frame and stays scheduled. The counting update next to it must
    // not miss a frame because of it.
    s.scheduleUpdate([](double) { throw std::logic_error("update broke"); }, -1);
    s.scheduleUpdate([&](double) { ++updates; }, 1);
    int repeats = 0;
    // A repeat count of 2 means two runs after the first, so 3 in all, at about 0.1, 0.2 and 0.3
    // s. The two advances together reach past 0.5 s.
    s.schedule([&](double) {
        ++repeats;
        // An int carries no message, so the report falls back to "unknown exception".
        throw 42;  // not a std::exception
    }, 0.1, 2);

    clock.advance(1.0 / 30 * 2);  // two frames
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "third"}));
    EXPECT_EQ(updates, 2);
    // The first frame ends at about 0.033 s, before the 0.05 s timers are due, and gives only the
    // update's failure. The second ends at about 0.067 s and gives the timer's failure, then the
    // update's again.
    const std::vector<Report> firstTwoFrames = {
        {"update broke", "update"}, {"timer broke", "timer"}, {"update broke", "update"}};
    EXPECT_EQ(reports, firstTwoFrames);
    EXPECT_NE(logged.find("[ERROR] uncaught exception in timer: timer broke"), std::string::npos) << logged;

    clock.advance(0.5);
    EXPECT_EQ(repeats, 3) << "a repeating timer that throws keeps its schedule";
    // Counts only the matching entries, as the failing update keeps adding its own between them.
    EXPECT_EQ(std::count(reports.begin(), reports.end(), Report{"unknown exception", "timer"}), 3);
    EXPECT_GT(updates, 10);
}

TEST_F(ErrorBoundaryTest, AThrowingActionCallbackLetsItsSequenceAndOtherNodesGoOn) {
    auto a = Node::create();
    auto b = Node::create();
    scene->addChild(a);
    scene->addChild(b);
    // The first callback throws as the sequence starts. The sequence must treat it as finished and
    // go on to the delay and the last callback.
    a->runAction(Sequence::create({CallFunc::create([] { throw std::runtime_error("callback broke"); }),
                                   DelayTime::create(0.1), CallFunc::create([this] { seen.push_back("a after"); })}));
    // Runs without a delay, so "b" comes before "a after", which waits 0.1 s.
    b->runAction(CallFunc::create([this] { seen.push_back("b"); }));

    clock.advance(0.3);
    EXPECT_EQ(seen, (std::vector<std::string>{"b", "a after"}));
    EXPECT_EQ(reports, (std::vector<Report>{{"callback broke", "action callback"}})) << "reported once, not again by "
                                                                                        "the action or the frame";
}

TEST_F(ErrorBoundaryTest, AThrowingTouchHandlerIsReportedAndTheNextTouchesAreDispatched) {
    // (60, 60) lies in the overlap of the first two boxes, and the box added later gets the touch
    // first. "top" does not swallow, so the touch goes on to "below".
    box("below", 0, 0, true);
    box("top", 50, 50, false, "ended");
    box("under swallower", 300, 300, true);
    box("swallower", 300, 300, true, "began");

    tap(Vec2{60, 60});  // both claim; the top one fails in its end, the one below still ends
    EXPECT_EQ(seen, (std::vector<std::string>{"top:began", "below:began", "top:ended", "below:ended"}));
    // The throw comes before began can return true, so no ended follows. The touch still counts as
    // swallowed, which is why nothing from "under swallower" appears after this entry.
    tap(Vec2{310, 310});  // a swallower that fails in began: nothing under it gets the touch
    EXPECT_EQ(seen.back(), "swallower:began");
    seen.clear();
    // The same tap gives the same four entries, so neither failed touch left state behind that
    // changes dispatch.
    tap(Vec2{60, 60});
    EXPECT_EQ(seen, (std::vector<std::string>{"top:began", "below:began", "top:ended", "below:ended"}));
    EXPECT_EQ(reports, (std::vector<Report>{{"top failed in ended", "touch ended"},
                                            {"swallower failed in began", "touch began"},
                                            {"top failed in ended", "touch ended"}}));
}

TEST_F(ErrorBoundaryTest, AButtonWhoseCallbackThrowsStaysUsable) {
    renderer.addImage("btn.png", {100, 40});
    auto button = Button::create("btn.png");
    button->setPosition(600, 100);
    int clicks = 0;
    bool failOnPress = true;
    // Fails only in the Began phase, so the release and the click that follow show whether the
    // press survived the exception.
    button->setTouchCallback([&](Widget&, Widget::TouchEventType type) {
        if (type == Widget::TouchEventType::Began && failOnPress) throw std::runtime_error("press broke");
    });
    button->setClickCallback([&](Widget&) {
        ++clicks;
        if (clicks == 1) throw std::runtime_error("click broke");
    });
    scene->addChild(button);

    // Tap 1 reports the press and then click 1, tap 2 only the press since click 2 succeeds, and
    // tap 3 nothing. That makes three clicks and three reports.
    tap(*button);
    tap(*button);
    failOnPress = false;
    tap(*button);
    EXPECT_EQ(clicks, 3);
    EXPECT_EQ(reports, (std::vector<Report>{{"press broke", "widget touch"},
                                            {"click broke", "widget click"},
                                            {"press broke", "widget touch"}}));
    // The pressed look must be undone even though callbacks threw during the press.
    EXPECT_FALSE(button->isHighlighted());
}

TEST_F(ErrorBoundaryTest, AThrowingKeyListenerTakesTheKeyAndTheNextPressIsDispatched) {
    auto lower = Node::create();
    auto upper = Node::create();
    scene->addChild(lower);
    scene->addChild(upper);
    int lowerKeys = 0, upperKeys = 0;
    auto l = KeyListener::create();
    l->onReleased = [&](KeyEvent::Key) {
        ++lowerKeys;
        return true;
    };
    lower->addKeyListener(l);
    auto u = KeyListener::create();
    // The upper node is asked first. Press 1 throws, which counts as taking the key, so the lower
    // listener stays at 0. Press 2 returns false and passes the key on, so the lower one reaches
    // 1.
    u->onReleased = [&](KeyEvent::Key) -> bool {
        if (++upperKeys == 1) throw std::runtime_error("back broke");
        return false;
    };
    upper->addKeyListener(u);

    testsupport::pressBack();
    EXPECT_EQ(lowerKeys, 0) << "a failed handler does not pass the key on (it may have acted on it)";
    testsupport::pressBack();
    EXPECT_EQ(upperKeys, 2);
    EXPECT_EQ(lowerKeys, 1);
    EXPECT_EQ(reports, (std::vector<Report>{{"back broke", "key"}}));
}

TEST_F(ErrorBoundaryTest, EachKindOfLoopCallbackReachesTheHandlerOnceWithWhereItHappened) {
    // Makes a callback that accepts any arguments and throws, so one helper fits each of the
    // different callback signatures below.
    const auto fail = [](const char* what) { return [what](auto&&...) { throw std::runtime_error(what); }; };
    DesktopNativeHost host{director.scheduler(), Device::shared()};
    DesktopIAPStore store{director.scheduler()};
    // Kept outside the table so that the check after the loop can compare it with the running
    // scene.
    std::shared_ptr<Scene> failingScene;
    // The field where serves both as the trace label and as the place expected in the report.
    struct Case {
        const char* where;
        std::function<void()> arm;  // sets up a callback that throws within the next frames
        std::vector<std::string> othersSeen = {};
    };
    const Case cases[] = {
        {"timer", [&] { scene->scheduleOnce(fail("x"), 0.01); }},
        {"event listener",
         [&] {
             // The failing listener is added first, so "2nd" in seen shows that the event still
             // reached the listener after it.
             director.eventDispatcher().addListener("app_enter_background", fail("x"));
             director.eventDispatcher().addListener("app_enter_background", [this](auto&) { seen.push_back("2nd"); });
             director.handleAppEvent(AppEvent::EnterBackground);
         },
         {"2nd"}},
        {"native answer",
         [&] {
             host.callStaticMethod("common/Bridge", "pay", {NativeCallback(fail("x"))}, "(I)V");
             // The index picks the call made just above, the last one in the host's list.
             host.answerLater(host.calls().size() - 1, "done", 0.01);
         }},
        {"store products", [&] { store.loadProducts({"p1"}, fail("x")); }},
        {"store transaction",
         [&] {
             store.setTransactionListener(fail("x"));
             store.purchase("p1");
         }},
        {"scene change",
         [&] {
             failingScene = Scene::create();
             failingScene->setOnEnterCallback(fail("x"));
             director.replaceScene(failingScene);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        // Cleared before arm(), since a callback may already throw while it is being armed.
        reports.clear();
        seen.clear();
        const auto framesBefore = director.frameCount();
        c.arm();
        clock.advance(0.2);
        EXPECT_EQ(reports, (std::vector<Report>{{"x", c.where}}));
        EXPECT_EQ(seen, c.othersSeen);
        // 0.2 s at 30 frames a second is about six frames, so more than four shows that the loop
        // did not stop at the failure.
        EXPECT_GT(director.frameCount(), framesBefore + 4);
    }
    EXPECT_EQ(director.runningScene(), failingScene) << "the scene change itself went through";
}

TEST_F(ErrorBoundaryTest, AHandlerThatThrowsIsIgnoredAndNestedGuardsReportOnce) {
    errors::setHandler([this](const std::string& message, const std::string&) {
        // Recorded before the throw, so the list shows how often the handler was entered even
        // though it fails each time.
        reports.push_back({message, ""});
        throw std::runtime_error("the report failed too");
    });
    int ran = 0;
    director.scheduler().scheduleOnce([&] {
        // The guard must contain both "deep" and the handler's own exception. Only then is ++ran
        // reached, and the guard around the timer has nothing left to report a second time.
        errors::guard("inner", [] { throw std::runtime_error("deep"); });
        ++ran;
    }, 0.01);
    director.scheduler().scheduleOnce([&] { ++ran; }, 0.02);
    clock.advance(0.1);
    EXPECT_EQ(ran, 2);
    EXPECT_EQ(reports, (std::vector<Report>{{"deep", ""}}));
    EXPECT_NE(logged.find("the error handler failed too: the report failed too"), std::string::npos);
}

TEST_F(ErrorBoundaryTest, ASocketHandlerThatThrowsLeavesTheConnectionWorking) {
    test_support::TcpPeer peer;
    TcpSocket socket{director.scheduler()};
    std::string received;
    bool closed = false;
    // The handlers are matched by position. The second is left empty, and the last one notes the
    // close.
    socket.setHandlers({
        [] { throw std::runtime_error("connected broke"); },
        {},
        [&](std::string_view bytes) {
            // Tested before the append, so only the first delivery throws. Its bytes are stored
            // first and still count towards "onetwo".
            const bool first = received.empty();
            received.append(bytes);
            if (first) throw std::runtime_error("data broke");
        },
        [&](const std::string&) { closed = true; },
    });
    socket.connect("127.0.0.1", peer.port());
    ASSERT_TRUE(test_support::pumpUntil(clock, [&] { return socket.isConnected() && peer.accept(); },
                                        [&] { peer.accept(); }));
    peer.write("one");
    // Waiting for "one" before sending "two" keeps them in separate deliveries. Sent together they
    // could arrive as one, and nothing would be delivered after the failure.
    ASSERT_TRUE(test_support::pumpUntil(clock, [&] { return !received.empty(); }));
    peer.write("two");
    ASSERT_TRUE(test_support::pumpUntil(clock, [&] { return received == "onetwo"; }));
    EXPECT_TRUE(socket.send("hi"));
    ASSERT_TRUE(test_support::pumpUntil(clock, [&] { return peer.read() == "hi"; }));
    // The close must still be announced after two handlers have thrown, and it adds no report of
    // its own.
    peer.closeClient();
    ASSERT_TRUE(test_support::pumpUntil(clock, [&] { return closed; }));
    EXPECT_EQ(reports, (std::vector<Report>{{"connected broke", "socket connected"}, {"data broke", "socket data"}}));
}

TEST_F(ErrorBoundaryTest, AnHttpCompletionOrProgressThatThrowsLeavesTheOtherTransfersGoing) {
    test_support::TestHttpServer server;
    server.route("GET", "/a", test_support::TestHttpReply{200, {}, "text/plain", std::string(5000, 'a')});
    server.route("GET", "/b", test_support::TestHttpReply{200, {}, "text/plain", "b"});
    HttpClient client{director.scheduler()};
    HttpRequest a;
    a.url = server.url("/a");
    HttpRequest b;
    b.url = server.url("/b");
    int done = 0;
    std::string aBody;
    // This request's progress callback throws, yet its completion must still arrive with the whole
    // body.
    client.send(a, [&](const HttpResponse& r) {
        aBody = r.body;
        ++done;
    }, [](std::uint64_t, std::uint64_t) { throw std::runtime_error("progress broke"); });
    client.send(b, [&](const HttpResponse&) {
        // Counted before the throw, otherwise the wait for done == 2 could not end.
        ++done;
        throw std::runtime_error("completion broke");
    });
    ASSERT_TRUE(test_support::pumpUntil(clock, [&] { return done == 2; }));
    EXPECT_EQ(aBody.size(), 5000u);
    // The transfer whose completion threw must be released as well.
    EXPECT_EQ(client.activeCount(), 0u);
    // How often progress is called depends on how the body arrives, so only a minimum is checked.
    // A completion runs exactly once.
    EXPECT_GE(std::count(reports.begin(), reports.end(), Report{"progress broke", "http progress"}), 1);
    EXPECT_EQ(std::count(reports.begin(), reports.end(), Report{"completion broke", "http completion"}), 1);
}

}  // namespace
