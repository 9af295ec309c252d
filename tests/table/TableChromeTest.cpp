// The table's header, menu, card-type chart, battery and clock, and the back key's closing of
// overlays with the offer slots of windows still shown.

#include <ctime>

#include <gtest/gtest.h>

#include <engine/Device.h>
#include <engine/NativeHost.h>

#include "LanguageConfig.h"
#include "Tag.h"
#include "broadcast/LayerBroadRecord.h"
#include "config_extend.h"
#include "dialog/DialogControlBack.h"
#include "framework_extend/native.h"
#include "hall/LayerRechargeActivities.h"
#include "hall/LayerSetting.h"
#include "net/NET_CONFIG.h"
#include "privateTable/LayerPrivateRecord.h"
#include "support/SceneQuery.h"
#include "table/LayerPayAnim.h"
#include "table/TableChrome.h"
#include "table/TableControl.h"
#include "table/TableFixture.h"
#include "table/TableOperate.h"

namespace {

using nlohmann::json;
using namespace table_test;
namespace PS = Constants::PLAYER_GAME_STATE;
using testsupport::tap;

// Drives a table's surroundings through touches, simulated time and direct calls, then reads back
// the nodes, their places and the shared `game` state. Each test sits down through the fixture,
// acts on the returned layer, and looks for results on the table or on the overlays held in
// `game`. A frame follows a tap before its effect is read. Settings the table takes in while it is
// built, such as the platform, the wall clock and the promotion switch, must be in place before
// sitting down.
std::time_t localMoment(int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = 126;
    t.tm_mon = 11;
    t.tm_mday = 28;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // -1 leaves it to mktime to find out whether summer time holds at that local moment; a fixed 0
    // or 1 could shift the hour the clock label shows.
    t.tm_isdst = -1;
    return std::mktime(&t);
}

// Returns the first direct child of the overlay that is a T or derives from it. Deeper nodes are
// not searched, and no match gives null, so callers assert first.
template <typename T>
std::shared_ptr<T> onTip() {
    for (const auto& child : game.tipLayer->children())
        if (auto found = std::dynamic_pointer_cast<T>(child)) return found;
    return nullptr;
}

class TableChromeTest : public TableBuildFixture {
protected:
    TableChromeTest() {
        device::reset();
        game.nativeHost = &host;
    }
    // This body runs before the members are destroyed and before the base fixture tears down the
    // director, so nativeHost is cleared while the host still exists and the later teardown finds
    // null, not a dangling pointer.
    ~TableChromeTest() override {
        // wallClock outlives a single test and one test fixes it, so the real time is put back
        // here.
        TableChrome::wallClock = [] { return std::time(nullptr); };
        game.nativeHost = nullptr;
        engine::Device::shared().reset();
        device::reset();
    }
    // Both players get gameState 0. Calling it again leaves the earlier table, whose reference
    // must then not be used.
    LayerTable& sitIdle(int level = 1) { return sit(json::array({user(kOwnUid, 0), user(20002, 1)}), 0, level); }
    engine::NodePtr menu() const { return game.tipLayer->getChildByTag(TAG::MENU_VIEW); }
    // Gives null when the menu is closed or the node is no Button, so tests that dereference the
    // result must open the menu first.
    std::shared_ptr<engine::Button> entry(const char* name) const {
        auto m = menu();
        auto panel = m ? m->getChildByName(TableChrome::kMenuPanel) : nullptr;
        return panel ? std::dynamic_pointer_cast<engine::Button>(panel->getChildByName(name)) : nullptr;
    }
    engine::DesktopNativeHost host{director.scheduler(), engine::Device::shared()};
};

// Tries three tables in one test. The private table has the promotion switch on and still expects
// no promotion button, so the table kind counts as well as the switch.
TEST_F(TableChromeTest, TheHeaderByTableKindAndPromotionSwitch) {
    struct Case {
        const char* name;
        int level;
        bool activityOn;
        bool record, promotion;
    };
    const Case cases[] = {
        {"private table", Constants::ROOMID::PRIVATE, true, true, false},
        {"room, promotion on", 1, true, false, true},
        {"room, promotion off", 1, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CHANNEL_CONFIGS["ACTIVITY_FLAG"] = c.activityOn;
        LayerTable& t = sitIdle(c.level);
        EXPECT_TRUE(t.getChildByName(TableChrome::kMenuButton));
        EXPECT_TRUE(t.getChildByName(TableChrome::kHornButton));
        EXPECT_EQ(static_cast<bool>(t.getChildByName(TableChrome::kRecordButton)), c.record);
        auto promo = t.getChildByName(TableChrome::kActivityButton);
        EXPECT_EQ(static_cast<bool>(promo), c.promotion);
        ASSERT_TRUE(game.payAnim);
        EXPECT_EQ(game.payAnim->parent(), &t) << "the badge lies on the table";

        auto button = std::dynamic_pointer_cast<engine::Button>(
            t.getChildByName(c.record ? TableChrome::kRecordButton : TableChrome::kHornButton));
        tap(*button);
        frame();
        if (c.record) {
            auto record = onTip<LayerPrivateRecord>();
            ASSERT_TRUE(record);
            EXPECT_EQ(record->localZOrder(), TableChrome::kPopDepth);
        } else {
            auto horn = onTip<LayerBroadRecord>();
            ASSERT_TRUE(horn);
            EXPECT_EQ(game.onPopup, horn) << "the back key closes the horn record first";
        }
        if (promo) {
            // One pulse sampled at its two ends: scale 0.8 after one second, back at 1.0 after the
            // second.
            clock.advance(1.0);
            EXPECT_NEAR(promo->scale(), 0.8f, 0.02f);
            clock.advance(1.0);
            EXPECT_NEAR(promo->scale(), 1.0f, 0.02f);
            // Removes the horn record opened above, so the search below runs on an overlay that
            // holds only what the promotion tap adds.
            game.tipLayer->removeAllChildren();
            tap(*std::dynamic_pointer_cast<engine::Button>(promo));
            frame();
            auto offer = onTip<LayerRechargeActivities>();
            ASSERT_TRUE(offer);
            EXPECT_EQ(offer->localZOrder(), TableChrome::kPopDepth);
        }
        game.tipLayer->removeAllChildren();
    }
    resetConfigExtend();
}

TEST_F(TableChromeTest, TheBadgeFollowsTheGoldAtEachHandStart) {
    LayerTable& t = sitIdle();
    auto badge = std::dynamic_pointer_cast<LayerPayAnim>(game.payAnim);
    ASSERT_TRUE(badge);
    // Gold far below the first step: the badge pulses from the next hand on.
    game.player["vm"] = 0;
    // Whatever pulse began when the table was entered is stopped and the scale set to 1, so a
    // scale near kPulseScale afterwards has to come from the gameStart call.
    badge->payNode->stopAllActions();
    badge->payNode->setScale(1);
    TableControl::gameStart(t, {{"actorPos", 1}, {"bankerPos", 0}, {"player_chair", json::array({0, 1})}});
    clock.advance(LayerPayAnim::kPulseSeconds);
    EXPECT_NEAR(badge->payNode->scale(), LayerPayAnim::kPulseScale, 0.05f);
}

TEST_F(TableChromeTest, TheMenuSlidesInClosesOutsideAndStopsTheAutoReady) {
    LayerTable& t = sitIdle();
    bool readied = false;
    // Due at 3.5 s. The menu opens at 1.0 s and the later waits pass 4.0 s in all, so a timer
    // still alive would have set the flag.
    t.readysch = NodeEx::setTimeout(t, [&] { readied = true; }, 3.5);
    clock.advance(1.0);
    t.onHelpClick();
    ASSERT_TRUE(t.getChildByTag(TAG::POP_VIEW));
    t.showMenu();
    EXPECT_FALSE(t.getChildByTag(TAG::POP_VIEW)) << "the menu takes the layer's popup away";
    ASSERT_TRUE(menu());
    EXPECT_EQ(menu()->localZOrder(), TableChrome::kPopDepth);
    const float h = engine::Director::instance().visibleSize().height;
    auto panel = menu()->getChildByName(TableChrome::kMenuPanel);
    // Checked before any time passes: the panel starts 150 above the top edge and then slides down
    // by 390 to h - 240.
    EXPECT_EQ(panel->position().y, h + 150);
    clock.advance(TableChrome::kMenuSlide);
    EXPECT_NEAR(panel->position().y, h - 240, 0.5f);
    // The four entries, top to bottom, the same distance apart, on a backing that holds them all.
    std::vector<float> ys;
    for (const char* name : {TableChrome::kLeaveEntry, TableChrome::kChangeEntry, TableChrome::kCardTypeEntry,
                             TableChrome::kSettingEntry})
        ys.push_back(panel->getChildByName(name)->position().y);
    // Starts at 2 because the first gap, ys[0] - ys[1], is the measure for the two gaps that
    // follow.
    for (std::size_t i = 2; i < ys.size(); ++i) EXPECT_NEAR(ys[i - 1] - ys[i], ys[0] - ys[1], 0.01f) << i;
    auto backing = panel->getChildByName("menuBacking");
    ASSERT_TRUE(backing);
    EXPECT_LT(backing->localZOrder(), 0);
    EXPECT_LE(backing->boundingBox().minY(), ys.back() - 22);
    EXPECT_GE(backing->boundingBox().maxY(), ys.front() + 22);
    clock.advance(3.0);
    EXPECT_FALSE(readied) << "opening the menu after a hand keeps the player from being readied";

    tap(engine::Vec2{100, 200});
    frame();
    EXPECT_TRUE(menu()) << "inside the menu's area";
    tap(engine::Vec2{400, 200});
    frame();
    EXPECT_FALSE(menu());
}

TEST_F(TableChromeTest, MenuEntries) {
    LayerTable& t = sitIdle();
    // card types: the chart slides in and closes on a touch right of x 260
    t.showMenu();
    tap(*entry(TableChrome::kCardTypeEntry));
    frame();
    EXPECT_FALSE(menu());
    auto chartLayer = t.getChildByTag(TAG::POP_VIEW);
    ASSERT_TRUE(chartLayer);
    auto chart = chartLayer->getChildByName(TableChrome::kChart);
    EXPECT_EQ(chart->position().x, TableChrome::kChartHiddenX);
    clock.advance(TableChrome::kChartSlide);
    EXPECT_NEAR(chart->position().x, TableChrome::kChartShownX, 0.5f);
    tap(engine::Vec2{200, 240});
    frame();
    EXPECT_TRUE(t.getChildByTag(TAG::POP_VIEW));
    // 200 and 300 lie on either side of the edge at x 260, so the pair pins down which side closes
    // the chart.
    tap(engine::Vec2{300, 240});
    frame();
    EXPECT_FALSE(t.getChildByTag(TAG::POP_VIEW));

    // settings: on the layer as its popup
    t.showMenu();
    tap(*entry(TableChrome::kSettingEntry));
    frame();
    EXPECT_TRUE(std::dynamic_pointer_cast<LayerSetting>(t.getChildByTag(TAG::POP_VIEW)));

    // leave: the question at once, even with an alert open
    auto alert = engine::Node::create();
    game.alertLayer->addChild(alert);
    t.showMenu();
    tap(*entry(TableChrome::kLeaveEntry));
    frame();
    // The open alert neither blocks the question nor is removed by it; the question hangs on the
    // tip overlay, not on the table.
    EXPECT_TRUE(alert->parent());
    EXPECT_TRUE(std::dynamic_pointer_cast<DialogControlBack>(game.tipLayer->getChildByTag(TAG::POP_VIEW)));
}

// The last case repeats the watching state of the first and changes just inAnimal, so a compare
// alters the answer to the tap and not whether the entry is enabled.
TEST_F(TableChromeTest, TheChangeEntryByOwnStateAndCompare) {
    struct Case {
        const char* name;
        int ownState;
        bool inAnimal;
        bool enabled;
        const char* toast;  // nullptr: the request goes out
    };
    const Case cases[] = {
        {"watching", PS::WATCHING, false, true, nullptr},
        {"playing", PS::PLAYING, false, false, nullptr},
        {"looked", PS::LOOKCARD, false, false, nullptr},
        {"all in", PS::ALLIN, false, false, nullptr},
        {"during a compare", PS::WATCHING, true, true, TableChrome::kChangeDuringCompare},
    };
    LayerTable& t = sitIdle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game.player["gameState"] = c.ownState;
        game.inAnimal = c.inAnimal;
        game.toastLayer->removeAllChildren();
        t.showMenu();
        auto change = entry(TableChrome::kChangeEntry);
        ASSERT_TRUE(change);
        EXPECT_EQ(change->tag(), TAG::CHANGE_TABLE);
        EXPECT_EQ(change->isEnabled(), c.enabled);
        // A disabled entry has nothing to tap, so the menu is closed by hand and the next case
        // starts without one.
        if (!c.enabled) {
            TableChrome::closeMenu();
            continue;
        }
        const double before = game.changeTime;
        tap(*change);
        frame();
        EXPECT_FALSE(menu());
        if (c.toast) {
            EXPECT_TRUE(testsupport::showsText(*game.toastLayer, c.toast));
            EXPECT_FALSE(testsupport::showsText(*game.toastLayer, std::string(Language::get("NO_ENOUGH_VM"))));
        }
        EXPECT_EQ(game.changeTime, before) << "the menu entry does not count as a change press";
    }
    game.inAnimal = false;
}

TEST_F(TableChromeTest, TheClockFollowsTheSchedulerAndTheBatteryIsReadOnceAMinute) {
    // The function returns this same moment on each call, so the label can reach 11:00 only if the
    // table counts on from it by scheduler time.
    TableChrome::wallClock = [] { return localMoment(10, 59, 30); };
    engine::Device::shared().setPlatform("android");
    host.setHostInfo({{"battery", 37}});
    host.clearCalls();
    LayerTable& t = sitIdle();
    auto label = TableChrome::clockLabel(t);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->string(), "10:59");
    auto bar = TableChrome::batteryBar(t);
    EXPECT_NEAR(bar->contentSize().width, TableChrome::kBatteryBarWidth * 0.37f, 0.01f);
    const auto reads = [&] { return host.callsTo("common/BatteryBridge", "getBattery").size(); };
    const std::size_t first = reads();
    EXPECT_EQ(first, 1u);

    host.setHostInfo({{"battery", 80}});
    // 10:59:30 plus 30 s is 11:00:00. The host now reports 80, yet the bar keeps 0.37 of its width
    // since no new read has happened.
    clock.advance(30);
    EXPECT_EQ(label->string(), "11:00");
    EXPECT_EQ(reads(), first) << "within the minute the battery is not read again";
    EXPECT_NEAR(bar->contentSize().width, TableChrome::kBatteryBarWidth * 0.37f, 0.01f);
    // 61 s after sitting the second read has taken place; at 120 s, after the next wait, there are
    // still just two.
    clock.advance(31);
    EXPECT_EQ(reads(), first + 1);
    EXPECT_NEAR(bar->contentSize().width, TableChrome::kBatteryBarWidth * 0.80f, 0.01f);
    clock.advance(59);
    EXPECT_EQ(reads(), first + 1);
}

TEST_F(TableChromeTest, OffAndroidTheBatteryIsFull) {
    // The host offers 37, which must not show: the bridge is not called and the bar takes its full
    // width.
    engine::Device::shared().setPlatform("linux");
    host.setHostInfo({{"battery", 37}});
    LayerTable& t = sitIdle();
    EXPECT_NEAR(TableChrome::batteryBar(t)->contentSize().width, TableChrome::kBatteryBarWidth, 0.01f);
    EXPECT_TRUE(host.callsTo("common/BatteryBridge", "getBattery").empty());
}

TEST_F(TableChromeTest, TheTickerIsKeptAcrossAChangeOfTable) {
    sitIdle();
    auto ticker = game.tableBroad;
    ASSERT_TRUE(ticker);
    auto scene = std::dynamic_pointer_cast<SceneTable>(director.runningScene());
    ASSERT_TRUE(scene);
    // Kept to prove that the reload really made a new layer; without that the unchanged ticker
    // would show nothing.
    const auto first = game.curLayer;
    scene->reload(true);
    ASSERT_NE(game.curLayer, first);
    EXPECT_EQ(game.tableBroad, ticker);
}

TEST_F(TableChromeTest, TheBackKeyKeepsTheSlotsOfOfferWindowsStillShown) {
    LayerTable& t = sitIdle();
    // the windows stay on the alert overlay while a forced call runs, and on a popup below
    auto less = engine::Node::create();
    auto broken = engine::Node::create();
    auto pay = engine::Node::create();
    game.alertLayer->addChild(less);
    game.alertLayer->addChild(broken);
    game.alertLayer->addChild(pay);
    // The locals keep the three nodes alive to the end, so a slot cannot read as empty merely
    // because its node was destroyed.
    game.lessToContinueLayer = less;
    game.brokenTip = broken;
    game.payOther = engine::NodePtr(pay);
    EXPECT_FALSE(t.cleanTip(true));
    EXPECT_EQ(game.lessToContinueLayer, less);
    EXPECT_EQ(game.brokenTip, broken);
    EXPECT_TRUE(isSet(game.payOther));

    // unforced: the alert overlay empties, the windows are gone and so are their slots
    EXPECT_TRUE(t.cleanTip(false));
    EXPECT_FALSE(game.lessToContinueLayer);
    EXPECT_FALSE(game.brokenTip);
    EXPECT_FALSE(isSet(game.payOther));
}

}  // namespace
