/*
 * Draws the overlay pieces of a card table onto nodes the caller passes in: the expiry countdown,
 * owner and banker marks and turn light, and for the hundred-player table the guest seats, bet
 * areas, chips and result badges. Nearly every piece is found again by its child name, so a
 * repeated call updates or replaces it instead of stacking a second one. The global game object
 * supplies the countdown, the player's own record and the guest seat positions, and some functions
 * write back to it. Input leaves through the caller's callbacks, or through Net for a request to
 * sit down.
 */
#include "table/LayerTableView.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include <engine/Actions.h>
#include <engine/Director.h>
#include <engine/Json.h>
#include <engine/ListView.h>
#include <engine/Log.h>
#include "LanguageConfig.h"

#include "Constants.h"
#include "MainLayer.h"
#include "Tag.h"
#include "config_extend.h"
#include "dialog/DialogControlBack.h"
#include "framework_extend/NodeEx.h"
#include "framework_extend/StringHelpers.h"
#include "framework_extend/display.h"
#include "game.h"
#include "net/NET_BANKERROOM_CONFIG.h"
#include "net/Net.h"
#include "net/ErrorText.h"
#include "table/TableUtils.h"
#include "user/LayerFriend.h"
#include "utils/Avatar.h"
#include "utils/Format.h"
#include "utils/PlayerValues.h"
#include "utils/Toast.h"

using nlohmann::json;

namespace LayerTableView {
namespace {

constexpr const char* kExpireBg = "texture/table/inviteBg.png";
constexpr const char* kInviteBtn = "texture/table/private_invite_btn.png";
constexpr int kFriendInviteSource = 2;
constexpr std::uint8_t kPressedOpacity = 180;

// Entry order is seat order, since lightPose reads index location - 1; location 5, for example,
// turns to 0 and shrinks to 0.4.
constexpr std::array<LightPose, 5> kLightPoses{{{-63, 0.8f}, {-100, 0.7f}, {100, 0.7f}, {63, 0.8f}, {0, 0.4f}}};

constexpr const char* kGuestSeatImage = "texture/hundredTable/player_bg.png";
constexpr const char* kGuestGoldBg = "texture/hundredTable/jb_bg.png";
constexpr const char* kSitImage = "texture/hundredTable/sit_btn.png";
constexpr const char* kSitBgImage = "texture/hundredTable/sit_btn_Bg.png";
// The update path of addBankerPlayer walks these two tags, background first and then label, to
// reach the gold text without redrawing the seat.
constexpr int kGoldBgTag = 1998, kGoldLabelTag = 1999;
constexpr int kGuestAvatarZ = -10000;
// Target width on screen, not a scale: an avatar 160 wide ends up scaled by 1/3.
constexpr float kGuestAvatarWidth = 160.0f / 3;
constexpr int kGuestSeats = 4;
// Hands 1 to 4 belong to the bet areas and the banker's comes after them, so this number is also
// the upper bound when removeAllCardType clears the badges.
constexpr int kBankerHand = 5;
constexpr const char* kCardTypeBg = "texture/hundredTable/cardTypeBg.png";
constexpr int kCardTypeZ = 100, kIsWinZ = 21;
constexpr float kCardTypeBelow = 25;
constexpr engine::Size kAreaMarkSize{90, 40};

engine::Size screen() { return engine::Director::instance().visibleSize(); }

// Pressed buttons dim to 180 and come back to 255 on release.
void dimWhilePressed(engine::Button& button) {
    // Takes the button's touch callback and leaves the click callback free for the caller. A
    // button that needs its own touch callback has to do the dimming itself, as the bet areas do.
    button.setTouchCallback([](engine::Widget& sender, engine::Widget::TouchEventType type) {
        using T = engine::Widget::TouchEventType;
        if (type == T::Began) sender.setOpacity(kPressedOpacity);
        // Canceled counts as a release too, otherwise a press that slides off the button would
        // leave it dimmed.
        if (type == T::Ended || type == T::Canceled) sender.setOpacity(255);
    });
}

std::shared_ptr<engine::Label> label(const std::string& text, float size, engine::Vec2 at) {
    auto l = display::newTTFLabel(text, size);
    l->setPosition(at);
    return l;
}

// One second of the countdown. The label's timer drives it, and both pointers are weak because the
// layer or the label may be gone by the time a tick arrives.
void expireTick(const std::weak_ptr<engine::Node>& weakLayer, const std::weak_ptr<engine::Node>& weakTip) {
    auto tip = std::dynamic_pointer_cast<engine::Label>(weakTip.lock());
    if (!tip) return;
    // An unset time counts as 0 and is clamped there, so it takes the expiry path on its first
    // tick. The assignment also guarantees that the optional holds a value for the dereferences
    // below.
    game.expireTime = std::max<std::int64_t>(0, game.expireTime.value_or(0) - 1);
    if (*game.expireTime <= 0) {
        // Another popup in the dialog's place: the timer goes on and the dialog opens at the
        // first tick after that popup has closed.
        if (game.tipLayer && game.tipLayer->getChildByTag(TAG::POP_VIEW)) {
            tip->setString(utils::timeConversion2(*game.expireTime));
            return;
        }
        // Stopping the timer before the dialog is added keeps later ticks from opening a second
        // one. The locked tip keeps the label alive until the last text update below.
        NodeEx::clearInterval(*tip);
        if (game.tipLayer) {
            // The layer is looked up when the dialog calls back, not now, so a layer destroyed in
            // the meantime makes this a no-op. The cast is needed because the weak pointer is to a
            // plain Node.
            auto back = [weakLayer] {
                if (auto layer = std::dynamic_pointer_cast<MainLayer>(weakLayer.lock())) layer->onBackToHall();
            };
            auto dialog = DialogControlBack::create(back, kExpireDialogText, 0, back);
            game.tipLayer->addChild(dialog, kExpireDialogZ, TAG::POP_VIEW);
        }
    }
    tip->setString(utils::timeConversion2(*game.expireTime));
}

// Gives an empty string when the record is no object, the field is missing or its value is not a
// string; the type check matters because get<std::string>() throws on other JSON types.
std::string nameOf(const json& player, const char* field) {
    const auto it = player.is_object() ? player.find(field) : player.end();
    return it != player.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

// Needs a positive owner as well as a countdown that has been set and has run out. A time of 0
// with owner 0 is not expired, and neither is an owned table whose time was never set.
bool privateTableExpired() {
    return utils::wholeField(game.tableInfo, "owner").value_or(0) > 0 && game.expireTime && *game.expireTime <= 0;
}

// The array access is unchecked, so isSeatLocation must accept nothing outside 1 to 5 or the table
// of poses has to grow with it. Other locations get the neutral pose, no rotation at full scale.
LightPose lightPose(int location) {
    return TableUtils::isSeatLocation(location) ? kLightPoses[static_cast<std::size_t>(location - 1)] : LightPose{0, 1};
}

void addExpireTime(MainLayer& parent) {
    const engine::Size s = screen();
    // Each running countdown takes its own second off the shared game.expireTime, so two at once
    // would run it down twice as fast. Removing the old background takes the old timer label with
    // it.
    parent.removeChildByName("expireTimeBg");
    auto bg = engine::Sprite::create(kExpireBg, {80, 46});
    bg->setName("expireTimeBg");
    bg->setPosition(s.width - 105, s.height - 30);
    parent.addChild(bg);

    const auto owner = utils::wholeField(game.tableInfo, "owner");
    // The first test is not redundant: two empty optionals compare equal, so a missing owner would
    // otherwise match a missing own uid. An existing invite button is kept, unlike the background,
    // which is rebuilt on each call.
    if (owner && owner == utils::ownUid() && !parent.getChildByName("inviteBtn")) {
        auto invite = engine::Button::create(kInviteBtn);
        invite->setName("inviteBtn");
        invite->setPosition(s.width - 35, 85);
        dimWhilePressed(*invite);
        // The layer owns the button and the button owns this callback, so a strong pointer to the
        // layer would form a cycle and keep it from being freed.
        std::weak_ptr<engine::Node> weak = parent.weak_from_this();
        invite->setClickCallback([weak](engine::Widget&) {
            auto layer = weak.lock();
            if (!layer) return;
            layer->addChild(std::make_shared<LayerFriend>(kFriendInviteSource), kExpireDialogZ);
        });
        parent.addChild(invite);
    }

    bg->addChild(label("还剩", 16, {40, 31}));
    auto tip = label(utils::timeConversion2(game.expireTime.value_or(0)), 16, {40, 15});
    tip->setName("expireTimeTip");
    bg->addChild(tip);
    std::weak_ptr<engine::Node> weakLayer = parent.weak_from_this();
    std::weak_ptr<engine::Node> weakTip = tip;
    // The interval of 1.0 goes with the single second expireTick subtracts; change one and the
    // other must follow.
    NodeEx::setInterval(*tip, [weakLayer, weakTip] { expireTick(weakLayer, weakTip); }, 1.0);
}

void updateCreatePos(engine::Node& seatNode, int location) {
    if (!TableUtils::isSeatLocation(location)) {
        ENGINE_LOG(Warn) << "owner mark: no location " << location;
        return;
    }
    // The default offset serves locations 3 and 4. Locations 1 and 2 mirror it to the other side,
    // and 5 needs a wider one.
    engine::Vec2 at{-25, 22};
    if (location == 1 || location == 2) at = {25, 22};
    if (location == 5) at = {-78, 25};
    seatNode.removeChildByName("ownerMark");
    auto mark = engine::Sprite::create(kOwnerMark, {44, 22});
    mark->setName("ownerMark");
    mark->setPosition(at);
    seatNode.addChild(mark, 1);
}

// Keeps one icon per layer and moves it. The icon is hidden first, so a location that is no seat
// returns it hidden, or returns null if it was never created.
std::shared_ptr<engine::Sprite> updateBanker(MainLayer& parent, int location) {
    auto mark = std::dynamic_pointer_cast<engine::Sprite>(parent.getChildByName("bankerIcon"));
    if (mark) mark->setVisible(false);
    if (!TableUtils::isSeatLocation(location)) return mark;
    if (!mark) {
        mark = engine::Sprite::create(kBankerFrame, {34, 34});
        mark->setName("bankerIcon");
        parent.addChild(mark);
    }
    const auto state = utils::wholeField(game.player, "gameState");
    // Visibility follows the state of the player's own record, not that of the banker. A missing
    // state, or one isInPlayingStatus gives no answer for, leaves the icon hidden.
    mark->setVisible(TableUtils::isInPlayingStatus(state ? std::optional<int>(static_cast<int>(*state)) : std::nullopt)
                         .value_or(false));
    // Without a known position the icon stays where it was last placed.
    if (auto at = TableUtils::getBankerPosition(parent, location)) mark->setPosition(*at);
    return mark;
}

void updateLight(MainLayer& parent, int location) {
    auto light = parent.getChildByName("positionLight");
    // The light is hidden rather than removed, so the next turn swings on from the angle it had.
    if (!TableUtils::isSeatLocation(location)) {
        if (light) light->setVisible(false);
        return;
    }
    if (!light) {
        const engine::Size s = screen();
        light = engine::Sprite::create(kLightImage, {220, 300});
        light->setName("positionLight");
        // An anchor above 1 puts the pivot a tenth of the image's height over its top edge.
        // Rotation therefore swings the whole light around a point near the middle of the screen
        // instead of spinning it in place.
        light->setAnchorPoint({0.5f, 1.1f});
        light->setPosition(s.width / 2, s.height / 2 + 60);
        light->setRotation(0);
        parent.addChild(light, 1);
    }
    light->setVisible(true);
    const LightPose pose = lightPose(location);
    // A turn may change before the last swing has ended; without this the old actions would go on
    // pulling at rotation and scale against the new ones. The two new actions run side by side
    // over the same time.
    light->stopAllActions();
    light->runAction(engine::RotateTo::create(kLightTurn, pose.rotation));
    light->runAction(engine::ScaleTo::create(kLightTurn, pose.scale));
}

// ---------------------------------------------------------------------------------------------
// Hundred-player table

void addBankerPlayer(const json& player, engine::Node& parent, int location, SeatCallback callback, bool update) {
    // A seat needs both a configured position and an object as player record; failing either,
    // whatever is already drawn at that location stays untouched.
    const auto at = game.BankerPlayerPositions.find(location);
    if (at == game.BankerPlayerPositions.end() || !player.is_object()) {
        ENGINE_LOG(Warn) << "guest seat: nothing drawn at location " << location;
        return;
    }
    const std::string name = "playerBtn" + std::to_string(location);
    const std::int64_t gold = utils::wholeField(player, "vm").value_or(0);
    // An update changes nothing but the gold text. Avatar, nickname and the record held by the
    // click callback remain those of the last full draw, so a different player at this location
    // needs update set to false. If the button or its label can't be found, the code falls through
    // to a full draw.
    if (update) {
        if (auto btn = parent.getChildByName(name)) {
            auto bg = btn->getChildByTag(kGoldBgTag);
            auto goldLabel = bg ? std::dynamic_pointer_cast<engine::Label>(bg->getChildByTag(kGoldLabelTag)) : nullptr;
            if (goldLabel) {
                goldLabel->setString(utils::transNumber4(gold));
                return;
            }
        }
    }
    parent.removeChildByName(name);
    auto button = engine::Button::create(kGuestSeatImage);
    button->setName(name);
    button->setPosition(at->second);
    dimWhilePressed(*button);
    // The callback holds its own copy of the record, so a click reports the player as he was when
    // the seat was drawn, including the old gold amount.
    button->setClickCallback([player, location, callback](engine::Widget&) {
        if (callback) callback(player, location);
    });
    const engine::Size size = button->contentSize();
    auto avatar = utils::getTablePlayerIcon(utils::AvatarRecord::of(player));
    if (avatar) {
        // The width check avoids a division by zero; an avatar without a size keeps its own scale.
        if (avatar->contentSize().width > 0) avatar->setScale(kGuestAvatarWidth / avatar->contentSize().width);
        avatar->setPosition(size.width / 2, size.height / 2 - 10);
        button->addChild(avatar, kGuestAvatarZ);
    }
    auto nick = label(stringex::getShortName(nameOf(player, "nickname"), 10, 8), 14, {size.width / 2, size.height / 2 + 30});
    button->addChild(nick);
    auto goldBg = engine::Sprite::create(kGuestGoldBg, {100, 22});
    goldBg->setPosition(size.width / 2, size.height / 2 - 50);
    button->addChild(goldBg, 0, kGoldBgTag);
    auto goldLabel = label(utils::transNumber4(gold), 14, {goldBg->contentSize().width / 2 - 20,
                                                           goldBg->contentSize().height / 2});
    // Anchored at the left edge so that the number keeps its starting point when an update makes
    // it longer or shorter.
    goldLabel->setAnchorPoint({0, 0.5f});
    goldLabel->setTextColor({255, 212, 173});
    goldBg->addChild(goldLabel, 0, kGoldLabelTag);
    parent.addChild(button);
    // Hidden, not removed, because deleteBankerPlayer brings the same button back.
    if (auto sit = parent.getChildByName("sitBtn" + std::to_string(location))) sit->setVisible(false);
    // The check on me keeps a record without a uid from matching when the own uid is missing as
    // well.
    if (const auto me = utils::ownUid(); me && utils::wholeField(player, "uid") == me) game.player["isGuest"] = true;
}

// Counterpart of addBankerPlayer: takes the seat away and uncovers the sit button beneath, if
// addPlayerSitBtn has created one.
void deleteBankerPlayer(engine::Node& parent, int location) {
    parent.removeChildByName("playerBtn" + std::to_string(location));
    if (auto sit = parent.getChildByName("sitBtn" + std::to_string(location))) sit->setVisible(true);
}

void addPlayerSitBtn(engine::Node& parent, std::function<void()> callback) {
    (void)callback;
    // New buttons start out visible, even where a guest is already seated. Call this before
    // addBankerPlayer, which hides the button of each seat it fills.
    for (int location = 1; location <= kGuestSeats; ++location) {
        const auto at = game.BankerPlayerPositions.find(location);
        if (at == game.BankerPlayerPositions.end()) continue;
        const std::string name = "sitBtn" + std::to_string(location);
        parent.removeChildByName(name);
        auto button = engine::Button::create(kSitImage);
        button->setName(name);
        button->setPosition(at->second);
        auto bg = engine::Sprite::create(kSitBgImage);
        bg->setPosition(button->contentSize().width / 2, button->contentSize().height / 2);
        button->addChild(bg);
        const engine::Vec2 where = at->second;
        button->setClickCallback([location, where](engine::Widget&) {
            // Gold is read at the moment of the click, so winnings or losses since the button was
            // built count.
            const std::int64_t gold = utils::wholeField(game.player, "vm").value_or(0);
            if (gold < HUNDRED_TABLE_SITDOWN_COINLIMIT) {
                utils::ToastOptions options;
                options.pos = where;
                if (auto toast = utils::showToast(errorText(BANKER_ERROR, 2, "上桌失败"), options)) toast->setScale(0.8f);
                return;
            }
            // The request numbers seats from 0 while locations start at 1, so locations 1 to 4 go
            // out as 0 to 3.
            Net.applySitDownReq(utils::ownUid().value_or(0), location - 1);
        });
        parent.addChild(button);
    }
}

void addBankerInfo(engine::Node& parent, const json& areas, std::function<void(int area)> callback, float sy) {
    // Works on a copy, because an empty list or a value that is no array is replaced by four areas
    // with zero amounts; the bet areas then appear before there is any data for them.
    json list = areas;
    if (!list.is_array() || list.empty()) list = json::array();
    if (list.empty())
        for (int i = 0; i < kGuestSeats; ++i) list.push_back({{"vm", 0}, {"totalvm", 0}});
    const engine::Size s = screen();
    const float cx = s.width / 2, cy = s.height / 2;
    const auto amount = [](const json& area, const char* field) {
        return utils::wholeField(area, field).value_or(0);
    };
    for (std::size_t n = 0; n < list.size(); ++n) {
        const int i = static_cast<int>(n) + 1;
        const std::string name = "bankerinfo" + std::to_string(i);
        parent.removeChildByName(name);
        auto button = engine::Button::create("texture/hundredTable/xz_" + std::to_string(i) + ".png",
                                             "texture/hundredTable/xz_press_" + std::to_string(i) + ".png");
        button->setName(name);
        // The bet hangs on the touch callback, which is why dimWhilePressed is not used here.
        button->setTouchCallback([i, callback](engine::Widget& sender, engine::Widget::TouchEventType type) {
            using T = engine::Widget::TouchEventType;
            if (type == T::Began) sender.setOpacity(kPressedOpacity);
            if (type == T::Ended || type == T::Canceled) {
                // Restored before the enabled check, so an area disabled in the middle of a press
                // does not stay dim.
                sender.setOpacity(255);
                // The release bets, also after the finger slid off the area; a press ended by
                // disabling the area does not.
                if (callback && sender.isEnabled()) callback(i);
            }
        });
        button->setScale(0.9f * sy);
        // Areas sit 140 apart and roughly centred: with sy = 1 the four land at -212, -72, 68 and
        // 208 from the middle. Spacing and button scale both follow sy, so the gaps keep their
        // proportion, while the height offset is fixed.
        button->setPosition(cx - 352 * sy + 140 * i * sy, cy - 10);
        const engine::Size size = button->contentSize();
        const engine::Vec2 mid{size.width / 2, size.height / 2};
        auto bg = engine::Sprite::create("texture/hundredTable/xz_bg.png");
        bg->setPosition(mid.x, mid.y - 65);
        button->addChild(bg);
        const std::int64_t own = amount(list[n], "vm"), total = amount(list[n], "totalvm");
        // With no stake of one's own the label carries the prompt text instead of a 0.
        auto ownLabel = label(own > 0 ? utils::transNumber(own, 2) : std::string(Language::get("BANKER", "UNCLICK_TO_XZ")),
                              16, {mid.x, mid.y - 65});
        ownLabel->setName("xz_status_lab");
        button->addChild(ownLabel, 1);
        // The label is created even when its text is empty, so that it can be found by name once a
        // total comes in.
        auto totalLabel = label(total > 0 ? utils::transNumber(total, 2) : std::string(), 16, {mid.x, mid.y + 60});
        totalLabel->setName("total_xz_lab");
        button->addChild(totalLabel, 1);
        parent.addChild(button);
    }
}

void addBankerVmChips(engine::Node& parent, const json& steps, std::function<void(int step, engine::Node& item)> callback) {
    // An existing list is left as it is, so different steps take effect only after vmListView has
    // been removed from the parent.
    if (!steps.is_array() || parent.getChildByName("vmListView")) return;
    const engine::Size s = screen();
    auto list = engine::ListView::create({240, 60}, engine::ScrollView::Direction::Horizontal);
    list->setName("vmListView");
    list->setItemSize({60, 35});
    // Items centred across the list's 60 points, so the chips (taller than their items) stay
    // clear of the screen's bottom edge.
    list->setItemMargin({.bottom = (60 - 35) / 2.0f});
    list->setAnchorPoint({0.5f, 0});
    list->setPosition(s.width / 2 - 20, -2);
    engine::ListViewDelegate delegate;
    delegate.count = [steps] { return steps.size(); };
    // Held by shared pointer so that every copy of the fill function sees the same flag; filling
    // item 0 again must not add a second ring.
    auto ringMade = std::make_shared<bool>(false);  // the caller moves the one ring from then on
    delegate.fillItem = [steps, callback, ringMade](engine::ListItem& item, std::size_t index) {
        const std::int64_t value = engine::wholeNumber(steps[index]).value_or(0);
        auto chip = engine::Button::create("texture/hundredTable/chips/game_chip" + std::to_string(value) + ".png");
        chip->setTitleFontSize(22);
        chip->setScale(0.6f);
        // The chip neither swallows touches nor keeps them to itself, so a drag that begins on a
        // chip can still scroll the list.
        chip->setSwallowTouches(false);
        chip->setPropagateTouchEvents(true);
        std::weak_ptr<engine::Node> weakItem = item.weak_from_this();
        const int step = static_cast<int>(index) + 1;
        // Steps are reported counting from 1, together with the item, which gives the caller the
        // node to move the ring to.
        chip->setClickCallback([callback, weakItem, step](engine::Widget&) {
            if (auto it = weakItem.lock(); it && callback) callback(step, *it);
        });
        item.setContent(chip);
        if (index == 0 && !*ringMade) {
            *ringMade = true;
            auto ring = engine::Sprite::create("texture/hundredTable/chips/chooseRound.png");
            ring->setName("chooseRound");
            ring->setPosition(30, 35 / 2.0f);  // around the chip, which sits in the item's middle
            ring->setScale(0.95f);
            // Half a turn every 4 seconds, so a full circle takes 8.
            ring->runAction(engine::RepeatForever::create(engine::RotateBy::create(4, 180)));
            item.addChild(ring, 1);
        }
    };
    list->setDelegate(std::move(delegate));
    parent.addChild(list);
    // Must come after setDelegate, since the reload asks the delegate for the count and the items.
    list->reloadData();
}

void addCardType(MainLayer& parent, int location, int cardType) {
    if (!parent.cardStatusNode) return;
    // The place is looked up before the old badge is touched, so a failed lookup leaves the
    // current badge on the table.
    auto at = TableUtils::getCardPos(parent, location, 2, false);
    if (!at) {
        ENGINE_LOG(Warn) << "hand-type badge: no card place at location " << location;
        return;
    }
    // There is one such badge per layer, tracked by pointer instead of by name, and a call for any
    // location replaces it.
    if (parent.myCardTypeSp) parent.myCardTypeSp->removeFromParent();
    auto badge = engine::Sprite::create("#tigger-result0" + std::to_string(cardType) + ".png", {120, 40});
    badge->setScale(0.5f);
    badge->setPosition(at->x, at->y - kCardTypeBelow);
    parent.cardStatusNode->addChild(badge);
    parent.myCardTypeSp = badge;
}

void addBankerCardType(engine::Node& parent, int location, int cardType, int isWin, const engine::Node* firstCard) {
    if (!TableUtils::isSeatLocation(location)) {
        ENGINE_LOG(Warn) << "hand-type badge: no hand at location " << location;
        return;
    }
    const std::string name = "bankerCardType" + std::to_string(location);
    parent.removeChildByName(name);
    // The banker's hand uses the picture set for 1 whatever the caller passes: location 5 with
    // cardType 3 loads type_1_3.png even if isWin is 0.
    if (location == kBankerHand) isWin = 1;
    auto bg = engine::Sprite::create(kCardTypeBg, {120, 36});
    bg->setName(name);
    auto type = engine::Sprite::create("texture/hundredTable/type_" + std::to_string(isWin) + "_" +
                                           std::to_string(cardType) + ".png",
                                       {90, 30});
    type->setPosition(60, 18);
    bg->addChild(type);
    parent.addChild(bg, kCardTypeZ);
    // Without a first card the badge is still shown, but gets no position and no slide.
    if (!firstCard) return;
    // The card's position is used unconverted, so the card must share the parent's coordinate
    // space. A banker card at x = 400 gives 425 here, and the badge slides from 405 to 453.
    const float x = firstCard->position().x + (location == kBankerHand ? 25.0f : 0.0f);
    const float y = firstCard->position().y - 11;
    bg->setPosition(x - 20, y);
    bg->runAction(engine::EaseBackOut(engine::MoveTo::create(0.2, {x + 28, y})));
}

void addBankerIsWin(engine::Node& parent, int location, int isWin, float sy) {
    // The banker's own hand gets no mark, so location 5 is turned away along with invalid ones.
    if (location < 1 || location > kGuestSeats) return;
    const std::string name = "bankerIsWin" + std::to_string(location);
    parent.removeChildByName(name);
    const engine::Size s = screen();
    // The 402 is the 352 of addBankerInfo plus the 50 added back below (half the mark's width and
    // 5). With sy = 1 the mark for location 1 lands at -212 from the middle, exactly over its bet
    // area, so the two formulas have to change together.
    const float left = s.width / 2 - 402 * sy + 140 * static_cast<float>(location) * sy;
    const float bottom = s.height / 2 - 50;
    auto mark = engine::Sprite::create("texture/hundredTable/banker_win_" + std::to_string(isWin) + ".png", {60, 30});
    mark->setName(name);
    mark->setPosition(left + kAreaMarkSize.width / 2 + 5, bottom + kAreaMarkSize.height / 2);
    parent.addChild(mark, kIsWinZ);
}

void removeAllCardType(engine::Node& parent) {
    // Clears the badges of addBankerCardType, the banker's included. The badge in myCardTypeSp and
    // the marks of addBankerIsWin are not affected.
    for (int location = 1; location <= kBankerHand; ++location)
        parent.removeChildByName("bankerCardType" + std::to_string(location));
}

}  // namespace LayerTableView
