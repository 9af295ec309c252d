/*
 * Builds the fixed controls around the table: the header buttons, the drop-down menu, the
 * card-type chart, and the corner with battery and clock. Buttons and menu entries carry plain
 * function pointers that are called with the table, reached through a weak pointer. The menu hangs
 * on the tip layer under MENU_VIEW, while chart and settings share POP_VIEW on the table, which is
 * how opening one thing can close another. The corner keeps itself current with an interval on its
 * own node.
 */
#include "table/TableChrome.h"

#include <algorithm>

#include <engine/Actions.h>
#include <engine/Device.h>
#include <engine/Director.h>
#include <engine/TouchDispatcher.h>

#include "Constants.h"
#include "LanguageConfig.h"
#include "Tag.h"
#include "TableGlobalFun.h"
#include "broadcast/LayerBroadRecord.h"
#include "dialog/DialogFrame.h"
#include "config_extend.h"
#include "framework_extend/NodeEx.h"
#include "framework_extend/display.h"
#include "framework_extend/native.h"
#include "game.h"
#include "hall/LayerRechargeActivities.h"
#include "hall/LayerSetting.h"
#include "net/Net.h"
#include "privateTable/LayerPrivateRecord.h"
#include "table/LayerPayAnim.h"
#include "table/LayerTable.h"
#include "table/TableUtils.h"
#include "utils/Format.h"
#include "utils/PlayerValues.h"
#include "utils/Toast.h"
#include "utils/WaitTip.h"

namespace TableChrome {

// A replaceable source of wall time. powerTime reads it once while building the corner, so a
// replacement has to be in place before that call.
std::function<std::time_t()> wallClock = [] { return std::time(nullptr); };

namespace {

using nlohmann::json;

constexpr float kHeaderDrop = 35;
constexpr engine::Size kHeaderButtonSize{56, 56};  // while the image cannot tell
constexpr engine::Size kMenuEntrySize{150, 56};
constexpr engine::Size kMenuBacking{150, 262};
constexpr engine::Size kChartSize{264, 400};
constexpr engine::Color4B kDim{0, 0, 0, 150};
constexpr double kActivityPulse = 1;
constexpr float kActivityScale = 0.8f;
constexpr float kClockSize = 16;
constexpr std::uint8_t kClockOpacity = 100;

// The height y is measured inside the menu panel. The action is a plain function pointer, which
// lets the whole entry table be constexpr.
struct MenuEntry {
    const char* name;
    float y;
    const char* normal;
    const char* pressed;
    const char* disabled;
    void (*act)(LayerTable&);
};

engine::Size screen() { return engine::Director::instance().visibleSize(); }
double schedulerNow() { return engine::Director::instance().scheduler().now(); }

// Canceled restores the opacity too; otherwise a touch that is broken off would leave the button
// dim.
void pressFeedback(engine::Button& button) {
    button.setTouchCallback([](engine::Widget& sender, engine::Widget::TouchEventType type) {
        using T = engine::Widget::TouchEventType;
        if (type == T::Began) sender.setOpacity(180);
        if (type == T::Ended || type == T::Canceled) sender.setOpacity(255);
    });
}

// Removing the old button by name first lets the header be built again without doubles. The button
// is returned so that the caller can change its anchor or add an action.
std::shared_ptr<engine::Button> headerButton(LayerTable& table, const char* image, const char* name, engine::Vec2 at,
                                             void (*act)(LayerTable&)) {
    table.removeChildByName(name);
    auto button = engine::Button::create(image);
    button->setName(name);
    if (button->contentSize().width <= 0) button->setContentSize(kHeaderButtonSize);
    button->setPosition(at);
    pressFeedback(*button);
    std::weak_ptr<engine::Node> weak = table.weak_from_this();
    button->setClickCallback([weak, act](engine::Widget&) {
        if (auto t = std::dynamic_pointer_cast<LayerTable>(weak.lock())) act(*t);
    });
    table.addChild(button, 0);
    return button;
}

// A missing game state, or one the check cannot judge, counts as not being in a hand.
bool ownInHand() {
    const auto s = utils::wholeField(game.player, "gameState");
    return TableUtils::isInPlayingStatus(s ? std::optional<int>(static_cast<int>(*s)) : std::nullopt).value_or(false);
}

// Without a tip layer the popup is dropped and nothing opens.
void openOnTip(engine::NodePtr popup) {
    if (game.tipLayer) game.tipLayer->addChild(std::move(popup), kPopDepth);
}

void openPlayRecord(LayerTable&) { openOnTip(LayerPrivateRecord::create()); }
void openActivity(LayerTable&) {
    openOnTip(LayerRechargeActivities::create(std::string(Constants::PAYSOURCE::TABLE_ACTIVITY_GOOD), true));
}

void menuLeave(LayerTable& t) { t.onBackClick(true); }
void menuCardTypes(LayerTable& t) { onHelpClick(t); }
void menuSettings(LayerTable& t) { t.addChild(LayerSetting::create(), kPopDepth, TAG::POP_VIEW); }

constexpr MenuEntry kEntries[] = {
    {kLeaveEntry, 196.5f, "#table_exit.png", "#table_exit2.png", "", menuLeave},
    {kChangeEntry, 131.5f, "#table_change.png", "#table_change2.png", "#table_change3.png", onMenuChange},
    // 65 points apart: the card-type and settings entries sit 3 and 1.5 points off the places
    // first given for them (69.5 and 0), which left uneven gaps.
    {kCardTypeEntry, 66.5f, "#table_paixing.png", "#table_paixing2.png", "", menuCardTypes},
    {kSettingEntry, 1.5f, "#table_setting.png", "#table_setting2.png", "", menuSettings},
};

}  // namespace

void addHeaderBtns(LayerTable& table) {
    const engine::Size s = screen();
    const float top = s.height - kHeaderDrop;
    headerButton(table, "#table_menu.png", kMenuButton, {35, top}, [](LayerTable& t) { showMenu(t); });
    headerButton(table, "#broadcast.png", kHornButton, {100, top}, [](LayerTable&) { showBroadRecord(); });
    // Both are removed up front because at most one of the branches below builds a button, and
    // headerButton clears only the name it is about to use. A record button would otherwise
    // survive a change to a table that is not private.
    table.removeChildByName(kRecordButton);
    table.removeChildByName(kActivityButton);
    if (game.tableLevel == Constants::ROOMID::PRIVATE) {
        headerButton(table, "texture/table/playrecord.png", kRecordButton, {165, top}, openPlayRecord);
    } else if (channelSwitchOn("ACTIVITY_FLAG")) {
        auto promo = headerButton(table, "texture/table/activity.png", kActivityButton, {s.width - 75, top},
                                  openActivity);
        // The anchor on the right edge holds that edge still while the button pulses: on a screen
        // 800 wide it stays at x 725 and the left side moves.
        promo->setAnchorPoint({1, 0.5f});
        promo->runAction(engine::RepeatForever::create(engine::Sequence::create(
            {engine::ScaleTo::create(kActivityPulse, kActivityScale), engine::ScaleTo::create(kActivityPulse, 1)})));
    }
    LayerPayAnim::addToTable(table);
}

void showMenu(LayerTable& table) {
    // Closes an open chart or settings popup and stops the readysch interval. This happens even
    // when there is no tip layer to put a menu on.
    table.removeChildByTag(TAG::POP_VIEW);
    if (table.readysch) NodeEx::clearInterval(table, table.readysch);
    // Cleared so that the next call does not try to stop the same interval again.
    table.readysch = nullptr;
    if (!game.tipLayer) return;
    closeMenu();

    const engine::Size s = screen();
    auto menu = engine::LayerColor::create(kDim, s);
    auto catcher = engine::TouchListener::create();
    catcher->swallow = true;
    catcher->hitTest = false;
    // Returning true claims every touch, so the table under the menu does not react. A touch
    // outside the menu area also closes the menu.
    catcher->onBegan = [](const engine::Touch& touch) {
        if (!kMenuArea.contains(touch.location)) closeMenu();
        return true;
    };
    menu->addTouchListener(catcher);

    auto panel = engine::Node::create();
    panel->setName(kMenuPanel);
    // The panel starts at its hidden height, and the MoveTo further down slides it into view.
    panel->setPosition(kMenuPanelX, s.height + kMenuPanelHidden);
    // A panel behind the entries, so the menu does not float over the table.
    auto backing = engine::Scale9Sprite::create(dialog::kTextBackground, {}, kMenuBacking);
    backing->setName("menuBacking");
    // Halfway between the first and the last entry, (196.5 + 1.5) / 2 = 99, so the order and
    // number of kEntries matter here.
    backing->setPosition(85, (kEntries[0].y + kEntries[3].y) / 2);
    panel->addChild(backing, -1);
    std::weak_ptr<engine::Node> weak = table.weak_from_this();
    for (const MenuEntry& e : kEntries) {
        auto entry = engine::Button::create(e.normal, e.pressed, e.disabled);
        entry->setName(e.name);
        if (entry->contentSize().width <= 0) entry->setContentSize(kMenuEntrySize);
        entry->setPosition(85, e.y);
        auto act = e.act;
        entry->setClickCallback([weak, act](engine::Widget&) {
            closeMenu();
            if (auto t = std::dynamic_pointer_cast<LayerTable>(weak.lock())) act(*t);
        });
        panel->addChild(entry);
    }
    // A player in a hand does not change tables from it.
    if (auto change = std::dynamic_pointer_cast<engine::Button>(panel->getChildByName(kChangeEntry))) {
        change->setTag(TAG::CHANGE_TABLE);
        // The state is read once, while the menu is being built; a hand that starts while the menu
        // is open does not change the button.
        change->setEnabled(!ownInHand());
    }
    panel->runAction(engine::MoveTo::create(kMenuSlide, {kMenuPanelX, s.height - kMenuPanelShown}));
    menu->addChild(panel);
    game.tipLayer->addChild(menu, kPopDepth, TAG::MENU_VIEW);
}

void closeMenu() {
    if (game.tipLayer) game.tipLayer->removeChildByTag(TAG::MENU_VIEW);
}

void onMenuChange(LayerTable& table) {
    // A true result is the refusing case here: the player is told the gold is too low and stays at
    // the table.
    if (TableGlobalFun::checkVmEnough(table.shared_from_this(), game.tableLevel)) {
        utils::showToast(std::string(Language::get("NO_ENOUGH_VM")));
        return;
    }
    // A gold text would mislead here: the player only has to wait for the compare to end.
    if (game.inAnimal) {
        utils::showToast(kChangeDuringCompare);
        return;
    }
    // The waiting tip goes up before the request is sent.
    utils::resetWaitTip(true, kSpinnerSeconds, std::string());
    Net.changeTableHandle(game.tableLevel, game.sessionId);
}

void onHelpClick(LayerTable& table) {
    // Works as a switch: whatever is open under POP_VIEW, the settings included, is removed and no
    // chart opens. From the menu the chart does open, because showMenu has already cleared that
    // tag.
    if (table.getChildByTag(TAG::POP_VIEW)) {
        table.removeChildByTag(TAG::POP_VIEW);
        return;
    }
    const engine::Size s = screen();
    auto layer = engine::LayerColor::create(kDim, s);
    auto catcher = engine::TouchListener::create();
    catcher->swallow = true;
    catcher->hitTest = false;
    // The listener belongs to the layer, so capturing the layer strongly would keep both alive
    // after removal.
    std::weak_ptr<engine::Node> weakLayer = layer;
    catcher->onBegan = [weakLayer](const engine::Touch& touch) {
        // Only a touch to the right of the limit closes the chart, so touching the chart side
        // leaves it open. The parent test skips a layer that has already been taken off.
        if (touch.location.x > kChartCloseRightOf)
            if (auto l = weakLayer.lock(); l && l->parent()) l->removeFromParent();
        return true;
    };
    layer->addTouchListener(catcher);
    auto chart = engine::Sprite::create("#table_card_type.png", kChartSize);
    chart->setName(kChart);
    chart->setPosition(kChartHiddenX, s.height - kChartDrop);
    chart->runAction(engine::MoveTo::create(kChartSlide, {kChartShownX, s.height - kChartDrop}));
    layer->addChild(chart);
    table.addChild(layer, kPopDepth, TAG::POP_VIEW);
}

void showBroadRecord() {
    auto record = LayerBroadRecord::create(2);
    // openOnTip gets its own copy of the pointer, so record can still be stored in onPopup
    // afterwards.
    openOnTip(record);
    game.onPopup = record;
}

// Platforms other than Android, and an Android device that gives no reading, report 100 and so
// show a full bar.
int readBattery() {
    if (engine::Device::shared().platform() != "android") return 100;
    return device::getBattery().value_or(100);
}

namespace {

// Shared by powerTime and its interval callback. wallAtBuild is wall time, while the other two are
// seconds of the scheduler and must be compared only with schedulerNow.
struct PowerState {
    std::time_t wallAtBuild = 0;
    double builtAt = 0;
    double lastReading = 0;
};

// A reading outside 0..100 is clamped, so 130 draws the same full bar as 100, and 50 fills half
// the width.
void setBar(engine::Sprite& bar, int percent) {
    const float filled = kBatteryBarWidth * static_cast<float>(std::clamp(percent, 0, 100)) / 100.0f;
    bar.setContentSize({filled, kBatteryBarHeight});
}

// Wall time is the reading at build plus the whole scheduler seconds since: built at 10.0 and
// asked at 75.6, it adds 65. A change of the device clock therefore shows only after powerTime has
// run again.
std::string clockText(const PowerState& state) {
    const auto elapsed = static_cast<std::time_t>(schedulerNow() - state.builtAt);
    return utils::timeNows(state.wallAtBuild + elapsed);
}

}  // namespace

void powerTime(LayerTable& table) {
    // A repeated call replaces the whole corner and takes a fresh wall time and battery reading.
    table.removeChildByName(kPowerNode);
    auto state = std::make_shared<PowerState>();
    state->wallAtBuild = wallClock();
    state->builtAt = schedulerNow();
    state->lastReading = state->builtAt;
    const int percent = readBattery();

    const engine::Size s = screen();
    auto node = engine::Node::create();
    node->setName(kPowerNode);
    node->setPosition(s.width - 35, s.height - kHeaderDrop);
    auto frame = engine::Sprite::create("#table_dianchi01.png", {44, 18});
    frame->setPosition(0, 10);
    node->addChild(frame);
    auto bar = engine::Scale9Sprite::create("#table_dianchi02.png", {}, {kBatteryBarWidth, kBatteryBarHeight});
    bar->setName(kBatteryBar);
    // Filled from the left; the full bar's top centre sits at (2, 3) of the frame.
    bar->setAnchorPoint({0, 1});
    bar->setPosition(2 - kBatteryBarWidth / 2, 3 + 18);
    setBar(*bar, percent);
    node->addChild(bar);
    auto clock = display::newTTFLabel(clockText(*state), kClockSize);
    clock->setName(kClockLabel);
    clock->setColor({255, 255, 255});
    clock->setOpacity(kClockOpacity);
    clock->setPosition(0, -12);
    node->addChild(clock);
    table.addChild(node, 0);

    // The interval belongs to the node, so its callback holds the node weakly to avoid a cycle. It
    // holds the state strongly, which keeps the state alive after powerTime returns.
    std::weak_ptr<engine::Node> weakNode = node;
    NodeEx::setInterval(
        *node,
        [weakNode, state] {
            auto n = weakNode.lock();
            if (!n) return;
            if (auto label = std::dynamic_pointer_cast<engine::Label>(n->getChildByName(kClockLabel)))
                label->setString(clockText(*state));
            // The clock text is renewed on each tick, the battery only once more than
            // kBatteryEvery seconds have passed. Because of this early return, work meant for each
            // tick has to stand above it.
            if (schedulerNow() - state->lastReading <= kBatteryEvery) return;
            state->lastReading = schedulerNow();
            if (auto b = std::dynamic_pointer_cast<engine::Sprite>(n->getChildByName(kBatteryBar)))
                setBar(*b, readBattery());
        },
        1);
}

// Null before powerTime has built the corner, so callers have to test the result.
std::shared_ptr<engine::Label> clockLabel(const LayerTable& table) {
    auto node = table.getChildByName(kPowerNode);
    return node ? std::dynamic_pointer_cast<engine::Label>(node->getChildByName(kClockLabel)) : nullptr;
}

std::shared_ptr<engine::Sprite> batteryBar(const LayerTable& table) {
    auto node = table.getChildByName(kPowerNode);
    return node ? std::dynamic_pointer_cast<engine::Sprite>(node->getChildByName(kBatteryBar)) : nullptr;
}

}  // namespace TableChrome
