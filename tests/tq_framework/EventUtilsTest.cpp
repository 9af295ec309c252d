/*
 * Tests the event proxies that tie groups of listeners to an owner and, if wanted, to a view.
 * Listeners from counting go through EventUtils::create into a dispatcher, and dispatching events
 * then shows in the counters which of them are still attached. They leave either when the owner is
 * cleared or when the view is removed from its parent. The last test reads the debug lines from
 * captured log output.
 */
#include <gtest/gtest.h>

#include <string>

#include <engine/EventDispatcher.h>
#include <engine/Log.h>
#include <engine/Node.h>
#include <engine/Sprite.h>

#include "support/EngineTest.h"
#include "tq_framework/EventUtils.h"

namespace {

using nlohmann::json;
using tq::EventUtils::Listeners;

class Owner : public tq::EventProxyOwner {};

class EventUtilsTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        scene = engine::Scene::create();
        director.runWithScene(scene);
    }
    // Debug level, capture and log level are global, so they are put back here even after a test
    // that failed halfway.
    void TearDown() override {
        tq::EventUtils::setDebugLevel(0);
        engine::log::setCapture(nullptr);
        engine::log::setLevel(savedLevel);
    }
    // A listener that counts its calls in `counter`.
    Listeners counting(std::initializer_list<const char*> names, int& counter) {
        // The listeners keep a reference to counter, so it must outlive them or at least their
        // last dispatch.
        Listeners out;
        for (const char* name : names) out.emplace_back(name, [&counter](const json&) { ++counter; });
        return out;
    }

    std::shared_ptr<engine::Scene> scene;
    engine::EventDispatcher events;
    // Read while the fixture is constructed, before a test body can change the level.
    engine::log::Level savedLevel = engine::log::level();
};

TEST_F(EventUtilsTest, ClearDropsEveryProxyOfItsOwnerOnly) {
    Owner owner, other;
    int mine = 0, theirs = 0;
    tq::EventUtils::create(owner, events, nullptr, counting({"A", "B"}, mine));
    tq::EventUtils::create(owner, events, nullptr, counting({"A"}, mine));
    tq::EventUtils::create(other, events, nullptr, counting({"A"}, theirs));
    ASSERT_EQ(owner.eventProxies().size(), 2u);

    events.dispatch("A");
    events.dispatch("B");
    // A reaches both of the owner's proxies and B only the first, so 2 + 1 = 3.
    EXPECT_EQ(mine, 3);
    EXPECT_EQ(theirs, 1);

    tq::EventUtils::clear(owner);
    EXPECT_TRUE(owner.eventProxies().empty());
    events.dispatch("A");
    events.dispatch("B");
    EXPECT_EQ(mine, 3) << "the owner's listeners are gone";
    EXPECT_EQ(theirs, 2) << "another owner's listeners stay";

    tq::EventUtils::clear(owner);  // nothing left to clear
    EXPECT_EQ(other.eventProxies().size(), 1u);
}

TEST_F(EventUtilsTest, ProxyTiedToAViewDropsItsListenersWhenTheViewLeaves) {
    Owner owner;
    auto view = engine::Node::create();
    scene->addChild(view);
    int tied = 0, free = 0;
    auto proxy = tq::EventUtils::create(owner, events, view, counting({"A"}, tied));
    tq::EventUtils::create(owner, events, nullptr, counting({"A"}, free));

    events.dispatch("A");
    view->removeFromParent();
    events.dispatch("A");
    EXPECT_EQ(tied, 1);
    EXPECT_EQ(free, 2) << "a proxy without a view keeps its listeners";
    // The proxy object survives the view's removal; it is just empty. It stays usable through this
    // pointer until the owner is cleared.
    EXPECT_EQ(proxy->listenerCount(), 0u);

    // Clearing detaches what watched the view, so create / clear cycles leave it as it was.
    tq::EventUtils::clear(owner);
    auto other = engine::Node::create();
    scene->addChild(other);
    for (int i = 0; i < 3; ++i) {
        tq::EventUtils::create(owner, events, other, counting({"A"}, tied));
        tq::EventUtils::clear(owner);
    }
    EXPECT_EQ(other->childCount(), 0u);
    // Also covers the proxy without a view from above, which the first clear took down.
    EXPECT_FALSE(events.hasListeners("A"));
}

TEST_F(EventUtilsTest, DebugLinesNameTheClassesAndCounts) {
    std::string console;
    engine::log::setLevel(engine::log::Level::Debug);
    engine::log::setCapture(&console);
    Owner owner;
    int n = 0;

    tq::EventUtils::create(owner, events, nullptr, counting({"A"}, n));
    EXPECT_TRUE(console.empty()) << "silent at debug level 0";

    tq::EventUtils::setDebugLevel(1);
    // This sprite is never put into a scene; it serves to give the log line a class name.
    auto view = engine::Sprite::create();
    tq::EventUtils::create(owner, events, view, counting({"A", "B"}, n));
    // Without a view the line says "View" in place of a class name, and an empty listener list is
    // still a proxy with 0 handlers.
    tq::EventUtils::create(owner, events, nullptr, {});
    tq::EventUtils::clear(owner);
    EXPECT_NE(console.find("Owner add EventProxy of engine::EventDispatcher with 2 handlers for engine::Sprite."),
              std::string::npos)
        << console;
    EXPECT_NE(console.find("Owner add EventProxy of engine::EventDispatcher with 0 handlers for View."),
              std::string::npos)
        << console;
    // The count of 3 includes the proxy that was created silently at debug level 0.
    EXPECT_NE(console.find("Owner remove 3 proxys"), std::string::npos) << console;
}

}  // namespace
