/*
 * Tests a broadcast queue that a two-second tick empties into an on-screen ticker, together with
 * the capped record lists and a queue of deferred calls. The fixture starts the queue on the
 * director's scheduler, runs a hall scene and hangs a probing ticker on the lobby layer. Tests
 * then push JSON records, advance the fake clock and compare what the probe stored with
 * game.broadRecord. Queue and game state are global, so the fixture resets them on both sides of a
 * test, and GlobalFunction::start() has to come after the reset.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "GlobalFunction.h"
#include "MainLayer.h"
#include "broadcast/LayerBroadRecord.h"
#include "broadcast/WidgetBroadCast.h"
#include "entertainment/LayerPullBa.h"
#include "game.h"
#include "support/EngineTest.h"

using nlohmann::json;

namespace {

// A ticker that remembers what it showed and when.
class ProbeTicker : public WidgetBroadCast {
public:
    explicit ProbeTicker(engine::FakeClock& clock) : clock_(clock) {}
    // The base update runs first because it copies a record's displaytime into game.displaytime,
    // and the queue's waiting depends on that. A probe that only stored the text would break
    // DisplaytimeHoldsTheTickerForItsTicks.
    void update(const json& record) override {
        WidgetBroadCast::update(record);
        shown.push_back({record.value("msg", std::string()), clock_.now()});
    }
    struct Shown {
        std::string msg;
        double at;
    };
    std::vector<Shown> shown;

private:
    // A reference, not a copy: timestamps must follow the test's own clock, which therefore has to
    // outlive the ticker.
    engine::FakeClock& clock_;
};

// Throws out of update() without reaching the base class, so a test can see what the tick leaves
// behind when showing a record fails.
class ThrowingTicker : public WidgetBroadCast {
public:
    void update(const json&) override { throw std::runtime_error("no label"); }
};

// A record without displaytime, so it holds the ticker for no extra ticks and the next record can
// follow one tick later.
json horn(const std::string& msg) { return {{"type", 2}, {"nickname", "n"}, {"msg", msg}, {"uid", 9}}; }

class GlobalFunctionTest : public testsupport::EngineTest {
protected:
    GlobalFunctionTest() {
        resetGame();
        GlobalFunction::reset();
        GlobalFunction::start(director.scheduler());
        lobbyTicker = std::make_shared<ProbeTicker>(clock);
        tableTicker = std::make_shared<ProbeTicker>(clock);
        layer = std::make_shared<MainLayer>();
        game.curLayer = layer;
        game.tipLayer = engine::Layer::create();
        runScene("SceneHall");
        layer->widgetBroad = lobbyTicker;
        // Zero point for offsets(). It is taken after the first frame while the tick was started
        // before it, so any clock time spent in between has to stay within the 0.05 tolerance of
        // the tests.
        start = clock.now();
    }
    ~GlobalFunctionTest() override {
        GlobalFunction::reset();
        resetGame();
    }

    // The scene's name is what RunningScreenDecidesTheTicker varies to choose a ticker, so it is
    // set before the scene is put in place.
    void runScene(const std::string& name) {
        auto scene = engine::Scene::create();
        scene->setName(name);
        director.replaceScene(scene);
        frame();
    }

    std::vector<std::string> messages(const ProbeTicker& ticker) const {
        std::vector<std::string> out;
        for (const auto& s : ticker.shown) out.push_back(s.msg);
        return out;
    }
    // Seconds since the fixture was ready, in the same order as messages(): index i in both
    // describes the same broadcast.
    std::vector<double> offsets(const ProbeTicker& ticker) const {
        std::vector<double> out;
        for (const auto& s : ticker.shown) out.push_back(s.at - start);
        return out;
    }

    // lobbyTicker is attached to the layer by the constructor; tableTicker stays unattached until
    // a test puts it into game.tableBroad.
    std::shared_ptr<ProbeTicker> lobbyTicker, tableTicker;
    std::shared_ptr<MainLayer> layer;
    double start = 0;
};

// The urgent record arrives fourth but is inserted at position 1, giving urgent, h1, h2, h3; h4
// and h5 then append. Six records need six ticks, at 2, 4, 6, 8, 10 and 12 seconds.
TEST_F(GlobalFunctionTest, ShowsOnePerTickInArrivalOrderWithUrgentFirst) {
    for (const char* msg : {"h1", "h2", "h3"}) GlobalFunction::onBroadcast(horn(msg));
    GlobalFunction::onBroadcast({{"type", 1}, {"msg", "urgent"}}, 1);
    for (const char* msg : {"h4", "h5"}) GlobalFunction::onBroadcast(horn(msg));

    // Stops just short of the first tick at 2.0, which proves that onBroadcast() queues a record
    // and does not show it at once.
    clock.advance(1.9);
    EXPECT_TRUE(lobbyTicker->shown.empty());
    // Brings the total to 12.1 seconds, just past the sixth tick.
    clock.advance(10.2);

    EXPECT_EQ(messages(*lobbyTicker), (std::vector<std::string>{"urgent", "h1", "h2", "h3", "h4", "h5"}));
    const std::vector<double> at = offsets(*lobbyTicker);
    for (std::size_t i = 0; i < at.size(); ++i) EXPECT_NEAR(at[i], 2.0 * (i + 1), 0.05) << i;
    EXPECT_TRUE(GlobalFunction::queue().empty());
    EXPECT_EQ(game.broadRecord.size(), 6u);
    // Recording happens when a record leaves the queue, not when it arrives; otherwise h1 would be
    // at the front.
    EXPECT_EQ(game.broadRecord.front()["msg"], "urgent");
}

// Positions count from 1. "b" at 2 lands one past the end of [a], "c" at 99 is far beyond it and
// both append; "d" at 1 pushes the others back. The clock is not advanced, so no tick removes a
// record before the check.
TEST_F(GlobalFunctionTest, PositionsBeyondTheQueueAppendAndPositionOneGoesFirst) {
    GlobalFunction::onBroadcast(horn("a"));
    GlobalFunction::onBroadcast(horn("b"), 2);
    GlobalFunction::onBroadcast(horn("c"), 99);
    GlobalFunction::onBroadcast(horn("d"), 1);
    std::vector<std::string> order;
    for (const json& r : GlobalFunction::queue()) order.push_back(r["msg"]);
    EXPECT_EQ(order, (std::vector<std::string>{"d", "a", "b", "c"}));
}

// "sys" shows at 2 seconds and sets a hold of 3, so the ticks at 4, 6 and 8 show nothing. "next"
// follows at 10 and "after" at 12, which 12.1 seconds just reaches.
TEST_F(GlobalFunctionTest, DisplaytimeHoldsTheTickerForItsTicks) {
    GlobalFunction::onBroadcast({{"type", 1}, {"msg", "sys"}, {"displaytime", 3}});
    GlobalFunction::onBroadcast(horn("next"));
    GlobalFunction::onBroadcast(horn("after"));
    clock.advance(12.1);

    EXPECT_EQ(messages(*lobbyTicker), (std::vector<std::string>{"sys", "next", "after"}));
    const std::vector<double> at = offsets(*lobbyTicker);
    ASSERT_EQ(at.size(), 3u);
    EXPECT_NEAR(at[1] - at[0], 8.0, 0.05);  // 2 x (3 + 1)
    EXPECT_NEAR(at[2] - at[1], 2.0, 0.05);  // a horn without displaytime holds nothing
}

// One record more than fits is added to each list, so exactly the oldest, "1", must drop out. The
// front is the oldest entry and the back the newest.
TEST_F(GlobalFunctionTest, RecordsKeepTheLastTwentyBroadcastsAndThirtyOneChatLines) {
    for (int i = 1; i <= 21; ++i) GlobalFunction::addBroadRecord(horn(std::to_string(i)));
    ASSERT_EQ(game.broadRecord.size(), 20u);
    EXPECT_EQ(game.broadRecord.front()["msg"], "2");
    EXPECT_EQ(game.broadRecord.back()["msg"], "21");

    for (int i = 1; i <= 32; ++i) GlobalFunction::addChatRecord({{"content", std::to_string(i)}});
    ASSERT_EQ(game.chatRecord.size(), 31u);
    EXPECT_EQ(game.chatRecord.front()["content"], "2");
    EXPECT_EQ(game.chatRecord.back()["content"], "32");
}

TEST_F(GlobalFunctionTest, RunningScreenDecidesTheTicker) {
    auto slot = LayerPullBa::create();
    auto slotTicker = std::make_shared<ProbeTicker>(clock);
    slot->pullBaBroad = slotTicker;
    auto dialog = LayerBroadRecord::create();
    dialog->buildList();

    struct Case {
        const char* name;
        std::string scene;
        bool lobbyHasTicker;
        // Node placed in game.tipLayer under LayerPullBa::TAG_SLOT_MACHINE; null leaves the tag
        // unused.
        engine::NodePtr underTag1011;
        bool tableTickerExists;
        ProbeTicker* expected;  // null: only recorded
        // Whether the open record dialog gains a row. In this table that goes with the lobby or
        // card table ticker showing the record, not with the slot machine's.
        bool dialogTold;
    };
    // Two rows guard less obvious rules. A plain layer under the slot machine's tag leaves the
    // lobby ticker in charge, so the tag alone does not decide. With no lobby ticker, an open slot
    // machine is no fallback and the record is only stored.
    const Case cases[] = {
        {"lobby", "SceneHall", true, nullptr, false, lobbyTicker.get(), true},
        {"lobby with the slot machine open", "SceneHall", true, slot, false, slotTicker.get(), false},
        {"lobby with the lucky wheel open", "SceneHall", true, engine::Layer::create(), false, lobbyTicker.get(), true},
        {"lobby layer without a ticker", "SceneHall", false, slot, false, nullptr, false},
        {"card table", "SceneTable", true, nullptr, true, tableTicker.get(), true},
        {"card table without its ticker", "SceneTable", true, nullptr, false, nullptr, false},
        {"hundred-player table", "SceneHundredTable", true, nullptr, true, nullptr, false},
        {"login", "SceneLogin", true, nullptr, true, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runScene(c.scene);
        layer->widgetBroad = c.lobbyHasTicker ? engine::NodePtr(lobbyTicker) : nullptr;
        // The slot node serves two cases, so it must be detached before it can be added again.
        game.tipLayer->removeAllChildren();
        if (c.underTag1011) game.tipLayer->addChild(c.underTag1011, 99, LayerPullBa::TAG_SLOT_MACHINE);
        game.tableBroad = c.tableTickerExists ? engine::NodePtr(tableTicker) : nullptr;
        game.onPopup = dialog;
        for (ProbeTicker* t : {lobbyTicker.get(), tableTicker.get(), slotTicker.get()}) t->shown.clear();
        // Dialog and record list keep growing from case to case, so the checks compare against the
        // sizes before the call. The probes are cleared instead and compared with absolute counts.
        const std::size_t dialogItems = dialog->items().size();
        const std::size_t recorded = game.broadRecord.size();

        // Called directly, bypassing the queue, so the case needs no clock.
        GlobalFunction::LoadBroadcast(horn(c.name));

        EXPECT_EQ(game.broadRecord.size(), std::min<std::size_t>(recorded + 1, 20));
        for (ProbeTicker* t : {lobbyTicker.get(), tableTicker.get(), slotTicker.get()})
            EXPECT_EQ(t->shown.size(), t == c.expected ? 1u : 0u);
        EXPECT_EQ(dialog->items().size(), dialogItems + (c.dialogTold ? 1 : 0));
        if (c.dialogTold) { EXPECT_EQ(dialog->items().front()["msg"], c.name); }
    }
}

// "lost" is recorded although its ticker threw, and it does not return to the queue: the second
// tick, at 4 seconds, goes straight on to "kept".
TEST_F(GlobalFunctionTest, ATickerThatFailsLeavesTheRecordAndTheTickGoesOn) {
    layer->widgetBroad = std::make_shared<ThrowingTicker>();
    GlobalFunction::onBroadcast(horn("lost"));
    GlobalFunction::onBroadcast(horn("kept"));
    clock.advance(2.1);
    EXPECT_EQ(game.broadRecord.size(), 1u);
    layer->widgetBroad = lobbyTicker;
    clock.advance(2.0);
    EXPECT_EQ(messages(*lobbyTicker), (std::vector<std::string>{"kept"}));
    EXPECT_EQ(game.broadRecord.size(), 2u);
}

TEST_F(GlobalFunctionTest, TickerTakesDisplaytimeAndShowsTheRecordText) {
    auto ticker = WidgetBroadCast::create();
    // The expected text joins nickname and msg with a full-width colon and drops the space inside
    // the msg.
    ticker->update({{"type", 3}, {"nickname", "系统"}, {"msg", "维护 通知"}, {"displaytime", 4}});
    EXPECT_EQ(game.displaytime, 4);
    EXPECT_EQ(ticker->text(), "系统：维护通知");
    EXPECT_EQ(ticker->textColor(), (engine::Color3B{255, 0, 0}));
    ticker->update(horn("x"));
    EXPECT_EQ(game.displaytime, 4) << "a record without displaytime leaves it";
}

// The dialog runs opposite to game.broadRecord: its newest row is at the front. updateRecord() is
// called after each added record, and the 21st call pushes out row "1".
TEST_F(GlobalFunctionTest, RecordDialogListKeepsTwentyNewestFirst) {
    auto dialog = LayerBroadRecord::create();
    dialog->buildList();
    for (int i = 1; i <= 21; ++i) {
        GlobalFunction::addBroadRecord(horn(std::to_string(i)));
        dialog->updateRecord();
    }
    ASSERT_EQ(dialog->items().size(), 20u);
    EXPECT_EQ(dialog->items().front()["msg"], "21");
    EXPECT_EQ(dialog->items().back()["msg"], "2");
}

// Trace: the first call logs 1"b" and appends a third entry behind the second, so the log
// continues with 2 and then 3. A drain over a fixed count of two would leave the third entry in
// the queue.
TEST_F(GlobalFunctionTest, DeferredCallsRunFrontToBackUntilEmpty) {
    std::vector<std::string> calls;
    // Bound by reference, so the final empty() looks at the very queue that was drained.
    auto& q = GlobalFunction::delayCallBackFun();
    q.push_back({[&](const json& a, const json& b) {
                     calls.push_back(a.dump() + b.dump());
                     // added while draining: still runs in this drain
                     GlobalFunction::delayCallBackFun().push_back(
                         {[&](const json& x, const json&) { calls.push_back(x.dump()); }, 3, nullptr});
                 },
                 1, "b"});
    q.push_back({[&](const json& a, const json&) { calls.push_back(a.dump()); }, 2, nullptr});
    GlobalFunction::onDelayCallBackFun();
    EXPECT_EQ(calls, (std::vector<std::string>{"1\"b\"", "2", "3"}));
    EXPECT_TRUE(q.empty());
}

}  // namespace
