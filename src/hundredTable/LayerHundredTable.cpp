#include "hundredTable/LayerHundredTable.h"

#include <array>

#include <engine/Audio.h>
#include <engine/Director.h>
#include <engine/Log.h>
#include <engine/Sprite.h>
#include <engine/TouchDispatcher.h>

#include "Constants.h"
#include "framework_extend/display.h"
#include "game.h"
#include "hundredTable/LayerHundredHelp1.h"
#include "net/NET_BANKERROOM_CONFIG.h"
#include "net/Net.h"
#include "pay/LayerQuickPay.h"
#include "table/LayerTableView.h"
#include "table/TableUtils.h"
#include "utils/Format.h"
#include "utils/PlayerValues.h"

using json = nlohmann::json;
namespace ID = NET_BANKERROOM_CONFIG;

namespace {

constexpr std::uint8_t kPressedOpacity = 180;
constexpr const char* kBackground = "texture/hundredTable/bg.jpg";
constexpr const char* kDesk = "texture/hundredTable/desk.png";
constexpr const char* kMusic = "audio/hundredTable/bg.mp3";
constexpr const char* kLobbyMusic = "audio/game_back.mp3";

// What each round state shows before its countdown, and what entering it does.
struct StateRule {
    const char* tip;
    void (*enter)(LayerHundredTable&);
};
const std::array<StateRule, 6> kStates{{
    {"庄家切换时间:", [](LayerHundredTable& t) { t.clearTable(); }},
    {"庄家确认时间:", nullptr},
    {"发牌时间:",
     [](LayerHundredTable& t) {
         t.addCardStatus = true;
         t.clearTable();
     }},
    {"下注时间:", nullptr},
    {"亮牌时间:", nullptr},
    {"结算时间:", nullptr},
}};

bool musicOn() {
    const auto it = game.setting.is_object() ? game.setting.find("enableBgMusic") : game.setting.end();
    return it == game.setting.end() || !(it->is_boolean() && !it->get<bool>());
}

std::string textOf(const json& record, const char* field) {
    const auto it = record.is_object() ? record.find(field) : record.end();
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool seated() {
    const auto it = game.player.is_object() ? game.player.find("isGuest") : game.player.end();
    return it != game.player.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

std::shared_ptr<LayerHundredTable> LayerHundredTable::create(engine::Node* parent) {
    auto layer = std::make_shared<LayerHundredTable>(parent);
    layer->build();
    return layer;
}

LayerHundredTable::LayerHundredTable(engine::Node* parent) : parent_(parent) { setName("LayerHundredTable"); }

void LayerHundredTable::build() {
    engine::Audio::shared().stopAllEffects();
    game.onPopup = nullptr;
    listenOnNet();
    game.myInplaying = false;
    if (game.changeTableTime == 0) game.changeTableTime = 1;
    gameStatus = 0;

    const engine::Size s = engine::Director::instance().visibleSize();
    auto bg = engine::Sprite::create(kBackground, s);
    bg->setPosition(s.width / 2, s.height / 2);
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

    auto myName = display::newTTFLabel(textOf(game.player, "nickname"), 16);
    myName->setName("myNameLb");
    myName->setPosition(95, 40);
    addChild(myName, 2);
    auto myGold = display::newTTFLabel("", 16, {.color = {255, 212, 173}});
    myGold->setName("myGoldLb");
    myGold->setPosition(95, 15);
    addChild(myGold, 2);
    auto avatar = engine::Sprite::create("texture/hundredTable/myHead.png", {50, 50});
    avatar->setName("myAvatar");
    avatar->setPosition(55, 30);
    addChild(avatar, 2);
    updatePlayerInfo();

    LayerTableView::addPlayerSitBtn(*this);
    LayerTableView::addBankerInfo(*this, json(), nullptr);

    game.payOther = {};
    timeTip = kInitialTimeTip;
    restartCountdown();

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
    auto with = [weak](void (*step)(LayerHundredTable&)) {
        return [weak, step] {
            if (auto self = std::dynamic_pointer_cast<LayerHundredTable>(weak.lock())) step(*self);
        };
    };
    addButton("backBtn", "texture/hundredTable/btn_back.png", {40, s.height - 35},
              with([](LayerHundredTable& t) { t.openLeaveNotice(seated()); }));
    addButton("helpBtn", "texture/hundredTable/btn_help.png", {s.width - 100, s.height - 35},
              with([](LayerHundredTable& t) { LayerHundredHelp1::create(t.shared_from_this(), std::nullopt, false); }));
    addButton("payBtn", "texture/hundredTable/btn_pay.png", {s.width - 40, s.height - 35},
              with([](LayerHundredTable& t) { t.openQuickPay(); }));
    addButton("bankerBtn", "texture/hundredTable/btn_banker.png", {s.width / 2 + 150, s.height - 60}, nullptr);
    addButton("chatBtn", "texture/hundredTable/btn_chat.png", {s.width - 40, 30}, nullptr, true);
    addButton("chartBtn", "texture/hundredTable/btn_chart.png", {40, s.height / 2 + 150},
              with([](LayerHundredTable& t) { t.openChart(); }));
    addButton("offsitBtn", "texture/hundredTable/btn_offsit.png", {s.width - 110, 30}, nullptr);
    addButton("repeatBtn", "texture/hundredTable/btn_repeat.png", {s.width / 2 + 170, 30}, nullptr);
    addButton("poolBtn", "texture/hundredTable/btn_pool.png", {s.width / 2 - 150, s.height - 60}, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Events

void LayerHundredTable::listenOnNet() {
    std::weak_ptr<engine::Node> weak = weak_from_this();
    auto on = [this, weak](const char* name, void (*handler)(LayerHundredTable&, const json&)) {
        netListeners_.push_back(::Net.addEventListener(name, [weak, handler](const json& payload) {
            auto self = std::dynamic_pointer_cast<LayerHundredTable>(weak.lock());
            if (self && self->isInRoom) handler(*self, payload);
        }));
    };
    on(ID::GAME_STATUS_EVENT, [](LayerHundredTable& t, const json& e) { t.onGameStatus(e); });
    on(ID::GAME_EXIT_ROOM_EVENT, [](LayerHundredTable& t, const json& e) { t.onExitRoom(e); });
    on(ID::BANKERINFOEVENT, [](LayerHundredTable& t, const json& e) { t.onSnapshot(e); });
    on(ID::GAME_UPDATA_VM_EVENT, [](LayerHundredTable& t, const json&) { t.updatePlayerInfo(); });
}

void LayerHundredTable::stopListening() {
    for (engine::ListenerHandle handle : netListeners_) ::Net.removeEventListener(handle);
    netListeners_.clear();
}

void LayerHundredTable::onExit() {
    if (!released_) {
        released_ = true;
        stopListening();
    }
    MainLayer::onExit();
}

void LayerHundredTable::onSnapshot(const json& event) {
    (void)event;
    hasSnapshot = true;
    if (musicOn()) engine::Audio::shared().playMusic(kMusic, true);
}

void LayerHundredTable::onGameStatus(const json& event) {
    const auto status = utils::wholeField(event, "status");
    const auto time = utils::wholeField(event, "time");
    if (!status || !time) return;
    if (*status < 0 || *status >= static_cast<std::int64_t>(kStates.size())) {
        // An unknown state keeps the label's prefix; its seconds still count down.
        ENGINE_LOG(Warn) << "hundred table: unknown round state " << *status;
        leftTime = static_cast<int>(std::max<std::int64_t>(0, *time));
        countdownTick();
        return;
    }
    gameStatus = static_cast<int>(*status);
    leftTime = static_cast<int>(std::max<std::int64_t>(0, *time));
    const StateRule& rule = kStates[static_cast<std::size_t>(gameStatus)];
    timeTip = rule.tip;
    if (rule.enter) rule.enter(*this);
    countdownTick();
}

void LayerHundredTable::countdownTick() {
    if (!leftTimeLb || !leftTime) return;
    leftTime = std::max(0, *leftTime - 1);
    leftTimeLb->setString(timeTip + std::to_string(*leftTime) + kSecondsSuffix);
}

void LayerHundredTable::restartCountdown() {
    if (countdownTimer_) unschedule(countdownTimer_);
    std::weak_ptr<engine::Node> weak = weak_from_this();
    countdownTimer_ = schedule(
        [weak](double) {
            if (auto self = std::dynamic_pointer_cast<LayerHundredTable>(weak.lock())) self->countdownTick();
        },
        kTick);
}

void LayerHundredTable::clearTable() {}

void LayerHundredTable::updatePlayerInfo() {
    auto label = std::dynamic_pointer_cast<engine::Label>(getChildByName("myGoldLb"));
    if (label) label->setString(utils::transNumber4(utils::wholeField(game.player, "vm").value_or(0)));
}

void LayerHundredTable::updatePlayerNetState(int location, bool add) {
    TableUtils::updatePlayerNetState(*this, location, add);
}

// ---------------------------------------------------------------------------------------------
// Buttons and leaving

void LayerHundredTable::openLeaveNotice(bool seatedMark) {
    LayerHundredHelp1::create(shared_from_this(), 1, seatedMark);
}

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
    if (!uid || uid != utils::ownUid()) return;
    isInRoom = false;
    backToHall();
    removeFromParent();
}

void LayerHundredTable::backToHall() {
    engine::Audio::shared().stopAllEffects();
    if (musicOn()) engine::Audio::shared().playMusic(kLobbyMusic, true);
    display::switchScene(display::kSceneHall);
}

void LayerHundredTable::openQuickPay() {
    if (!game.tipLayer) return;
    std::weak_ptr<engine::Node> weak = weak_from_this();
    auto pay = LayerQuickPay::create(std::string(Constants::PAYSOURCE::TABLE_RECHARGE), nullptr, [weak] {
        if (auto self = std::dynamic_pointer_cast<LayerHundredTable>(weak.lock())) self->updatePlayerInfo();
    });
    game.tipLayer->addChild(pay, kPayZ);
}

void LayerHundredTable::openChart() {}
