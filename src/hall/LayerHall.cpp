/*
 * Builds the lobby screen and reacts to what happens on it: taps, pushed network events, changed
 * player data and the back key. build() binds the listeners, clears the leftovers of the last
 * table, places the views and then starts the daily popups. Popups are mostly hung into
 * game.tipLayer rather than into this layer, and cleanTip() takes them down again. Entering a
 * table goes through a gold check before a request is sent, with extra steps for followed private
 * tables. Callbacks hold the layer weakly and lock it when they run, so one that fires after the
 * lobby is gone does nothing. State that must outlive one lobby, such as shown-once flags and the
 * cached online count, is kept in the global game object.
 */
#include "hall/LayerHall.h"
#include <engine/Json.h>

#include <algorithm>
#include <cstdio>

#include <engine/Animation.h>
#include <engine/Actions.h>
#include <engine/Audio.h>
#include <engine/Director.h>
#include <engine/Log.h>
#include <engine/Sprite.h>

#include "Constants.h"
#include "GlobalFunction.h"
#include "HallGlobalFun.h"
#include "JavaUtils.h"
#include "LanguageConfig.h"
#include "TableGlobalFun.h"
#include "Tag.h"
#include "config.h"
#include "config_extend.h"
#include "dialog/DialogBack.h"
#include "dialog/LayerBackStay.h"
#include "dialog/LayerMoreDialog.h"
#include "entertainment/LayerLuckdraw.h"
#include "entertainment/LayerPullBa.h"
#include "broadcast/LayerBroadRecord.h"
#include "broadcast/WidgetBroadCast.h"
#include "framework_extend/NodeEx.h"
#include "framework_extend/StringHelpers.h"
#include "framework_extend/display.h"
#include "framework_extend/native.h"
#include "framework_extend/network.h"
#include "game.h"
#include "hall/HallUpdate.h"
#include "hall/LayerHelp.h"
#include "hall/LayerLoginRewards.h"
#include "hall/LayerMyBank.h"
#include "hall/LayerNotice.h"
#include "hall/LayerRank.h"
#include "hall/LayerRechargeActivities.h"
#include "hall/LayerSetting.h"
#include "hall/LayerShop.h"
#include "hall/LayerTask.h"
#include "net/Net.h"
#include "pay/PayOpeners.h"
#include "privateTable/LayerPrivateCode.h"
#include "privateTable/LayerPrivateList.h"
#include "user/FriendChatLayer.h"
#include "user/LayerFriend.h"
#include "user/LayerMyInfo.h"
#include "utils/Account.h"
#include "utils/Avatar.h"
#include "utils/CachedLists.h"
#include "utils/Format.h"
#include "utils/PlayRecord.h"
#include "utils/PlayerValues.h"
#include "utils/TableFunctions.h"
#include "utils/Toast.h"

using nlohmann::json;

namespace {

// Z orders for what goes into game.tipLayer: list-like screens lie lowest at 99, ordinary screens
// at 999, and dialogs that must cover an open screen at 1999. The recharge activities use 998,
// just under the ordinary screens.
constexpr int kScreenZ = 999;
constexpr int kListZ = 99;
constexpr int kPopupZ = 1999;
constexpr double kStarFrame = 0.5;
constexpr double kDrop = 0.2;
constexpr float kTopRowBelowTop = 40;
// The button in slot n of the bottom row has its centre at x = 50 + 95 * n, before the bar's own
// scale. Slot 2 is at 240, which a bar scale of 0.8 brings to 192.
constexpr float kBottomX = 50, kBottomStep = 95, kBottomY = 45;
// Offsets of a badge from the centre of its button, not from its corner.
constexpr float kBadgeDx = 33, kBadgeDy = 30;
constexpr float kFriendBadgeSmall = 0.5f;
constexpr float kAvatarWidth = 64;

const char* const kHallAtlas = "texture/hall/halls.plist";
const char* const kHallAtlasImage = "texture/hall/halls.png";
const char* const kStarAtlas = "texture/star.plist";
const char* const kStarAtlasImage = "texture/star.png";

engine::Size screen() { return engine::Director::instance().visibleSize(); }
double now() { return engine::Director::instance().scheduler().now(); }

// Shrinks the bottom controls on screens narrower than 800 points and never enlarges them: a width
// of 640 gives 0.8, a width of 1280 gives 1.
float barScale() { return std::min(1.0f, screen().width / 800.0f); }


// Reads a missing or unusable field as 0. Code that has to tell "missing" from a real 0 calls
// utils::wholeField itself.
std::int64_t number(const json& record, const char* field) {
    return utils::wholeField(record, field).value_or(0);
}

std::shared_ptr<engine::Button> makeButton(const std::string& image) {
    auto button = engine::Button::create(image);
    button->setPressedActionEnabled(false);
    // Lobby buttons dim while pressed, also while the finger moves on them.
    button->setTouchCallback([](engine::Widget& sender, engine::Widget::TouchEventType type) {
        // Any event other than these two restores full opacity, so a cancelled touch does not
        // leave the button dim.
        const bool down = type == engine::Widget::TouchEventType::Began || type == engine::Widget::TouchEventType::Moved;
        sender.setOpacity(down ? 180 : 255);
    });
    return button;
}

void logError(const char* where, const std::exception& e) {
    engine::log::write(engine::log::Level::Error, std::string(where) + ": " + e.what());
}

// Runs a step whose failure must not stop the steps after it. Only exceptions derived from
// std::exception are caught and logged; anything else passes through to the caller.
template <typename F>
void guarded(const char* where, F&& step) {
    try {
        step();
    } catch (const std::exception& e) {
        logError(where, e);
    }
}

}  // namespace

// Returns a reference to one function-local object, so assigning to the result replaces how the
// lobby ends the app. It can be set to an empty function, which is why exit() and beforeExit()
// test it before the call.
std::function<void()>& LayerHall::exitStep() {
    static std::function<void()> step = [] {
        engine::Director::instance().end();
        bridge::exitApp();
    };
    return step;
}

// Building is a second step because build() relies on weak_from_this(), which yields nothing until
// a shared_ptr owns the layer. Calling build() from the constructor would leave the callbacks with
// dead weak pointers.
std::shared_ptr<LayerHall> LayerHall::create() {
    auto layer = std::make_shared<LayerHall>();
    layer->build();
    return layer;
}

// The order matters. buildView() creates the badge that setFriendMsgNumString() fills, and that
// method returns early without it.
void LayerHall::build() {
    // Everything below is placed in the visible part of the screen, which starts right of the
    // design area's left edge on a screen narrower than 800 points.
    setPosition(engine::Director::instance().visibleOrigin());
    bindEvents();
    resetTableFields();
    buildView();
    GlobalFunction::onDelayCallBackFun();
    queryOnline();
    // Guarded so that bad reward data is logged and the friend badge and the private list below
    // still get their turn.
    guarded("daily chain", [this] { dailyChain(); });
    setFriendMsgNumString();
    // A player coming back from a private table finds the private list open again. The level is
    // zeroed afterwards so that the next lobby does not reopen it.
    if (game.lastTableLevel == Constants::ROOMID::PRIVATE) openOnTip(LayerPrivateList::create(), kListZ);
    game.lastTableLevel = 0;
}

void LayerHall::bindEvents() {
    std::weak_ptr<engine::Node> weak = weak_from_this();
    // Ties a member function to an event name. The returned handle goes into listeners_ because
    // onExit() needs it to unregister. The cast is needed since weak_from_this() gives the base
    // node type.
    auto bind = [&](const char* name, void (LayerHall::*member)(const json&)) {
        listeners_.push_back(Net.addEventListener(name, [weak, member](const json& data) {
            if (auto self = std::dynamic_pointer_cast<LayerHall>(weak.lock())) ((*self).*member)(data);
        }));
    };
    bind(NetConnection::TASKEVENT, &LayerHall::onTaskEvent_);
    bind(NetConnection::ENTRYEVENT, &LayerHall::onEntryEvent_);
    bind(NetConnection::GIFTEVENT, &LayerHall::onGiftEvent_);
    bind(NetConnection::FRIENDMSGEVENT, &LayerHall::onFriendMsgEvent_);
}

void LayerHall::onEnter() {
    MainLayer::onEnter();
    addBackListener(shared_from_this());
}

void LayerHall::onExit() {
    // Undoes onEnter() and bindEvents() before the base class leaves. Clearing the handles keeps a
    // second onExit() from removing them twice.
    removeBackListener(this);
    for (auto handle : listeners_) Net.removeEventListener(handle);
    listeners_.clear();
    MainLayer::onExit();
}

// Drops what the last table left in the global state. game.lastTableLevel is deliberately not
// among the fields, as build() still reads it at its end.
void LayerHall::resetTableFields() {
    game.pullBa = 0;
    game.tableId = 0;
    game.expireTime = 0;
    game.changeTableTime = 0;
    game.firstEntryTable = true;
    game.myInplaying = false;
    game.tableBroad.reset();
    game.tableInfo = nullptr;
    game.payAnim.reset();
    game.onPopup.reset();
    game.tableType.reset();
    game.tableLevel.reset();
    game.lottery = nullptr;
}

void LayerHall::buildView() {
    // Both atlases are loaded before any view is made, since the star animation and several
    // buttons are looked up by frame name.
    auto& frames = engine::SpriteFrameCache::instance();
    frames.addSpriteFramesWithFile(kStarAtlas, kStarAtlasImage);
    frames.addSpriteFramesWithFile(kHallAtlas, kHallAtlasImage);
    const engine::Size size = screen();
    auto bg = engine::Sprite::create("texture/hall/hall_bg.jpg");
    bg->setPosition({size.width / 2, size.height / 2});
    // The background is only ever widened: a ratio of 1.2 stretches it by a fifth, while a ratio
    // of 1 or less leaves it as it is.
    const float stretch = CONFIG_SCREEN_WIDTH / CONFIG_SCREEN_WIDTH_R;
    if (stretch > 1) bg->setScaleX(stretch);
    addChild(bg, -100);

    const float s = barScale();
    addPlayerInfo();
    addTopButtons();
    // Must be set before the room list is built, because addTableTypeBtns() puts the star on the
    // room whose level equals splashIndex. updateMyInfo() compares against it later to see whether
    // the list needs rebuilding.
    splashIndex = utils::getCanEntryLevel();
    addTableTypeBtns();
    auto ticker = WidgetBroadCast::create();
    ticker->setPosition({size.width / 2, kListY + kListHeight + 20});
    addChild(ticker, 2);
    widgetBroad = ticker;
    addBottomButtons(s);
    addQuickStartBtn(s);
    // Guarded so that a failing update check costs the player the update button at most, not the
    // whole lobby.
    guarded("update check", [this] { HallUpdate::onLayerBuilt(*this); });
    updatebtn = getChildByName(HallUpdate::kButtonName);
}

// Places the avatar with its border, then a bar node with the name, VIP icon and two balances. The
// tags set here are how refreshNickname() and updateMyInfo() find the labels again, so changing a
// tag or a parent on one side breaks the refresh on the other.
void LayerHall::addPlayerInfo() {
    const engine::Size size = screen();
    auto bar = engine::Node::create();
    bar->setTag(TAG::PLAYER_INFO);
    addChild(bar, 10);

    auto avatar = utils::getTablePlayerIcon(utils::AvatarRecord::of(game.player));
    if (avatar) {
        const float w = avatar->contentSize().width;
        // Scales the picture to 64 points wide whatever its source size: a 128 wide picture gets
        // 0.5. The width test avoids dividing by zero for a picture without a size.
        if (w > 0) avatar->setScale(kAvatarWidth / w);
        avatar->setAnchorPoint({0, 1});
        avatar->setPosition({0, size.height});
        avatar->setTag(TAG::PLAYER_ICON);
        // The avatar is a child of the layer, unlike the name and balances, which belong to the
        // bar. updateMyInfo() looks for it on the layer, so it has to stay there.
        addChild(avatar, 10);
    }
    playerIconBoard = makeButton("texture/common/player_icon_border.png");
    playerIconBoard->setScale(0.5f);
    playerIconBoard->setPosition({32, size.height - 32});
    std::weak_ptr<engine::Node> weak = weak_from_this();
    playerIconBoard->setClickCallback([weak](engine::Widget&) {
        auto self = std::dynamic_pointer_cast<LayerHall>(weak.lock());
        if (!self) return;
        auto info = std::make_shared<LayerMyInfo>();
        self->openOnTip(info, kScreenZ, TAG::PLAYER_INFO_VIEW);
        // Remembered so that updateMyInfo() and removeFirstNode() can pass new data to the open
        // screen. Both check that it still has a parent first.
        self->layerview = info;
    });
    addChild(playerIconBoard, 20);

    auto name = display::newTTFLabel(stringex::getShortName(engine::stringField(game.player, "nickname"), 10, 10), 17);
    name->setTag(TAG::PLAYER_NAME);
    name->setAnchorPoint({0, 0.5f});
    name->setPosition({72, size.height - 16});
    bar->addChild(name);

    // A record without a VIP level shows no badge (number() would read it as level 0).
    if (const auto vip = utils::wholeField(game.player, "vipType"); vip && *vip >= 0) {
        auto icon = engine::Sprite::create("texture/vip/VIP" + std::to_string(*vip) + ".png");
        icon->setPosition({72 + 120, size.height - 16});
        bar->addChild(icon);
        vipicon = icon;
    }

    std::weak_ptr<engine::Node> self = weak_from_this();
    // Builds one balance: background, currency icon, amount and top-up button, all placed relative
    // to x. The gold balance at x = 72 has its button at 190, and the diamond balance starts at
    // 212. The tag identifies the label for later refreshes and also picks the button's name.
    auto money = [&](float x, const std::string& bgImage, const std::string& iconImage, float iconScale, int tag,
                     std::int64_t value, std::function<void()> topUp) {
        const float y = size.height - 46;
        auto back = engine::Sprite::create(bgImage);
        back->setAnchorPoint({0, 0.5f});
        back->setPosition({x, y});
        bar->addChild(back);
        auto icon = engine::Sprite::create(iconImage);
        icon->setScale(iconScale);
        icon->setPosition({x + 12, y});
        bar->addChild(icon);
        auto label = display::newTTFLabel(utils::transNumber(value, 2), 16);
        label->setTag(tag);
        label->setAnchorPoint({0, 0.5f});
        label->setPosition({x + 28, y});
        bar->addChild(label);
        auto pay = makeButton("texture/common/pay.png");
        pay->setName(tag == TAG::PLAYER_RM ? "diamondTopUp" : "goldTopUp");
        pay->setPosition({x + 118, y});
        pay->setClickCallback([topUp](engine::Widget&) { topUp(); });
        bar->addChild(pay);
    };
    money(72, "texture/shop/jiangjuan/bg_2.png", "texture/common/gold.png", 0.7f, TAG::PLAYER_VM,
          number(game.player, "vm"), [self] {
              if (auto layer = std::dynamic_pointer_cast<LayerHall>(self.lock())) layer->showShop();
          });
    money(212, "texture/common/zsdt.png", "texture/common/zs.png", 1.0f, TAG::PLAYER_RM, number(game.player, "rm"),
          [self] {
              // The layer is not used by the call; locking it only makes sure that the lobby still
              // exists when the tap arrives.
              if (self.lock()) pay::openDiamondPay(std::string(Constants::PAYSOURCE::HALL_FIRST));
          });

    const auto account = utils::getAccount();
    // The binding hint is shown when there is no stored account, or one with an empty password,
    // and game.LoginThird is "f".
    if ((!account || account->pwd.empty()) && game.LoginThird == "f") {
        // Under the news ticker (36 high, centred 20 above the room list), whose left end it
        // would otherwise cover; the bubble is low enough to stay clear of the room cards.
        auto tips = engine::Sprite::create("texture/profile/tips_2.png");
        tips->setAnchorPoint({0, 1});
        tips->setPosition({0, kListY + kListHeight + 2});
        addChild(tips, 12);
        const std::string reward = std::to_string(number(game.configBase, "bindphone"));
        std::string second = std::string(Language::get("BIND_TIPS_NOTICE2"));
        // Only the first "%s" is replaced by the reward, and a text without the placeholder is
        // shown unchanged.
        if (auto at = second.find("%s"); at != std::string::npos) second.replace(at, 2, reward);
        auto line1 = display::newTTFLabel(std::string(Language::get("BIND_TIPS_NOTICE1")), 15);
        auto line2 = display::newTTFLabel(second, 15);
        line1->setAnchorPoint({0, 0.5f});
        line2->setAnchorPoint({0, 0.5f});
        const float top = tips->contentSize().height;
        line1->setPosition({10, top - 11});
        line2->setPosition({10, top - 31});
        tips->addChild(line1);
        tips->addChild(line2);
        bindtips = tips;
    }
}

void LayerHall::addTopButtons() {
    const engine::Size size = screen();
    const float y = size.height - kTopRowBelowTop;
    std::weak_ptr<engine::Node> weak = weak_from_this();
    // Adds a button at a distance from the right edge, so the row keeps to that edge on every
    // screen width. Both weak and tap are copied into the click callback, because the locals here
    // are gone by the time it runs.
    auto add = [&](const std::string& image, float fromRight, std::function<void(LayerHall&)> tap) {
        auto button = makeButton(image);
        button->setPosition({size.width - fromRight, y});
        button->setClickCallback([weak, tap](engine::Widget&) {
            if (auto self = std::dynamic_pointer_cast<LayerHall>(weak.lock())) tap(*self);
        });
        addChild(button, 10);
        topButtons.push_back(button);
        return button;
    };
    add("texture/hall/bank.png", 40,
        [](LayerHall& l) { l.openOnTip(LayerMyBank::create(), kScreenZ, TAG::PLAYER_INFO_VIEW); });
    add("texture/hall/vipBtn.png", 113, [](LayerHall& l) { l.showShop(2); });
    add("texture/hall/extensionBtn.png", 190, [](LayerHall& l) {
        auto task = LayerTask::create(3);
        l.openOnTip(task, kScreenZ);
        l.taskLayer = task;
    });
    // Holds the distance of the leftmost button so far, so that the first-pay pack follows without
    // a gap: it sits at 190 + 80 = 270 from the right edge, or at 260 + 80 = 340 when the market
    // button is shown.
    float last = 190;
    if (channelSwitchOn("GOLD_MARKET")) {
        add("texture/hall/jiaoyi.png", 260, [](LayerHall& l) { l.showShop(3); });
        last = 260;
    }
    // number() reads a missing field as 0, so a player record without "firstGoods" also gets the
    // pack, provided the channel switch is on.
    if (number(game.player, "firstGoods") == 0 && channelSwitchOn("FIRST_PAY")) {
        auto node = engine::Node::create();
        node->setPosition({size.width - (last + 80), y});
        auto ring = engine::Sprite::create("texture/pay/firstpacks/firstPay1.png");
        ring->runAction(engine::RepeatForever::create(engine::RotateBy::create(3, 100)));
        node->addChild(ring);
        auto button = makeButton("texture/pay/firstpacks/firstPay2.png");
        button->setName("firstPayBtn");
        button->setClickCallback([weak](engine::Widget&) {
            if (weak.lock()) pay::openFirstPay(std::string(Constants::PAYSOURCE::HALL_FIRST));
        });
        node->addChild(button);
        addChild(node, 10);
        // Kept so that removeFirstNode() can take ring and button away together.
        firstNode = node;
    }
}

// Walks a table of buttons and gives the next slot to each one whose channel switch is on. With
// ACTIVITY_FLAG off, the task button moves up from slot 2 to slot 1, at x = 50 + 95 = 145, so the
// row has no hole.
void LayerHall::addBottomButtons(float scale) {
    auto bar = engine::Node::create();
    bar->setScale(scale);
    addChild(bar, 10);
    std::weak_ptr<engine::Node> weak = weak_from_this();
    struct Entry {
        const char* image;
        const char* flag;  // nullptr: always shown
        std::function<void(LayerHall&, int slot)> tap;
    };
    const std::vector<Entry> entries = {
        {"#hall_btn_shop.png", nullptr, [](LayerHall& l, int) { l.showShop(); }},
        {"#hall_btn_activity.png", "ACTIVITY_FLAG",
         [](LayerHall& l, int) {
             l.addChild(LayerRechargeActivities::create(std::string(Constants::PAYSOURCE::RECHARGE_ACTIVE)), 998);
         }},
        {"#hall_btn_task.png", nullptr,
         [](LayerHall& l, int) {
             auto task = LayerTask::create();
             l.openOnTip(task, kScreenZ);
             l.taskLayer = task;
         }},
        {"#hall_btn_friend.png", "FRIENDS_FLAG",
         [](LayerHall& l, int) {
             auto friends = std::make_shared<LayerFriend>(1);
             l.openOnTip(friends, kScreenZ);
             l.layerFriend = friends;
         }},
        {"#hall_btn_rank.png", "RANKING_FLAG", [](LayerHall& l, int) { l.openOnTip(LayerRank::create(), kListZ); }},
        {"texture/hall/moreBtn.png", "MORE_BUTTONS_FLAG",
         [](LayerHall& l, int slot) {
             auto menu = LayerMoreDialog::create(
                 [](int index) {
                     // The choice arrives later than the tap that opened the menu, so the layer is
                     // tested again here.
                     if (!game.tipLayer) return;
                     if (index == LayerMoreDialog::kHelp) game.tipLayer->addChild(LayerHelp::create(), kScreenZ);
                     if (index == LayerMoreDialog::kNotice && channelSwitchOn("NOTICE_FLAG")) {
                         // Marks the notice as seen, which keeps rechargeActivities() from
                         // bringing it up by itself afterwards.
                         game.bNotice = true;
                         game.tipLayer->addChild(LayerNotice::create(), kScreenZ);
                     }
                     if (index == LayerMoreDialog::kSettings) game.tipLayer->addChild(LayerSetting::create(), kScreenZ);
                 },
                 slot + 1);
             // The menu is given its button's position counted from 1, while slots count from 0:
             // in slot 5 it receives 6.
             l.openOnTip(menu, kScreenZ, TAG::POP_VIEW);
         }},
    };
    int slot = 0;
    for (const auto& entry : entries) {
        if (entry.flag && !channelSwitchOn(entry.flag)) continue;
        auto button = makeButton(entry.image);
        button->setPosition({kBottomX + kBottomStep * slot, kBottomY});
        // A copy is taken for the callback because slot goes on counting while the row is built.
        const int at = slot;
        auto tap = entry.tap;
        button->setClickCallback([weak, tap, at](engine::Widget&) {
            if (auto self = std::dynamic_pointer_cast<LayerHall>(weak.lock())) tap(*self, at);
        });
        bar->addChild(button);
        bottomButtons.push_back(button);
        // Badges are attached by image name, so renaming one of these images in the table above
        // needs the same change here, or the badge is not created and its counter stays unseen.
        if (std::string(entry.image) == "#hall_btn_task.png") addBadge(button, notice, taskNumLab);
        if (std::string(entry.image) == "#hall_btn_friend.png") {
            friendBtn = button;
            addBadge(button, friendMsgNotice, friMsgNumLab);
        }
        ++slot;
    }
    // Comes after the loop because the task badge exists only from then on.
    setTaskNumString();
}

// Creates a hidden badge and hands sprite and label back through the two references.
// setTaskNumString() and setFriendMsgNumString() decide when it is seen. On a 90 by 80 button the
// badge centre is at 45 + 33 = 78 and 40 + 30 = 70.
void LayerHall::addBadge(const std::shared_ptr<engine::Button>& button, engine::NodePtr& badge,
                         std::shared_ptr<engine::Label>& label) {
    auto sprite = engine::Sprite::create("#notice.png");
    const engine::Size size = button->contentSize();
    sprite->setPosition({size.width / 2 + kBadgeDx, size.height / 2 + kBadgeDy});
    auto text = display::newTTFLabel("0", 18);
    const engine::Size badgeSize = sprite->contentSize();
    text->setPosition({badgeSize.width / 2, badgeSize.height / 2});
    sprite->addChild(text);
    sprite->setVisible(false);
    button->addChild(sprite, 5);
    badge = sprite;
    label = text;
}

// Does nothing when there is no tip layer or no screen. Callers may still store the pointer
// afterwards, so a stored screen is not proof that it is open; that is why users of layerview,
// taskLayer and the like have to check parent().
void LayerHall::openOnTip(const engine::NodePtr& screen, int z, std::optional<int> tag) {
    if (!game.tipLayer || !screen) return;
    if (tag) screen->setTag(*tag);
    game.tipLayer->addChild(screen, z);
}

// ---- refreshes and badges ----------------------------------------------------------------

void LayerHall::refreshNickname(int maxWidth, int showWidth) {
    // The bar is looked up instead of being assumed, so a call before the bar exists has no
    // effect.
    auto bar = getChildByTag(TAG::PLAYER_INFO);
    if (!bar) return;
    if (auto label = std::dynamic_pointer_cast<engine::Label>(bar->getChildByTag(TAG::PLAYER_NAME)))
        label->setString(stringex::getShortName(engine::stringField(game.player, "nickname"), maxWidth, showWidth));
}

// Copies the player record into the lobby: avatar, balances, name and, with refresh set, the VIP
// icon. The room list is rebuilt only when the player's entry level has changed. Open screens are
// told last, after the lobby itself is up to date.
void LayerHall::updateMyInfo(const json& data, bool refresh) {
    // An avatar or gender change shows at once: the picture is taken again from the own record.
    if (auto avatar = std::dynamic_pointer_cast<engine::Sprite>(getChildByTag(TAG::PLAYER_ICON))) {
        network::loadCheckRemote(avatar, utils::getSelfAvatar());
        // The scale is worked out anew because the new picture can differ in width from the one it
        // replaces.
        if (const float w = avatar->contentSize().width; w > 0) avatar->setScale(kAvatarWidth / w);
    }
    auto bar = getChildByTag(TAG::PLAYER_INFO);
    if (refresh && bar) {
        const std::int64_t vip = number(game.player, "vipType");
        const std::string image = "texture/vip/VIP" + std::to_string(vip) + ".png";
        // An icon already on the bar just changes its texture. A new one needs a level above 0,
        // since number() also gives 0 for a record without a level.
        if (auto icon = std::dynamic_pointer_cast<engine::Sprite>(vipicon)) {
            icon->setTexture(image);
        } else if (vip > 0) {
            auto created = engine::Sprite::create(image);
            created->setPosition({72 + 120, screen().height - 16});
            bar->addChild(created);
            vipicon = created;
        }
    }
    if (bar) {
        if (auto gold = std::dynamic_pointer_cast<engine::Label>(bar->getChildByTag(TAG::PLAYER_VM)))
            gold->setString(utils::transNumber(number(game.player, "vm"), 2));
        if (auto diamonds = std::dynamic_pointer_cast<engine::Label>(bar->getChildByTag(TAG::PLAYER_RM)))
            diamonds->setString(utils::transNumber(number(game.player, "rm"), 2));
    }
    refreshNickname(12, 10);
    const int level = utils::getCanEntryLevel();
    // Rebuilding drops the scroll position and the buttons, so it is limited to a real change of
    // level, which also moves the star to another room.
    if (level != splashIndex) {
        splashIndex = level;
        addTableTypeBtns();
    }
    // A null record means that only the lobby's own display was to be refreshed; open screens are
    // left alone.
    if (data.is_null()) return;
    if (auto screen = std::dynamic_pointer_cast<PlayerInfoScreen>(layerview); screen && screen->parent())
        screen->updateInfo(data);
    if (auto slot = std::dynamic_pointer_cast<LayerPullBa>(pullBa.lock()); slot && slot->parent()) slot->update();
    if (auto lucky = std::dynamic_pointer_cast<LayerLuckdraw>(luckdraw.lock()); lucky && lucky->parent())
        lucky->updateMyInfo();
}

// Adds or removes the offline mark and can be repeated freely: a second add finds the mark and
// returns, and removing an absent one does nothing. The mark hangs 64 points below the top, right
// under the avatar.
void LayerHall::updatePlayerNetState(int, bool add) {
    auto mark = getChildByTag(TAG::OFF_LINE_ICON);
    if (!add) {
        if (mark) mark->removeFromParent();
        return;
    }
    if (mark) return;
    auto icon = engine::Sprite::create("texture/common/off_line_icon.png");
    icon->setAnchorPoint({0, 1});
    icon->setPosition({0, screen().height - 64});
    icon->setTag(TAG::OFF_LINE_ICON);
    addChild(icon, 15);
}

void LayerHall::setTaskNumString() {
    // The total is stored before the badge is checked, so game.taskNum is right even without a
    // badge. Counts of 2, 0 and 1 show "3", and a total of 0 hides the badge.
    game.taskNum = game.taskNumTb[1] + game.taskNumTb[2] + game.taskNumTb[3];
    if (!notice || !taskNumLab) return;
    taskNumLab->setString(std::to_string(game.taskNum));
    notice->setVisible(game.taskNum > 0);
}

// Above the limit a fixed text replaces the number, at half scale to fit the badge. The other
// branch has to set the scale back to 1, or the digits would stay small once the count drops
// again.
void LayerHall::setFriendMsgNumString() {
    if (!channelSwitchOn("FRIENDS_FLAG") || !friendMsgNotice || !friMsgNumLab) return;
    const int count = game.totalFriendTipNum;
    if (count > Constants::MAX_FRIENDCHAT_SHOW_POINT) {
        friMsgNumLab->setString(std::string(Constants::MAX_FRIENDCHAT_SHOW));
        friMsgNumLab->setScale(kFriendBadgeSmall);
    } else {
        friMsgNumLab->setString(std::to_string(count));
        friMsgNumLab->setScale(1);
    }
    friendMsgNotice->setVisible(count > 0);
}

void LayerHall::showBroadRecord() {
    auto record = LayerBroadRecord::create();
    openOnTip(record, kScreenZ);
    game.onPopup = record;
}

// Only a whole number selects a tab. Null or any other value leaves index empty, and the shop is
// created without a chosen tab.
void LayerHall::showShop(const json& tab) {
    std::optional<int> index;
    if (tab.is_number_integer()) index = tab.get<int>();
    auto shop = LayerShop::create(index);
    openOnTip(shop, kScreenZ);
    layerview = shop;
}

void LayerHall::setUnreadMailNumString() {}  // the lobby shows no unread-mail badge

// Leaves at once, without the saves that beforeExit() makes first.
void LayerHall::exit() {
    if (auto& step = exitStep()) step();
}

// Takes the first-pay pack off the lobby and refreshes an open player screen from the own record.
// Resetting the pointer makes a repeated call skip the removal.
void LayerHall::removeFirstNode() {
    if (firstNode) {
        firstNode->removeFromParent();
        firstNode.reset();
    }
    if (auto screen = std::dynamic_pointer_cast<PlayerInfoScreen>(layerview); screen && screen->parent())
        screen->updateInfo(game.player);
}

// The update button and dialog come with HallUpdate.
void LayerHall::checkUpdate() { HallUpdate::checkUpdate(); }
void LayerHall::addUpdateAnim() {
    HallUpdate::addUpdateAnim(*this);
    // Looked up again because HallUpdate adds the button to this layer itself and does not return
    // it.
    updatebtn = getChildByName(HallUpdate::kButtonName);
}
void LayerHall::showUpdateDialog() { HallUpdate::showUpdateDialog(); }

// ---- events --------------------------------------------------------------------------------

void LayerHall::onTaskEvent_(const json& data) {
    // Progress is dropped until the task list has been loaded as an object, since there is nothing
    // to count it against.
    if (!data.is_object() || !game.taskAttList.is_object()) return;
    const auto type = utils::wholeField(data, "taskType");
    if (type) checkTaskState(static_cast<int>(*type));
}

// Shows a toast for each text returned by the task records, then redraws the badge, which takes
// its total from game.taskNumTb.
void LayerHall::checkTaskState(int taskType) {
    // The progress itself (counts, states, counters, regrouping) is the task records' own.
    for (const auto& toast : Net.raiseTaskProgress({{"taskType", taskType}}, NetTask::TaskEventPlace::Lobby))
        utils::showToast(toast);
    setTaskNumString();
}

void LayerHall::onGiftEvent_(const json& data) {
    if (!data.is_object() || !game.uid) return;
    // Gifts to other players are ignored. A message without "targetUid" does not match the known
    // own id either and ends here.
    if (utils::wholeField(data, "targetUid") != game.uid) return;
    const auto giftId = utils::wholeField(data, "giftId");
    const auto gift = giftId ? Constants::GIFT_CONFIG.find(static_cast<int>(*giftId)) : Constants::GIFT_CONFIG.end();
    if (gift == Constants::GIFT_CONFIG.end()) return;
    utils::showToast("【" + engine::stringField(data, "nickname") + "】送了" + std::string(gift->second) + "给你!");
    // Gift ids count from 1 and the field table from 0, so id 3 uses entry 2. A counter missing
    // from the player record starts at 0 and becomes 1. The charm below is a new total from the
    // server and replaces the old one instead of being added.
    const char* field = utils::GIFT_FIELDS[gift->first - 1];
    game.player[field] = number(game.player, field) + 1;
    if (auto charm = utils::wholeField(data, "charm")) game.player["charm"] = *charm;
}

void LayerHall::onFriendMsgEvent_(const json& data) {
    setFriendMsgNumString();
    if (auto chat = std::dynamic_pointer_cast<FriendChatLayer>(game.FriendChatLayer); chat && chat->parent())
        chat->update();
    // The event data can be a bare number, while wholeField reads fields of an object, hence the
    // wrapping in a small record. Data that is not a number is passed on as 0.
    if (auto friends = std::dynamic_pointer_cast<LayerFriend>(layerFriend); friends && friends->parent())
        friends->update(data.is_number() ? utils::wholeField(json{{"v", data}}, "v").value_or(0) : 0);
}

namespace {

// Returns a pointer into game.privateList, which is valid only while that list is unchanged. Look
// the record up again after any refetch instead of keeping the pointer.
const json* findPrivateTable(std::int64_t tableId) {
    if (!game.privateList.is_array()) return nullptr;
    for (const auto& record : game.privateList)
        if (number(record, "tableId") == tableId) return &record;
    return nullptr;
}

}  // namespace

// Starts with "not fetched", which permits followEntry() to ask for the private list if the table
// is unknown.
void LayerHall::onEntryEvent_(const json& data) { followEntry(data, false); }

// Follows a player to a table: gold check, then for private tables the password and minimum gold,
// then the request. listFetched marks the second pass after a fetch. A record still missing then
// no longer holds the follow back, which prevents an endless round of fetches.
void LayerHall::followEntry(const json& data, bool listFetched) {
    if (!data.is_object()) return;
    const auto roomId = utils::wholeField(data, "roomId");
    if (!roomId) return;
    const int level = static_cast<int>(*roomId);
    // Despite its name, checkVmEnough returns true when the entry is refused, so true means stop
    // here and in the other entry methods.
    if (TableGlobalFun::checkVmEnough(shared_from_this(), level)) return;
    const std::int64_t tableId = number(data, "tableId");
    const int type = static_cast<int>(number(data, "type"));
    if (level == Constants::ROOMID::PRIVATE && type != 2) {
        const json* record = findPrivateTable(tableId);
        if (!record && !listFetched) {
            // Without the table's record the client cannot know it wants a password: the
            // list is asked for first, and the follow starts again with it.
            game.privateList = json::array();
            fetchPrivateTables(data, NetPrivate::FIRST_PAGE);
            return;
        }
        if (record) {
            // The owner of a table is not asked for its password. For others the code popup takes
            // over, and no request is sent from here.
            if (number(*record, "needpwd") > 0 && utils::wholeField(*record, "owner") != game.uid) {
                openOnTip(LayerPrivateCode::create(*record), kPopupZ);
                return;
            }
            // A private table sets its own minimum on top of the level's check: with minVm 5000
            // and 3000 gold the player gets the toast and the top-up dialog, and the follow ends.
            if (number(*record, "minVm") > number(game.player, "vm")) {
                utils::showToast(std::string(Language::get("NO_VM_TO_ENTER_ROOM_END")));
                TableGlobalFun::showVmNotEnough(shared_from_this(), level, nullptr,
                                                Constants::PAYSOURCE::HALL_LESS_ENTRY);
                return;
            }
        }
    }
    // Set only after the checks have passed, so a refused follow does not leave a wrong level
    // behind.
    game.tableLevel = level;
    Net.enterTraceTableHandle(level, game.sessionId, tableId, type, number(data, "uid"), "");
    if (type == 2) cleanTip();
}

// Loads the private list page by page until the wanted table turns up, then resumes followEntry().
// A timer runs beside each request, so the follow also goes on when no answer comes.
void LayerHall::fetchPrivateTables(const json& data, int page) {
    // Pages are numbered in one byte; a server whose totals never add up stops there.
    constexpr int kLastPage = 255;
    std::weak_ptr<engine::Node> weak = weak_from_this();
    // One timer at most is pending. Each page replaces it, so kListWait applies to a single page
    // and not to the whole search.
    if (listWait_) unschedule(listWait_);
    listWait_ = scheduleOnce(
        [weak, data] {
            auto self = std::dynamic_pointer_cast<LayerHall>(weak.lock());
            if (!self) return;
            // A handle of 0 stands for "no timer". It is cleared as soon as the timer has fired,
            // so that a later answer does not unschedule a finished one.
            self->listWait_ = 0;
            self->followEntry(data, true);
        },
        kListWait);
    Net.requestPrivateRoomList(
        [weak, data, page](const NetPrivate::PrivateRoomAnswer& answer) {
            auto self = std::dynamic_pointer_cast<LayerHall>(weak.lock());
            if (!self) return;
            // The timer is stopped before the result is looked at. Otherwise a refused request
            // would still restart the follow when the time ran out.
            if (self->listWait_) self->unschedule(self->listWait_);
            self->listWait_ = 0;
            if (answer.result != 1) return;  // a refusal shows its own toast
            // Another page is worth asking for if this one held rooms and the list is still
            // shorter than the announced total. With 20 of 45 rooms loaded the search goes on; an
            // empty page ends it.
            const bool more = answer.count.value_or(0) > 0 && game.privateList.size() < static_cast<std::size_t>(game.privateTotalroom);
            if (!findPrivateTable(number(data, "tableId")) && more && page < kLastPage) {
                self->fetchPrivateTables(data, page + 1);
                return;
            }
            self->followEntry(data, true);
        },
        page);
}

// ---- daily chain -----------------------------------------------------------------------------

void LayerHall::dailyChain() {
    // The sign-in screen is due when the channel offers it, today's check-in is open and it has
    // not been shown before. A missing "checkin" field reads as 0 and counts as open.
    const bool signable = channelSwitchOn("LOGIN_BONUS") && number(game.player, "checkin") == 0 && !game.hadShowRewards;
    if (!signable) {
        rechargeActivities();
        return;
    }
    const json rewards = game.configBase.is_object() ? game.configBase.value("loginRewards", json()) : json();
    // Without a reward list the chain ends here. hadShowRewards is still false at this point, so
    // the next lobby tries again.
    if (!rewards.is_array() || rewards.empty()) return;
    game.hadShowRewards = true;
    // The activities are handed over as a callback so that they follow the reward screen instead
    // of lying on top of it.
    openOnTip(LayerLoginRewards::create(static_cast<int>(number(game.player, "days")), [] { rechargeActivities(); }),
              kScreenZ);
    showUpdateDialog();
}

// Opens one popup per call at most, and only on the first login of the day. The first call shows
// the recharge offer and returns; a later call finds game.ra set and may show the notice; after
// that both flags are set and nothing more appears.
void LayerHall::rechargeActivities() {
    if (!channelSwitchOn("ACTIVITY_FLAG") || !game.tipLayer) return;
    const bool firstLogin = number(game.player, "todayLoginTimes") == 1;
    if (!game.ra && firstLogin) {
        game.ra = true;
        game.tipLayer->addChild(LayerRechargeActivities::create(std::string(Constants::PAYSOURCE::RECHARGE_LOGIN)), 998);
        return;
    }
    if (channelSwitchOn("NOTICE_FLAG") && !game.bNotice && firstLogin) {
        game.tipLayer->addChild(LayerNotice::create(), kScreenZ);
        game.bNotice = true;
    }
}

// ---- back key and leaving --------------------------------------------------------------------

void LayerHall::onKeyPadClicked(engine::KeyEvent::Key key) {
    if (key != engine::KeyEvent::Key::Back) return;
    // The back key first closes what is open and stops there. Leaving is considered only when
    // cleanTip() found nothing to close.
    if (cleanTip()) return;
    std::weak_ptr<engine::Node> weak = weak_from_this();
    utils::threeExit([weak](const std::optional<std::string>& answer) {
        // The answer "true" ends the handling here. Any other answer, or none, brings up the offer
        // to stay, whose first callback leads to beforeExit().
        if (answer && *answer == "true") return;
        auto self = std::dynamic_pointer_cast<LayerHall>(weak.lock());
        if (!self || !game.tipLayer) return;
        auto offer = LayerBackStay::create(
            LayerBackStay::kInHall,
            [weak] {
                if (auto layer = std::dynamic_pointer_cast<LayerHall>(weak.lock())) layer->beforeExit();
            },
            1);
        self->openOnTip(offer, kScreenZ, TAG::POP_VIEW);
    });
}

// Closes one level of what covers the lobby and returns whether there was any: the slot machine,
// then alerts, then the tip layer, then the entertainment view. The order goes from the most
// particular to the most general, so one press of the back key does not tear down several levels.
bool LayerHall::cleanTip() {
    game.lessToContinueLayer.reset();
    game.brokenTip.reset();
    game.payOther = {};
    if (auto slot = std::dynamic_pointer_cast<LayerPullBa>(pullBa.lock()); slot && slot->parent()) {
        if (game.pullBa == 1) {
            // While game.pullBa is 1 the slot machine is not closed directly. The first press
            // opens a confirmation and the second removes it again; only the dialog's own callback
            // calls exitLayer().
            if (pullbatip && pullbatip->parent()) {
                pullbatip->removeFromParent();
                pullbatip.reset();
            } else {
                std::weak_ptr<engine::Node> weakSlot = slot;
                auto dialog = DialogBack::create(
                    [weakSlot] {
                        if (auto s = std::dynamic_pointer_cast<LayerPullBa>(weakSlot.lock())) s->exitLayer();
                    },
                    std::string(Language::get("PULLBA_EXIT_lAYER")), std::string(Language::get("PULLBA_CANCEL_lAYER")),
                    [weakSlot] {
                        if (auto s = std::dynamic_pointer_cast<LayerPullBa>(weakSlot.lock())) s->cancelBack();
                    });
                openOnTip(dialog, kPopupZ, TAG::POP_VIEW);
                pullbatip = dialog;
            }
        } else {
            slot->exitLayer();
        }
        // The slot machine lies in the tip layer as well. Returning here keeps the general
        // clearing below from removing it without its exit steps.
        return true;
    }
    if (game.alertLayer && !game.alertLayer->children().empty()) {
        game.alertLayer->removeAllChildren();
        return true;
    }
    if (game.tipLayer && !game.tipLayer->children().empty()) {
        // Screens in this layer go together, not one by one, so the references to them are dropped
        // too.
        game.tipLayer->removeAllChildren();
        layerview.reset();
        // The task screen lay there too: a later task list must not reach it.
        taskLayer.reset();
        return true;
    }
    if (entertainmentNode) {
        closeEntertainmentView();
        return true;
    }
    return false;
}

// Saves the local data and then ends the app. The exit step runs even if each of the saves has
// failed, so a storage problem cannot trap the player.
void LayerHall::beforeExit() {
    // Each save stands on its own: one that fails is logged and the others still run.
    const std::vector<std::pair<const char*, std::function<bool()>>> saves = {
        {"friend chat", [] { return utils::saveFriendChat(true); }},
        {"unread mail count", [] { return utils::saveUnReadMailCount(true); }},
        {"friend list", [] { return utils::setFriendList(game.friendState); }},
        {"play record", [] { return utils::setPlayRecord(); }},
    };
    for (const auto& entry : saves) {
        const char* name = entry.first;
        // Starts as false so that a save that throws is treated like one that returns false: the
        // log then holds both the error and the warning.
        bool saved = false;
        guarded(name, [&] { saved = entry.second(); });
        if (!saved) engine::log::write(engine::log::Level::Warn, std::string("lobby: could not save the ") + name);
    }
    if (auto& step = exitStep()) step();
}

// ---- room list and table entry ----------------------------------------------------------------

void LayerHall::addTableTypeBtns() {
    if (listView) {
        // A hidden list means that the entertainment view is open. Rebuilding it now would bring a
        // visible list up beneath that view.
        if (!listView->isVisible()) return;
        listView->removeFromParent();
        listView.reset();
    }
    // These are buttons of the list just removed; keeping them would mix old and new rooms.
    roomButtons.clear();
    const engine::Size size = screen();
    listView = engine::ScrollView::create({size.width, kListHeight}, engine::ScrollView::Direction::Horizontal);
    listView->setPosition({0, kListY});
    addChild(listView, 5);

    auto star = engine::Animation::createWithFrameNames({"star1.png", "star2.png"}, kStarFrame);
    const bool slotOn = game.switch_.is_object() && game.switch_.value("slot", false) == true;
    std::weak_ptr<engine::Node> weak = weak_from_this();
    std::vector<int> levels = game.roomsIndex.value_or(std::vector<int>{});
    // Advances only for rooms that are really added, so unknown levels and a switched-off slot
    // room leave no gap in the row.
    float x = 0;
    for (int level : levels) {
        auto found = game.rooms.find(level);
        if (found == game.rooms.end() || !found->second.is_object()) continue;
        const json room = found->second;
        const auto type = utils::wholeField(room, "tableType").value_or(0);
        if (type == 1 && !slotOn) continue;
        auto item = engine::Node::create();
        item->setContentSize({kRoomItemWidth, kRoomItemHeight});
        item->setPosition({x, (kListHeight - kRoomItemHeight) / 2});
        x += kRoomItemWidth;
        auto button = makeButton("texture/hall/hall_level_" + std::to_string(level) + ".png");
        button->setPosition({kRoomItemWidth / 2, kRoomItemHeight / 2});
        // Lets a touch that starts on a room button reach the scroll view as well; otherwise the
        // list could hardly be dragged, as the buttons cover most of it.
        button->setSwallowTouches(false);
        // The room record is copied into the callback, so a tap still works on the data the button
        // was drawn from after game.rooms has changed.
        button->setClickCallback([weak, room](engine::Widget& sender) {
            auto self = std::dynamic_pointer_cast<LayerHall>(weak.lock());
            if (!self) return;
            auto tapped = std::dynamic_pointer_cast<engine::Button>(sender.shared_from_this());
            self->onRoomClicked_(room, tapped);
        });
        item->addChild(button);
        const engine::Size b = button->contentSize();
        if (level == splashIndex && star) {
            auto sprite = engine::Sprite::create();
            sprite->setPosition({b.width - 30, b.height - 30});
            sprite->runAction(engine::RepeatForever::create(engine::Animate::create(star)));
            sprite->setName("star");
            button->addChild(sprite, 3);
        }
        if (type == 0) {
            auto word = engine::Sprite::create("texture/hall/hall_entry_w1.png");
            word->setPosition({b.width / 2 - 60, b.height / 2});
            button->addChild(word, 2);
        }
        // Maps a room level to an index into TABLE_LEVEL_FIRE. Levels 3 and 7 share entry 2. A
        // level not listed here gets neither fire nor stake figures.
        static const std::map<int, int> fires = {{1, 0}, {2, 1}, {3, 2}, {7, 2}, {8, 3}};
        if (auto fire = fires.find(level); fire != fires.end()) {
            HallGlobalFun::getNumFire(button, TABLE_LEVEL_FIRE[fire->second], 0, b.height - 24);
            // Rooms of the login reply carry no base stake; their base bet stands in for it.
            const std::int64_t base = utils::wholeField(room, "guo_di").value_or(number(room, "cellVm"));
            HallGlobalFun::getNumLabelAtlas(button, base, b.width / 2 - 20, b.height / 2);
            // The return value is the x where the number ends. The word after it is placed 20
            // points further on, so it follows long and short limits alike: an end at 130 puts it
            // at 150.
            const float end = HallGlobalFun::getNumLabelAtlas(button, number(room, "lowerLimit"), b.width / 2 - 20,
                                                              b.height / 2 - 40);
            auto word = engine::Sprite::create("texture/hall/hall_entry_w2.png");
            word->setScale(0.8f);
            word->setPosition({end + 20, b.height / 2 - 40});
            button->addChild(word, 2);
        }
        listView->innerContainer().addChild(item);
        roomButtons.push_back(button);
    }
    // The container is at least as wide as the view: rooms that take 600 points on an 800 wide
    // screen still give 800.
    listView->setInnerContainerSize({std::max(x, size.width), kListHeight});
    // Scrolls the list so that the far rooms come into view, by 0.4 of the width but no further
    // than the end. At 800 points the wish is -320; with a minimum of -200 the list stops at -200,
    // with -500 it goes to -320.
    if (splashIndex == Constants::ROOMID::TU_HAO) {
        const auto min = listView->minContainerPosition();
        listView->setInnerContainerPosition({std::max(min.x, -0.4f * size.width), 0});
    }
}

void LayerHall::onRoomClicked_(const json& room, const std::shared_ptr<engine::Button>& button) {
    // Blocks the button for a short time, so that a quick second tap does not start a second
    // entry.
    if (button) NodeEx::setButtonDelayState(button, false, BUTTON_NEXT_ENABLE_TIME);
    const int level = static_cast<int>(number(room, "tableLevel"));
    // Branches on the kind of room. A record without "tableType" becomes -1 and ends in the
    // default branch, so the tap has no effect.
    switch (utils::wholeField(room, "tableType").value_or(-1)) {
        case 0:
            entryTable(level);
            break;
        case 1:
            showEntertainmentView();
            break;
        case 2:
            openOnTip(LayerPrivateList::create(), kListZ);
            break;
        case 3:
            // The gold check runs first, so its refusal shows in the lobby and the hundred-player
            // scene opens only for a player who may sit there.
            if (TableGlobalFun::checkVmEnough(shared_from_this(), level)) {
                // After a refusal the stored level falls back to one the player can enter, with 1
                // as the lowest.
                game.tableLevel = std::max(1, utils::getCanEntryLevel());
                return;
            }
            game.tableLevel = level;
            // The scene changes before the request goes out. From here on only the local level and
            // global objects are used, so nothing depends on the lobby still being there.
            display::switchScene(display::kSceneHundredTable);
            Net.enterTableHandle(level, game.sessionId, 0);
            break;
        default:
            break;
    }
}

void LayerHall::entryTable(std::optional<int> tableLevel, std::optional<long long> tableId) {
    enterTable(tableLevel, tableId, shared_from_this());
}

// Enters a table by level, by id or by neither. Without a level the best one for the player is
// taken, at least 1; without an id, 0 is sent. If a tap on level 5 is refused while the player's
// level is 2, game.tableLevel ends as 2. Without a parent the tip layer is used for the check.
void LayerHall::enterTable(std::optional<int> tableLevel, std::optional<long long> tableId,
                           const engine::NodePtr& parent) {
    const int target = std::max(1, utils::getCanEntryLevel());
    const int level = tableLevel.value_or(target);
    game.tableLevel = level;
    if (TableGlobalFun::checkVmEnough(parent ? parent : game.tipLayer, level)) {
        game.tableLevel = target;
        return;
    }
    Net.enterTableHandle(level, game.sessionId, tableId.value_or(0));
}

void LayerHall::addQuickStartBtn(float scale) {
    const engine::Size size = screen();
    auto bg = engine::Sprite::create("#startgame_bg.png");
    bg->setScale(scale);
    // Anchored at the lower right corner, so scaling shrinks both pictures towards the corner and
    // leaves no gap at the screen edge.
    bg->setAnchorPoint({1, 0});
    bg->setPosition({size.width, 0});
    addChild(bg, 10);
    quickBtn = makeButton("#hall_quick_start.png");
    quickBtn->setScale(scale);
    quickBtn->setAnchorPoint({1, 0});
    quickBtn->setPosition({size.width - 10, 10});
    std::weak_ptr<engine::Node> weak = weak_from_this();
    quickBtn->setClickCallback([weak](engine::Widget& sender) {
        auto self = std::dynamic_pointer_cast<LayerHall>(weak.lock());
        if (!self) return;
        NodeEx::setButtonDelayState(sender.shared_from_this(), false, BUTTON_NEXT_ENABLE_TIME);
        // Without arguments the level is chosen by enterTable().
        self->entryTable();
    });
    addChild(quickBtn, 11);
}

// Creates the label and its timer on the first call; the timer then calls this method again.
// Because of that the set-up must happen only once, which the test of onlineNumLab ensures.
void LayerHall::queryOnline() {
    if (!onlineNumLab) {
        onlineNumLab = display::newTTFLabel("", 18);
        onlineNumLab->setAnchorPoint({0.5f, 0.5f});
        onlineNumLab->setPosition({screen().width / 2, kOnlineLabelY});
        addChild(onlineNumLab, kOnlineLabelZ);
        std::weak_ptr<engine::Node> weak = weak_from_this();
        NodeEx::setInterval(
            *onlineNumLab,
            [weak] {
                if (auto self = std::dynamic_pointer_cast<LayerHall>(weak.lock())) self->queryOnline();
            },
            kOnlineTick);
    }
    auto show = [](engine::Label& label) {
        std::string text(Language::get("CUR_ONLINE_NUM"));
        if (auto at = text.find("%s"); at != std::string::npos) text.replace(at, 2, std::to_string(game.onLiner.value_or(0)));
        label.setString(text);
    };
    // The time of the last request is kept in game, so a lobby opened again within kOnlineReuse
    // shows the known count without asking the server. If no count is known yet, the label keeps
    // its text.
    if (game.getLinerTime && now() - *game.getLinerTime < kOnlineReuse) {
        if (game.onLiner) show(*onlineNumLab);
        return;
    }
    // Stamped before the answer arrives, so that calls in the meantime do not send the same
    // request again. A failed request also waits out this time.
    game.getLinerTime = now();
    std::weak_ptr<engine::Label> weakLabel = onlineNumLab;
    // The number shown comes from game.onLiner and not from the callback's arguments. The label is
    // held weakly, as the lobby may close before the answer.
    Net.reqOnLine([weakLabel, show](int result, std::int64_t, std::int64_t, int) {
        auto label = weakLabel.lock();
        if (label && result == 1) show(*label);
    });
}

void LayerHall::showEntertainmentView() {
    // The room list is only hidden, which keeps its scroll position for the return.
    // addTableTypeBtns() takes the hidden state as the sign to leave it alone.
    if (listView) listView->setVisible(false);
    if (entertainmentNode) entertainmentNode->removeFromParent();
    const engine::Size size = screen();
    auto node = engine::Node::create();
    addChild(node, 6);
    entertainmentNode = node;
    std::weak_ptr<engine::Node> weak = weak_from_this();
    auto add = [&](const std::string& image, float x, std::function<void(LayerHall&)> tap) {
        auto button = makeButton(image);
        button->setPosition({x, size.height / 2});
        button->setClickCallback([weak, tap](engine::Widget&) {
            if (auto self = std::dynamic_pointer_cast<LayerHall>(weak.lock())) tap(*self);
        });
        node->addChild(button);
        return button;
    };
    auto back = add("texture/hall/backhall.png", 0, [](LayerHall& l) { l.closeEntertainmentView(); });
    back->setAnchorPoint({0, 0.5f});
    add("texture/hall/pullba.png", size.width / 2 + 150, [](LayerHall& l) {
        if (!game.tipLayer) return;
        auto slot = LayerPullBa::create();
        slot->setTag(kSubScreenTag);
        // The slot machine starts half a screen height too high and slides to its place through
        // runByDrop_(). The wheel below does the same.
        slot->setPosition({0, screen().height / 2});
        game.tipLayer->addChild(slot, kListZ);
        l.pullBa = slot;
        l.runByDrop_(slot);
    });
    add("texture/hall/luckdraw.png", size.width / 2 - 150, [](LayerHall& l) {
        // A wheel that is still attached is shown again instead of a second one being laid over
        // it.
        if (auto open = l.luckdraw.lock(); open && open->parent()) {
            open->setVisible(true);
            return;
        }
        if (!game.tipLayer) return;
        auto wheel = LayerLuckdraw::create();
        wheel->setTag(kSubScreenTag);
        wheel->setPosition({0, screen().height / 2});
        game.tipLayer->addChild(wheel, kListZ);
        l.luckdraw = wheel;
        l.runByDrop_(wheel);
    });
}

void LayerHall::closeEntertainmentView() {
    // The list is made visible before the player data is refreshed, because addTableTypeBtns()
    // refuses to rebuild a hidden list.
    if (listView) listView->setVisible(true);
    if (entertainmentNode) {
        entertainmentNode->removeFromParent();
        entertainmentNode.reset();
    }
    utils::updateMyInfo();
    if (auto wheel = std::dynamic_pointer_cast<LayerLuckdraw>(luckdraw.lock()); wheel && wheel->parent())
        wheel->closeScreen();
}

// Ends at {0, 0} from wherever the node was put before, so the caller must set the start position
// first.
void LayerHall::runByDrop_(const engine::NodePtr& node) {
    if (node) node->runAction(engine::MoveTo::create(kDrop, {0, 0}));
}

void LayerHall::removeBindTips() {
    if (!bindtips) return;
    bindtips->removeFromParent();
    bindtips.reset();
}

// Compares identity, so a slot machine that reports its closing late cannot clear the reference to
// a newer one.
void LayerHall::pullBaClosed(const engine::Node& slot) {
    if (pullBa.lock().get() == &slot) pullBa.reset();
}
