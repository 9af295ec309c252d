/*
 * Draws the seats of the card table from their JSON records and updates them in place afterwards.
 * `initPlayerViews` goes through the locations; for each seated one `initPlayerView` has
 * `addPlayerView` build the nodes and then replays the seat's hand state through the layer's card
 * methods. Each seat is a button and a badge node under `playerNode`, found again by tag, so no
 * node pointers are stored and a redraw can replace both at will. The record is the source for
 * what is shown, so callers change it first and then refresh the view.
 */
#include "table/TableSeats.h"

#include <algorithm>

#include <engine/Json.h>
#include <engine/Log.h>

#include "Constants.h"
#include "Tag.h"
#include "config_extend.h"
#include "framework_extend/StringHelpers.h"
#include "framework_extend/display.h"
#include "game.h"
#include "table/LayerTable.h"
#include "table/LayerTableView.h"
#include "table/TableUtils.h"
#include "user/LayerUserInfo.h"
#include "user/LayerGift.h"
#include "utils/Avatar.h"
#include "utils/Format.h"
#include "utils/PlayerValues.h"

using nlohmann::json;
namespace PS = Constants::PLAYER_GAME_STATE;

namespace TableSeats {
namespace {

constexpr const char* kOwnSeatBg = "#table_user_bg_self.png";
constexpr const char* kSeatBg = "#table_user_bg.png";
constexpr const char* kGiftImage = "texture/table/liwuBtn.png";
constexpr const char* kCoinFrame = "#table_icon_vm.png";
constexpr const char* kStakeBgFrame = "#table_fllowvm_bg.png";
constexpr const char* kReadyFrame = "#table_ready_icon.png";
constexpr engine::Size kReadySize{56, 28};
constexpr int kReadyZ = 20;
constexpr float kAmountSize = 15;
constexpr std::uint8_t kPressedOpacity = 180;

//                       avatar     name      size  left   gold       left   vip         gift  at        mirror  stakeBg     coin        stake
const SeatLayout kOwn{{-53, 0}, {-7, 20}, 16, true, {-5, -15}, true, {-66, -28}, false, {0, 0}, false, {106, -25}, {116, -25}, {133, -25}};
// Avatar, name and gold offsets count from the button's centre, the others from the badge node at
// the seat position. The stake group points towards the table's middle: at level 1 its background
// is 120 * 0.6 = 72 wide and anchored at its left edge, so it covers -150 to -78 here and 70 to
// 142 on the left side.
const SeatLayout kRight{{0, 0}, {0, 50}, 12, false, {0, -50}, false, {-13, -28}, true, {-50, 0}, true, {-150, -43}, {-140, -43}, {-123, -43}};
const SeatLayout kLeft{{0, 0}, {0, 50}, 12, false, {0, -50}, false, {-13, -28}, true, {50, 0}, false, {70, -43}, {80, -43}, {97, -43}};

// An empty result equals none of the `PS` states, so a record without a readable state falls
// through every comparison below.
std::optional<int> stateOf(const json& record) {
    const auto state = utils::wholeField(record, "gameState");
    return state ? std::optional<int>(static_cast<int>(*state)) : std::nullopt;
}


std::string vipImage(std::int64_t level) { return "texture/vip/VIP" + std::to_string(level) + ".png"; }

void dimWhilePressed(engine::Button& button) {
    button.setTouchCallback([](engine::Widget& sender, engine::Widget::TouchEventType type) {
        using T = engine::Widget::TouchEventType;
        if (type == T::Began) sender.setOpacity(kPressedOpacity);
        // Canceled is handled as well, or a touch that is broken off would leave the button
        // dimmed.
        if (type == T::Ended || type == T::Canceled) sender.setOpacity(255);
    });
}

// Badge tags are shifted by 100, so location 3 has button 3 and badge 103 and the two lookups
// never meet.
engine::NodePtr badgeOf(LayerTable& layer, int location) {
    return layer.playerNode ? layer.playerNode->getChildByTag(kBadgeTagBase + location) : nullptr;
}

engine::NodePtr buttonOf(LayerTable& layer, int location) {
    return layer.playerNode ? layer.playerNode->getChildByTag(location) : nullptr;
}

// Places a child of the seat button at an offset from the seat's centre.
void onButton(engine::Node& button, const engine::NodePtr& child, engine::Vec2 offset, int z, int tag) {
    // Half the button's size turns a centre offset into a position in the button: with a size of
    // 120 by 140, the offset {0, 50} becomes {60, 120}.
    const engine::Size size = button.contentSize();
    child->setPosition(size.width / 2 + offset.x, size.height / 2 + offset.y);
    button.addChild(child, z, tag);
}

void addVipIcon(engine::Node& badge, const SeatLayout& layout, std::int64_t level) {
    // The old icon goes first, since `updatePlayerVmLabel` calls this again on a badge that may
    // already have one.
    badge.removeChildByTag(TAG::VIP_ICON);
    auto icon = engine::Sprite::create(vipImage(level), {36, 18});
    icon->setPosition(layout.vip);
    badge.addChild(icon, 0, TAG::VIP_ICON);
}

void addStake(engine::Node& badge, const SeatLayout& layout, std::int64_t stake) {
    // An unset level, or one below 1, counts as 1. The background grows by 10 a level before
    // scaling: 120 at level 1, 140 at level 3.
    const int level = std::max(1, game.tableLevel.value_or(1));
    auto bg = engine::Scale9Sprite::create(kStakeBgFrame, {}, {static_cast<float>(level * 10 + 110), 30});
    bg->setAnchorPoint({0, 0.5f});
    bg->setScale(0.6f);
    bg->setPosition(layout.stakeBg);
    badge.addChild(bg, 0, TAG::FOLLOW_VM_BG);
    auto coin = engine::Sprite::create(kCoinFrame, {24, 24});
    coin->setScale(0.7f);
    coin->setPosition(layout.coin);
    badge.addChild(coin, 1, TAG::GAMING_VM_SP);
    auto label = display::newTTFLabel(utils::transNumber4(stake), kAmountSize);
    label->setAnchorPoint({0, 0.5f});
    label->setPosition(layout.stake);
    badge.addChild(label, 1, TAG::GAMING_VM);
    // The three nodes exist even for a stake of 0 and are merely hidden, because
    // `updatePlayerVmLabel` only looks them up and switches them; it does not create any.
    for (const engine::NodePtr& n : {engine::NodePtr(bg), engine::NodePtr(coin), engine::NodePtr(label)})
        n->setVisible(stake > 0);
}

}  // namespace

// Every location other than the own one, 1 and 2 gets the left layout, so the result is a valid
// reference for any number.
const SeatLayout& layoutFor(int location) {
    if (location == LayerTable::kOwnLocation) return kOwn;
    return location == 1 || location == 2 ? kRight : kLeft;
}

void insertPlayer(LayerTable& layer, int location, json player) {
    // The own location is refused too: this path is for other players' seats only.
    if (location < 1 || location >= LayerTable::kOwnLocation || !player.is_object()) {
        ENGINE_LOG(Warn) << "seat notice: no newcomer's seat at location " << location;
        return;
    }
    // These fields overwrite whatever the notice carried, so a newcomer starts without a stake or
    // a part in the running hand. `player` is a copy, so the caller's record stays unchanged.
    player["gamingVm"] = 0;
    player["location"] = location;
    player["isBlind"] = true;
    player["gameState"] = PS::WATCHING;
    // Indexing by a string key throws on JSON that is neither null nor an object, so anything else
    // is replaced by an empty object first.
    if (!layer.players.is_object()) layer.players = json::object();
    layer.players[std::to_string(location)] = std::move(player);
}

void addPlayerView(LayerTable& layer, int location) {
    if (!layer.playerNode) return;
    if (!TableUtils::isSeatLocation(location)) {
        ENGINE_LOG(Warn) << "seat view: no location " << location;
        return;
    }
    // Both nodes are removed before the record is read. This is how a vacated seat vanishes, and
    // it keeps a redraw from stacking a second set on the first.
    layer.playerNode->removeChildByTag(location);
    layer.playerNode->removeChildByTag(kBadgeTagBase + location);
    const json* record = layer.seat(location);
    if (!record || !record->is_object()) return;

    const SeatLayout& layout = layoutFor(location);
    const bool own = location == LayerTable::kOwnLocation;
    // A location without a stored position falls back to a default `Vec2`.
    const engine::Vec2 at = game.playerPositions.count(location) ? game.playerPositions.at(location) : engine::Vec2{};

    auto button = engine::Button::create(own ? kOwnSeatBg : kSeatBg);
    button->setPosition(at);
    // The layer holds these buttons through `playerNode`, so their callbacks keep only a weak
    // pointer to it.
    std::weak_ptr<engine::Node> weak = layer.weak_from_this();
    button->setClickCallback([weak, location](engine::Widget&) {
        if (auto self = std::dynamic_pointer_cast<LayerTable>(weak.lock())) openPlayerCard(*self, location);
    });

    const std::int64_t stake = utils::wholeField(*record, "gamingVm").value_or(0);
    auto name = display::newTTFLabel(
        stringex::getShortName(engine::stringField(*record, "nickname"), kNameWidth, kNameShown), layout.nameSize);
    if (layout.nameFromLeft) name->setAnchorPoint({0, 0.5f});
    onButton(*button, name, layout.name, 1, TAG::PLAYER_NAME);
    if (auto avatar = utils::getTablePlayerIcon(utils::AvatarRecord::of(*record))) {
        // Scales the picture to a common width of 64 / 0.85, about 75.3: one 128 wide gets a
        // factor near 0.59. The width test avoids a division by zero.
        if (avatar->contentSize().width > 0) avatar->setScale(kAvatarWidth / avatar->contentSize().width);
        onButton(*button, avatar, layout.avatar, 0, TAG::PLAYER_ICON);
    }
    auto gold = display::newTTFLabel(utils::transNumber4(utils::wholeField(*record, "vm").value_or(0)), kAmountSize);
    if (layout.goldFromLeft) gold->setAnchorPoint({0, 0.5f});
    onButton(*button, gold, layout.gold, 1, TAG::PLAYER_VM);

    auto badge = engine::Node::create();
    badge->setPosition(at);
    // The gift button needs three things: another player's seat, a layout with a gift place and
    // the channel switch.
    if (!own && layout.gift && channelSwitchOn("EXPRESSION_FLAG")) {
        auto gift = engine::Button::create(kGiftImage);
        gift->setPosition(layout.giftAt);
        gift->setFlippedX(layout.giftMirrored);
        dimWhilePressed(*gift);
        gift->setClickCallback([weak, location](engine::Widget&) {
            if (auto self = std::dynamic_pointer_cast<LayerTable>(weak.lock())) openGift(*self, location);
        });
        badge->addChild(gift, 1, TAG::GIFT_BTN);
    }
    addStake(*badge, layout, stake);
    if (const auto vip = utils::wholeField(*record, "vipType"); vip && *vip > 0) addVipIcon(*badge, layout, *vip);
    const auto owner = utils::wholeField(layer.tableInfo(), "owner");
    // The owner has to be a positive id; a record without a `uid` gives an empty value and cannot
    // match it.
    if (owner && *owner > 0 && owner == utils::wholeField(*record, "uid"))
        LayerTableView::updateCreatePos(*badge, location);

    layer.playerNode->addChild(badge, kBadgeZ, kBadgeTagBase + location);
    layer.playerNode->addChild(button, kButtonZ, location);
}

// Redraws the seat and then brings it to the state the hand has reached: ready mark, cards in
// play, or cards given up or lost. A watching seat keeps just the plain view.
void initPlayerView(LayerTable& layer, int location) {
    addPlayerView(layer, location);
    json* record = layer.seat(location);
    if (!record || !record->is_object()) return;
    const bool own = location == LayerTable::kOwnLocation;
    if (own) {
        // Cleared first and set again below only if the own state is one of the playing ones, so
        // an earlier hand's value does not linger.
        game.myInplaying = false;
        // A first card above 0 means the own cards are known, so the record can no longer count as
        // blind.
        if (!game.myTableCards.empty() && game.myTableCards.front() > 0) (*record)["isBlind"] = false;
    }
    const std::optional<int> state = stateOf(*record);
    const bool ownCards = own && !game.myTableCards.empty() && game.myTableCards.front() > 0;
    const json ownHand(game.myTableCards);
    if (state == PS::READY) {
        layer.playerReady(location);
    } else if (TableUtils::isInPlayingStatus(state).value_or(false)) {
        layer.addPlayerCard(location);
        layer.inPlaying = true;
        if (own) game.myInplaying = true;
        // The own seat goes by the known cards, the others by their state. An all-in player with
        // known own cards therefore gets both the cards and the all-in display, while another seat
        // in ALLIN gets only the latter.
        const bool lookedAt = own ? ownCards : state == PS::LOOKCARD;
        if (lookedAt && own) layer.showSeeCard(location, ownHand);
        if (lookedAt && !own) layer.showCardStatus(location, "see");
        if (state == PS::ALLIN) {
            layer.allInLocal = location;
            layer.showAllIn(location);
        }
    } else if (state == PS::GIVE_UP || state == PS::LOSE) {
        layer.addPlayerCard(location);
        // The own hand, if known, is shown before the give-up or lose treatment is applied to the
        // cards.
        if (ownCards) layer.showCards(location, ownHand);
        if (state == PS::GIVE_UP) {
            layer.playCardToLose(location, false);
            layer.showCardStatus(location, "giveup");
        } else {
            layer.setCardToLoseStatus(location, false);
            layer.showCardStatus(location, "lose");
        }
    }
}

// Puts the ready mark on a seat that is already drawn; with no button there it logs and leaves.
// Removing an earlier mark first means repeated notices still leave just one.
void playerReady(LayerTable& layer, int location) {
    auto button = TableUtils::isSeatLocation(location) ? buttonOf(layer, location) : nullptr;
    if (!button) {
        ENGINE_LOG(Info) << "ready mark: no seat at location " << location;
        return;
    }
    button->removeChildByTag(TAG::READY_STATUS);
    auto mark = engine::Sprite::create(kReadyFrame, kReadySize);
    const engine::Size size = button->contentSize();
    // The offsets follow the avatar, which sits left of the centre on the own seat and in the
    // centre on the others. With z 20 the mark lies above the avatar and the labels.
    const engine::Vec2 offset = location == LayerTable::kOwnLocation ? engine::Vec2{-50, -5} : engine::Vec2{0, -15};
    mark->setPosition(size.width / 2 + offset.x, size.height / 2 + offset.y);
    button->addChild(mark, kReadyZ, TAG::READY_STATUS);
}

void cleanPlayerReady(LayerTable& layer, int location) {
    if (auto button = TableUtils::isSeatLocation(location) ? buttonOf(layer, location) : nullptr)
        button->removeChildByTag(TAG::READY_STATUS);
}

void initPlayerViews(LayerTable& layer) {
    // Reset here because `initPlayerView` only ever sets it to true, for any seat found in the
    // hand.
    layer.inPlaying = false;
    for (int location = 1; location <= LayerTable::kSeats; ++location)
        if (layer.seat(location)) initPlayerView(layer, location);
    // Dimming needs a second pass: whether a hand runs is known only after the last seat, as
    // location 1 may be watching while location 4 plays. Without a hand no seat's opacity is
    // touched.
    if (!layer.inPlaying) return;
    for (int location : layer.seatedLocations()) {
        const std::optional<int> state = stateOf(*layer.seat(location));
        const bool lit = state == PS::READY || TableUtils::isInPlayingStatus(state).value_or(false);
        TableUtils::setPlayerBtnState(layer, location,
                                      lit ? Constants::OPACITY::NOTRANSPARENT : Constants::OPACITY::HALFTRANSPARENT);
    }
}

// Refreshes the gold and stake from the record without rebuilding the seat; `bRefresh` also brings
// the VIP icon up to date.
void updatePlayerVmLabel(LayerTable& layer, int location, bool bRefresh) {
    auto button = TableUtils::isSeatLocation(location) ? buttonOf(layer, location) : nullptr;
    // The record is fetched only if the button exists, so an undrawn seat and an empty one share
    // the same exit.
    json* record = button ? layer.seat(location) : nullptr;
    if (!record || !record->is_object()) {
        ENGINE_LOG(Info) << "seat labels: no seat at location " << location;
        return;
    }
    const std::int64_t vm = utils::wholeField(*record, "vm").value_or(0);
    if (auto gold = std::dynamic_pointer_cast<engine::Label>(button->getChildByTag(TAG::PLAYER_VM)))
        gold->setString(utils::transNumber4(vm));
    if (location == LayerTable::kOwnLocation) game.player["vm"] = vm;  // the same record; kept for clarity

    auto badge = badgeOf(layer, location);
    if (!badge) return;
    std::int64_t stake = utils::wholeField(*record, "gamingVm").value_or(0);
    if (stake > 0) {
        // The stake may not exceed the pot. With a stake of 500 and a pot of 300 the label shows
        // 300, and the record is changed to 300 as well, so later readers see the same amount.
        // Without a readable pot the stake stands.
        const auto pot = utils::wholeField(layer.tableInfo(), "tableVm");
        if (pot && *pot < stake) {
            stake = *pot;
            (*record)["gamingVm"] = stake;
        }
    }
    if (auto label = std::dynamic_pointer_cast<engine::Label>(badge->getChildByTag(TAG::GAMING_VM)))
        label->setString(utils::transNumber4(stake));
    // Background, coin and label switch together, so a stake falling to 0 leaves no empty box
    // behind.
    for (int tag : {TAG::GAMING_VM, TAG::FOLLOW_VM_BG, TAG::GAMING_VM_SP})
        if (auto n = badge->getChildByTag(tag)) n->setVisible(stake > 0);

    if (!bRefresh) return;
    const std::int64_t vip = utils::wholeField(*record, "vipType").value_or(0);
    if (vip > 0) {
        addVipIcon(*badge, layoutFor(location), vip);
    } else if (auto icon = badge->getChildByTag(TAG::VIP_ICON)) {
        icon->setVisible(false);  // an expired VIP shows no icon
    }
}

// The own card gets a callback that refreshes the own info on the layer; another player's card
// gets both table positions as JSON text instead. Without a record or a `tipLayer` the tap does
// nothing.
void openPlayerCard(LayerTable& layer, int location) {
    const json* record = layer.seat(location);
    if (!record || !game.tipLayer) return;
    const std::int64_t ownUid = utils::ownUid().value_or(0);
    std::shared_ptr<LayerUserInfo> card;
    if (location == LayerTable::kOwnLocation) {
        std::weak_ptr<engine::Node> weak = layer.weak_from_this();
        card = std::make_shared<LayerUserInfo>(true, *record, location, ownUid, std::string(), [weak] {
            if (auto self = std::dynamic_pointer_cast<LayerTable>(weak.lock())) self->updateMyInfo();
        });
    } else {
        // An unset own position is passed as JSON null rather than as a number.
        const json extra = {{"pos", layer.selfPos ? json(*layer.selfPos) : json()},
                            {"targetPos", record->value("pos", json())}};
        card = std::make_shared<LayerUserInfo>(false, *record, location, ownUid,
                                               engine::jsonText(extra), nullptr);
    }
    // Taking away the card with the same tag first keeps at most one open, and `layerview` then
    // refers to the newest.
    game.tipLayer->removeChildByTag(kUserInfoTag);
    game.tipLayer->addChild(card, kUserInfoZ, kUserInfoTag);
    layer.layerview = card;
}

void openGift(LayerTable& layer, int location) {
    const json* record = layer.seat(location);
    // Repeats the rule of `addPlayerView` that the own seat has no gifts, so a direct call for it
    // is ignored too.
    if (!record || !game.tipLayer || location == LayerTable::kOwnLocation) return;
    const std::int64_t ownUid = utils::ownUid().value_or(0);
    game.tipLayer->addChild(
        LayerGift::create(LayerGift::kPaidExpression, location, ownUid, utils::wholeField(*record, "uid").value_or(0)),
        kGiftZ);
}

}  // namespace TableSeats
