/*
 * Builds the VIP view from game.player and the table game.vip, and redraws parts of it when a
 * level is tapped. vipContent() clears the page, picks the starting level, then adds title,
 * privilege box, progress and strip. The order matters: the box creates the labels that
 * fillLines() writes to, and selectedLevel_ must be set before the strip is drawn. A tap in the
 * strip goes to tapLevel(), which refills the lines, rebuilds the strip's entries and scrolls to
 * the level.
 */
#include "hall/ShopVipPage.h"
#include "hall/ShopWidgets.h"

#include <algorithm>

#include <engine/Sprite.h>

#include "Constants.h"
#include "LanguageConfig.h"
#include "config_extend.h"
#include "dialog/DialogFrame.h"
#include "game.h"
#include "utils/Format.h"
#include "utils/PlayerValues.h"
#include "const.h"

using nlohmann::json;
using namespace shop;

namespace {

constexpr engine::Color3B kAmountInk{255, 140, 110};
constexpr float kStripHeight = 110;
constexpr const char* kBoxGround = "texture/common/box_bg.png";
constexpr const char* kBarGround = "texture/shop/vip_bar_bg.png";
constexpr const char* kBar = "texture/shop/vip_bar.png";
constexpr const char* kEntryOff = "texture/shop/vip_entry.png";
constexpr const char* kEntryOn = "texture/shop/vip_entry_on.png";

// Clamped as a 64-bit value before the cast, so a huge number cannot wrap into a valid level: 25
// gives 18 and -3 gives 0. Level 0 is the ordinary player.
int ownLevel() { return static_cast<int>(std::clamp<std::int64_t>(whole(game.player, "vipType"), 0, ShopVipPage::kTopLevel)); }

std::string levelPicture(int level) { return "texture/shop/vip" + std::to_string(level) + ".png"; }

}  // namespace

// The contents are built after make_shared, not in the constructor, because drawStrip() takes
// weak_from_this(), which is still empty while the constructor runs.
std::shared_ptr<ShopVipPage> ShopVipPage::create(engine::Size size, std::weak_ptr<engine::Node> shop) {
    auto page = std::make_shared<ShopVipPage>(size, std::move(shop));
    page->vipContent();
    return page;
}

ShopVipPage::ShopVipPage(engine::Size size, std::weak_ptr<engine::Node> shop) : shop_(std::move(shop)) {
    setContentSize(size);
    setName("vipContent");
}

// The result refers into game.vip or to the static empty object, so don't hold it across a change
// of the table. With 13 rows (0 to 12), level 15 reads row 12; with 10 rows it gets the empty
// object.
const json& ShopVipPage::levelRecord(int level) {
    static const json empty = json::object();
    auto row = [](int l) -> const json* {
        if (l < 0 || !game.vip.is_array() || static_cast<std::size_t>(l) >= game.vip.size()) return nullptr;
        const json& r = game.vip[static_cast<std::size_t>(l)];
        return r.is_object() ? &r : nullptr;
    };
    if (const json* r = row(level)) return *r;
    if (const json* r = row(kFallbackLevel)) return *r;
    return empty;
}

// The sign is split off and the magnitude taken in unsigned arithmetic, so the smallest int64
// doesn't overflow when negated. The tens digit of the cents is written even when 0: 105 gives
// "1.05", -5 gives "-0.05", 1200 gives "12".
std::string ShopVipPage::yuan(std::int64_t fen) {
    const bool negative = fen < 0;
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(fen) : static_cast<std::uint64_t>(fen);
    std::string text = (negative ? "-" : "") + std::to_string(magnitude / 100);
    const unsigned cents = static_cast<unsigned>(magnitude % 100);
    if (cents != 0) {
        text += '.';
        text += static_cast<char>('0' + cents / 10);
        if (cents % 10 != 0) text += static_cast<char>('0' + cents % 10);
    }
    return text;
}

// Levels 1 to 3 give 0, level 10 gives 140 * 7 = 980, and 16 to 18 all give 1820. The value is
// positive; callers negate it to move the inner container left.
float ShopVipPage::stripOffset(int level) {
    return kEntryWidth * static_cast<float>(std::clamp(level, 3, 16) - 3);
}

// Also null for a valid number until vipContent() has created the labels.
std::shared_ptr<display::TTFLabel> ShopVipPage::line(int number) const {
    if (number < 1 || number > kPrivilegeLines) return nullptr;
    return lines_[number - 1];
}

void ShopVipPage::vipContent() {
    removeAllChildren();
    const int own = ownLevel();
    // An ordinary player sees the privileges of level 1, while the title still uses `own` and so
    // keeps the ordinary text.
    shownLevel_ = own == 0 ? 1 : own;
    selectedLevel_ = shownLevel_;
    const engine::Size size = contentSize();
    auto title = label(own == 0 ? std::string("普通用户") : Language::format("SHOP_VIP_NOTICE1", own), 26,
                       {24, size.height - 26}, {0, 0.5f}, kGoldInk);
    title->setName("level");
    addChild(title, 2);
    addPrivilegeBox();
    fillLines(shownLevel_, true);
    addProgress();
    addStrip();
}

void ShopVipPage::addPrivilegeBox() {
    const engine::Size size = contentSize();
    const engine::Size box{300, size.height - kStripHeight - 60};
    auto ground = engine::Scale9Sprite::create(kBoxGround, {}, box);
    ground->setContentSize(box);
    ground->setAnchorPoint({0, 0});
    ground->setPosition({16, kStripHeight + 6});
    ground->setName("privileges");
    addChild(ground, 1);
    // The lines share the box height less 8 at top and bottom, each centred in its slot. On a page
    // 600 high the box is 430, a step is 51.75 and the first line sits at 396.125.
    const float step = (box.height - 16) / kPrivilegeLines;
    for (int i = 0; i < kPrivilegeLines; ++i) {
        lines_[i] = label("", 17, {12, box.height - 8 - step * (static_cast<float>(i) + 0.5f)}, {0, 0.5f});
        lines_[i]->setName("line" + std::to_string(i + 1));
        ground->addChild(lines_[i]);
    }
}

void ShopVipPage::fillLines(int level, bool building) {
    const json& record = levelRecord(level);
    // Takes the 1-based line number and sets visibility each time, so a line hidden for one level
    // comes back for another.
    const auto set = [&](int number, const std::string& text, bool shown = true) {
        lines_[number - 1]->setString(text);
        lines_[number - 1]->setVisible(shown);
    };
    // The second value names the level itself, so each level's line reads its own level.
    set(1, Language::format("SHOP_VIP_NOTICE2", utils::transNumber(whole(record, "paycount") / 100), level));
    // A cap of -1 is a marker, not an amount, and selects a fixed text instead of a formatted
    // number.
    const std::int64_t cap = whole(record, "maxsavegold");
    set(4, cap == -1 ? std::string(Language::get("SHOP_VIP_NOTICE9"))
                     : Language::format("SHOP_VIP_NOTICE6", utils::transNumber(cap, 2)));
    set(5, Language::format("SHOP_VIP_NOTICE7", utils::transNumber(whole(record, "logingivegold"), building ? 2 : 1)));
    set(6, Language::format("SHOP_VIP_NOTICE5", whole(record, "raffleticketnum")), channelSwitchOn("LOGIN_BONUS"));
    set(7, Language::format("SHOP_VIP_NOTICE10", whole(record, "maxfriendnum")), channelSwitchOn("FRIENDS_FLAG"));
    const std::int64_t privateLevel = whole(game.configBase, "privetableviplevel");
    set(8, std::string(Language::get("SHOP_VIP_NOTICE4")), channelSwitchOn("PRIVATE_FLAG") && level >= privateLevel);
    if (building) {
        set(2, std::string(Language::get("SHOP_VIP_NOTICE8")));
        set(3, std::string(Language::get("SHOP_VIP_NOTICE3")));
    }
}

void ShopVipPage::addProgress() {
    const engine::Size size = contentSize();
    const int own = ownLevel();
    const std::int64_t paid = whole(game.player, "totalPay");
    const float x = 340, width = size.width - x - 20;
    const float y = size.height - 120;
    auto ground = engine::Scale9Sprite::create(kBarGround, {}, {width, 28});
    ground->setContentSize({width, 28});
    ground->setAnchorPoint({0, 0.5f});
    ground->setPosition({x, y});
    addChild(ground, 1);
    bar_ = engine::LoadingBar::create(kBar);
    // The bar draws its picture at the picture's own size: scaled to the ground's length.
    const engine::Size drawn = bar_->contentSize();
    // Guards the divisions below against a picture without size; the bar then keeps its default
    // scale.
    if (drawn.width > 0 && drawn.height > 0) {
        bar_->setScaleX((width - 4) / drawn.width);
        bar_->setScaleY(22 / drawn.height);
    }
    bar_->setAnchorPoint({0, 0.5f});
    bar_->setPosition({x + 2, y});
    bar_->setName("bar");
    addChild(bar_, 2);

    const bool top = own >= kTopLevel;
    // Below the top this is the next level's pay count; at the top it is that level's own, so the
    // figures still have a second number.
    const std::int64_t needed = whole(levelRecord(top ? kTopLevel : own + 1), "paycount");
    // A pay count of 0 (or less) is reached by any total.
    const float percent = top || needed <= 0 ? 100.f
                                             : static_cast<float>(std::min<double>(100.0, 100.0 * static_cast<double>(paid) /
                                                                                            static_cast<double>(needed)));
    // The upper bound is applied above; this one keeps a negative paid total at 0. 1500 paid of
    // 6000 needed gives 25.
    bar_->setPercent(std::max(0.f, percent));
    auto figures = label(yuan(paid) + "/" + yuan(needed), 18, {x + width / 2, y}, {0.5f, 0.5f});
    figures->setName("progress");
    addChild(figures, 3);
    // At the top level there is nothing to upgrade to, so neither hint nor button is added.
    if (top) return;

    auto hint = engine::Node::create();
    hint->setName("hint");
    hint->setPosition({x, y - 40});
    addChild(hint, 2);
    auto head = label("再充值", 18, {0, 0}, {0, 0.5f});
    head->setName("hint1");
    // The paid total can already exceed the next level's count while vipType is still lower; the
    // hint then shows 0 rather than a negative amount. With 1500 paid of 6000, 4500 is missing and
    // 45 is passed on for display.
    const std::int64_t missing = std::max<std::int64_t>(0, needed - paid);
    // Each part of the hint starts where the one before it ends, so the labels must be created in
    // this order to have their widths at hand.
    auto amount = label(utils::transNumber(missing / 100) + "元", 18, {head->contentSize().width, 0}, {0, 0.5f}, kAmountInk);
    amount->setName("hint2");
    auto tail = label("即可升级为VIP" + std::to_string(own + 1), 18,
                      {head->contentSize().width + amount->contentSize().width, 0}, {0, 0.5f});
    tail->setName("hint3");
    hint->addChild(head);
    hint->addChild(amount);
    hint->addChild(tail);

    auto add = engine::Button::create(dialog::kOrangeButton);
    add->setScale9Enabled(true);
    add->setContentSize({160, 50});
    add->setTitleText("充值升级");
    add->setTitleFontSize(20);
    add->setTitleColor(BTN_YELLOW_LAB);
    add->setName("addVip");
    add->setPosition({x + width / 2, y - 100});
    // Held weakly so the button doesn't keep the shop alive; a click after the shop is gone does
    // nothing.
    std::weak_ptr<engine::Node> shop = shop_;
    add->setClickCallback([shop](engine::Widget&) {
        if (auto s = shop.lock()) utils::vipPay(s, Constants::PAYSOURCE::SHOP_ADD_VIP);
    });
    addChild(add, 2);
}

void ShopVipPage::addStrip() {
    const engine::Size size = contentSize();
    strip_ = engine::ScrollView::create({size.width - 20, kStripHeight - 10});
    strip_->setDirection(engine::ScrollView::Direction::Horizontal);
    strip_->setInnerContainerSize({kEntryWidth * kTopLevel, kStripHeight - 10});
    strip_->setPosition({10, 4});
    strip_->setName("strip");
    addChild(strip_, 2);
    drawStrip();
    const int own = ownLevel();
    // Up to level 3 the offset is 0, so no scroll is needed. The time argument grows with the
    // level: 0.1 * 10 = 1.0 for level 10.
    if (own > 3) strip_->scrollToPosition({-stripOffset(own), 0}, kBuildScrollPerLevel * own);
}

// Discards and recreates all entries, since the picture that marks the selected one is chosen at
// creation. selectedLevel_ must therefore be up to date before the call.
void ShopVipPage::drawStrip() {
    engine::Node& inner = strip_->innerContainer();
    inner.removeAllChildren();
    const float height = kStripHeight - 10;
    for (int level = 1; level <= kTopLevel; ++level) {
        const bool selected = level == selectedLevel_;
        auto entry = engine::Button::create(selected ? kEntryOn : kEntryOff);
        entry->setScale9Enabled(true);
        entry->setContentSize({kEntryWidth - 12, height - 8});
        entry->setName("level" + std::to_string(level));
        // Centre of the level's slot: 70 for level 1 and 2450 for level 18, within the 2520 wide
        // inner container.
        entry->setPosition({kEntryWidth * (static_cast<float>(level) - 0.5f), height / 2});
        auto picture = engine::Sprite::create(levelPicture(level), {96, 60});
        picture->setPosition({(kEntryWidth - 12) / 2, (height - 8) / 2});
        entry->addChild(picture);
        // A strong pointer here would form a cycle, page to strip to entry to callback and back,
        // and the page would never be freed.
        std::weak_ptr<engine::Node> weak = weak_from_this();
        entry->setClickCallback([weak, level](engine::Widget&) {
            if (auto self = std::dynamic_pointer_cast<ShopVipPage>(weak.lock())) self->tapLevel(level);
        });
        inner.addChild(entry);
    }
}

void ShopVipPage::setVIPValue(int level) { fillLines(level, false); }

// Needs a built page, as it uses the lines and the strip. Only selectedLevel_ follows the tap;
// shownLevel_ keeps the level chosen by vipContent(). Numbers outside 1 to 18 change nothing.
void ShopVipPage::tapLevel(int level) {
    if (level < 1 || level > kTopLevel) return;
    setVIPValue(level);
    selectedLevel_ = level;
    drawStrip();
    strip_->scrollToPosition({-stripOffset(level), 0}, kTapScroll);
}
