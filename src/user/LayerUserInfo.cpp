/*
 * Builds the player card and runs its actions. Entering the scene creates the panel, gift row and
 * buttons, then fills in the base info from the record at hand and, when that lacks detail, asks
 * the server for more. The first base info call creates the labels and later ones only rewrite
 * some of them, finding them by name in `labels_`. `record_` holds the shown player's data, which
 * the actions read together with the shared `game` state. Most actions close the card once they
 * have handed over to another layer or sent their request.
 */
#include "user/LayerUserInfo.h"

#include <algorithm>
#include <array>

#include "Constants.h"
#include "LanguageConfig.h"
#include "config_extend.h"
#include "dialog/LayerSafeBoxTable.h"
#include "engine/Actions.h"
#include "engine/ClippingNode.h"
#include "engine/Director.h"
#include "engine/Json.h"
#include "framework_extend/StringHelpers.h"
#include "game.h"
#include "net/Net.h"
#include "table/SceneTableCalls.h"
#include "user/AddFriendGiftLayer.h"
#include "user/GenderMark.h"
#include "user/LayerFriendRelevant.h"
#include "user/LayerGift.h"
#include "user/LayerInteractive.h"
#include "user/LayerSalesGift.h"
#include "utils/Avatar.h"
#include "utils/Format.h"
#include "utils/Login.h"
#include "utils/PlayerValues.h"
#include "utils/Toast.h"
#include "utils/UnixClock.h"

using json = nlohmann::json;

namespace {

constexpr const char* kSell = "变卖礼物";
constexpr const char* kWithdraw = "取 钱";
constexpr const char* kGift = "赠送礼物";
constexpr const char* kAddFriend = "添加好友";
constexpr const char* kKick = "踢出桌子";
constexpr const char* kDelete = "删除好友";
constexpr engine::Color3B kInk{70, 40, 20};
constexpr float kLineHeight = 24;

void toast(const std::string& text) { utils::showToast(text); }
void toastKey(std::string_view key) { utils::showToast(std::string(Language::get(key))); }


// A signature of "0" counts as none, just like empty or missing text.
bool isEmptySignature(const json& record) {
    const std::string s = engine::textField(record, "descr");
    return s.empty() || s == "0";
}

// Missing or unreadable numbers become 0 here; code that must tell missing from zero calls
// `wholeField` itself.
std::int64_t whole(const json& record, const char* name) { return utils::wholeField(record, name).value_or(0); }

}  // namespace

// The dimmed full-screen layer with the panel; a tap outside the panel closes the card.
class LayerUserInfo::Panel : public dialog::PanelPopup {
public:
    // The panel keeps a plain reference to the card that owns it. The using lines make the two add
    // methods public so that the card can fill the panel.
    explicit Panel(LayerUserInfo& card) : PanelPopup(kPanel, ""), card_(card) {}
    using PanelPopup::addButton;
    using PanelPopup::addLabel;

private:
    // Goes through the card's own close so that its close callback runs and the whole card leaves,
    // not just the panel.
    void onOutsideTap() override { card_.close(); }
    LayerUserInfo& card_;
};

// For example, code 1 in the hall gives gift and delete, but at a table gift and kick, since kick
// takes the place of delete. Code 4 keeps delete even at a table. Code 0 gets the friend button
// only at a table with the FRIENDS_FLAG switch on, while codes 2 and 3 get it anywhere. An unknown
// code gives no buttons.
std::vector<std::string> LayerUserInfo::buttonsFor(bool me, int code, std::optional<int> scene) {
    if (me) return {kSell, kWithdraw};
    if (code == 10) return {kGift};
    if (code < 0 || code > 4) return {};
    const bool table = scene == Constants::GAME_STATE::IN_TABLE;
    std::vector<std::string> buttons = {kGift};
    if (code != 4 && (code == 2 || code == 3 || (channelSwitchOn("FRIENDS_FLAG") && table)))
        buttons.push_back(kAddFriend);
    if (table && code != 4)
        buttons.push_back(kKick);
    else if (code == 1 || code == 4)
        buttons.push_back(kDelete);
    return buttons;
}

LayerUserInfo::LayerUserInfo(bool me, const json& player, int location_, std::int64_t uid, std::string extend,
                             std::function<void()> cb, int code, std::function<void()> onClose)
    : isSelf(me),
      location(location_),
      ownUid(uid),
      extra(std::move(extend)),
      refresh(std::move(cb)),
      closeCb(std::move(onClose)),
      code_(code) {
    setName("LayerUserInfo");
    // Anything but an object is replaced by an empty one, because the later `value` and `contains`
    // lookups rely on `record_` being an object.
    record_ = player.is_object() ? player : json::object();
    shownUid_ = whole(record_, "uid");
}

void LayerUserInfo::onEnter() {
    PlayerInfoScreen::onEnter();
    // The card may enter the scene more than once; the flag keeps it from building a second panel
    // and asking again.
    if (started_) return;
    started_ = true;
    // The panel must exist before the rows, buttons and base info, which all add their nodes to
    // it.
    frame_ = std::make_shared<Panel>(*this);
    addChild(frame_);
    buildGiftRow();
    buildButtons();
    // The own card is first drawn from the player's live record, so gold and name come from there.
    // The `record_` pass below then only redraws the address, signature and VIP badge.
    if (isSelf) addBaseInfo(game.player);

    // A record counts as detailed when it has both a real signature and a non-null `rm`; lacking
    // either one leads to a request, provided the uid is above 0.
    const bool carriesDetail = !isEmptySignature(record_) && record_.contains("rm") && !record_["rm"].is_null();
    if (carriesDetail) {
        applyDetail(record_);
    } else if (shownUid_ > 0) {
        std::weak_ptr<LayerUserInfo> weak = std::static_pointer_cast<LayerUserInfo>(shared_from_this());
        Net.reqUserDetail(shownUid_, [weak](int result, const json& list) {
            auto self = weak.lock();
            // The reply may come after the card has closed, and its record must belong to the
            // shown uid; otherwise it is dropped and the card keeps what it shows.
            if (!self || !self->parent() || result != 1 || !list.is_array() || list.empty()) return;
            if (whole(list[0], "uid") != self->shownUid_) return;
            self->applyDetail(list[0]);
        });
    }
    addBaseInfo(record_);
}

void LayerUserInfo::close() {
    // Holds the card alive to the end of the method, since the callback or the removal may drop
    // the last other reference. The callback runs while the card is still attached.
    auto self = shared_from_this();
    if (closeCb) closeCb();
    removeFromParent();
}

namespace {
constexpr const char* kGiftSlotImage = "texture/myinfo/gift_slot.png";
constexpr engine::Rect kGiftSlotInsets{16, 16, 72, 108};  // the slot picture is 104 x 140
constexpr engine::Size kGiftSlot{72, 64};
constexpr engine::Color3B kGiftCountColour{255, 230, 150};
}  // namespace

// Slots stand at x 95, 185, 275, 365 and 455 for gifts 1 to 5. Each count label is registered as
// "giftCount" plus the id, the name under which the count writer finds it.
void LayerUserInfo::buildGiftRow() {
    for (int id = 1; id <= 5; ++id) {
        // A slot per gift: the picture in its upper part, the count under it, both inside.
        const float x = 95 + (id - 1) * 90.0f;
        auto slot = engine::Scale9Sprite::create(kGiftSlotImage, kGiftSlotInsets, kGiftSlot);
        slot->setName("giftSlot" + std::to_string(id));
        slot->setPosition({x, 112});
        frame_->panel()->addChild(slot, 1);
        auto picture = engine::Sprite::create(LayerInteractive::giftPicture(id), {44, 44});
        picture->setPosition({x, 122});
        frame_->panel()->addChild(picture, 2);
        auto count = frame_->addLabel("0", 16, {x, 91});
        count->setTextColor(kGiftCountColour);  // light on the slot's dark ground
        count->setName("giftCount" + std::to_string(id));
        labels_["giftCount" + std::to_string(id)] = count;
    }
    writeGiftCounts(record_.value("gift", json()));
}

// Entry 0 belongs to gift 1. Labels start at "0", so only positive numbers are written; a value
// that is no array, such as the null passed for a missing field, changes nothing.
void LayerUserInfo::writeGiftCounts(const json& gifts) {
    if (!gifts.is_array()) return;
    for (std::size_t i = 0; i < 5 && i < gifts.size(); ++i) {
        const auto n = gifts[i].is_number() ? engine::wholeNumber(gifts[i]) : std::nullopt;
        if (n && *n > 0) setText("giftCount" + std::to_string(i + 1), std::to_string(*n));
    }
}

void LayerUserInfo::buildButtons() {
    using Action = void (LayerUserInfo::*)();
    // Titles double as keys: each title that `buttonsFor` can return needs an entry here, or its
    // button would call a null member pointer.
    static const std::pair<const char*, Action> kActions[] = {
        {kSell, &LayerUserInfo::sellGifts},       {kWithdraw, &LayerUserInfo::withdraw},
        {kGift, &LayerUserInfo::sendGift},        {kAddFriend, &LayerUserInfo::addFriend},
        {kKick, &LayerUserInfo::kick},            {kDelete, &LayerUserInfo::deleteFriend},
    };
    const auto titles = buttonsFor(isSelf, code_, game.currentScene);
    const float gap = 130;
    // Centres the row for any number of buttons: with three, 280 - 130 = 150, so they stand at
    // 150, 280 and 410; with two, at 215 and 345.
    float x = kPanel.width / 2 - gap * (static_cast<float>(titles.size()) - 1) / 2;
    for (const std::string& title : titles) {
        Action action = nullptr;
        for (const auto& [t, a] : kActions)
            if (title == t) action = a;
        frame_->addButton(title, {x, 40}, {120, 46}, [this, action] { (this->*action)(); }, title);
        x += gap;
    }
}

// ---------------------------------------------------------------------------------------------
// Base info

std::shared_ptr<engine::Label> LayerUserInfo::lineLabel(const std::string& name, float width, engine::Vec2 at) {
    // The label moves inside a clipping node as wide as the line, so the overflowing part of the
    // text stays hidden while it scrolls.
    auto clip = engine::ClippingNode::create();
    clip->setContentSize({width, kLineHeight});
    clip->setAnchorPoint({0, 0.5f});
    clip->setPosition(at);
    clip->setName(name + "Line");
    frame_->panel()->addChild(clip, 2);
    display::LabelOptions look;
    look.color = kInk;
    auto label = display::newTTFLabel("", 17, look);
    label->setAnchorPoint({0, 0.5f});
    label->setPosition({0, kLineHeight / 2});
    label->setName(name);
    clip->addChild(label);
    labels_[name] = label;
    // An entry in `lineWidths_` is what marks a name as a scrolling line, so that `setText` passes
    // it on to `setLine`.
    lineWidths_[name] = width;
    return label;
}

// Names without a label are ignored. The ticket label, for one, exists only with its channel
// switch on, so callers need not check the switch.
void LayerUserInfo::setText(const std::string& name, const std::string& text) {
    auto it = labels_.find(name);
    if (it == labels_.end()) return;
    if (lineWidths_.count(name)) return setLine(name, text);
    it->second->setString(text);
}

// New text stops the line's marquee and starts it again from the start when it overflows.
void LayerUserInfo::setLine(const std::string& name, const std::string& text) {
    auto label = std::dynamic_pointer_cast<display::TTFLabel>(labels_[name]);
    if (!label) return;
    // The old marquee must stop before the position is reset, or it would go on moving the new
    // text by the old distance.
    label->stopAllActions();
    label->setPosition({0, kLineHeight / 2});
    label->setString(text);
    const float overflow = label->width() - lineWidths_[name];
    if (overflow <= 0) return;
    // A text 240 wide on the 185 address line overflows by 55, so each way takes 55 / 20 = 2.75
    // seconds, with a pause at both ends.
    const double travel = overflow / kMarqueeSpeed;
    label->runAction(engine::RepeatForever::create(engine::Sequence::create({
        engine::MoveBy::create(travel, {-overflow, 0}), engine::DelayTime::create(kMarqueeWait),
        engine::MoveBy::create(travel, {overflow, 0}), engine::DelayTime::create(kMarqueeWait)})));
}

// Replaces the badge rather than changing it; a negative type just removes it. The badge hangs on
// the avatar frame, so nothing is drawn before that exists.
void LayerUserInfo::setVip(std::int64_t vipType) {
    if (vipBadge_) vipBadge_->removeFromParent();
    vipBadge_.reset();
    if (vipType < 0 || !avatarFrame_) return;
    vipBadge_ = engine::Sprite::create("texture/vip/VIP" + std::to_string(vipType) + ".png", {36, 18});
    vipBadge_->setName("vip");
    vipBadge_->setPosition({50, 8});
    avatarFrame_->addChild(vipBadge_, 3);
}

void LayerUserInfo::addBaseInfo(const json& record) {
    if (baseDrawn_)
        redrawBaseInfo(record);
    else
        drawBaseInfo(record);
}

void LayerUserInfo::drawBaseInfo(const json& record) {
    baseDrawn_ = true;
    // Adds a left-aligned label and registers it by name, which lets later detail replies reach it
    // through `setText`.
    auto add = [this](const std::string& name, const std::string& text, engine::Vec2 at, float size = 18) {
        auto label = frame_->addLabel(text, size, at, {0, 0.5f});
        label->setName(name);
        labels_[name] = label;
    };
    // Avatar with its frame; the VIP badge sits on the frame.
    avatarFrame_ = engine::Node::create();
    avatarFrame_->setPosition({28, 176});
    frame_->panel()->addChild(avatarFrame_, 2);
    std::weak_ptr<LayerUserInfo> weak = std::static_pointer_cast<LayerUserInfo>(shared_from_this());
    const int seat = static_cast<int>(whole(record, "location"));
    // The picture may load after the card is gone, hence the weak reference. Once it is shown, the
    // seat's own picture is redrawn too, but only for a record with a seat location above 0.
    auto avatar = utils::getTablePlayerIcon(utils::AvatarRecord::of(record), [weak, seat](std::optional<bool> shown) {
        auto self = weak.lock();
        if (!self || !shown || !*shown || seat <= 0) return;
        table::redrawSeatPicture(seat);
    });
    avatar->setAnchorPoint({0, 0});
    // Scales the avatar to 100 wide; a picture without a width is left alone to avoid dividing by
    // zero. The border is centred on it at 108 wide, so it reaches 4 points past each side.
    if (avatar->contentSize().width > 0) avatar->setScale(100 / avatar->contentSize().width);
    avatarFrame_->addChild(avatar, 1);
    auto border = engine::Sprite::create("texture/common/player_icon_border.png", {104, 104});
    border->setAnchorPoint({0.5f, 0.5f});
    border->setPosition({50, 50});
    if (border->contentSize().width > 0) border->setScale(108 / border->contentSize().width);
    avatarFrame_->addChild(border, 2);

    const std::string nickname = engine::textField(record, "nickname");
    add("nickname", stringex::getShortName(nickname, 12, 10), {175, 300}, 20);
    auto gender = engine::Sprite::create(user::genderMark(whole(record, "gender")), {24, 24});
    gender->setName("gender");
    if (gender->contentSize().width > 0) gender->setScale(24 / gender->contentSize().width);
    gender->setPosition({158, 300});
    frame_->panel()->addChild(gender, 2);
    add("uid", "UID:" + std::to_string(whole(record, "uid")), {300, 300});
    frame_->addLabel("金币:", 17, {150, 268}, {0, 0.5f});
    add("gold", std::to_string(whole(record, "vm")), {195, 268});
    frame_->addLabel("钻石:", 17, {300, 268}, {0, 0.5f});
    add("diamond", record.contains("rm") ? engine::textField(record, "rm") : std::string(), {345, 268});
    if (channelSwitchOn("TICKET_MARKET")) {
        frame_->addLabel("奖券:", 17, {420, 268}, {0, 0.5f});
        add("ticket", record.contains("ticket") ? engine::textField(record, "ticket") : std::string(), {465, 268});
    }
    // Passes the optional itself, so the fortune lookup can tell a missing gold value from 0.
    const auto& fortune = utils::getPlayerFortuneLevel(utils::wholeField(record, "vm"));
    add("fortune", std::string(fortune.title), {150, 236});
    add("charm", "魅力: " + utils::transNumber3(whole(record, "charm"), 2), {300, 236});
    frame_->addLabel("地址：", 17, {150, 204}, {0, 0.5f});
    lineLabel("address", kAddressWidth, {200, 204});
    setLine("address", engine::textField(record, "address"));
    frame_->addLabel("个性签名：", 17, {150, 172}, {0, 0.5f});
    lineLabel("signature", kSignatureWidth, {235, 172});
    if (isEmptySignature(record)) {
        setLine("signature", "");
        // Stores the empty signature only when drawing from `record_` itself, turning a "0" there
        // into empty text; a draw from another record leaves `record_` alone.
        if (&record == &record_) record_["descr"] = "";
    } else {
        setLine("signature", engine::textField(record, "descr"));
    }
    // A missing VIP type becomes -1, which means no badge, whereas 0 would load the VIP0 picture.
    setVip(utils::wholeField(record, "vipType").value_or(-1));
}

// Touches only address, signature and VIP badge; name, gold and the rest stay as first drawn. A
// record without an address or VIP type keeps the shown one, but a missing signature is replaced
// by the default text. Address and signature are also written back to `record_`.
void LayerUserInfo::redrawBaseInfo(const json& record) {
    if (record.contains("address") && !record["address"].is_null()) {
        const std::string address = engine::textField(record, "address");
        setLine("address", address);
        record_["address"] = address;
    }
    std::string signature = engine::textField(record, "descr");
    if (signature.empty() || signature == "0") signature = std::string(Language::get("USER_DEFAULT_SIGN"));
    setLine("signature", signature);
    record_["descr"] = signature;
    if (auto vip = utils::wholeField(record, "vipType")) setVip(*vip);
}

void LayerUserInfo::applyDetail(const json& detail) {
    // Redrawing writes to `record_`, so reading from a copy keeps the detail unchanged while it is
    // being applied.
    const json copy = detail;  // the detail may be the shown record itself
    addBaseInfo(copy);
    if (copy.contains("gift")) record_["gift"] = copy["gift"];
    // Diamonds, tickets and gift counts are written here because a redraw of the base info skips
    // them.
    setText("diamond", engine::textField(copy, "rm"));
    setText("ticket", engine::textField(copy, "ticket"));
    writeGiftCounts(copy.value("gift", json()));
}

void LayerUserInfo::updateInfo(const json& record) {
    // Before the first draw there are no labels to update, so early records are ignored too.
    if (!record.is_object() || !baseDrawn_) return;
    const auto uid = utils::wholeField(record, "uid");
    if (!uid || *uid != shownUid_) return;
    addBaseInfo(record);
}

// ---------------------------------------------------------------------------------------------
// Actions

void LayerUserInfo::sendGift() {
    // The picker gets all it needs as arguments, so the card can close at once. Only cards with
    // codes 0 to 4 give it a tag by which it can be found later; the lobby lists' code 10 adds it
    // untagged.
    auto picker = LayerGift::create(LayerGift::kGift, location, ownUid, shownUid_, extra);
    if (game.alertLayer) {
        if (code_ >= 0 && code_ <= 4)
            game.alertLayer->addChild(picker, kGiftPickerZ, kGiftPickerTag);
        else
            game.alertLayer->addChild(picker, kGiftPickerZ);
    }
    close();
}

void LayerUserInfo::addFriend() {
    const std::string key = std::to_string(shownUid_);
    if (game.friendList.is_array())
        for (const json& f : game.friendList)
            if (utils::wholeField(f, "uid") == shownUid_) return toast("你们已经是好友了");
    // In the hall a gift layer takes over and the card stays open beneath it; the waiting times
    // below apply only elsewhere.
    if (game.currentScene == Constants::GAME_STATE::IN_HALL) {
        if (game.tipLayer) game.tipLayer->addChild(AddFriendGiftLayer::create(json{{"uid", shownUid_}}), kAddFriendZ);
        return;
    }
    const std::int64_t now = utils::unixSeconds();
    if (game.reqAddFriendTs.is_object()) {
        const auto last = utils::wholeField(game.reqAddFriendTs, key);
        // With the last request at second 100, a tap at 104 is refused and one at 105 goes
        // through. The times live in `game`, so reopening the card does not reset the wait.
        if (last && now - *last < kRequestGap) return toast(kTooOftenText);
    }
    auto refused = Net.refuseFriendList.find(shownUid_);
    // A refusal at second 1000 blocks requests through 1179; from 1180 on they may be sent again.
    if (refused != Net.refuseFriendList.end() && now - refused->second < kRefusalWait) return toast(kRefusedText);
    if (!game.reqAddFriendTs.is_object()) game.reqAddFriendTs = json::object();
    // The time is noted when sending, not on the reply, so a request that fails also starts the
    // gap. JSON object keys are strings, hence the uid as text.
    game.reqAddFriendTs[key] = now;
    std::weak_ptr<LayerUserInfo> weak = std::static_pointer_cast<LayerUserInfo>(shared_from_this());
    Net.reqAddFriend(shownUid_, 1, 1, 0, [weak](int result) {
        if (result != 1) return;
        // The toast needs no card, so success is reported even if the card has closed meanwhile.
        toast(kSentText);
        if (auto self = weak.lock(); self && self->parent()) self->close();
    });
}

void LayerUserInfo::kick() {
    const std::int64_t ownVip = whole(game.player, "vipType");
    if (whole(record_, "vipType") >= ownVip && ownVip >= whole(game.configBase, "kickplayerviplieve"))
        return toast(kVipText);
    // A player in the middle of a hand or looking at cards can't be removed, so this is settled
    // before any money is considered.
    const std::int64_t state = whole(record_, "gameState");
    if (state == Constants::PLAYER_GAME_STATE::PLAYING || state == Constants::PLAYER_GAME_STATE::LOOKCARD)
        return toast(kPlayingText);
    // A level without a room entry has no lower limit to keep.
    auto room = game.rooms.find(game.tableLevel.value_or(1));
    const std::int64_t floor = room == game.rooms.end() ? 0 : whole(room->second, "lowerLimit");
    // The cost must leave the kicker at or above the room's lower limit: with 5000 gold, a cost of
    // 1000 and a limit of 4500, the remaining 4000 is too little and the kick is refused.
    if (whole(game.player, "vm") - whole(game.configBase, "kickplayergold") < floor)
        return toastKey("NOT_ENOUGH_VM_TOKICK");
    // Only a private table protects its owner; a missing owner field matches nobody.
    if (game.tableLevel == Constants::ROOMID::PRIVATE && utils::wholeField(game.tableInfo, "owner") == shownUid_)
        return toastKey("CANT_KICK_ROOM_OWNER");
    // Copied first because closing may release the card, after which its members must not be read.
    const std::int64_t target = shownUid_;
    close();
    Net.toKickReq(target);
}

void LayerUserInfo::deleteFriend() {
    // The confirmation outlives the card, so its callback holds the uid by value and not the card.
    // The delete request is sent only from that callback.
    const std::int64_t target = shownUid_;
    if (game.tipLayer)
        game.tipLayer->addChild(
            LayerFriendRelevant::create([target] { Net.reqDeleteFriend(target); }, nullptr, "取消", "删除",
                                        "确定删除该好友？"),
            kConfirmZ);
    close();
}

void LayerUserInfo::sellGifts() {
    // Counts come from the player's live record, not from `record_`. Without a gift field the
    // popup gets an empty array and has nothing to pick.
    json counts = game.player.is_object() && game.player.contains("gift") ? game.player["gift"] : json::array();
    // The opener's refresh is copied because the sale finishes after this card has closed.
    auto cb = refresh;
    if (game.alertLayer)
        game.alertLayer->addChild(LayerSalesGift::create(counts, [cb](int, std::int64_t) {
                                      if (cb) cb();
                                  }),
                                  kSaleZ);
    close();
}

void LayerUserInfo::withdraw() {
    // Without a bound account the safe box does not open; the player only gets a notice.
    if (!utils::accountBinding()) return toastKey("SAFE_BOX_NOTICE1");
    std::weak_ptr<LayerUserInfo> weak = std::static_pointer_cast<LayerUserInfo>(shared_from_this());
    if (game.tipLayer)
        game.tipLayer->addChild(LayerSafeBoxTable::create([weak] {
                                    toastKey("SAFE_BOX_NOTICE18");
                                    if (auto self = weak.lock(); self && self->parent()) self->close();
                                }),
                                kWithdrawZ);
}
