/*
 * Draws a ranking screen with a column of tabs, one list page per tab and a line with the player's
 * own place. Building the screen asks for the first list at once; each other list is asked for
 * when its tab is first selected, and later selections reuse the rows already held. A reply stores
 * the rows, marks the list as loaded and then rewrites the own-place line, which is worked out
 * from `game.rank` and `game.player` rather than from the rows on show. Tapping an avatar asks for
 * that player's details and puts a card on the shared tip layer. Callbacks into the screen hold it
 * weakly, and once it is closed late list replies are dropped.
 */
#include "hall/LayerRank.h"
#include "hall/ListScreenFrame.h"

#include <limits>

#include <engine/Director.h>
#include <engine/Log.h>
#include <engine/Sprite.h>

#include "LanguageConfig.h"
#include "config.h"
#include "framework_extend/display.h"
#include "game.h"
#include "net/Net.h"
#include "user/LayerUserInfo.h"
#include "utils/Avatar.h"
#include "utils/CachedLists.h"
#include "utils/Format.h"
#include "utils/PlayerValues.h"

using nlohmann::json;

namespace {

constexpr engine::Color4B kShade{0, 0, 0, 120};
constexpr engine::Color3B kNameInk{255, 230, 150}, kValueInk{255, 210, 80};

std::shared_ptr<display::TTFLabel> label(const std::string& s, float size, engine::Vec2 at, engine::Vec2 anchor,
                                         engine::Color3B colour = {255, 255, 255}) {
    display::LabelOptions options;
    options.color = colour;
    auto l = display::newTTFLabel(s, size, options);
    l->setAnchorPoint(anchor);
    l->setPosition(at);
    return l;
}

// A whole-number field; anything unreadable (absent, a fraction-free text that is no number,
// a figure past 64 bits) counts 0.
std::int64_t whole(const json& record, const char* field) { return utils::wholeField(record, field).value_or(0); }

// Empty for a record that is no object, an absent field or a field that is not a string, so a
// nickname sent as a number shows as blank instead of throwing.
std::string text(const json& record, const char* field) {
    if (!record.is_object()) return "";
    auto it = record.find(field);
    return it != record.end() && it->is_string() ? it->get<std::string>() : "";
}

}  // namespace

// Each row is the tab caption, the kind sent with the request, the 1-based list and page number,
// and the caption put before a row's value. Kind and list differ: the third tab asks for kind 4
// but fills list 3. Row i must carry list i + 1, because `build` pairs `tabList()[i]` with
// `lists_[i]` and with the i-th page.
const std::array<LayerRank::Tab, 3>& LayerRank::tabList() {
    static const std::array<Tab, 3> tabs = {{
        {"魅力榜", 2, 1, "魅力"},
        {"财富榜", 1, 2, "财富"},
        {"昨日钻石榜", 4, 3, "昨日获得钻石"},
    }};
    return tabs;
}

// Building is kept out of the constructor because `weak_from_this` yields an empty pointer until a
// shared pointer owns the object; callbacks made there would never reach the screen.
std::shared_ptr<LayerRank> LayerRank::create() {
    auto layer = std::make_shared<LayerRank>();
    layer->build();
    return layer;
}

LayerRank::LayerRank() : engine::LayerColor(kShade) {}

void LayerRank::build() {
    const engine::Size screen = engine::Director::instance().visibleSize();
    std::weak_ptr<engine::Node> weak = weak_from_this();
    auto self = [weak] { return std::static_pointer_cast<LayerRank>(weak.lock()); };
    auto chrome = hall::addListScreenFrame(*this, kTabColumn, kTitleBar, true, [self] {
        if (auto s = self()) s->closeScreen();
    });
    swallow_ = chrome.swallow;
    close_ = chrome.close;
    addChild(label("排行榜", 30, {screen.width / 2, screen.height - 40}, {0.5f, 0.5f}), 12);

    // The own-rank area under the title bar.
    const engine::Size content{screen.width - kTabColumn, screen.height - 130};
    auto tip = engine::Sprite::create("texture/common/randTipBg.png", {content.width - 20, 46});
    tip->setPosition({kTabColumn + content.width / 2, screen.height - kTitleBar - 25});
    addChild(tip, 12);
    // This text stays until `placeText` has something to say, so a missing or unreadable rank
    // leaves it standing.
    placeLine_ = label("排名:未上榜", 20, {tip->contentSize().width / 2, 33}, {0.5f, 0.5f}, kValueInk);
    placeLine_->setName("place");
    tip->addChild(placeLine_);
    timeLine_ = label("刷新时间", 16, {tip->contentSize().width / 2, 11}, {0.5f, 0.5f});
    timeLine_->setName("refresh");
    tip->addChild(timeLine_);

    tabs_ = engine::CheckBoxGroup::create(engine::CheckBoxGroup::Direction::TopToBottom);
    for (const Tab& tab : tabList()) {
        auto box = engine::CheckBox::create("texture/common/listBtn_off.png", "texture/common/listBtn_on.png");
        box->setTitleText(tab.caption);
        tabs_->addCheckBox(box);
    }
    // The group is placed by its bottom left corner: its column of tabs is centred on the tab
    // column, the first tab just under the title bar.
    tabs_->setPosition({kTabColumn / 2 - tabs_->contentSize().width / 2,
                        screen.height - kTitleBar - 10 - tabs_->contentSize().height});
    addChild(tabs_, 12);
    // Selected while there are no pages yet: nothing loads from it.
    tabs_->setSelectedIndex(0);
    // The group counts from 0 and `selectTab` from 1.
    tabs_->setSelectionCallback([self](engine::CheckBoxGroup&, int selected, int) {
        if (auto s = self()) s->selectTab(selected + 1);
    });

    pages_ = engine::PageView::create(content);
    pages_->setPosition({kTabColumn, 0});
    // Pages change through the tabs alone; a swipe would show another list without moving the tab
    // mark, loading its rows or rewriting the own-place line.
    pages_->setSwipeEnabled(false);
    addChild(pages_, 11);
    for (std::size_t i = 0; i < lists_.size(); ++i) {
        List& list = lists_[i];
        list.caption = tabList()[i].valueCaption;
        list.view = engine::ListView::create(content);
        list.view->setItemSize({content.width, kRowHeight});
        std::weak_ptr<engine::Node> weakSelf = weak;
        // The delegate keeps the index and looks the list up on each call, so it sees whatever
        // rows and caption `dataLoading` stored last. It needs only a `reloadData` after a change,
        // not a new delegate.
        const std::size_t at = i;
        list.view->setDelegate({
            [weakSelf, at]() -> std::size_t {
                auto s = std::static_pointer_cast<LayerRank>(weakSelf.lock());
                return s ? s->lists_[at].rows.size() : 0;
            },
            nullptr,
            [weakSelf, at, width = content.width](engine::ListItem& item, std::size_t index) {
                auto s = std::static_pointer_cast<LayerRank>(weakSelf.lock());
                if (!s) return;
                const List& l = s->lists_[at];
                // Index 0 is place 1: the order of the rows is the ranking, and no place is read
                // from the record.
                item.setContent(s->makeRow(l.rows[index], index + 1, l.caption, width));
            },
        });
        list.view->setName("list" + std::to_string(i + 1));
        pages_->addPage(list.view);
    }
    // Asked last, since a reply writes to the list views and the two text lines made above.
    const Tab& first = tabList()[0];
    loadDataList(first.kind, {first.list, first.valueCaption});
}

void LayerRank::selectTab(int tab) {
    if (tab < 1 || tab > static_cast<int>(tabList().size()) || closed_) return;
    const Tab& t = tabList()[static_cast<std::size_t>(tab - 1)];
    loadDataList(t.kind, {t.list, t.valueCaption});
    pages_->setCurrentPageIndex(static_cast<std::size_t>(t.list - 1));
}

// `values` is the pair of list number and value caption. A first element that is missing or not a
// whole number gives 0, which the range check turns away.
void LayerRank::loadDataList(int kind, const json& values) {
    const int list = values.is_array() && !values.empty() && values[0].is_number_integer() ? values[0].get<int>() : 0;
    if (list < 1 || list > static_cast<int>(lists_.size())) return;
    // The flag is set only when a reply arrives, so a list whose request failed or threw is asked
    // for again the next time its tab is selected.
    if (lists_[static_cast<std::size_t>(list - 1)].loaded) {
        updateMyRank(kind);
        return;
    }
    std::weak_ptr<engine::Node> weak = weak_from_this();
    try {
        utils::getRank(kind, values, [weak, kind, list](const json& rows, const json& vals) {
            auto self = std::static_pointer_cast<LayerRank>(weak.lock());
            if (!self || self->closed_) return;
            self->lists_[static_cast<std::size_t>(list - 1)].loaded = true;
            const std::string caption = vals.is_array() && vals.size() > 1 && vals[1].is_string()
                                            ? vals[1].get<std::string>()
                                            : self->lists_[static_cast<std::size_t>(list - 1)].caption;
            self->dataLoading(list, rows, caption);
            self->updateMyRank(kind);
        });
    } catch (const std::exception& e) {
        ENGINE_LOG(Warn) << "rank list " << kind << " not asked: " << e.what();
    }
}

void LayerRank::dataLoading(int list, const json& rows, const std::string& valueCaption) {
    if (list < 1 || list > static_cast<int>(lists_.size()) || !rows.is_array()) return;
    List& l = lists_[static_cast<std::size_t>(list - 1)];
    l.caption = valueCaption;
    l.rows = json::array();
    // A bad entry becomes an empty object instead of being skipped, so the rows after it keep
    // their places: if the second of three is bad, the third still shows as place 3.
    for (const json& row : rows) l.rows.push_back(row.is_object() ? row : json::object());
    l.view->reloadData();
    l.view->jumpToTop();
}

// Nothing is returned when `game.rank` holds no readable place for this kind, and the caller then
// leaves the line as it is. A place of 0 or below means the player is not listed.
std::optional<std::string> LayerRank::placeText(int kind) {
    const std::string k = std::to_string(kind);
    if (!game.rank.is_object()) return std::nullopt;
    const auto place = utils::wholeField(game.rank, "rank" + k);
    if (!place) return std::nullopt;
    if (*place <= 0) {
        if (kind == 4) return std::string(kNotListedDiamonds);
        const json list = game.rank.value(k, json::array());
        // The gap is what separates the player from the last listed total: with a last total of
        // 5000 and 1200 of their own it is 3800. An empty list counts as a total of 0.
        const std::int64_t last = list.is_array() && !list.empty() ? whole(list.back(), "total") : 0;
        const std::int64_t own = whole(game.player, kind == 2 ? "charm" : "vm");
        std::int64_t gap = 0;
        // The subtraction can overflow only when the signs differ. A negative own figure means the
        // gap is too large to hold, so it is capped at the maximum; otherwise the true gap is far
        // below zero and becomes 1.
        if (__builtin_sub_overflow(last, own, &gap)) gap = own < 0 ? std::numeric_limits<std::int64_t>::max() : 1;
        // A player already level with or above the last total is still told a gap of at least 1,
        // never zero or a negative figure.
        if (gap <= 0) gap = 1;
        return Language::format("RAND_DETALA", utils::transNumber(gap) + (kind == 2 ? "魅力" : "金币"));
    }
    const auto phrases = Language::list("RAND_VM_DESCR_LIST" + k);
    std::string phrase;
    // The phrases rotate with the place: with 4 of them, place 5 takes index 1. The place is above
    // 0 here, so the index cannot be negative, and the check for an empty list avoids a division
    // by zero.
    if (!phrases.empty()) phrase = std::string(phrases[static_cast<std::size_t>(*place % static_cast<std::int64_t>(phrases.size()))]);
    // First place has its own text: for kind 2 the key is RAND_VM_TIP21 at place 1 and
    // RAND_VM_TIP22 at any other.
    return Language::format("RAND_VM_TIP" + k + (*place == 1 ? "1" : "2"), std::to_string(*place), phrase);
}

void LayerRank::updateMyRank(int kind) {
    const auto line = placeText(kind);
    if (!line) return;
    placeLine_->setString(*line);
    timeLine_->setString(std::string(Language::get("RAND_TIP" + std::to_string(kind))));
}

// `place` counts from 1. Places 1 to 3 get a medal picture chosen by number, and later ones a
// badge with the number written on it.
engine::NodePtr LayerRank::makeRow(const json& record, std::size_t place, const std::string& caption, float width) {
    auto row = engine::Node::create();
    row->setContentSize({width, kRowHeight});
    row->setName("row" + std::to_string(place));
    const float mid = kRowHeight / 2;
    if (place <= 3) {
        auto medal = engine::Sprite::create("texture/hall/rank_" + std::to_string(place) + ".png", {50, 50});
        medal->setName("medal");
        medal->setPosition({45, mid});
        row->addChild(medal);
    } else {
        auto badge = engine::Sprite::create("texture/hall/rankNumBg.png", {50, 40});
        badge->setName("badge");
        badge->setPosition({45, mid});
        badge->addChild(label(std::to_string(place), 20, {25, 20}, {0.5f, 0.5f}));
        row->addChild(badge);
    }

    auto avatar = utils::getTablePlayerIcon(utils::AvatarRecord::of(record));
    if (avatar) {
        const float w = avatar->contentSize().width;
        // Brings any picture to 58 wide, so one of 116 is halved; a width of 0 would divide by
        // zero and is left unscaled.
        if (w > 0) avatar->setScale(58 / w);
        avatar->setPosition({130, mid});
        row->addChild(avatar, 1);
    }
    // The border is the tap target. Its 140 at scale 0.45 comes to 63, just wider than the 58 of
    // the avatar beneath it.
    auto border = engine::Button::create("texture/common/player_icon_border.png");
    border->setContentSize({140, 140});
    border->setScale(0.45f);
    border->setPosition({130, mid});
    border->setName("avatar");
    std::weak_ptr<engine::Node> weak = weak_from_this();
    // The record is copied because `dataLoading` can replace the rows while this button still
    // exists. The weak pointer keeps the row from holding the screen that owns it alive.
    border->setClickCallback([weak, record](engine::Widget&) {
        if (auto s = std::static_pointer_cast<LayerRank>(weak.lock())) s->openCard(record);
    });
    row->addChild(border, 2);
    const std::int64_t vip = whole(record, "vip_type");
    // An absent level reads as 0 and shows the VIP0 picture; only a negative one hides the badge.
    if (vip >= 0) {
        auto badge = engine::Sprite::create("texture/vip/VIP" + std::to_string(vip) + ".png", {40, 20});
        badge->setScale(0.8f);
        badge->setPosition({112, mid - 22});
        badge->setName("vip");
        row->addChild(badge, 100);
    }
    auto name = label(text(record, "nickname"), 22, {180, mid + 14}, {0, 0.5f}, kNameInk);
    name->setName("nickname");
    row->addChild(name);
    auto value = label(caption + ": " + utils::transNumber2(whole(record, "total"), 2), 20, {180, mid - 16}, {0, 0.5f},
                       kValueInk);
    value->setName("value");
    row->addChild(value);
    auto sep = engine::Sprite::create("texture/hall/list_line.png", {width, 1});
    // The line picture is a short piece: stretched along the row to a full line.
    if (sep->contentSize().width > 0) sep->setScaleX(width / sep->contentSize().width);
    sep->setPosition({width / 2, 0.5f});
    row->addChild(sep);
    return row;
}

// Both numbers count from 1. The result is null for a number out of range or when the view has no
// item at that place.
engine::NodePtr LayerRank::row(int list, std::size_t place) const {
    if (list < 1 || list > static_cast<int>(lists_.size()) || place < 1) return nullptr;
    auto item = lists_[static_cast<std::size_t>(list - 1)].view->itemAt(place - 1);
    return item ? item->content() : nullptr;
}

void LayerRank::openCard(const json& record) {
    const json uid = record.is_object() ? record.value("uid", json()) : json();
    const std::int64_t own = utils::ownUid().value_or(0);
    const bool self = NetUserDetail::uidOf(uid) == own;
    const std::int64_t wanted = NetUserDetail::uidOf(uid);
    // The detail slot is shared: a reply to another screen's request must not open this card.
    Net.reqUserDetail(uid, [own, self, wanted](int result, const json& list) {
        // The screen itself is not captured, so the card can still open after the ranking has
        // closed; all it needs is the tip layer, checked when the reply arrives.
        if (result != 1 || !list.is_array() || list.empty() || !game.tipLayer) return;
        const json& detail = list[0];
        if (!detail.is_object() || NetUserDetail::uidOf(detail.value("uid", json())) != wanted) return;
        auto card = std::make_shared<LayerUserInfo>(self, detail, 0, own, "", nullptr, 10);
        card->setName("rankCard");
        game.tipLayer->addChild(card, kCardDepth);
    });
}

// A second call does nothing. `closed_` is set before the removal so that tab selections and list
// replies from then on are ignored, and `keep` holds the object until the method ends, as the
// parent may own the last reference.
void LayerRank::closeScreen() {
    if (closed_) return;
    closed_ = true;
    auto keep = shared_from_this();
    removeFromParent();
}
