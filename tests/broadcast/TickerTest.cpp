/*
 * Drives the broadcast ticker through a test clock: a record goes in by update(), time is moved
 * on, and the text, its position and the visibility are compared with the expected timeline. A
 * text that fits its area stands centred, while a longer one starts at 0, waits 1.5 seconds and
 * moves left at 30 points a second. What follows depends on the kind: the lobby clears the text,
 * the card table hides the ticker and the slot machine loops. Records also write to
 * game.displaytime, which is shared, so the fixture zeroes it around each test. The last tests
 * cover placing on the table, touches, and malformed or random records.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "GlobalFunction.h"
#include "MainLayer.h"
#include "broadcast/WidgetBroadCast.h"
#include "engine/Node.h"
#include "game.h"
#include "support/EngineTest.h"
#include "support/SceneQuery.h"

using namespace engine;
using nlohmann::json;

namespace {

// Takes the place of the current layer and counts the requests to open the horn dialog, so no real
// dialog is needed.
class HornCounter : public MainLayer {
public:
    void showBroadRecord() override { ++opened; }
    int opened = 0;
};

class TickerTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        GlobalFunction::reset();
        // The scene must be running before a test adds tickers to it, since their timed steps are
        // driven by the director.
        scene = Scene::create();
        director.runWithScene(scene);
        frame();
        game.displaytime = 0;
    }
    void TearDown() override {
        GlobalFunction::reset();
        game.curLayer.reset();
        game.displaytime = 0;
    }
    // All tickers start at the same spot. The touch test taps exactly there and has to move its
    // second ticker away first.
    std::shared_ptr<WidgetBroadCast> ticker(WidgetBroadCast::Kind kind) {
        auto t = WidgetBroadCast::create(kind);
        t->setPosition({400, 440});
        scene->addChild(t);
        return t;
    }
    // A horn whose text is `chars` ASCII letters long.
    static json horn(std::size_t chars) { return {{"type", 1}, {"nickname", ""}, {"msg", std::string(chars, 'a')}}; }
    // The shortest horn wider than the ticker's text area.
    json longHorn(const WidgetBroadCast& t) {
        // The first probe has 20 letters and each further one ten more, so the result is the
        // shortest to within a step of ten. Measuring happens on a separate ticker of the same
        // kind, which leaves the one under test untouched.
        std::size_t n = 10;
        auto probe = WidgetBroadCast::create(t.kind());
        do {
            n += 10;
            probe->update(horn(n));
        } while (probe->textWidth() <= t.textAreaWidth());
        game.displaytime = 0;
        return horn(n);
    }
    void run(double seconds) { clock.advance(seconds); }

    std::shared_ptr<Scene> scene;
};

// The text area is 50 points narrower than the bar in the lobby and on the slot machine, and 20 on
// the table. The table's ticker alone starts hidden, as it appears with a record.
TEST_F(TickerTest, SizesAndStartingStateByKind) {
    struct Case {
        WidgetBroadCast::Kind kind;
        float bar, area;
        bool visible;
    } cases[] = {{WidgetBroadCast::Kind::Lobby, 600, 550, true},
                 {WidgetBroadCast::Kind::SlotMachine, 460, 410, true},
                 {WidgetBroadCast::Kind::Table, 400, 380, false}};
    for (const auto& c : cases) {
        auto t = ticker(c.kind);
        EXPECT_FLOAT_EQ(t->barWidth(), c.bar);
        EXPECT_FLOAT_EQ(t->textAreaWidth(), c.area);
        EXPECT_EQ(t->isVisible(), c.visible);
        EXPECT_EQ(t->text(), "");
        EXPECT_FLOAT_EQ(t->label()->style().size, 18);
    }
}

TEST_F(TickerTest, LobbyShortTextStandsCentredAndIsClearedAfterThreeSecondsWhenNothingWaits) {
    auto t = ticker(WidgetBroadCast::Kind::Lobby);
    t->update({{"type", 2}, {"nickname", "小明"}, {"msg", "大家 好"}});
    // The nickname is joined to the message by a full-width colon, and the space inside the
    // message is dropped.
    EXPECT_EQ(t->text(), "小明：大家好");
    EXPECT_FLOAT_EQ(t->textX(), (550 - t->textWidth()) / 2);
    EXPECT_TRUE(t->record().contains("broadcastTime"));
    // 2.9 and then 0.2 seconds put the two checks on either side of the three-second mark.
    run(2.9);
    EXPECT_EQ(t->text(), "小明：大家好");
    run(0.2);
    EXPECT_EQ(t->text(), "");

    GlobalFunction::onBroadcast(horn(3));  // something waits: the text stays
    t->update(horn(4));
    run(5);
    EXPECT_EQ(t->text(), "aaaa");
}

// After 1.5 + 2 seconds the text has moved for 2 seconds, which is 60 points. The next w / 30 - 2
// seconds complete the scroll: a text of 600 points would need 20 seconds and stand at -600. It is
// still set then, and gone a little over one second later.
TEST_F(TickerTest, LobbyLongTextWaitsThenMovesAtThirtyPointsASecondAndIsClearedOneSecondAfter) {
    auto t = ticker(WidgetBroadCast::Kind::Lobby);
    const json record = longHorn(*t);
    t->update(record);
    const float w = t->textWidth();
    ASSERT_GT(w, 550);
    EXPECT_FLOAT_EQ(t->textX(), 0);
    run(1.5);
    EXPECT_NEAR(t->textX(), 0, 0.5);
    run(2);
    EXPECT_NEAR(t->textX(), -60, 1);
    run(w / 30 - 2);
    EXPECT_NEAR(t->textX(), -w, 0.5);
    EXPECT_NE(t->text(), "");
    run(1.05);
    EXPECT_EQ(t->text(), "");
}

TEST_F(TickerTest, TableTickerShowsOnARecordAndHidesAfterFiveSecondsOrOneSecondAfterScrolling) {
    auto t = ticker(WidgetBroadCast::Kind::Table);
    t->update(horn(5));
    EXPECT_TRUE(t->isVisible());
    run(4.9);
    EXPECT_TRUE(t->isVisible());
    run(0.2);
    EXPECT_FALSE(t->isVisible());

    const json record = longHorn(*t);
    t->update(record);
    EXPECT_TRUE(t->isVisible());
    // The wait and the scroll together; the checks at 0.9 and 1.1 seconds after it enclose the
    // moment of hiding.
    const double scroll = 1.5 + t->textWidth() / 30;
    run(scroll + 0.9);
    EXPECT_TRUE(t->isVisible());
    run(0.2);
    EXPECT_FALSE(t->isVisible());
}

TEST_F(TickerTest, SlotMachineTickerLeavesAShortTextAndLoopsALongOneFromTheRightEdge) {
    auto t = ticker(WidgetBroadCast::Kind::SlotMachine);
    t->update(horn(3));
    run(30);
    EXPECT_EQ(t->text(), "aaa");
    EXPECT_TRUE(t->isVisible());

    t->update(longHorn(*t));
    const float w = t->textWidth();
    // The extra 0.05 seconds are 1.5 points of the second entry, so the text stands at about 410 -
    // 1.5.
    run(1.5 + w / 30 + 0.05);  // out to the left, then in again from the right
    EXPECT_NEAR(t->textX(), 410 - 1.5f, 2);
    // A lap runs from 410 to -w. With w = 430 that is 840 points or 28 seconds, and after half of
    // it the text is near 410 - 420 = -10. The tolerance of 3 takes in the 1.5 points already
    // covered.
    const double lap = (w + 410) / 30;
    run(lap / 2);
    EXPECT_NEAR(t->textX(), 410 - (w + 410) / 2, 3);
    // Over three laps small timing errors may add up, so only the limits of the loop are checked.
    run(lap * 3);
    EXPECT_GT(t->textX(), -w - 1);
    EXPECT_LT(t->textX(), 411);
    EXPECT_FALSE(t->text().empty());

    t->update(horn(2));  // the next record stops the loop
    const float x = t->textX();
    run(10);
    EXPECT_FLOAT_EQ(t->textX(), x);
    EXPECT_EQ(t->text(), "aa");
}

TEST_F(TickerTest, TheCardTableGetsOneTickerOnItsBroadcastLayer) {
    auto broadLayer = Layer::create();
    scene->addChild(broadLayer);
    game.broadLayer = broadLayer;
    // addToTable() does nothing while a ticker is held, so the slot has to be empty for the first
    // call to create one.
    game.tableBroad.reset();
    TableBroadCast::addToTable();
    auto first = game.tableBroad;
    ASSERT_TRUE(std::dynamic_pointer_cast<TableBroadCast>(first));
    EXPECT_EQ(first->parent(), broadLayer.get());
    EXPECT_EQ(first->localZOrder(), 98);
    TableBroadCast::addToTable();  // one is held: nothing new
    EXPECT_EQ(game.tableBroad, first);
    EXPECT_EQ(broadLayer->children().size(), 1u);
    // TearDown() does not name these two, so the test lets go of them itself.
    game.tableBroad.reset();
    game.broadLayer.reset();
}

TEST_F(TickerTest, DisplaytimeOfTheRecordIsTakenOverOnlyWhenItIsANumber) {
    auto t = ticker(WidgetBroadCast::Kind::Lobby);
    t->update({{"type", 1}, {"msg", "sys"}, {"displaytime", 3}});
    EXPECT_EQ(game.displaytime, 3);
    // The string "9" is not converted; the 3 from the record before stays.
    t->update({{"type", 1}, {"msg", "sys"}, {"displaytime", "9"}});
    EXPECT_EQ(game.displaytime, 3);
}

TEST_F(TickerTest, LobbyBarOpensTheHornDialogAndHandsTheTouchOn) {
    auto layer = std::make_shared<HornCounter>();
    game.curLayer = layer;
    auto below = Layer::create();
    int reached = 0;
    // A listener beneath the tickers that shows whether the bar passes the touch on or keeps it
    // for itself.
    auto listener = TouchListener::create();
    listener->hitTest = false;
    listener->onBegan = [&](const Touch&) {
        ++reached;
        return true;
    };
    below->addTouchListener(listener);
    scene->addChild(below, -1);
    auto lobby = ticker(WidgetBroadCast::Kind::Lobby);
    auto slot = ticker(WidgetBroadCast::Kind::SlotMachine);
    // Moved off the lobby's ticker, so that each tap below meets one bar.
    slot->setPosition({400, 100});
    frame();
    testsupport::tap(Vec2{400, 440});
    EXPECT_EQ(layer->opened, 1);
    EXPECT_EQ(reached, 1);
    testsupport::tap(Vec2{400, 100});  // the slot machine's horn does nothing
    EXPECT_EQ(layer->opened, 1);
}

TEST_F(TickerTest, BadRecordsShowSomethingOrNothingButNeverBreakTheTicker) {
    auto t = ticker(WidgetBroadCast::Kind::Lobby);
    const json bad[] = {
        json(),
        json::array({1, 2}),
        {{"type", 1}, {"nickname", "无消息"}},
        {{"type", "x"}, {"msg", 5}, {"colorInt", "0xff0000"}},
        {{"type", 4}, {"msg", "坏颜色"}, {"colorInt", -7}, {"color", "red"}},
        {{"type", 1}, {"msg", std::string(10 * 1024, 'w')}},
        {{"type", 1}, {"msg", std::string("\xff\xfe\x00z", 4)}},
    };
    for (const auto& record : bad) {
        t->update(record);
        // is_object() has to come first, because value() throws on null and on arrays, and both
        // are among the records.
        if (record.is_object() && record.value("msg", json()).is_string() && record["msg"].get<std::string>().size() > 1000) {
            EXPECT_GT(t->textWidth(), 550);  // the 10 kB text scrolls
        }
        run(0.5);
    }
    // An hour in one step is far more than any of these texts needs, so whatever was left pending
    // must have ended with an empty ticker.
    run(60 * 60);
    EXPECT_EQ(t->text(), "");
}

TEST_F(TickerTest, FuzzedRecordsKeepEveryTickerConsistent) {
    // The fixed seed gives the same records on every run, so a failure can be repeated.
    std::mt19937 rng(31);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    // Any key may get any of six kinds of value, so most records have fields of the wrong type.
    // The strings use the letters and signs from 'A' to 'r' and may be empty or up to 299 long,
    // which gives both standing and scrolling texts.
    auto value = [&]() -> json {
        switch (pick(6)) {
            case 0: return nullptr;
            case 1: return pick(2000) - 1000;
            case 2: return std::string(static_cast<std::size_t>(pick(300)), static_cast<char>('A' + pick(50)));
            case 3: return json::array({pick(300), pick(300), pick(300)});
            case 4: return 0.5 * pick(20);
            default: return json::object({{"r", pick(300)}});
        }
    };
    std::shared_ptr<WidgetBroadCast> tickers[] = {ticker(WidgetBroadCast::Kind::Lobby),
                                                  ticker(WidgetBroadCast::Kind::SlotMachine),
                                                  ticker(WidgetBroadCast::Kind::Table)};
    const char* keys[] = {"type", "nickname", "msg", "uid", "colorInt", "color", "displaytime"};
    for (int i = 0; i < 400; ++i) {
        json record = json::object();
        for (const char* key : keys)
            if (pick(3)) record[key] = value();
        auto& t = tickers[pick(3)];
        t->update(record);
        // Checked before time moves on: a new record must restart the position whatever the last
        // one was doing. A text exactly as wide as the area counts as fitting, and both sides then
        // give 0.
        EXPECT_EQ(t->textX(), t->textWidth() <= t->textAreaWidth() ? (t->textAreaWidth() - t->textWidth()) / 2 : 0);
        // Steps of 0 to 3.9 seconds let the next record arrive during a wait, a scroll or after
        // the end.
        run(0.1 * pick(40));
    }
}

}  // namespace
