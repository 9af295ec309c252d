/*
 * Runs the hundred-player table's screen. `build` lays out the nodes and registers the net
 * handlers, and from then on events drive the round: `onGameStatus` picks a rule from `kStates`,
 * which may clear the table, deal or add cards, while a timer counts the state's seconds down. A
 * tap on a bet area only sends a request; the coin, the repeat list and the totals change when the
 * matching event comes back. Popups read fields such as `jsData`, `poolData` and `chartData`, so
 * these are filled before the popup is built or refreshed. Net handlers and delayed steps hold the
 * layer weakly and do nothing once `isInRoom` is false.
 */
#include "hundredTable/LayerHundredTable.h"

#include <array>
#include <random>

#include <engine/Actions.h>
#include <engine/CheckedMath.h>
#include <engine/Audio.h>
#include <engine/BezierTo.h>
#include <engine/EaseExponentialOut.h>
#include <engine/Json.h>
#include <engine/Director.h>
#include <engine/Log.h>
#include <engine/Sprite.h>
#include <engine/TouchDispatcher.h>

#include "Constants.h"
#include "framework_extend/display.h"
#include "game.h"
#include "hundredTable/LayerHundredChat.h"
#include "hundredTable/LayerHundredHelp1.h"
#include "hundredTable/LayerHundredPanels.h"
#include "hundredTable/HundredRound.h"
#include "hundredTable/HundredSeats.h"
#include "net/NET_BANKERROOM_CONFIG.h"
#include "net/Net.h"
#include "pay/LayerQuickPay.h"
#include "table/LayerTableView.h"
#include "table/TableUtils.h"
#include "utils/Format.h"
#include "utils/PlayerValues.h"
#include "utils/Sound.h"
#include "utils/Toast.h"

using json = nlohmann::json;
namespace ID = NET_BANKERROOM_CONFIG;

namespace {

constexpr std::uint8_t kPressedOpacity = 180;
constexpr const char* kBackground = "texture/hundredTable/bg.jpg";
constexpr const char* kDesk = "texture/hundredTable/desk.png";
constexpr const char* kLobbyMusic = "audio/game_back.mp3";

// What each round state shows before its countdown, and what entering it does.
struct StateRule {
    // Becomes `timeTip`, the text in front of the seconds in the countdown label.
    const char* tip;
    // May be null: such a state changes only the label and leaves cards and chips as they lie.
    void (*enter)(LayerHundredTable&);
};
// The index is the status number the server sends, so the order of the rows is part of the
// protocol; `onGameStatus` checks the range against this array's size.
const std::array<StateRule, 6> kStates{{
    {"庄家切换时间:", [](LayerHundredTable& t) { t.clearTable(); }},
    {"庄家确认时间:", nullptr},
    {"发牌时间:",
     [](LayerHundredTable& t) {
         // Makes `addBankerCards` do nothing in the states that follow, since this state runs
         // `sendCards` itself.
         t.addCardStatus = true;
         t.clearTable();
         // Has to follow `clearTable`, which takes the cards of the round before away.
         t.sendCards();
     }},
    {"下注时间:", [](LayerHundredTable& t) { t.addBankerCards(); }},
    {"亮牌时间:", [](LayerHundredTable& t) { t.addBankerCards(); }},
    {"结算时间:", nullptr},
}};

// Music counts as on unless the setting is present and is a boolean false; a missing settings
// object, a missing key or a value of another type all leave it on.
bool musicOn() {
    const auto it = game.setting.is_object() ? game.setting.find("enableBgMusic") : game.setting.end();
    return it == game.setting.end() || !(it->is_boolean() && !it->get<bool>());
}


// The own player has a seat when `isGuest` is a boolean true. A missing or differently typed flag
// counts as no seat.
bool seated() {
    const auto it = game.player.is_object() ? game.player.find("isGuest") : game.player.end();
    return it != game.player.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

// Building is a second step because `build` calls `weak_from_this`, which gives an empty pointer
// until a `shared_ptr` owns the object; in the constructor every callback would be left without a
// table.
std::shared_ptr<LayerHundredTable> LayerHundredTable::create(engine::Node* parent) {
    auto layer = std::make_shared<LayerHundredTable>(parent);
    layer->build();
    return layer;
}

LayerHundredTable::LayerHundredTable(engine::Node* parent) : parent_(parent) { setName("LayerHundredTable"); }

// Needs the layer to be owned by a `shared_ptr` already and is meant to run once: it is the only
// place here that registers the net handlers. Nodes are given names because later code finds them
// with `getChildByName` instead of keeping pointers.
void LayerHundredTable::build() {
    engine::Audio::shared().stopAllEffects();
    game.onPopup = nullptr;
    // A seat flag left from an earlier visit would hide the seats' chips and offer "站起".
    game.player["isGuest"] = false;
    // Handlers may be called from here on, so those that look up labels or buttons check for null.
    listenOnNet();
    game.myInplaying = false;
    if (game.changeTableTime == 0) game.changeTableTime = 1;
    gameStatus = 0;

    const engine::Size s = engine::Director::instance().visibleSize();
    auto bg = engine::Sprite::create(kBackground, s);
    bg->setPosition(s.width / 2, s.height / 2);
    // The z values set the stacking: background -2, desk -1, buttons and cards 3, chips 4,
    // countdown label 5. Flying coins therefore pass over cards and buttons but under the
    // countdown.
    addChild(bg, -2);
    auto desk = engine::Sprite::create(kDesk, {700, 300});
    desk->setPosition(s.width / 2, s.height / 2 - 20);
    addChild(desk, -1);

    leftTimeLb = display::newTTFLabel("", 20, {.color = {255, 230, 145}});
    leftTimeLb->setName("leftTimeLb");
    leftTimeLb->setAnchorPoint({0.5f, 0.5f});
    leftTimeLb->setPosition(s.width / 2, s.height / 2 + 95);
    addChild(leftTimeLb, 5);

    playerNode = engine::Node::create();  // stays empty: no seat here shows a net state
    addChild(playerNode);
    addButtons();

    HundredSeats::buildOwnPlayer(*this);
    // Fills the gold label at once; later changes come with `GAME_UPDATA_VM_EVENT`.
    updatePlayerInfo();

    // Every card of the table is drawn from the card atlas under this one node.
    engine::SpriteFrameCache::instance().addSpriteFramesWithFile(std::string(utils::kCardAtlas),
                                                                 std::string(utils::kCardAtlasImage));
    cardLayer = engine::Node::create();
    cardLayer->setName("cardLayer");
    addChild(cardLayer, 3);
    chipLayer = engine::Node::create();
    chipLayer->setName("chipLayer");
    addChild(chipLayer, 4);

    LayerTableView::addPlayerSitBtn(*this);
    // The area buttons keep the callback and the layer keeps the buttons, so a strong pointer in
    // it would form a cycle and the table would never be freed.
    std::weak_ptr<engine::Node> weakSelf = weak_from_this();
    LayerTableView::addBankerInfo(*this, json(), [weakSelf](int area) {
        if (auto self = std::dynamic_pointer_cast<LayerHundredTable>(weakSelf.lock())) self->onAreaReleased(area);
    });

    game.payOther = {};
    // Shown in front of the seconds until the first known round state brings its own text.
    timeTip = kInitialTimeTip;
    restartCountdown();

    // The back key opens the leave notice with a false seat mark, whereas the back button passes
    // on whether the player is seated.
    backKey_ = engine::KeyListener::create();
    std::weak_ptr<engine::Node> weak = weak_from_this();
    backKey_->onReleased = [weak](engine::KeyEvent::Key key) {
        auto self = std::dynamic_pointer_cast<LayerHundredTable>(weak.lock());
        if (!self || key != engine::KeyEvent::Key::Back) return false;
        self->openLeaveNotice(false);
        return false;  // the scene's back-key list gets the key as well
    };
    addKeyListener(backKey_);
}

// The button dims while it is held and gets full opacity back on both release and cancel, so
// sliding off never leaves it dim. `onRelease` runs on a proper release; with `evenWhenSlidOff` it
// also runs when the touch ends as a cancel. An empty `onRelease` is allowed.
std::shared_ptr<engine::Button> LayerHundredTable::addButton(const std::string& name, const std::string& image,
                                                             engine::Vec2 at, std::function<void()> onRelease,
                                                             bool evenWhenSlidOff) {
    auto button = engine::Button::create(image);
    button->setName(name);
    button->setPosition(at);
    button->setTouchCallback([onRelease, evenWhenSlidOff](engine::Widget& sender, engine::Widget::TouchEventType type) {
        using T = engine::Widget::TouchEventType;
        if (type == T::Began) sender.setOpacity(kPressedOpacity);
        if (type != T::Ended && type != T::Canceled) return;
        sender.setOpacity(255);
        if (onRelease && (type == T::Ended || evenWhenSlidOff)) onRelease();
    });
    addChild(button, 3);
    return button;
}

void LayerHundredTable::addButtons() {
    const engine::Size s = engine::Director::instance().visibleSize();
    std::weak_ptr<engine::Node> weak = weak_from_this();
    // Turns a lambda without captures into a button callback that locks the layer first. The
    // buttons are children of the layer, so the callbacks must not own it; while a step runs, the
    // locked pointer keeps the table alive.
    auto with = [weak](void (*step)(LayerHundredTable&)) {
        return [weak, step] {
            if (auto self = std::dynamic_pointer_cast<LayerHundredTable>(weak.lock())) step(*self);
        };
    };
    addButton("backBtn", "texture/hundredTable/btn_back.png", {40, s.height - 35},
              with([](LayerHundredTable& t) { t.openLeaveNotice(seated()); }));
    addButton("helpBtn", "texture/hundredTable/btn_help.png", {s.width - 110, s.height - 35},
              with([](LayerHundredTable& t) { LayerHundredHelp1::create(t.shared_from_this(), std::nullopt, false); }));
    addButton("payBtn", "texture/hundredTable/btn_pay.png", {s.width - 40, s.height - 35},
              with([](LayerHundredTable& t) { t.openQuickPay(); }));
    addButton("bankerBtn", "texture/hundredTable/btn_banker.png", {s.width / 2 + 265, s.height - 100},
              with([](LayerHundredTable& t) { t.openBankerList(); }));
    addButton("chatBtn", "texture/hundredTable/btn_chat.png", {s.width - 40, 30},
              with([](LayerHundredTable& t) { t.openChat(); }), true);
    // The only button here that also acts when the finger slides off it.
    addButton("chartBtn", "texture/hundredTable/btn_chart.png", {40, s.height / 2 + 150},
              with([](LayerHundredTable& t) { t.openChart(); }));
    addButton("offsitBtn", "texture/hundredTable/btn_offsit.png", {s.width - 110, 30},
              with([](LayerHundredTable& t) { t.toggleOffsitPlayers(); }));
    addButton("repeatBtn", "texture/hundredTable/btn_repeat.png", {s.width / 2 + 170, 30},
              with([](LayerHundredTable& t) { t.repeatBet(); }));
    auto pool = addButton("poolBtn", "texture/hundredTable/btn_pool.png", {s.width / 2 - 150, s.height - 60},
                          with([](LayerHundredTable& t) { t.openPool(); }));
    // A child of the button, so it moves with it. `onPoolCounter` finds it through the names
    // "poolBtn" and "poolLb", so renaming either one stops the counter without an error.
    auto counter = engine::LabelAtlas::create("0", kPoolDigits, 14, 16, '0');
    counter->setName("poolLb");
    counter->setScale(0.95f);
    counter->setAnchorPoint({0.5f, 0.5f});
    counter->setPosition(pool->contentSize().width / 2, -8);  // under the button
    pool->addChild(counter, 1);
}

// ---------------------------------------------------------------------------------------------
// Events

void LayerHundredTable::listenOnNet() {
    std::weak_ptr<engine::Node> weak = weak_from_this();
    // Each handler is wrapped so that it runs only while the layer exists and `isInRoom` is true;
    // events that arrive after leaving are dropped. The locked pointer also keeps the table alive
    // during the handler, which `onExitRoom` relies on when it removes the layer from its parent.
    // The handles are collected for `stopListening`.
    auto on = [this, weak](const char* name, void (*handler)(LayerHundredTable&, const json&)) {
        netListeners_.push_back(::Net.addEventListener(name, [weak, handler](const json& payload) {
            auto self = std::dynamic_pointer_cast<LayerHundredTable>(weak.lock());
            if (self && self->isInRoom) handler(*self, payload);
        }));
    };
    on(ID::GAME_STATUS_EVENT, [](LayerHundredTable& t, const json& e) { t.onGameStatus(e); });
    on(ID::GAME_EXIT_ROOM_EVENT, [](LayerHundredTable& t, const json& e) { t.onExitRoom(e); });
    on(ID::BANKERINFOEVENT, [](LayerHundredTable& t, const json& e) { t.onSnapshot(e); });
    // The payload is ignored: the gold is read from `game.player`.
    on(ID::GAME_UPDATA_VM_EVENT, [](LayerHundredTable& t, const json&) { t.updatePlayerInfo(); });
    on(ID::GAME_CHIP_EVENT, [](LayerHundredTable& t, const json& e) { t.onChipValues(e); });
    on(ID::XZ_EVNET, [](LayerHundredTable& t, const json& e) { t.onOwnBet(e); });
    on(ID::UPDATE_XZ_INFO, [](LayerHundredTable& t, const json& e) { t.onBetInfo(e); });
    on(ID::BANKER_XZ_STATUS, [](LayerHundredTable& t, const json& e) { t.onOffSeatBets(e); });
    on(ID::GAME_GUESTXZ_EVENT, [](LayerHundredTable& t, const json& e) { t.onSeatBets(e); });
    on(ID::GAME_GUESTXZ_NEW_EVENT, [](LayerHundredTable& t, const json& e) { t.onSeatBet(e); });
    on(ID::GAME_CHAT_INFO_EVENT, [](LayerHundredTable& t, const json& e) { t.onChatLine(e); });
    on(ID::SZ_BANKER_EVENT, [](LayerHundredTable& t, const json& e) { t.onBankerQueue(e); });
    // Puts the apply button on the queue dialog. A dialog that is only hidden is updated too, and
    // without one nothing happens.
    on(ID::XZ_BANKER_EVENT, [](LayerHundredTable& t, const json&) {
        if (auto list = std::dynamic_pointer_cast<LayerHundredList>(t.bankerlist)) list->addSendBtn(*list->listBg());
    });
    on(ID::JS_EVNET, [](LayerHundredTable& t, const json& e) { t.onSettlement(e); });
    on(ID::BANKER_XZ_STAR, [](LayerHundredTable& t, const json&) { t.onDealStart(); });
    on(ID::GAME_SEECARD_EVENT, [](LayerHundredTable& t, const json& e) { HundredRound::showSeeCards(t, e); });
    on(ID::GAME_REWARDPOOL_EVENT, [](LayerHundredTable& t, const json& e) { t.onPoolCounter(e); });
    on(ID::GAME_LOTTERY_EVENT, [](LayerHundredTable& t, const json& e) { t.onPoolWin(e); });
    on(ID::GAME_CHART_EVENT, [](LayerHundredTable& t, const json& e) { t.onChart(e); });
    on(ID::GAME_GUESTLIST_EVENT, [](LayerHundredTable& t, const json& e) { HundredSeats::onGuestList(t, e); });
    on(ID::APPLY_SITDOWN_EVENT, [](LayerHundredTable& t, const json& e) { HundredSeats::onSitDown(t, e); });
    on(ID::APPLY_UNSITDOWN_EVENT, [](LayerHundredTable& t, const json& e) { HundredSeats::onStandUp(t, e); });
    on(ID::NOTIFY_BANKER_EVENT, [](LayerHundredTable& t, const json& e) { HundredSeats::onBankerNotice(t, e); });
    on(ID::GAME_SANJIA_NUMUPDATE_EVENT, [](LayerHundredTable& t, const json& e) { HundredSeats::onOffSeatCount(t, e); });
}

// Clearing the list makes a second call harmless, as no handle is removed twice.
void LayerHundredTable::stopListening() {
    for (engine::ListenerHandle handle : netListeners_) ::Net.removeEventListener(handle);
    netListeners_.clear();
}

// `released_` lets the listeners go on the first exit only, while the base class is told of each
// one. Since `build` alone registers them, a layer put back into a scene after an exit would get
// no net events.
void LayerHundredTable::onExit() {
    if (!released_) {
        released_ = true;
        stopListening();
    }
    MainLayer::onExit();
}

void LayerHundredTable::onSnapshot(const json& event) {
    // Set before the payload is checked, so even an empty snapshot makes `requestLeave` wait for
    // the server's exit event.
    hasSnapshot = true;
    if (!event.is_object()) return;
    HundredSeats::onBankerSnapshot(*this, event);
    setTotals(event.value("tableVm", json()));
}

// Takes over a new round state: number, seconds and label text first, then the state's `enter`
// step, then the label. An event without a whole `status` and `time` changes nothing.
void LayerHundredTable::onGameStatus(const json& event) {
    const auto status = utils::wholeField(event, "status");
    const auto time = utils::wholeField(event, "time");
    if (!status || !time) return;
    if (*status < 0 || *status >= static_cast<std::int64_t>(kStates.size())) {
        // An unknown state keeps the label's prefix and its seconds still count down, but it
        // is no betting time: bets sent now would only be refused.
        ENGINE_LOG(Warn) << "hundred table: unknown round state " << *status;
        gameStatus = kUnknownState;
        leftTime = static_cast<int>(std::max<std::int64_t>(0, *time));
        countdownTick();
        return;
    }
    gameStatus = static_cast<int>(*status);
    // A negative time becomes 0. The `countdownTick` below takes one off at once, so a time of 15
    // first shows as 14, and the running timer is not restarted for the new state.
    leftTime = static_cast<int>(std::max<std::int64_t>(0, *time));
    // The range check above is what makes this index valid.
    const StateRule& rule = kStates[static_cast<std::size_t>(gameStatus)];
    timeTip = rule.tip;
    if (rule.enter) rule.enter(*this);
    countdownTick();
}

// Does nothing until a first state has set `leftTime`. The value stops at 0, and later ticks write
// the same 0 again until a new state comes.
void LayerHundredTable::countdownTick() {
    if (!leftTimeLb || !leftTime) return;
    leftTime = std::max(0, *leftTime - 1);
    leftTimeLb->setString(timeTip + std::to_string(*leftTime) + kSecondsSuffix);
}

void LayerHundredTable::restartCountdown() {
    // Without this a second call would leave two timers running and the seconds would fall twice
    // as fast.
    if (countdownTimer_) unschedule(countdownTimer_);
    std::weak_ptr<engine::Node> weak = weak_from_this();
    countdownTimer_ = schedule(
        [weak](double) {
            if (auto self = std::dynamic_pointer_cast<LayerHundredTable>(weak.lock())) self->countdownTick();
        },
        kTick);
}

void LayerHundredTable::updatePlayerInfo() {
    // A missing label is skipped, and missing or unreadable gold shows as 0.
    auto label = std::dynamic_pointer_cast<engine::Label>(getChildByName("myGoldLb"));
    if (label) label->setString(utils::transNumber4(utils::wholeField(game.player, "vm").value_or(0)));
}

// ---------------------------------------------------------------------------------------------
// Bets and chips

namespace {

// Finds a label inside the button of one area, for instance "total_xz_lab" in "bankerinfo3". Gives
// null when the button or the label is missing, so callers test the result.
std::shared_ptr<engine::Label> areaLabel(engine::Node& layer, int area, const char* name) {
    auto button = layer.getChildByName("bankerinfo" + std::to_string(area));
    return button ? std::dynamic_pointer_cast<engine::Label>(button->getChildByName(name)) : nullptr;
}

// Areas count from 1 on the wire and in node names, while `xzVm`, `totalXzVm` and `rectChip_` are
// indexed with area - 1. Check with this before subtracting.
bool isArea(std::int64_t area) { return area >= 1 && area <= 4; }

// The count of chip index i + 1: a list of counts, or a record {type1 .. type5}.
std::int64_t count(const json& counts, std::size_t i) {
    // With i = 2, the list [2, 0, 1] gives 1 and the record {type3: 4} gives 4. A missing,
    // unreadable or negative count gives 0, so the loops that draw coins simply skip it.
    std::optional<std::int64_t> n;
    if (counts.is_array() && i < counts.size()) n = engine::wholeNumber(counts[i]);
    if (counts.is_object()) n = utils::wholeField(counts, "type" + std::to_string(i + 1));
    return std::max<std::int64_t>(0, n.value_or(0));
}

// One generator for all tables of the process, with a fixed seed: the numbers only scatter, turn
// and arc the coins and decide nothing in the game.
std::mt19937& chipRandom() {
    static std::mt19937 random(20241227);
    return random;
}

// Searches depth first, looking through a child's whole subtree before its next sibling, and
// returns the first match. The root itself is not tested; no match gives null.
engine::NodePtr findNamed(engine::Node& root, const std::string& name) {
    for (const engine::NodePtr& child : root.children()) {
        if (child->name() == name) return child;
        if (auto found = findNamed(*child, name)) return found;
    }
    return nullptr;
}

// Both ends are included, and `low` must not be greater than `high`.
int randomBetween(int low, int high) { return std::uniform_int_distribution<int>(low, high)(chipRandom()); }

}  // namespace

// Empties the table for a new round: cards, coins, the bets per player, the sums per area and
// their labels. `lastTimesAddVms` is deliberately not among them, because `repeatBet` needs the
// bets of the round before.
void LayerHundredTable::clearTable() {
    // Lets the repeat button work again, which a bet placed by hand had blocked.
    onSelfXZClick = false;
    HundredRound::clearCards(*this);
    for (auto& area : rectChip_) {
        // The sprites are also held by `chipLayer`, so they must be taken out of it before the
        // records go; clearing the list alone would leave the coins on screen.
        for (ChipSprite& chip : area)
            if (chip.sp) chip.sp->removeFromParent();
        area.clear();
    }
    xzVmByPlayers.clear();
    xzVm = {};
    totalXzVm = {};
    for (int area = 1; area <= 4; ++area) {
        if (auto own = areaLabel(*this, area, "xz_status_lab")) own->setString("没有下注");
        if (auto total = areaLabel(*this, area, "total_xz_lab")) total->setString("0");
    }
}

// With nothing chosen, chip 1 is taken, and an index without a value falls back to the first chip,
// so there is always an amount to bet.
std::int64_t LayerHundredTable::selectedChip() const {
    return HundredBets::chipValue(selectBankerChipIdx.value_or(1)).value_or(HundredBets::chipsData()[0]);
}

// Checks a tap on a bet area and sends the bet. No coin is drawn here: that happens in `onOwnBet`
// when the server answers, so a bet it turns down leaves no trace on the table.
void LayerHundredTable::onAreaReleased(int area) {
    // A press that ends because the table is leaving the screen places nothing.
    if (!isArea(area) || !isRunning()) return;
    const std::int64_t gold = utils::wholeField(game.player, "vm").value_or(0);
    const HundredBets::Refusal refusal = HundredBets::checkBet(gameStatus, gold, selectedChip());
    if (refusal != HundredBets::Refusal::None) {
        utils::showToast(HundredBets::refusalText(refusal));
        // Too little gold also opens the payment popup, on top of the message.
        if (refusal == HundredBets::Refusal::TooPoor) openQuickPay();
        return;
    }
    // The first bet by hand after a repeat starts a new list, so the next repeat does not carry
    // the old bets along with the new ones.
    if (clickRepeatXZ) {
        lastTimesAddVms.clear();
        clickRepeatXZ = false;
    }
    // Blocks `repeatBet` until `clearTable` resets it, so repeated bets are not mixed with bets
    // placed by hand in the same round.
    onSelfXZClick = true;
    ::Net.XZBanker(selectedChip(), area, selectBankerChipIdx.value_or(1));
}

// Sends the remembered bets again, only in the betting state, not after a bet by hand and not
// twice in a row. The gold has to cover their sum before the first one is sent.
void LayerHundredTable::repeatBet() {
    if (gameStatus != HundredBets::kBetState) return;
    if (onSelfXZClick) {
        utils::showToast(HundredBets::kRepeatWhileBettingText);
        return;
    }
    if (clickRepeatXZ) return;
    const std::int64_t gold = utils::wholeField(game.player, "vm").value_or(0);
    std::int64_t sum = 0;
    for (const auto& entry : lastTimesAddVms) sum += entry.vm;
    if (sum > gold) {
        utils::showToast(HundredBets::kRepeatShortText);
        return;
    }
    clickRepeatXZ = true;
    // Walks over a copy, because `onOwnBet` adds to and trims `lastTimesAddVms`; a change during
    // the loop would otherwise invalidate its iterators.
    for (const auto& entry : std::vector<HundredBets::RepeatEntry>(lastTimesAddVms)) {
        // Each single bet has to stay below a fifth of the gold held at the start. With 1000 gold
        // a bet of 199 goes out (995), while 200 (1000) stops the loop. Bets sent before that
        // point are not taken back.
        if (entry.vm * 5 >= gold) {
            utils::showToast(HundredBets::kOneFifthText);
            return;
        }
        ::Net.XZBanker(entry.vm, entry.callbackIndex, entry.selectBankerChipIdx);
    }
}

// Takes over new chip values and rebuilds the row of chips from them. Values that `setChipsData`
// refuses are logged, and the row stays as it was.
void LayerHundredTable::onChipValues(const json& values) {
    if (!HundredBets::setChipsData(values)) {
        ENGINE_LOG(Warn) << "hundred table: chip values ignored: " << values.dump();
        return;
    }
    json steps = json::array();
    for (std::int64_t v : HundredBets::chipsData()) steps.push_back(v);
    std::weak_ptr<engine::Node> weak = weak_from_this();
    LayerTableView::addBankerVmChips(*this, steps, [weak](int step, engine::Node& item) {
        auto self = std::dynamic_pointer_cast<LayerHundredTable>(weak.lock());
        if (!self) return;
        // The chosen step is what `selectedChip` reads for the next bet.
        self->selectBankerChipIdx = step;
        auto list = self->getChildByName("vmListView");
        // This local pointer keeps the ring alive while it has no parent, between its removal and
        // its new place. If it already sits on the tapped chip, it stays there.
        engine::NodePtr ring = list ? findNamed(*list, "chooseRound") : nullptr;
        if (ring && ring->parent() != &item) {
            ring->removeFromParent(false);  // keeps turning
            item.addChild(ring, 1);
        }
    });
}

void LayerHundredTable::updatePlayerNetState(int location, bool add) {
    TableUtils::updatePlayerNetState(*this, location, add);
}

// ---------------------------------------------------------------------------------------------
// Buttons and leaving

void LayerHundredTable::openLeaveNotice(bool seatedMark) {
    LayerHundredHelp1::create(shared_from_this(), 1, seatedMark);
}

// Tells the server and, once a snapshot has come, leaves the screen alone: `onExitRoom` does the
// rest when the exit event names the own player.
void LayerHundredTable::requestLeave() {
    ::Net.notifyLeaveBankerroom();
    // Without a snapshot the server holds no seat for us to confirm the exit of.
    if (!hasSnapshot) {
        isInRoom = false;
        backToHall();
    }
}

void LayerHundredTable::onExitRoom(const json& event) {
    const auto uid = utils::wholeField(event, "uid");
    // The exit of another player is ignored. The test for an empty `uid` comes first because two
    // empty optionals compare equal, so an event without a uid could otherwise throw out a player
    // whose own uid is unknown.
    if (!uid || uid != utils::ownUid()) return;
    // Set before the scene changes, so that net events and delayed steps which come in meanwhile
    // do nothing.
    isInRoom = false;
    backToHall();
    removeFromParent();
}

void LayerHundredTable::backToHall() {
    // Table sounds end here, and the lobby music starts only if the player has not turned it off.
    engine::Audio::shared().stopAllEffects();
    if (musicOn()) engine::Audio::shared().playMusic(kLobbyMusic, true);
    display::switchScene(display::kSceneHall);
}

void LayerHundredTable::openQuickPay() {
    if (!game.tipLayer) return;
    std::weak_ptr<engine::Node> weak = weak_from_this();
    // The popup lives in `game.tipLayer`, outside this layer, and may outlast the table, hence the
    // weak pointer in its callback.
    auto pay = LayerQuickPay::create(std::string(Constants::PAYSOURCE::TABLE_RECHARGE), nullptr, [weak] {
        if (auto self = std::dynamic_pointer_cast<LayerHundredTable>(weak.lock())) self->updatePlayerInfo();
    });
    game.tipLayer->addChild(pay, kPayZ);
}

void LayerHundredTable::openChart() {
    if (!game.tipLayer) return;
    auto chart = LayerTrendChart::create(std::static_pointer_cast<LayerHundredTable>(shared_from_this()));
    game.tipLayer->addChild(chart, kChartZ);
    // Kept so that `onChart` can refill this chart while it is on screen.
    chartview = chart;
}

std::shared_ptr<LayerHundredTable> LayerHundredTable::self() {
    return std::static_pointer_cast<LayerHundredTable>(shared_from_this());
}

void LayerHundredTable::openChat() {
    // Only one chat panel at a time. A panel without a parent counts as closed, and a new one is
    // built in its place.
    if (chat && chat->parent()) return;
    chat = LayerHundredChat::create(self());
}

void LayerHundredTable::openBankerList() {
    // A closed queue dialog only hides itself: the same one shows again.
    if (auto list = std::dynamic_pointer_cast<LayerHundredList>(bankerlist); list && list->parent()) {
        list->setVisible(true);
        // The row data may have changed while the dialog was hidden, so it is drawn again from
        // `onBankerData`.
        list->showRecord();
        return;
    }
    bankerlist = LayerHundredList::create(self());
}

void LayerHundredTable::openPool() {
    if (!game.tipLayer) return;
    // An open popup is replaced, not kept: its content is read when it is built, so only a new one
    // shows the current `poolData`. `onPoolWin` depends on this when the popup is already up.
    if (poolview && poolview->parent()) poolview->removeFromParent();
    poolview = LayerHundredPool::create(self());
    game.tipLayer->addChild(poolview, kPoolZ);
}

// The same button opens and closes the list. The list is created before the request goes out, so
// that it exists when the pages of the answer arrive.
void LayerHundredTable::toggleOffsitPlayers() {
    if (auto list = std::dynamic_pointer_cast<LayerOffsitPlayer>(offsitPlayerLayer); list && list->parent()) {
        list->closeList();
        return;
    }
    offsitPlayerLayer = LayerOffsitPlayer::create(self());
    ::Net.applyOffsitPlayerReq();
}

void LayerHundredTable::onChatLine(const json& line) {
    if (!line.is_object()) return;
    if (!chatData.is_array()) chatData = json::array();
    const std::string content = line.value("content", std::string());
    // One entry is an array in fixed order: uid, time of arrival, text, and the whole event. It is
    // stored before the panel is redrawn, so an open panel can include the new line.
    chatData.push_back({utils::wholeField(line, "uid").value_or(0),
                        static_cast<std::int64_t>(engine::Director::instance().scheduler().now()), content, line});
    // One line comes in per call, so dropping the oldest one is enough to keep the limit.
    if (chatData.size() > kChatKept) chatData.erase(chatData.begin());
    HundredSeats::showChatLine(*this, content);
    if (auto panel = std::dynamic_pointer_cast<LayerHundredChat>(chat); panel && panel->parent()) panel->showRecord();
}

// Rebuilds `onBankerData` from the event, even if the queue dialog was never opened, so that a
// dialog built later finds the rows. An event without `bankList` empties the queue.
void LayerHundredTable::onBankerQueue(const json& event) {
    const json list = event.is_object() ? event.value("bankList", json::array()) : json::array();
    onBankerData = json::array();
    for (const json& e : list) {
        if (!e.is_object()) continue;
        json entry = e;
        // Written before the entry is added, so only the first valid one is marked. From [null, A,
        // B] the null is skipped, A gets true and B false.
        entry["isbanker"] = onBankerData.empty();
        onBankerData.push_back(std::move(entry));
    }
    auto dialog = std::dynamic_pointer_cast<LayerHundredList>(bankerlist);
    if (!dialog) return;
    dialog->showRecord();
    // The answer to the own application: the dialog offers to leave the queue, whatever rows came.
    if (event.is_object() && event.contains("result") && dialog->listBg()) dialog->addSend2Btn(*dialog->listBg());
}

namespace {

// A wait on the global scheduler that does nothing once the layer is gone or has left.
void later(LayerHundredTable& t, double delay, std::function<void(LayerHundredTable&)> step) {
    // The wait must not own the layer, or it would keep a closed table alive until it ends. The
    // state is tested when the time is up, not when the wait begins.
    std::weak_ptr<engine::Node> weak = t.weak_from_this();
    engine::Director::instance().scheduler().scheduleOnce(
        [weak, step] {
            auto self = std::dynamic_pointer_cast<LayerHundredTable>(weak.lock());
            if (self && self->isInRoom && self->isRunning()) step(*self);
        },
        delay);
}

}  // namespace

void LayerHundredTable::onSettlement(const json& event) {
    // Taken when the notice arrives: the table may be cleared for the next round meanwhile.
    std::int64_t ownBets = 0;
    // Only positive amounts count, so a negative value in one area cannot cancel a bet in another:
    // {100, 0, -50, 200} gives 300.
    for (const std::int64_t vm : xzVm) ownBets += std::max<std::int64_t>(vm, 0);
    const auto me = utils::ownUid();
    // The result concerns the own player if he has bet, if he is the banker, or if the event
    // reports a change of his gold. A missing `changeVm` counts as 0.
    const bool stake = ownBets > 0 || (me && bankerUid == *me) || utils::wholeField(event, "changeVm").value_or(0) != 0;
    // Event and stake are captured by value, since both are needed after this method has returned
    // and `clearTable` may have zeroed `xzVm`.
    later(*this, kSettlementWait, [event, stake](LayerHundredTable& t) {
        t.jsData = event;
        t.jsOwnResult = stake;
        t.showSettlement();
    });
}

// Shows the popup for the current `jsData` and takes it away after `kSettlementShown`. One still
// open from before is removed first, so two never lie over each other.
void LayerHundredTable::showSettlement() {
    if (balance && balance->parent()) balance->removeFromParent();
    balance = LayerHundredJS::create(self());
    // The timer remembers this popup and not just the field `balance`. If popup A has been
    // replaced by B when A's timer ends, A is no longer `t.balance`, and B stays until its own
    // timer ends.
    std::weak_ptr<engine::Node> shown = balance;
    later(*this, kSettlementShown, [shown](LayerHundredTable& t) {
        if (auto popup = shown.lock(); popup && popup == t.balance && popup->parent()) popup->removeFromParent();
        if (t.balance == shown.lock()) t.balance = nullptr;
    });
}

// Clears before dealing, as the dealing state does, but leaves `addCardStatus` as it is.
void LayerHundredTable::onDealStart() {
    clearTable();
    sendCards();
}

void LayerHundredTable::sendCards() { HundredRound::sendCards(*this); }

void LayerHundredTable::addBankerCards() {
    // After the dealing state has set the flag, the betting and card-showing states pass through
    // here without adding cards.
    if (!addCardStatus) HundredRound::addBankerCards(*this);
}

// Pads with zeros on the left to 11 digits: 12345 becomes "00000012345". A negative amount becomes
// eleven zeros, and a number with more digits is kept whole, not cut.
std::string LayerHundredTable::poolDigits(std::int64_t vm) {
    std::string digits = std::to_string(std::max<std::int64_t>(0, vm));
    if (digits.size() < 11) digits.insert(0, 11 - digits.size(), '0');
    return digits;
}

void LayerHundredTable::onPoolCounter(const json& event) {
    const auto vm = utils::wholeField(event, "vm");
    // Without a readable amount the counter keeps its last number.
    if (!vm) return;
    auto button = getChildByName("poolBtn");
    auto label = button ? std::dynamic_pointer_cast<engine::LabelAtlas>(button->getChildByName("poolLb")) : nullptr;
    if (label) label->setString(poolDigits(*vm));
}

void LayerHundredTable::onPoolWin(const json& event) {
    if (!event.is_object()) return;
    // The record the pool popup reads. Missing numbers become 0, and the three percentages are
    // fixed texts that do not come from the event.
    poolData = {{"poolvm", utils::wholeField(event, "totleLottery").value_or(0)},
                {"lastvm", utils::wholeField(event, "winVm").value_or(0)},
                {"uid", utils::wholeField(event, "uid").value_or(0)},
                {"nickname", event.value("nickname", std::string())},
                {"avatar", event.value("avatar", std::string())},
                {"per1", "30%"}, {"per2", "40%"}, {"per3", "50%"}};
    // For type 1 the data is kept for the next time the popup is opened, but nothing pops up. An
    // event without `cbType` does open it.
    if (utils::wholeField(event, "cbType") == 1) return;
    later(*this, kPoolWait, [](LayerHundredTable& t) { t.openPool(); });
}

void LayerHundredTable::onChart(const json& rows) {
    // Stored even when no chart is open, so that one opened later can start with these rows.
    chartData = rows;
    if (auto chart = std::dynamic_pointer_cast<LayerTrendChart>(chartview); chart && chart->parent()) {
        chart->data = chartData;
        chart->initView();
    }
}

// The server's answer to an own bet, and the point where it becomes visible: it flies a coin and
// enters the bet into the repeat list. The sums in the labels are not touched here; they come with
// `onBetInfo`.
void LayerHundredTable::onOwnBet(const json& event) {
    const auto area = utils::wholeField(event, "idx");
    const auto amount = utils::wholeField(event, "xzvm");
    if (!area || !isArea(*area) || !amount || *amount <= 0) return;
    addChipVms(kOwnLocation, *amount, static_cast<int>(*area));
    // The full amount is remembered, although `addChipVms` may cap the value it counts for the
    // coin.
    lastTimesAddVms.push_back({*amount, selectBankerChipIdx.value_or(1), static_cast<int>(*area)});
    // Keeps the newest `kRepeatKept` bets and drops the oldest from the front.
    if (lastTimesAddVms.size() > HundredBets::kRepeatKept)
        lastTimesAddVms.erase(lastTimesAddVms.begin(),
                              lastTimesAddVms.end() - static_cast<std::ptrdiff_t>(HundredBets::kRepeatKept));
    utils::playSound(kChipSound);
}

// Spreads two lists over the four areas. With own bets [100] and totals [500, 300], area 1 gets
// both numbers, area 2 only its total, and areas 3 and 4 keep what they had, because a missing
// entry stays out of the record.
void LayerHundredTable::onBetInfo(const json& event) {
    if (!event.is_object()) return;
    const json own = event.value("xzVmTb", json::array()), total = event.value("tableVm", json::array());
    for (std::size_t i = 0; i < 4; ++i) {
        json record = json::object();
        if (own.is_array() && i < own.size()) record["vm"] = own[i];
        if (total.is_array() && i < total.size()) record["totalvm"] = total[i];
        updateBetBankerInfo(static_cast<int>(i) + 1, record);
    }
}

// Own bet and total are updated independently: a field that is missing or unreadable leaves both
// the stored value and its label alone. `xzVm` is later summed by `onSettlement`.
void LayerHundredTable::updateBetBankerInfo(int area, const json& record) {
    if (!isArea(area)) return;
    const std::size_t i = static_cast<std::size_t>(area - 1);
    if (const auto vm = utils::wholeField(record, "vm")) {
        xzVm[i] = *vm;
        if (auto label = areaLabel(*this, area, "xz_status_lab")) label->setString(utils::transNumber(*vm, 2));
    }
    if (const auto total = utils::wholeField(record, "totalvm")) {
        totalXzVm[i] = *total;
        if (auto label = areaLabel(*this, area, "total_xz_lab")) label->setString(utils::transNumber(*total, 2));
    }
}

void LayerHundredTable::setTotals(const json& tableVm) {
    // Callers pass a null value when the event has no totals, and that ends here without a change.
    // The records built below hold only the total, so own bets are not affected.
    if (!tableVm.is_array()) return;
    for (std::size_t i = 0; i < 4 && i < tableVm.size(); ++i)
        updateBetBankerInfo(static_cast<int>(i) + 1, {{"totalvm", tableVm[i]}});
}

// Each area lists how many chips of each value were bet, and one coin flies per chip. The sound
// plays once for the whole batch.
void LayerHundredTable::onOffSeatBets(const json& event) {
    if (!event.is_object()) return;
    const json areas = event.value("sanjiaXZ", json::array());
    for (std::size_t a = 0; a < 4 && areas.is_array() && a < areas.size(); ++a)
        for (std::size_t t = 0; t < HundredBets::chipsData().size(); ++t) {
            // Limits how many coins one count may create, so a huge number cannot flood the scene.
            // The total labels stay right because they come from `tableVm`, but the sums in
            // `xzVmByPlayers` cover only the coins drawn.
            const std::int64_t n = std::min<std::int64_t>(count(areas[a], t), kMaxChipsPerCount);
            for (std::int64_t k = 0; k < n; ++k)
                addChipVms(kOffSeatLocation, HundredBets::chipsData()[t], static_cast<int>(a) + 1);
        }
    setTotals(event.value("tableVm", json()));
    utils::playSound(kChipSound);
}

void LayerHundredTable::onSeatBets(const json& event) {
    if (!event.is_object()) return;
    const json seats = event.value("guest", json::array());
    for (std::size_t s = 0; s < 4 && seats.is_array() && s < seats.size(); ++s) {
        // Each seat holds one list of the four areas' chip counts.
        const json& held = seats[s];
        // Accepts the four areas either wrapped in one more list, [[a1, a2, a3, a4]], or directly
        // as [a1, a2, a3, a4]. The inner list is taken only if it has exactly four entries.
        const json& areas = held.is_array() && !held.empty() && held[0].is_array() && held[0].size() == 4 ? held[0] : held;
        for (std::size_t a = 0; a < 4 && areas.is_array() && a < areas.size(); ++a)
            for (std::size_t t = 0; t < HundredBets::chipsData().size(); ++t) {
                const std::int64_t n = std::min<std::int64_t>(count(areas[a], t), kMaxChipsPerCount);
                for (std::int64_t k = 0; k < n; ++k)
                    addChipVms(static_cast<int>(s) + 1, HundredBets::chipsData()[t], static_cast<int>(a) + 1);
            }
    }
    setTotals(event.value("tableVm", json()));
    utils::playSound(kChipSound);
}

// One bet from a seat: flies its coin, takes over the new totals and lowers the gold shown at that
// seat. `pos` decides where the coin starts, while the banker record's `chairId` picks the seat
// entry to change.
void LayerHundredTable::onSeatBet(const json& event) {
    const auto pos = utils::wholeField(event, "pos");
    const auto area = utils::wholeField(event, "idx");
    // Here `xzvm` is the number of a chip, not an amount; an unknown number is given
    // `kMissingChipValue`.
    const std::int64_t chip =
        HundredBets::chipValue(utils::wholeField(event, "xzvm").value_or(0)).value_or(HundredBets::kMissingChipValue);
    const json banker = event.is_object() ? event.value("banker", json::object()) : json::object();
    if (!pos || *pos < 1 || *pos > 4 || !area || !isArea(*area)) {
        ENGINE_LOG(Warn) << "hundred table: seat bet ignored: " << event.dump();
        return;
    }
    // While the own player is seated no coin is drawn from this event, for whichever seat; the
    // totals and the seat's gold below are still updated.
    if (!seated()) addChipVms(static_cast<int>(*pos), chip, static_cast<int>(*area));
    setTotals(banker.value("tableVm", json()));
    if (const auto chair = utils::wholeField(banker, "chairId"); chair && guestDataInfo.is_array()) {
        for (json& entry : guestDataInfo) {
            if (utils::wholeField(entry, "chairid") != chair) continue;
            // The entry in `guestDataInfo` is changed itself, through the reference, so the next
            // bet from this seat starts from the lowered gold. The subtraction stops at the limit
            // of the type instead of overflowing.
            entry["vm"] = engine::saturatingSub(utils::wholeField(entry, "vm").value_or(0), chip);
            HundredSeats::drawSeat(*this, entry, static_cast<int>(*chair), true);
        }
    }
    utils::playSound(kChipSound);
}

// Where a bettor's coins start: beside the own avatar, at the button for players without a seat,
// or at the seat's stored position. A missing avatar gives a fixed point near the lower left
// corner, a missing button or seat the origin.
engine::Vec2 LayerHundredTable::bettorPoint(int location) const {
    if (location == kOwnLocation) {
        auto avatar = getChildByName("myAvatar");
        return avatar ? avatar->position() + engine::Vec2{20, 0} : engine::Vec2{75, 30};
    }
    if (location == kOffSeatLocation) {
        auto button = getChildByName("offsitBtn");
        return button ? button->position() : engine::Vec2{};
    }
    const auto at = game.BankerPlayerPositions.find(location);
    return at == game.BankerPlayerPositions.end() ? engine::Vec2{} : at->second;
}

void LayerHundredTable::countBet(int location, int area, std::int64_t value) {
    if (!isArea(area)) return;
    auto bettor = std::find_if(xzVmByPlayers.begin(), xzVmByPlayers.end(),
                               [location](const PlayerBets& p) { return p.pos == location; });
    // The first bet from a place adds a record with four zeros. The iterator returned by `insert`
    // has to be used, as the old one may be invalid once the vector has grown.
    if (bettor == xzVmByPlayers.end()) bettor = xzVmByPlayers.insert(xzVmByPlayers.end(), PlayerBets{location, {}});
    bettor->vmRects[static_cast<std::size_t>(area - 1)] += value;
}

// Scatters coins so that they do not pile up on one spot: around a centre of (300, 200), x falls
// between 255 and 345 and y between 170 and 230.
engine::Vec2 LayerHundredTable::areaTarget(int area) {
    auto areaNode = getChildByName("bankerinfo" + std::to_string(area));
    const engine::Vec2 centre = areaNode ? areaNode->position() : engine::Vec2{};
    return {centre.x + static_cast<float>(randomBetween(-45, 45)), centre.y + static_cast<float>(randomBetween(-30, 30))};
}

// Derived from the visible size alone, so it needs no node: 800 by 480 gives (360, 418).
engine::Vec2 LayerHundredTable::bankerPoint() const {
    const engine::Size s = engine::Director::instance().visibleSize();
    return {s.width / 2 - 40, s.height - 62};
}

// Flies one coin from a bettor to an area and records it. Returns the coin, or null without any
// change when the place, the area or the amount is out of range.
engine::NodePtr LayerHundredTable::addChipVms(int location, std::int64_t amount, int area) {
    if (location < 1 || location > kOffSeatLocation || !isArea(area) || amount <= 0) return nullptr;
    // One coin stands for at most `kChipCap`; the capped value is what is counted and recorded.
    // Amounts that reach the cap also play the chip sound here.
    const std::int64_t value = std::min(amount, HundredBets::kChipCap);
    if (value == HundredBets::kChipCap) utils::playSound(kChipSound);

    countBet(location, area, value);

    auto coin = engine::Sprite::create(kCoinImage, {40, 40});
    coin->setScale(0.6f);
    coin->setRotation(static_cast<float>(randomBetween(0, 360)));
    const engine::Vec2 target = areaTarget(area);
    const engine::Vec2 start = bettorPoint(location);
    const float h = static_cast<float>(randomBetween(50, 70));
    // The middle point of the arc, raised by 2h above the halfway point. From (75, 30) to (300,
    // 200) with h = 60 it is (187.5, 235), where the straight line would pass at 115.
    const engine::Vec2 mid{(start.x + target.x) / 2, (start.y + target.y) / 2 + 2 * h};
    coin->setPosition(start);
    addOnTopOfChips(coin);
    // Flight and half turn run together for one second; the easing makes the coin start fast and
    // settle slowly.
    auto flight = engine::Spawn::create({engine::BezierTo::create(1.0, {start, mid, target}),
                                         engine::RotateBy::create(1.0, 180)});
    coin->runAction(engine::EaseExponentialOut::create(flight));
    // Recorded as soon as the coin takes off, so `clearTable` also finds and removes coins that
    // are still in the air.
    rectChip_[static_cast<std::size_t>(area - 1)].push_back({coin, location, value});
    return coin;
}

void LayerHundredTable::addOnTopOfChips(const engine::NodePtr& coin) {
    // Each coin lies over every coin before it: a z above the highest, so the layer stays in
    // order as it grows and is never sorted again for a coin.
    const auto& coins = chipLayer->children();
    // The z is worked out before the coin is added, so `back()` is still the coin before it. After
    // `clearTable` has emptied the layer, counting starts at 0 again.
    chipLayer->addChild(coin, coins.empty() ? 0 : coins.back()->localZOrder() + 1);
}

// Counts coins, not their value, over all areas; coins still in flight are included because they
// are recorded at the start.
std::size_t LayerHundredTable::chipsFrom(int location) const {
    std::size_t n = 0;
    for (const auto& area : rectChip_)
        n += static_cast<std::size_t>(std::count_if(area.begin(), area.end(),
                                                    [location](const ChipSprite& c) { return c.location == location; }));
    return n;
}
