/*
 * Builds the player's own info screen once, then keeps it current in two ways: a full rebuild of
 * the three pages, or a rewrite of single labels. Both read the global own record in
 * `game.player`; replies from the server, dialogs and uploads write into that record first and
 * redraw afterwards. Named labels are registered in `labels_` while a page is built, so later code
 * reaches them by name and a rebuild has to empty that map. The frame, tab column and page view
 * live outside the pages and survive a rebuild, the mail badge included. Callbacks hold the screen
 * weakly and check it again when they run, because an answer can come after the screen has closed.
 */
#include "user/LayerMyInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <engine/Button.h>
#include <engine/Director.h>

#include "Constants.h"
#include "LanguageConfig.h"
#include "config_extend.h"
#include "const.h"
#include "dialog/DialogFrame.h"
#include "engine/Json.h"
#include "framework_extend/StringHelpers.h"
#include "framework_extend/display.h"
#include "game.h"
#include "hall/ListScreenFrame.h"
#include "login/LayerAccountUpdate.h"
#include "login/LayerBingPhone.h"
#include "login/LayerPwdUpdate.h"
#include "net/NET_CONFIG.h"
#include "net/Net.h"
#include "pay/LayerPay.h"
#include "pay/LayerThirdDiamond.h"
#include "user/AvatarChange.h"
#include "user/GenderMark.h"
#include "user/LayerChooseItem.h"
#include "user/LayerSalesGift.h"
#include "user/MyInfoPages.h"
#include "utils/Toast.h"
#include "utils/Avatar.h"
#include "utils/Format.h"
#include "utils/Login.h"
#include "utils/PaidRequest.h"
#include "utils/PlayerValues.h"
#include "utils/UserSettings.h"

using json = nlohmann::json;

namespace {

constexpr const char* kTabOff = "texture/common/listBtn_off.png";
constexpr const char* kTabOn = "texture/common/listBtn_on.png";
constexpr const char* kStar = "texture/myinfo/star.png";
constexpr const char* kHalfStar = "texture/myinfo/star_half.png";
constexpr const char* kTipBubble = "texture/myinfo/tip_bg.png";
constexpr const char* kMailBadge = "texture/myinfo/mail_badge.png";
constexpr engine::Color4B kShade{20, 10, 5, 225};
constexpr engine::Color3B kInk{250, 230, 190};
constexpr engine::Color3B kCaption{240, 190, 90};
// Line step of the level rows. The profile rows add 4 to it and so step by 34.
constexpr float kRow = 30;

struct TabRow {
    const char* caption;
    const char* pageName;
};
// The order fixes the tab numbers: entry 0 is tab 1. `rebuildPages` has to add its pages in this
// same order, and `build` hangs the mail badge on index 2, so moving an entry means changing both.
constexpr TabRow kTabRows[] = {{"基本信息", "basic"}, {"名下财产", "property"}, {"我的信息", "messages"}};


// A field without a whole number reads as 0 here. Code that must tell a missing value from a real
// 0 calls `utils::wholeField` itself, as the VIP badge does.
std::int64_t whole(const json& record, const char* name) { return utils::wholeField(record, name).value_or(0); }

// An absent, empty or "0" signature is no signature.
bool noSignature(const std::string& s) { return s.empty() || s == "0"; }

// The title size of 18 is only a starting value; the wealth strip lowers it to 14 on the returned
// button.
std::shared_ptr<engine::Button> button(const char* image, const std::string& title, engine::Size size,
                                       const std::string& name) {
    auto b = engine::Button::create(image);
    b->setScale9Enabled(true);
    b->setContentSize(size);
    b->setTitleText(title);
    b->setTitleFontSize(18);
    b->setTitleColor(BTN_BLUE_LAB);
    b->setName(name);
    return b;
}

// Changes the number alone and leaves the badge as drawn. It disappears when `addUnReadMailNum`
// runs next, so each caller follows up with that, directly or through `rebuildPages`.
void clearMailBadge() {
    game.unReadMailCount = 0;
}

// Returns void, which lets void methods leave with `return toastKey(...)` in one statement.
void toastKey(std::string_view key) { utils::showToast(std::string(Language::get(key))); }

// Gift id 1..5 of the own record takes a new count (the list and its named field).
void setOwnGiftCount(int giftId, std::int64_t count) {
    // Precondition: giftId is 1 to 5, since giftId - 1 is used as an index without a check. The
    // record is brought into shape first, so this also works before any record has arrived.
    json& me = game.player;
    if (!me.is_object()) me = json::object();
    // Indexing a missing key inserts null, so this one test covers an absent list as well as one
    // of the wrong type.
    if (!me["gift"].is_array()) me["gift"] = json::array();
    json& gifts = me["gift"];
    while (gifts.size() < 5) gifts.push_back(0);
    // With id 3, count 7 and a stored list [2], the padding gives [2,0,0,0,0] and this line makes
    // it [2,0,7,0,0]. The named field is written as well, so both forms of the count agree.
    gifts[static_cast<std::size_t>(giftId - 1)] = count;
    me[utils::GIFT_FIELDS[static_cast<std::size_t>(giftId - 1)]] = count;
}

}  // namespace

// Keeps selectIndex within 1 to 3, because `rebuildPages` uses selectIndex - 1 as a page index
// without testing it.
LayerMyInfo::LayerMyInfo(int index) : selectIndex(index >= 1 && index <= 3 ? index : 1) { setName("LayerMyInfo"); }

void LayerMyInfo::onEnter() {
    PlayerInfoScreen::onEnter();
    // Entering again must not add a second frame, tab column and page view. `updateInfo` tests the
    // same flag, as `pages_` and `tabs_` are null until `build` has run.
    if (built_) return;
    built_ = true;
    build();
}

// The order matters: `rebuildPages` needs both the tab group and the page view, and the request
// for details comes last because its reply rebuilds pages that must already exist.
void LayerMyInfo::build() {
    const engine::Size screen = engine::Director::instance().visibleSize();
    setContentSize(screen);
    auto swallow = engine::TouchListener::create();
    swallow->swallow = true;
    addTouchListener(swallow);
    addChild(engine::LayerColor::create(kShade));
    addChild(hall::makeListFrame(screen, kTabColumn, kTitleBar), 2);

    // This node owns its children and they own their callbacks. A strong pointer captured here
    // would close that circle and keep the screen alive after it was removed.
    std::weak_ptr<engine::Node> weak = weak_from_this();
    auto self = [weak] { return std::dynamic_pointer_cast<LayerMyInfo>(weak.lock()); };
    auto close = engine::Button::create("texture/common/list_close.png");
    close->setPosition({40, screen.height - 36});
    close->setName("close");
    close->setClickCallback([self](engine::Widget&) {
        if (auto s = self()) s->close();
    });
    addChild(close, 12);
    display::LabelOptions look;
    look.color = kCaption;
    auto title = display::newTTFLabel(kTitle, 28, look);
    title->setAnchorPoint({0.5f, 0.5f});
    title->setPosition({screen.width / 2, screen.height - kTitleBar / 2});
    addChild(title, 12);
    auto caption = display::newTTFLabel(kVersionCaption, 14, look);
    caption->setAnchorPoint({0.5f, 0.5f});
    caption->setPosition({kTabColumn / 2, 40});
    addChild(caption, 12);
    auto version = display::newTTFLabel(utils::getFullVersionDesc(), 14, look);
    version->setAnchorPoint({0.5f, 0.5f});
    version->setPosition({kTabColumn / 2, 20});
    version->setName("version");
    addChild(version, 12);

    tabs_ = engine::CheckBoxGroup::create(engine::CheckBoxGroup::Direction::TopToBottom);
    for (const TabRow& row : kTabRows) {
        auto box = engine::CheckBox::create(kTabOff, kTabOn);
        box->setTitleText(row.caption);
        box->setName(std::string("tab_") + row.pageName);
        tabs_->addCheckBox(box);
    }
    // Centres the group in the tab column and leaves 10 units under the title bar. A group 130
    // wide and 200 high on a screen 640 high lands at x = 75 - 65 = 10 and y = 640 - 65 - 10 - 200
    // = 365.
    tabs_->setPosition({kTabColumn / 2 - tabs_->contentSize().width / 2,
                        screen.height - kTitleBar - 10 - tabs_->contentSize().height});
    addChild(tabs_, 12);
    if (auto third = tabs_->checkBoxAt(2)) {
        auto badge = engine::Sprite::create(kMailBadge, {28, 28});
        // Brings the badge to 28 units wide whatever the size of the picture; the test avoids
        // dividing by zero when the texture has no width.
        if (badge->contentSize().width > 0) badge->setScale(28 / badge->contentSize().width);
        badge->setName("mailBadge");
        badge->setPosition({third->contentSize().width - 12, third->contentSize().height - 10});
        display::LabelOptions white;
        auto count = display::newTTFLabel("", 16, white);
        count->setAnchorPoint({0.5f, 0.5f});
        count->setPosition({badge->contentSize().width / 2, badge->contentSize().height / 2});
        count->setName("count");
        // The number is a child of the badge and takes on its scale, so the inverse keeps the text
        // at its own size: a picture 56 wide gives the badge 0.5 and the label 2.
        count->setScale(badge->scale() > 0 ? 1 / badge->scale() : 1);
        badge->addChild(count);
        badge->setVisible(false);
        third->addChild(badge, 5);
        mailBadge_ = badge;
    }

    // Fills the area right of the tab column and below the title bar. The pages take their size
    // from this view, so it has to be sized before the first one is built.
    pages_ = engine::PageView::create({screen.width - kTabColumn, screen.height - kTitleBar});
    pages_->setPosition({kTabColumn, 0});
    // A swipe would turn the page without going through `selectTab`, leaving selectIndex and the
    // mail badge behind.
    pages_->setSwipeEnabled(false);
    addChild(pages_, 11);

    // Fills the pages from what is already known, so the screen has content before any reply
    // arrives.
    rebuildPages(nullptr);
    // Set after the first rebuild, so the `setSelectedIndex` call in it cannot run `selectTab`
    // yet. The group counts from 0 and `selectTab` from 1.
    tabs_->setSelectionCallback([self](engine::CheckBoxGroup&, int selected, int) {
        if (auto s = self()) s->selectTab(selected + 1);
    });

    game.tableLevel.reset();
    if (game.mailInfo.is_null()) game.mailInfo = json::array();
    // Highest cards missing from the own record are the sign that the detail record has not been
    // merged. Once `mergeDetail` has stored them, later openings skip the request.
    if (!game.player.is_object() || !game.player.contains("highcards") || game.player["highcards"].is_null()) {
        if (const auto uid = utils::ownUid()) {
            std::weak_ptr<LayerMyInfo> screen = std::static_pointer_cast<LayerMyInfo>(shared_from_this());
            Net.reqUserDetail(*uid, [screen, uid = *uid](int result, const json& list) {
                auto s = screen.lock();
                // A reply that comes after the close, or with a result other than 1, is dropped
                // whole: nothing is merged, so the next opening asks again.
                if (!s || !s->parent() || result != 1) return;
                // The loop does not stop at a match, so with several records for the same uid the
                // last one is used. Without a match the pages stay as they are.
                const json* detail = nullptr;
                if (list.is_array())
                    for (const json& r : list)
                        if (utils::wholeField(r, "uid") == uid) detail = &r;
                if (detail) {
                    // `detail` points into the list of the reply. The copy stays valid whatever
                    // happens to that list while the pages are rebuilt.
                    const json copy = *detail;
                    s->rebuildPages(&copy);
                }
            });
        }
    }
    // Opening directly on the messages tab does not pass through `selectTab`, and `rebuildPages`
    // has already drawn the badge with the old count, so it is cleared and redrawn here.
    if (selectIndex == 3) {
        clearMailBadge();
        addUnReadMailNum();
    }
}

void LayerMyInfo::close() {
    // Leaving the parent may release the last owner of this object; the local pointer keeps it
    // alive until the method returns.
    auto keep = shared_from_this();
    unschedule(avatarReload_);
    avatarReload_ = 0;
    if (parent()) removeFromParent();
}

// Positions count from 1 and pages from 0: position 3 of three pages gives index 2, while 0 or 4
// gives null.
engine::NodePtr LayerMyInfo::page(int position) const {
    if (!pages_ || position < 1 || static_cast<std::size_t>(position) > pages_->pageCount()) return nullptr;
    return pages_->page(static_cast<std::size_t>(position - 1));
}

std::string LayerMyInfo::labelText(const std::string& name) const {
    auto it = labels_.find(name);
    return it == labels_.end() || !it->second ? std::string() : it->second->string();
}

// Positions outside 1 to 3 are ignored, which keeps selectIndex usable as an index. On tab 3 the
// count is cleared before the badge is refreshed; the other way round the badge would stay visible
// with the old number.
void LayerMyInfo::selectTab(int position) {
    if (position < 1 || position > 3) return;
    selectIndex = position;
    pages_->setCurrentPageIndex(static_cast<std::size_t>(position - 1));
    if (position == 3) {
        clearMailBadge();
        addUnReadMailNum();
    }
}

// ---- pages ------------------------------------------------------------------------------

void LayerMyInfo::mergeDetail(const json& detail) {
    if (!game.player.is_object()) game.player = json::object();
    json& me = game.player;
    // Contact is replaced even when the detail record has none, unlike the address further down.
    me["contact"] = engine::textField(detail, "contact");
    const std::string sign = engine::textField(detail, "descr");
    // The default text itself is stored in the own record, so from then on the signature row shows
    // it like a typed signature.
    me["descr"] = noSignature(sign) ? std::string(Language::get("USER_DEFAULT_SIGN")) : sign;
    // Cards that `sortCardType` gives no result for are stored as they came. A detail record
    // without the field leaves the known cards untouched.
    if (auto sorted = utils::sortCardType(detail.value("highcards", json())))
        me["highcards"] = *sorted;
    else if (detail.contains("highcards"))
        me["highcards"] = detail["highcards"];
    for (const char* count : {"lostCount", "wonCount"})
        if (detail.contains(count)) me[count] = detail[count];
    // An empty answer must not wipe an address the own record already has.
    const std::string address = engine::textField(detail, "address");
    if (!address.empty()) me["address"] = address;
}

// The merge comes first because the page builders read `game.player`. A null detail means a redraw
// from the record as it stands.
void LayerMyInfo::rebuildPages(const json* detail) {
    if (detail) mergeDetail(*detail);
    pages_->removeAllPages();
    // These pointers lead to nodes of the pages just removed. Left in place, `setText` could write
    // to labels nobody sees, for instance the ticket label when the new strip has no ticket entry.
    labels_.clear();
    avatar_.reset();
    vipBadge_.reset();
    gender_.reset();
    accountRow_.reset();
    basic_ = buildBasicPage();
    pages_->addPage(basic_);
    property_ = addGiftInfo();
    pages_->addPage(property_);
    pages_->addPage(addMessageInfo());
    addUnReadMailNum();
    // The pages are new, so the tab shown before the rebuild is selected again, in the page view
    // and in the tab column.
    pages_->setCurrentPageIndex(static_cast<std::size_t>(selectIndex - 1));
    tabs_->setSelectedIndex(selectIndex - 1);
}

// The record passed in is only tested for null; its fields are not read, so new values must be in
// `game.player` before the call.
void LayerMyInfo::updateInfo(const json& record) {
    if (record.is_null() || !built_) return;
    // With the messages already in view the new mails count as seen. Clearing first lets the
    // refresh inside `rebuildPages` hide the badge.
    if (selectIndex == 3) clearMailBadge();
    rebuildPages(nullptr);
}

// An empty name marks a fixed caption: it gets the caption colour and cannot be found again. A
// named label is entered in `labels_` and takes the place of an earlier one with the same name.
// The anchor is at the left edge, which is why callers can compute a text's right end as position
// plus width.
std::shared_ptr<engine::Label> LayerMyInfo::addLabel(const engine::NodePtr& parent, const std::string& name,
                                                     const std::string& text, float size, engine::Vec2 at) {
    display::LabelOptions look;
    look.color = name.empty() ? kCaption : kInk;
    auto label = display::newTTFLabel(text, size, look);
    label->setAnchorPoint({0, 0.5f});
    label->setPosition(at);
    if (!name.empty()) {
        label->setName(name);
        labels_[name] = label;
    }
    parent->addChild(label, 3);
    return label;
}

// Unknown names are ignored on purpose of use: the ticket label exists only when its channel
// switch is on, yet callers set it without asking.
void LayerMyInfo::setText(const std::string& name, const std::string& text) {
    if (auto it = labels_.find(name); it != labels_.end() && it->second) it->second->setString(text);
}

engine::NodePtr LayerMyInfo::buildBasicPage() {
    auto p = engine::Node::create();
    const engine::Size size = pages_->contentSize();
    p->setContentSize(size);
    p->setName(kTabRows[0].pageName);
    // Heights are measured down from the top edge. The profile rows start at 75 and take four
    // steps of 34, which puts their button row 142 below the first row; the levels start 180 below
    // it. A fifth profile row would therefore run into the levels.
    const float top = size.height;
    addAvatar(p, {75, top - 75});
    addVipButtons(p, {75, top - 215});
    addWealthStrip(p, {150, top - 30});
    addProfileRows(p, 160, top - 75);
    // Must follow `addProfileRows`, which makes sure that `game.player` is an object;
    // `addLevelRows` reads from it in a way that needs one.
    addLevelRows(p, 160, top - 255);
    return p;
}

void LayerMyInfo::addAvatar(const engine::NodePtr& page, engine::Vec2 at) {
    // Picture, border, settings button and VIP badge share this node as their origin, so their
    // positions are offsets from the avatar's centre.
    avatarFrame_ = engine::Node::create();
    avatarFrame_->setPosition(at);
    page->addChild(avatarFrame_, 2);
    // The callback refreshes only on a definite true; an empty result and false both do nothing.
    avatar_ = utils::getTablePlayerIcon(utils::AvatarRecord::of(game.player), [](std::optional<bool> shown) {
        if (shown && *shown) utils::updateMyInfo();
    });
    avatar_->setAnchorPoint({0.5f, 0.5f});
    // Scales the picture to 100 units wide. The border of 108 then shows 4 units on either side.
    if (avatar_->contentSize().width > 0) avatar_->setScale(100 / avatar_->contentSize().width);
    avatar_->setName("avatar");
    avatarFrame_->addChild(avatar_, 1);
    auto border = engine::Button::create("texture/common/player_icon_border.png");
    border->setContentSize({108, 108});
    border->setScale9Enabled(true);
    border->setName("avatarFrame");
    avatarFrame_->addChild(border, 2);
    auto settings = engine::Button::create("texture/myinfo/settings.png");
    settings->setPosition({52, -48});
    settings->setName("avatarSettings");
    avatarFrame_->addChild(settings, 3);
    std::weak_ptr<engine::Node> weak = weak_from_this();
    for (const auto& b : {border, settings})
        b->setClickCallback([weak](engine::Widget&) {
            if (auto s = std::dynamic_pointer_cast<LayerMyInfo>(weak.lock())) s->updateIcon();
        });

    // Just below the settings button that overhangs the avatar's lower right corner.
    addLabel(page, "uid", "UID:" + std::to_string(whole(game.player, "uid")), 16, {at.x - 50, at.y - 76});
    // The fallback is -1 and not 0, because 0 is a level with a badge of its own (VIP0.png) and
    // only negative values mean no badge.
    setVipBadge(utils::wholeField(game.player, "vipType").value_or(-1));
}

// Also runs on each label refresh, so the old badge is removed first; otherwise badges would pile
// up on the avatar.
void LayerMyInfo::setVipBadge(std::int64_t vipType) {
    if (vipBadge_) vipBadge_->removeFromParent();
    vipBadge_.reset();
    if (vipType < 0 || !avatarFrame_) return;
    vipBadge_ = engine::Sprite::create("texture/vip/VIP" + std::to_string(vipType) + ".png", {36, 18});
    vipBadge_->setName("vip");
    vipBadge_->setPosition({0, -95});
    avatarFrame_->addChild(vipBadge_, 3);
}

void LayerMyInfo::addVipButtons(const engine::NodePtr& page, engine::Vec2 at) {
    std::weak_ptr<engine::Node> weak = weak_from_this();
    auto self = [weak] { return std::dynamic_pointer_cast<LayerMyInfo>(weak.lock()); };
    auto privileges = button(dialog::kOrangeButton, "VIP特权", {120, 40}, "vipPrivileges");
    privileges->setPosition(at);
    privileges->setClickCallback([self](engine::Widget&) {
        if (auto s = self()) s->openShop(2);
    });
    page->addChild(privileges, 3);
    // The upgrade button needs a level above 0. At level 0 the badge is still drawn, but only the
    // privileges button appears.
    if (whole(game.player, "vipType") <= 0) return;
    auto upgrade = button(dialog::kBlueButton, "升级VIP", {120, 40}, "vipUpgrade");
    upgrade->setPosition({at.x, at.y - 48});
    upgrade->setClickCallback([self](engine::Widget&) {
        if (auto s = self()) utils::vipPay(s, Constants::PAYSOURCE::MYINFO_ADD_VIP);
    });
    page->addChild(upgrade, 3);
}

void LayerMyInfo::addWealthStrip(const engine::NodePtr& page, engine::Vec2 at) {
    const engine::Size screen = engine::Director::instance().visibleSize();
    auto strip = engine::Node::create();
    strip->setName("wealth");
    strip->setPosition(at);
    // Shrinks the strip on narrow screens and never enlarges it. The 310 covers the tab column
    // (150), the strip's start on the page (150) and 10 spare units. A screen 800 wide gives 490 /
    // 490 = 1, one 702 wide gives 392 / 490 = 0.8.
    strip->setScale(std::min(1.0f, (screen.width - 310) / 490));
    page->addChild(strip, 3);
    std::weak_ptr<engine::Node> weak = weak_from_this();
    auto self = [weak] { return std::dynamic_pointer_cast<LayerMyInfo>(weak.lock()); };
    // The action takes the screen as a parameter instead of capturing it, so the click callback
    // can lock the weak pointer first and skip the call when the screen is gone.
    struct Item {
        const char* caption;
        const char* label;
        const char* buttonName;
        const char* buttonTitle;
        std::function<void(LayerMyInfo&)> action;
    };
    std::vector<Item> items = {
        {"金币:", "gold", "payGold", "充值", [](LayerMyInfo& s) { s.openShop(1); }},
        {"钻石:", "diamond", "payDiamond", "充值", [](LayerMyInfo& s) { s.openDiamondPay(); }},
    };
    if (channelSwitchOn("TICKET_MARKET"))
        items.push_back({"奖券:", "ticket", "exchangeTicket", "兑换", [](LayerMyInfo& s) { s.openShop(4); }});
    float x = 0;
    for (const Item& item : items) {
        addLabel(strip, "", item.caption, 15, {x, 0});
        addLabel(strip, item.label, "", 15, {x + 40, 0});
        auto pay = button(dialog::kOrangeButton, item.buttonTitle, {52, 28}, item.buttonName);
        pay->setTitleFontSize(14);
        pay->setPosition({x + 132, 0});
        // Copied because `items` is destroyed when this method returns, while the button keeps its
        // callback.
        auto action = item.action;
        pay->setClickCallback([self, action](engine::Widget&) {
            if (auto s = self()) action(*s);
        });
        strip->addChild(pay, 3);
        // Each entry is 165 wide: the second has its caption at 165, its value at 205 and its
        // button at 297.
        x += 165;
    }
    // The value labels were created empty and get their text here, in the same formats that
    // `updateMyInfo` uses.
    setText("gold", utils::transNumber(whole(game.player, "vm"), 2));
    setText("diamond", utils::thousands(whole(game.player, "rm")));
    setText("ticket", utils::thousands(whole(game.player, "ticket")));
}

void LayerMyInfo::addProfileRows(const engine::NodePtr& page, float x, float top) {
    json& me = game.player;
    if (!me.is_object()) me = json::object();
    // This changes the own record, not just the display: a signature of "0" becomes empty, so
    // neither the row nor the editor's list shows the 0.
    if (noSignature(engine::textField(me, "descr"))) me["descr"] = "";
    me["address"] = engine::textField(me, "address");
    // Caption, label name, record field. The signature row is the one where the last two differ:
    // its label is "signature" and its field "descr".
    const char* rows[][3] = {{"个人昵称:", "nickname", "nickname"},
                             {"个性签名:", "signature", "descr"},
                             {"联系方式:", "contact", "contact"},
                             {"常住地址:", "address", "address"}};
    float y = top;
    for (const auto& row : rows) {
        addLabel(page, "", row[0], 18, {x, y});
        addLabel(page, row[1], engine::textField(me, row[2]), 18, {x + 90, y});
        y -= kRow + 4;
    }
    gender_ = engine::Sprite::create(user::genderMark(0), {24, 24});
    gender_->setName("gender");
    page->addChild(gender_, 3);
    // Has to come after the loop above, since the mark is placed by the nickname label.
    setGender();
    // A rebuild makes a new list instead of overwriting the old one, so whoever still holds the
    // old list does not see its texts change.
    accountinfo = std::make_shared<std::array<std::string, 4>>(std::array<std::string, 4>{
        engine::textField(me, "nickname"), engine::textField(me, "descr"), engine::textField(me, "contact"),
        engine::textField(me, "address")});

    std::weak_ptr<engine::Node> weak = weak_from_this();
    auto self = [weak] { return std::dynamic_pointer_cast<LayerMyInfo>(weak.lock()); };
    auto edit = button(dialog::kBlueButton, "修改信息", {110, 40}, "editInfo");
    edit->setPosition({x + 55, y - 6});
    edit->setClickCallback([self](engine::Widget&) {
        if (auto s = self()) s->openProfileEditor();
    });
    page->addChild(edit, 3);
    // The account buttons get a node of their own so that `addAccountBtn` can empty and refill it
    // without touching the rest of the page.
    accountRow_ = engine::Node::create();
    accountRow_->setName("accountRow");
    accountRow_->setPosition({x + 125, y - 6});
    page->addChild(accountRow_, 4);
    addAccountBtn();
}

void LayerMyInfo::setGender() {
    if (!gender_) return;
    gender_->setTexture(user::genderMark(whole(game.player, "gender")), {24, 24});
    if (gender_->contentSize().width > 0) gender_->setScale(24 / gender_->contentSize().width);
    auto name = labels_.find("nickname");
    if (name == labels_.end()) return;
    const auto& label = name->second;
    // Places the mark 18 units after the end of the nickname: a label at x 250 and 80 wide puts it
    // at 348. Whenever the nickname text changes, this must run after the change.
    gender_->setPosition({label->position().x + label->contentSize().width + 18, label->position().y});
}

void LayerMyInfo::addLevelRows(const engine::NodePtr& page, float x, float top) {
    const json& me = game.player;
    const std::int64_t won = whole(me, "wonCount"), lost = whole(me, "lostCount");
    // Draws the full stars and then at most one half star. The first centre lies 12 units after
    // `from`, the others follow at steps of 22.
    auto stars = [&](float from, float y, int full, bool half) {
        for (int i = 0; i < full + (half ? 1 : 0); ++i) {
            auto star = engine::Sprite::create(i < full ? kStar : kHalfStar, {20, 20});
            star->setName(i < full ? "star" : "halfStar");
            if (star->contentSize().width > 0) star->setScale(20 / star->contentSize().width);
            star->setPosition({from + 12 + i * 22.0f, y});
            page->addChild(star, 3);
        }
    };
    float y = top;
    // Returns the right end of the value text and has already moved y down one line. Code that
    // adds something to the same line afterwards therefore uses y + kRow.
    auto row = [&](const char* caption, const std::string& name, const std::string& text) {
        addLabel(page, "", caption, 18, {x, y});
        auto label = addLabel(page, name, text, 18, {x + 90, y});
        const float end = label->position().x + label->contentSize().width;
        y -= kRow;
        return end;
    };
    // The game level counts all games, won and lost; the skill level below counts wins alone.
    const auto& level = utils::getPlayerLevel(won + lost);
    const float levelEnd = row("游戏等级:", "gameLevel", "L" + std::to_string(level.level));
    stars(levelEnd, y + kRow, level.stars, false);
    const auto& skill = utils::getPlayerSkillLevel(won);
    const float skillEnd = row("技术能力:", "skillLevel", "L" + std::to_string(skill.level));
    const int wholeStars = static_cast<int>(std::floor(skill.stars));
    // Any fraction left after rounding down becomes one half star: 3.5 gives three full stars and
    // a half, 3.0 gives just three.
    stars(skillEnd, y + kRow, wholeStars, skill.stars - wholeStars > 0);
    // Passes the optional itself and not `whole`, so the lookup can tell missing gold from a
    // balance of 0.
    const auto& fortune = utils::getPlayerFortuneLevel(utils::wholeField(me, "vm"));
    const float fortuneEnd =
        row("财富级别:", "fortuneLevel", "L" + std::to_string(fortune.level) + " " + std::string(fortune.title));
    addLabel(page, "charm", "魅力: " + utils::transNumber3(whole(me, "charm"), 2), 18, {fortuneEnd + 20, y + kRow});
    // Without any games the rate is 0 instead of a division by zero. With 3 won and 1 lost it is
    // 75, printed as 75.00%.
    const double rate = won + lost > 0 ? static_cast<double>(won) / static_cast<double>(won + lost) * 100 : 0;
    char record[96];
    std::snprintf(record, sizeof record, "%.2f%s (%lld胜%s%lld负)", rate, "%", static_cast<long long>(won), "/",
                  static_cast<long long>(lost));
    row("游戏战绩:", "record", record);

    addLabel(page, "", "最大手牌:", 18, {x, y - 8});
    auto hand = engine::Node::create();
    hand->setName("highcards");
    hand->setPosition({x + 90, y - 8});
    page->addChild(hand, 3);
    const json cards = me.value("highcards", json());
    // Without a card list the caption and the empty hand node remain; this is the last part of the
    // page, so nothing else is skipped.
    if (!cards.is_array()) return;
    float cx = 0;
    for (std::size_t i = 0; i < cards.size() && i < 3; ++i) {
        // An entry that is not a whole number counts as 0 and draws no card.
        const int card = engine::wholeNumberAs<int>(cards[i]).value_or(0);
        std::shared_ptr<engine::Sprite> sprite;
        if (card > 0) sprite = utils::getCardSprite(card);
        // Second attempt when there is no sprite for the whole card: one put together from its
        // value and colour.
        if (card > 0 && !sprite) sprite = utils::getCardValueSprite(utils::getCardValue(card), utils::getCardColor(card));
        if (sprite) {
            sprite->setScale(0.5f);
            sprite->setAnchorPoint({0, 0.5f});
            sprite->setPosition({cx, 0});
            sprite->setName("card" + std::to_string(card));
            hand->addChild(sprite);
        }
        // Moves on even when nothing was drawn, so the second and third card keep their places at
        // 40 and 80.
        cx += 40;
    }
}

// ---- account buttons --------------------------------------------------------------------

void LayerMyInfo::addAccountBtn() {
    // Called while the page is built and again after a phone binding. Emptying the row first makes
    // the repeated call replace the buttons instead of stacking them.
    if (!accountRow_) return;
    accountRow_->removeAllChildren();
    // With any other LoginThird value the row stays empty, without the switch button too.
    if (game.LoginThird != "f") return;
    const bool bound = utils::accountBinding();
    auto account = button(dialog::kBlueButton, bound ? "修改密码" : "绑定帐号", {110, 40}, "accountBtn");
    account->setPosition({55, 0});
    std::weak_ptr<engine::Node> weak = weak_from_this();
    if (bound) {
        account->setClickCallback([](engine::Widget&) {
            if (game.tipLayer) game.tipLayer->addChild(LayerPwdUpdate::create(), kPopupZ);
        });
        if (game.curLayer) game.curLayer->removeBindTips();
        // The gold in the record may have changed since the strip was drawn, so its label is
        // rewritten along with the new button.
        setText("gold", utils::transNumber(whole(game.player, "vm"), 2));
    } else {
        account->setClickCallback([weak](engine::Widget&) {
            auto s = std::dynamic_pointer_cast<LayerMyInfo>(weak.lock());
            if (!s || !game.tipLayer) return;
            auto popup = LayerBingPhone::create(s);
            game.tipLayer->addChild(popup, kPopupZ);
            game.onPopup = popup;
        });
        // Below the buttons, right of the level stars: above them it covered the address row.
        auto tip = engine::Scale9Sprite::create(kTipBubble, {12, 12, 12, 12}, {220, 56});
        tip->setName("bindTip");
        tip->setPosition({250, -48});
        display::LabelOptions look;
        look.color = {90, 50, 20};
        // Wraps the text at 206 units, which leaves 7 on each side of the 220 wide bubble; the
        // height is left open.
        look.dimensions = {206, 0};
        // Shows 0 when the base configuration has no whole number for it.
        const std::string reward = std::to_string(whole(game.configBase, "bindphone"));
        auto text = display::newTTFLabel(std::string(Language::get("BIND_TIPS_NOTICE1")) + "\n" +
                                             Language::format("BIND_TIPS_NOTICE2", reward),
                                         13, look);
        text->setAnchorPoint({0.5f, 0.5f});
        text->setPosition({110, 28});
        tip->addChild(text);
        accountRow_->addChild(tip, 2);
    }
    accountRow_->addChild(account, 1);
    auto switchAccount = button(dialog::kOrangeButton, "切换帐号", {110, 40}, "switchAccount");
    switchAccount->setPosition({180, 0});
    switchAccount->setClickCallback([](engine::Widget&) { display::switchScene(display::kSceneLogin); });
    accountRow_->addChild(switchAccount, 1);
}

// ---- label refresh ----------------------------------------------------------------------

void LayerMyInfo::updateMyInfo() {
    // Rewrites labels in place and leaves the uid, the levels, the record and the cards alone;
    // those change only with a rebuild. The nickname is set before `setGender`, which measures its
    // label.
    const json& me = game.player;
    setText("nickname", engine::textField(me, "nickname"));
    if (avatar_) {
        const std::string picture = utils::getSelfAvatar();
        // Without an own picture the one on show stays.
        if (!picture.empty()) avatar_->setTexture(picture, avatar_->contentSize());
    }
    setVipBadge(utils::wholeField(me, "vipType").value_or(-1));
    setGender();
    setText("contact", engine::textField(me, "contact"));
    const std::string sign = engine::textField(me, "descr");
    setText("signature", noSignature(sign) ? std::string() : sign);
    setText("address", engine::textField(me, "address"));
    setText("gold", utils::transNumber(whole(me, "vm"), 2));
    setText("diamond", utils::thousands(whole(me, "rm")));
    setText("ticket", utils::thousands(whole(me, "ticket")));
    setText("charm", "魅力: " + utils::transNumber3(whole(me, "charm"), 2));
    // On the messages tab the badge was cleared when the tab opened and is left as it is.
    if (selectIndex != 3) addUnReadMailNum();
}

// ---- avatar change ----------------------------------------------------------------------

void LayerMyInfo::updateIcon() {
    std::weak_ptr<LayerMyInfo> weak = std::static_pointer_cast<LayerMyInfo>(shared_from_this());
    // A picker that answers after the close still changes the avatar, without the reload.
    avatar_change::pick([weak](const std::string& path) { upload(path, weak); });
}

void LayerMyInfo::uploadUserIcon(const std::string& path) {
    upload(path, std::static_pointer_cast<LayerMyInfo>(shared_from_this()));
}

void LayerMyInfo::upload(const std::string& path, std::weak_ptr<LayerMyInfo> screen) {
    // Stored before the upload starts, because `reloadAvatar` shows this local file and not the
    // uploaded one.
    game.selfChangeAvatar = path;
    avatar_change::upload(path, [screen](std::optional<std::string> name) {
        // No name means that the upload failed: the player sees a toast, and neither the own
        // record nor the server is given a new avatar.
        if (!name) return toastKey("UPDATE_HEADICON_FAIL");
        if (!game.player.is_object()) game.player = json::object();
        // From here to the lock the work does not need the screen, so closing it during the upload
        // still changes the avatar.
        game.player["avatar"] = *name;
        Net.updateHeadIconReq(*name);
        game.newAvatar = *name;
        auto s = screen.lock();
        if (!s || !s->parent()) return;
        // Drops a reload that is still waiting, so two quick changes end in a single reload that
        // shows the latest file.
        s->unschedule(s->avatarReload_);
        s->avatarReload_ = s->scheduleOnce(
            [screen] {
                if (auto open = screen.lock(); open && open->parent()) open->reloadAvatar();
            },
            kAvatarReloadDelay);
    });
}

void LayerMyInfo::reloadAvatar() {
    // The timer has fired, so its handle is void; 0 stands for no pending reload.
    avatarReload_ = 0;
    if (avatar_ && game.selfChangeAvatar && !game.selfChangeAvatar->empty()) {
        avatar_->setTexture(*game.selfChangeAvatar, avatar_->contentSize());
        // The new texture can change the content size, so the scale to 100 units is worked out
        // again.
        if (avatar_->contentSize().width > 0) avatar_->setScale(100 / avatar_->contentSize().width);
    }
    utils::updateMyInfo();
}

// ---- property and messages pages --------------------------------------------------------

engine::NodePtr LayerMyInfo::addGiftInfo() {
    std::weak_ptr<engine::Node> weak = weak_from_this();
    auto self = [weak] { return std::dynamic_pointer_cast<LayerMyInfo>(weak.lock()); };
    // The two callbacks are told apart by position: clearing eggs first, selling gifts second.
    return myinfo_pages::giftPage(pages_->contentSize(), game.player,
                                  {[self] {
                                       if (auto s = self()) s->clearEggs();
                                   },
                                   [self] {
                                       if (auto s = self()) s->sellGifts();
                                   }});
}

engine::NodePtr LayerMyInfo::addMessageInfo() { return myinfo_pages::messagePage(pages_->contentSize(), game.mailInfo); }

void LayerMyInfo::addUnReadMailNum() {
    // A missing count reads as 0, and a negative one is also corrected in the global state. That
    // happens before the badge test, so it works without a built screen.
    int count = game.unReadMailCount.value_or(0);
    if (count < 0) {
        game.unReadMailCount = 0;
        count = 0;
    }
    if (!mailBadge_) return;
    if (auto label = std::dynamic_pointer_cast<engine::Label>(mailBadge_->getChildByName("count")))
        label->setString(std::to_string(count));
    mailBadge_->setVisible(count > 0);
}

// Finds the label by the name the gift page gave it and reads the count from the own record, so
// the record must be updated before this call.
void LayerMyInfo::showGiftCount(int giftId) {
    if (!property_) return;
    if (auto label = std::dynamic_pointer_cast<engine::Label>(property_->getChildByName(myinfo_pages::giftCountName(giftId))))
        label->setString(std::to_string(myinfo_pages::giftCount(game.player, giftId)));
}

void LayerMyInfo::clearEggs() {
    if (myinfo_pages::giftCount(game.player, NetGift::EGG_GIFT_ID) < 1) return toastKey("NOT_EGG_CLEAR");
    if (!game.alertLayer) return;
    std::weak_ptr<LayerMyInfo> weak = std::static_pointer_cast<LayerMyInfo>(shared_from_this());
    // The callback has to close a popup that does not exist yet, since `create` takes the callback
    // as an argument. Both share this holder, which is filled right after `create`. The pointer
    // inside is weak, so the popup does not end up owning itself.
    auto chooser = std::make_shared<std::weak_ptr<LayerChooseItem>>();
    auto cleared = [weak, chooser](std::int64_t gold, std::int64_t eggsLeft, std::int64_t change) {
        // The record is updated before the screen is checked, so a reply after the close still
        // counts; only the labels need an open screen.
        game.player["vm"] = gold;
        setOwnGiftCount(NetGift::EGG_GIFT_ID, eggsLeft);
        // Shows the amount without its sign: a change of -500 appears as 500.
        utils::showToast(std::string(Language::get("CLEAR_EGGS_SUCCESS")) + std::to_string(change < 0 ? -change : change));
        if (auto s = weak.lock(); s && s->parent()) {
            s->showGiftCount(NetGift::EGG_GIFT_ID);
            s->updateMyInfo();
        }
        utils::updateMyInfo();
        if (auto popup = chooser->lock()) popup->removeFromParent();
    };
    auto popup = LayerChooseItem::create(
        {NetGift::EGG_GIFT_ID},
        [](std::int64_t count, LayerChooseItem::Completion done) {
            // One clear in flight: a second press before the reply sends nothing.
            utils::sendPaidRequest(NET_CONFIG::MSG_RESP_CLEAR_EGGS, [&] {
                Net.reqClearEggs(count, std::move(done));
                return true;
            });
        },
        cleared);
    *chooser = popup;
    game.alertLayer->addChild(popup, LayerChooseItem::kDepth);
}

void LayerMyInfo::sellGifts() {
    if (!game.alertLayer) return;
    // A copy of the counts as they are when the dialog opens, or an empty list when the record has
    // none.
    const json counts = game.player.is_object() && game.player.contains("gift") ? game.player["gift"] : json::array();
    std::weak_ptr<LayerMyInfo> weak = std::static_pointer_cast<LayerMyInfo>(shared_from_this());
    game.alertLayer->addChild(LayerSalesGift::create(counts,
                                                     [weak](int result, std::int64_t gold) {
                                                         if (result != 1) return;
                                                         // As with the eggs, the new gold is stored whether
                                                         // or not the screen is still open.
                                                         game.player["vm"] = gold;
                                                         if (auto s = weak.lock(); s && s->parent()) {
                                                             for (int id : LayerSalesGift::kGifts) s->showGiftCount(id);
                                                             s->updateMyInfo();
                                                         }
                                                         utils::updateMyInfo();
                                                     }),
                              LayerSalesGift::kInfoCentreDepth);
}

// ---- openers ----------------------------------------------------------------------------

void LayerMyInfo::openShop(int tab) {
    if (game.curLayer) game.curLayer->showShop(tab);
}

void LayerMyInfo::openDiamondPay() {
    if (!game.tipLayer) return;
    // Both windows go through this common pointer, so they are added at the same depth whichever
    // one is chosen.
    engine::NodePtr window;
    if (game.PayThird == "f")
        window = LayerPay::create({game.tgoodsConfig, 2, 1, std::string(Constants::PAYSOURCE::SHOP_DIAMOND), nullptr});
    else
        window = LayerThirdDiamond::create(std::string(Constants::PAYSOURCE::HALL_FIRST));
    game.tipLayer->addChild(window, kPopupZ);
}

void LayerMyInfo::openProfileEditor() {
    if (!game.tipLayer) return;
    // The editor receives the shared list itself and not a copy, so its edits show up in
    // `accountinfo` here.
    auto editor = LayerAccountUpdate::create(std::static_pointer_cast<LayerMyInfo>(shared_from_this()), accountinfo);
    game.tipLayer->addChild(editor, kPopupZ);
    game.onPopup = editor;
}
