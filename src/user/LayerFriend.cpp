/*
 * Builds the friends screen: a friend list grown in batches, a short rival list, a search row and
 * the dialogs opened from them. game.friendList is sorted before its rows are made, so
 * friendOrder_ holds the first uids of sortedUids_. Notices enter through onFriendEvent_, which
 * replaces one row, moves the few friends whose keys changed, or sorts everything and refreshes
 * the rows. Places count from 1 in row tags, placed_ and nextIndex_, but from 0 in sortedUids_,
 * friendOrder_ and placeHint_. Callbacks that can outlive the screen hold life_ weakly and do
 * nothing once it has gone.
 */
#include "user/LayerFriend.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "Constants.h"
#include "const.h"
#include "LanguageConfig.h"
#include "engine/Director.h"
#include "engine/Sprite.h"
#include "framework_extend/StringHelpers.h"
#include "game.h"
#include "hall/ListScreenFrame.h"
#include "net/Net.h"
#include "user/AddFriendGiftLayer.h"
#include "user/FriendChatLayer.h"
#include "user/LayerUserInfo.h"
#include "utils/Avatar.h"
#include "utils/CachedLists.h"
#include "utils/PlayerValues.h"
#include "utils/Toast.h"

using json = nlohmann::json;

namespace {

constexpr engine::Color3B kYellow{255, 220, 0};
constexpr engine::Color3B kGrey{160, 160, 160};
constexpr engine::Color3B kPlaceholderGrey{110, 110, 110};  // reads on the white box
constexpr engine::Color3B kRed{230, 40, 40};
constexpr engine::Color3B kTipInk{255, 235, 170};
constexpr float kTabWidth = 150;
constexpr float kTop = 65;
constexpr float kSearchBar = 50;
constexpr float kRowWidth = 500;
constexpr float kListX = 40;
constexpr float kAvatarWidth = 58;
constexpr int kMaxRivals = 10;
constexpr const char* kTabOff = "texture/common/listBtn_off.png";
constexpr const char* kTabOn = "texture/common/listBtn_on.png";
constexpr const char* kBlueButton = "texture/common/blueBtn.png";
constexpr const char* kOrangeButton = "texture/common/orangeBtn.png";
constexpr const char* kInputImage = "texture/common/input_white_bg.png";
constexpr const char* kAvatarFrame = "texture/common/player_icon_border.png";

// The friend list's view: once it has followed a touch that a widget on a row held to its
// end (a tap or a drag), it hands the widget and the touch on.
class RowListView : public engine::ScrollView {
public:
    std::function<void(engine::Widget& sender, const engine::Touch& touch)> onRelease;
    std::function<void()> onMoved;

    // The base class handles the touch first, so the handler reads the scroll position the touch
    // has led to. `keep` holds the view in case the handler lets go of the screen.
    void interceptTouch(TouchEventType type, engine::Widget& sender, const engine::Touch& touch) override {
        auto keep = shared_from_this();
        engine::ScrollView::interceptTouch(type, sender, touch);
        if ((type == TouchEventType::Ended || type == TouchEventType::Canceled) && onRelease) onRelease(sender, touch);
    }

protected:
    // Lets the screen put shifted rows at their places just as they come into view
    // (placeRowsInView).
    void onContainerMoved() override {
        if (onMoved) onMoved();
    }
};

// A missing value reads as 0, as does a record that is no object, so sorting and drawing need no
// checks of their own.
std::int64_t field(const json& record, const char* name) {
    return record.is_object() ? utils::wholeField(record, name).value_or(0) : 0;
}
std::string text(const json& record, const char* name) {
    if (!record.is_object() || !record.contains(name) || !record[name].is_string()) return {};
    return record[name].get<std::string>();
}
// Counts are keyed by the uid as text. The value is wrapped in a small record so that field()
// reads it by the same whole-number rule as a record's value.
std::int64_t unread(std::int64_t uid) {
    const auto key = std::to_string(uid);
    return game.FriendChatTipNum.is_object() && game.FriendChatTipNum.contains(key)
               ? field(json{{"n", game.FriendChatTipNum[key]}}, "n")
               : 0;
}
// Only ASCII digits pass, and an empty text does not: "12345678" is true, "-5" and "1 2" are
// false.
bool allDigits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return c >= '0' && c <= '9'; });
}
// Anchored at the left edge and half height, so `at` is where the text starts; callers that centre
// or right-align it set the anchor afterwards.
std::shared_ptr<engine::Label> label(engine::Node& parent, const std::string& s, float size, engine::Vec2 at,
                                     const std::string& name, engine::Color3B colour = {255, 255, 255}) {
    auto l = engine::Label::create(s, "", size);
    l->setAnchorPoint({0, 0.5f});
    l->setPosition(at);
    l->setName(name);
    l->setColor(colour);
    parent.addChild(l, 2);
    return l;
}
std::shared_ptr<engine::Button> button(engine::Node& parent, const std::string& title, engine::Vec2 at,
                                       const std::string& name, std::function<void()> action) {
    auto b = engine::Button::create(kBlueButton);
    b->setScale9Enabled(true);
    b->setContentSize({90, 40});
    b->setTitleText(title);
    b->setTitleFontSize(18);
    b->setTitleColor(BTN_BLUE_LAB);  // the blue buttons' label colour
    b->setPosition(at);
    b->setName(name);
    b->setClickCallback([action = std::move(action)](engine::Widget&) { action(); });
    parent.addChild(b, 3);
    return b;
}

}  // namespace

namespace {

// The friend list's sort: uid 1 first, then higher `online`, more unread lines, a higher
// second key and a higher third key, a missing value counting as 0: a strict weak order over
// whole numbers. Ties keep their order (the sorts are stable).
constexpr const char* kSecondKey = "lastChatTs";
constexpr const char* kThirdKey = "vm";

struct OrderKey {
    bool keFu;
    std::int64_t online, unread, second, third;
};

// An empty third name gives 0 for each record, which leaves ties after the second key in their old
// order.
OrderKey orderKey(const json& r, const std::string& second, const std::string& third) {
    const auto uid = field(r, "uid");
    return {uid == 1, field(r, "online"), unread(uid), field(r, second.c_str()),
            third.empty() ? 0 : field(r, third.c_str())};
}

// Example: of two friends with equal `online`, the one with 2 unread lines precedes the one with
// 0, whatever their chat times; a friend with a lower `online` follows both even with 9 unread.
bool sortsBefore(const OrderKey& a, const OrderKey& b) {
    if (a.keFu != b.keFu) return a.keFu;
    if (a.online != b.online) return a.online > b.online;
    if (a.unread != b.unread) return a.unread > b.unread;
    if (a.second != b.second) return a.second > b.second;
    return a.third > b.third;
}

// Sorts the list in place (the keys are read once per record, not once per comparison) and
// gives each record's key in the new order.
std::vector<OrderKey> sortByKeys(json& list, const std::string& second, const std::string& third) {
    // Anything but an array is left as it is and gives no keys.
    if (!list.is_array()) return {};
    // Each key is paired with its old position, so only these light pairs are sorted; the records
    // are then moved over once, in that order.
    std::vector<std::pair<OrderKey, std::size_t>> keys;
    keys.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) keys.push_back({orderKey(list[i], second, third), i});
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return sortsBefore(a.first, b.first); });
    json sorted = json::array();
    sorted.get_ref<json::array_t&>().reserve(keys.size());
    std::vector<OrderKey> out;
    out.reserve(keys.size());
    for (const auto& [key, at] : keys) {
        sorted.push_back(std::move(list[at]));
        out.push_back(key);
    }
    list = std::move(sorted);
    return out;
}

}  // namespace

void LayerFriend::onSort(json& list, const std::string& second, const std::string& third) {
    sortByKeys(list, second, third);
}

// Sorts the whole friend list and rebuilds what moveFriends relies on: the uid and key at each
// place, the place hints and who had unread lines. Pending touched_ entries are dropped because
// the full sort has already taken in their changes.
void LayerFriend::sortFriends() {
    const std::vector<OrderKey> keys = sortByKeys(game.friendList, kSecondKey, kThirdKey);
    sortedUids_.clear();
    sortKeys_.clear();
    placeHint_.clear();
    touched_.clear();
    withUnread_.clear();
    orderKnown_ = true;
    sortedUids_.reserve(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto uid = field(game.friendList[i], "uid");
        const OrderKey& k = keys[i];
        sortedUids_.push_back(uid);
        placeHint_[uid] = i;
        // emplace fails on a uid seen before. The maps keyed by uid cannot tell two such records
        // apart, so orderKnown_ goes false and later notices take the full sort.
        if (!sortKeys_.emplace(uid, SortKey{k.keFu, k.online, k.unread, k.second, k.third}).second) orderKnown_ = false;
        if (k.unread != 0) withUnread_.push_back(uid);
    }
}

// Finds a uid's place, from 0. Hints are not corrected when other friends shift, so one counts
// only if sortedUids_ still has the uid there: with a hint of 4 after somebody was put in at 1,
// place 4 holds another friend, the search finds 5 and the hint is renewed. A uid that is no
// friend gives nullopt.
std::optional<std::size_t> LayerFriend::placeOf(std::int64_t uid) {
    if (auto hint = placeHint_.find(uid);
        hint != placeHint_.end() && hint->second < sortedUids_.size() && sortedUids_[hint->second] == uid)
        return hint->second;
    const auto at = std::find(sortedUids_.begin(), sortedUids_.end(), uid);
    if (at == sortedUids_.end()) return std::nullopt;
    const auto p = static_cast<std::size_t>(at - sortedUids_.begin());
    placeHint_[uid] = p;
    return p;
}

// Moves the friend of a status notice, and others whose keys may have changed, to their sorted
// places without sorting the whole list. It returns false, before the list is changed, when the
// stored order no longer fits it, and onFriendEvent_ then sorts in full. After true, rows out of
// view may still wait for placeRowsInView.
bool LayerFriend::moveFriends(std::int64_t uid) {
    json& list = game.friendList;
    // A differing size means friends were added or removed since the last sort, so the places in
    // sortedUids_ no longer match the list.
    if (!orderKnown_ || !list.is_array() || list.size() != sortedUids_.size()) return false;
    std::vector<std::int64_t> moving = touched_;
    moving.push_back(uid);
    // Unread counts change without telling the screen (a line while it shows another
    // tab, a gift): the friends whose count differs from their key move too. Only friends
    // with a count are looked at, not the whole list.
    if (game.FriendChatTipNum.is_object())
        for (const auto& [key, count] : game.FriendChatTipNum.items()) {
            std::int64_t u = 0;
            if (std::from_chars(key.data(), key.data() + key.size(), u).ec != std::errc{}) continue;
            if (auto known = sortKeys_.find(u); known != sortKeys_.end() && known->second.unread != unread(u))
                moving.push_back(u);
        }
    // Catches counts that went back to zero by losing their entry in FriendChatTipNum, which the
    // loop above cannot meet. at() finds its key because a uid enters withUnread_ only after it
    // has one in sortKeys_.
    for (const std::int64_t u : withUnread_)
        if (sortKeys_.at(u).unread != unread(u)) moving.push_back(u);
    // Each friend must be moved once only, and the binary_search further down needs this order.
    std::sort(moving.begin(), moving.end());
    moving.erase(std::unique(moving.begin(), moving.end()), moving.end());
    // Each one must still be where the sort left it.
    for (const std::int64_t u : moving)
        if (const auto at = placeOf(u); at && field(list[*at], "uid") != u) return false;
    touched_.clear();
    // Both comparisons read the stored keys, not the records. Friends later in `moving` still
    // stand where their old keys put them, so reading their changed records would run the binary
    // searches over an unsorted sequence.
    const auto before = [this](std::int64_t a, const OrderKey& b) {
        const SortKey& k = sortKeys_.at(a);
        return sortsBefore({k.keFu, k.online, k.unread, k.second, k.third}, b);
    };
    const auto after = [this](const OrderKey& a, std::int64_t b) {
        const SortKey& k = sortKeys_.at(b);
        return sortsBefore(a, {k.keFu, k.online, k.unread, k.second, k.third});
    };
    // The rows made are those of the first `made` friends; a move across that line takes a
    // friend in or out, and pushes the friend at the line out or in.
    const std::size_t made = friendOrder_.size();
    std::vector<std::int64_t> crossed;
    // The start values are crossed over: if no uid in `moving` has a place, lowest stays above
    // highest and there is nothing to redraw.
    std::size_t lowest = list.size(), highest = 0;
    auto& rows = list.get_ref<json::array_t&>();
    for (const std::int64_t u : moving) {
        const auto at = placeOf(u);
        if (!at) continue;
        const std::size_t p = *at;
        // Taken out first, so that the searches see the other friends alone and q is the place u
        // has once it is back in.
        sortedUids_.erase(sortedUids_.begin() + static_cast<std::ptrdiff_t>(p));
        const OrderKey key = orderKey(rows[p], kSecondKey, kThirdKey);
        // Among friends of an equal key it keeps its place, as a stable sort leaves it.
        const auto lo = std::lower_bound(sortedUids_.begin(), sortedUids_.end(), key, before);
        const auto hi = std::upper_bound(lo, sortedUids_.end(), key, after);
        // The places from lo to hi keep the order, and clamping p leaves the friend alone if it
        // still fits: with lo = 2 and hi = 4, one from place 3 stays, one from 7 goes to 4 and one
        // from 0 goes to 2.
        const std::size_t q = std::clamp(p, static_cast<std::size_t>(lo - sortedUids_.begin()),
                                         static_cast<std::size_t>(hi - sortedUids_.begin()));
        // Only the records from the old to the new place shift.
        const auto row = [&rows](std::size_t i) { return rows.begin() + static_cast<std::ptrdiff_t>(i); };
        // The records must follow the uids step for step: going from 5 to 2 brings record 5 to
        // place 2 and shifts records 2, 3 and 4 to places 3, 4 and 5.
        if (q < p) std::rotate(row(q), row(p), row(p + 1));
        else if (q > p) std::rotate(row(p), row(p + 1), row(q + 1));
        sortedUids_.insert(sortedUids_.begin() + static_cast<std::ptrdiff_t>(q), u);
        placeHint_[u] = q;
        // The new key is stored only now that the friend's place follows it, which keeps
        // sortedUids_ ordered by sortKeys_ for the next friend in the loop.
        sortKeys_[u] = {key.keFu, key.online, key.unread, key.second, key.third};
        if (key.unread != 0 && std::find(withUnread_.begin(), withUnread_.end(), u) == withUnread_.end())
            withUnread_.push_back(u);
        // With made = 20, a friend going from 25 to 3 pushes the one at 19 to 20, out of the rows;
        // one going from 3 to 25 lets the one at 20 up to 19, into them.
        if ((p < made) != (q < made)) {
            const std::size_t pushed = p < made ? made - 1 : made;  // in when u went out, out when it came in
            crossed.push_back(u);
            crossed.push_back(sortedUids_[pushed]);
            placeHint_[sortedUids_[pushed]] = pushed;
        }
        lowest = std::min({lowest, p, q});
        highest = std::max({highest, p, q});
    }
    if (lowest > highest) return true;
    // Told after the loop, because a friend placed early can still be shifted by a later one. The
    // place given counts from 0.
    for (const std::int64_t u : moving)
        if (const auto at = placeOf(u)) Net.friendRowMoved(u, *at);
    const float current = scrolled();

    // The rows made so far stay as many. The friends between the lowest and the highest
    // place moved only shifted: their rows keep their faces and are put at their new places
    // as they come into view. The friends that moved, came in or went out are seen to here.
    if (lowest < made) {
        // Only the stretch that changed is copied, and no further than the rows made: lowest 3 and
        // highest 25 with 20 rows copy places 3 to 19.
        const std::size_t last = std::min(highest, made - 1);
        std::copy(sortedUids_.begin() + static_cast<std::ptrdiff_t>(lowest),
                  sortedUids_.begin() + static_cast<std::ptrdiff_t>(last + 1),
                  friendOrder_.begin() + static_cast<std::ptrdiff_t>(lowest));
        // From here on, rows that only shifted keep their old tags and positions until
        // placeRowsInView or layoutFriendRows reaches them.
        stalePlaces_ = true;
        std::vector<std::int64_t> seen = moving;
        seen.insert(seen.end(), crossed.begin(), crossed.end());
        std::sort(seen.begin(), seen.end());
        seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
        for (const std::int64_t u : seen) {
            const auto at = placeOf(u);
            // A friend now past the last row made loses its row; dataList makes one again when the
            // list grows that far.
            if (!at || *at >= made) {
                forgetFriendRow(u);
                continue;
            }
            const int index = static_cast<int>(*at) + 1;
            const json& record = rows[*at];
            auto row = rowOf(u);
            auto shown = friendShown_.find(u);
            // Only the friends that moved can show another record; the others only shifted.
            const bool moved = std::binary_search(moving.begin(), moving.end(), u);
            // An unchanged record keeps its row, so its picture is not asked for again and only
            // the place and badge are looked at.
            if (row && shown != friendShown_.end() && (!moved || shown->second.record == record)) {
                keepFriendRow(u, *row, shown->second, index);
                continue;
            }
            forgetFriendRow(u);
            row = addNodeUserInfo(record, kFriendRow, index);
            friendRows_[u] = row;
            friendShown_[u] = {record, unread(u)};
            friendView_->innerContainer().addChild(row);
            placeFriendRow(*row, index);
        }
    }
    // Goes back to where the last release left the list, or to where it stood if there has been
    // none. A list shorter than the first batch is left alone.
    if (list.size() > static_cast<std::size_t>(kFirstBatch - 1)) scrollTo(remembered_.value_or(current));
    placeRowsInView();
    return true;
}

// The list is sorted before dataList makes rows from it, because moveFriends later takes the rows
// to be the first entries of sortedUids_. Source 1 adds the rivals tab and the tracing button,
// source 2 the invite button.
LayerFriend::LayerFriend(int source) : source_(source) {
    setName("LayerFriend");
    initView();
    std::weak_ptr<bool> alive = life_;
    friendListener_ = Net.addEventListener(NetConnection::FRIENDEVENT, [this, alive](const json& data) {
        if (alive.lock()) onFriendEvent_(data);
    });
    sortFriends();
    dataList();
}

// The listener's lambda holds a plain `this`, so it is taken off together with the screen.
LayerFriend::~LayerFriend() { Net.removeEventListener(friendListener_); }

void LayerFriend::initView() {
    const engine::Size size = engine::Director::instance().visibleSize();
    std::weak_ptr<bool> alive = life_;
    auto chrome = hall::addListScreenFrame(*this, kTabWidth, kTop, true, [this, alive] {
        if (!alive.lock()) return;
        auto keep = shared_from_this();  // the parent may hold the last reference
        removeFromParent();
    });
    swallow_ = chrome.swallow;
    auto title = label(*this, "好友", 28, {size.width / 2, size.height - 32}, "title");
    title->setAnchorPoint({0.5f, 0.5f});
    auto tips = label(*this, std::string(Language::get("FRIEND_TIPS")), 14, {size.width - 16, size.height - 32}, "tips",
                      kTipInk);
    tips->setAnchorPoint({1, 0.5f});
    addTabBtns();
    addPageView();
}

// Tabs stand 66 apart and the add button 10 below the next free place: with both tabs they lie at
// top, top - 66 and top - 142. Only source 1 has the rivals tab, matching the page addPageView
// makes for it.
void LayerFriend::addTabBtns() {
    const float top = contentSize().height - kTop - 45;
    const int count = source_ == 1 ? 2 : 1;
    const char* titles[] = {"好友", "劲敌"};
    for (int i = 1; i <= count; ++i) {
        auto tab = engine::Button::create(kTabOff);
        tab->setTitleText(titles[i - 1]);
        tab->setTitleFontSize(22);
        tab->setPosition({kTabWidth / 2, top - (i - 1) * 66});
        tab->setName("tab" + std::to_string(i));
        tab->setClickCallback([this, i](engine::Widget&) { selectTab(i); });
        addChild(tab, 12);
        tabs_.push_back(tab);
    }
    auto add = button(*this, "添加好友", {kTabWidth / 2, top - count * 66 - 10}, "addFriend",
                      [this] { openAddFriend(nullptr); });
    // button() makes a blue one of 90 x 40; these calls turn it into the larger orange one and
    // lift it to the tabs' level.
    add->setContentSize({120, 44});
    add->loadTextures(kOrangeButton);
    add->setTitleColor(BTN_YELLOW_LAB);
    add->setLocalZOrder(12);
    markTabs();
}

// selected_ counts the tabs from 1; 0 stands for a search result, and then no tab is lit.
void LayerFriend::markTabs() {
    for (std::size_t i = 0; i < tabs_.size(); ++i)
        tabs_[i]->loadTextures(static_cast<int>(i) + 1 == selected_ ? kTabOn : kTabOff);
}

void LayerFriend::addPageView() {
    const engine::Size area{contentSize().width - kTabWidth, contentSize().height - kTop};
    pages_ = engine::PageView::create(area);
    pages_->setName("pages");
    // Pages change through selectTab and showSearchResult; a swipe would leave selected_ and the
    // lit tab behind.
    pages_->setSwipeEnabled(false);
    pages_->setPosition({kTabWidth, 0});
    addChild(pages_, 11);

    page1_ = engine::Node::create();
    page1_->setName("page1");
    page1_->setContentSize(area);
    auto box = engine::EditBox::create({300, 40}, kInputImage);
    searchBox_ = box;
    searchBox_->setMaxLength(Constants::INPUT_LEN::ACCOUNT);
    searchBox_->setPlaceholder("请输入想添加的好友的UID");
    searchBox_->setPlaceholderFontColor(kPlaceholderGrey);
    searchBox_->setName("search");
    searchBox_->setPosition({kListX + 150, area.height - kSearchBar / 2});
    page1_->addChild(searchBox_, 2);
    button(*page1_, "搜索", {kListX + 360, area.height - kSearchBar / 2}, "searchBtn",
           [this] { addFriend(searchBox_->text()); });

    auto view = std::make_shared<RowListView>();
    view->setContentSize({kRowWidth, area.height - kSearchBar});
    view->setPosition({kListX, 0});
    view->setName("friendList");
    // Without bounce a drag stops at the end of the list, with the last row fully in view.
    view->setBounceEnabled(false);
    std::weak_ptr<bool> alive = life_;
    view->onRelease = [this, alive](engine::Widget& sender, const engine::Touch& touch) {
        if (alive.lock()) onRowReleased(sender, touch);
    };
    view->onMoved = [this, alive] {
        if (alive.lock()) placeRowsInView();
    };
    friendView_ = view;
    page1_->addChild(friendView_, 1);
    pages_->addPage(page1_);

    // For other sources page2_ and rivalView_ stay null, which selectTab, buildRivals and
    // onFriendEvent_ test before they touch the rivals.
    if (source_ == 1) {
        page2_ = engine::Node::create();
        page2_->setName("page2");
        page2_->setContentSize(area);
        rivalView_ = engine::ScrollView::create({kRowWidth, area.height - 10});
        rivalView_->setPosition({kListX, 0});
        rivalView_->setName("rivalList");
        page2_->addChild(rivalView_, 1);
        pages_->addPage(page2_);
    }
}

// A search result is left first, while selected_ is still 0, since leaveSearch sets it to 1; the
// chosen tab is stored after that. Rivals are built at the first visit that has a list to show.
void LayerFriend::selectTab(int index) {
    if (index == 2 && !page2_) return;
    if (selected_ == 0) leaveSearch();
    selected_ = index;
    markTabs();
    pages_->setCurrentPageIndex(static_cast<std::size_t>(index - 1));
    if (index != 2 || rivalsBuilt_) return;
    if (game.enemyList.is_array() && !game.enemyList.empty()) {
        buildRivals();
        return;
    }
    std::weak_ptr<bool> alive = life_;
    // The reply is only tested here, as buildRivals reads game.enemyList. An empty reply leaves
    // rivalsBuilt_ false, so the next visit asks again.
    Net.reqEnemyList([this, alive](const json& list) {
        if (alive.lock() && list.is_array() && !list.empty()) buildRivals();
    });
}

// Makes the rival rows from scratch, ordered by "vm" after the uid 1, online and unread keys, and
// stops after ten. rivalRows_ finds a row by uid; its place on screen comes from its tag.
void LayerFriend::buildRivals() {
    if (!rivalView_ || !game.enemyList.is_array()) return;
    onSort(game.enemyList, "vm");
    rivalView_->innerContainer().removeAllChildren();
    rivalRows_.clear();
    int index = 1;
    for (const auto& rival : game.enemyList) {
        if (index > kMaxRivals) break;
        auto row = addNodeUserInfo(rival, kRivalRow, index);
        if (auto old = rivalRow(field(rival, "uid"))) old->removeFromParent();  // a uid listed twice keeps one row
        rivalRows_[field(rival, "uid")] = row;
        rivalView_->innerContainer().addChild(row);
        ++index;
    }
    layoutRivalRows();
    rivalView_->jumpToTop();
    rivalsBuilt_ = true;
}

// The row with tag 1 has its lower edge one row height below the top. The height is read back from
// the view, so the rows hang from the top the container really has, even if that differs from the
// height asked for.
void LayerFriend::layoutRivalRows() {
    const float height = static_cast<float>(rivalRows_.size()) * kRowHeight;
    rivalView_->setInnerContainerSize({kRowWidth, height});
    const float top = rivalView_->innerContainerSize().height;
    for (auto& [uid, row] : rivalRows_) row->setPosition({0, top - static_cast<float>(row->tag()) * kRowHeight});
}

// Makes the rows from nextIndex_ to endIndex, both counted from 1; without an endIndex it makes
// one first batch more. The end is cut to the list's length: with 25 friends and rows 1 to 20
// made, asking for 40 makes 21 to 25 and sets nextIndex_ to 26.
void LayerFriend::dataList(int endIndex) {
    const int count = game.friendList.is_array() ? static_cast<int>(game.friendList.size()) : 0;
    int end = endIndex > 0 ? endIndex : nextIndex_ + kFirstBatch - 1;
    end = std::min(end, count);
    for (int i = nextIndex_; i <= end; ++i) {
        const json& record = game.friendList[static_cast<std::size_t>(i - 1)];
        const auto uid = field(record, "uid");
        auto row = addNodeUserInfo(record, kFriendRow, i);
        if (auto old = rowOf(uid)) old->removeFromParent();  // a uid listed twice keeps one row
        friendRows_[uid] = row;
        friendShown_[uid] = {record, unread(uid)};
        friendOrder_.push_back(uid);
        friendView_->innerContainer().addChild(row);
    }
    if (end >= nextIndex_) nextIndex_ = end + 1;
    layoutFriendRows();
}

void LayerFriend::layoutFriendRows() {
    // The whole list is placed here (and the view's move below must not look at the places
    // kept so far: a row may have gone since).
    const bool stale = std::exchange(stalePlaces_, false);
    // Growing the container keeps its top where it is on screen, so the rows shown stay put
    // when a batch is added below them.
    friendView_->setInnerContainerSize({kRowWidth, static_cast<float>(nextIndex_ - 1) * kRowHeight});
    const float top = friendView_->innerContainerSize().height;
    // One slot per place from 1 up, so slot 0 stays empty.
    placed_.assign(friendOrder_.size() + 1, nullptr);
    // After moveFriends the tags of shifted rows are out of date, so friendOrder_ decides the
    // places; otherwise a row's tag already is its place.
    if (stale) {
        for (std::size_t i = 0; i < friendOrder_.size(); ++i)
            if (auto row = rowOf(friendOrder_[i])) placeFriendRow(*row, static_cast<int>(i) + 1);
        return;
    }
    for (auto& [uid, row] : friendRows_) {
        row->setPosition({0, top - static_cast<float>(row->tag()) * kRowHeight});
        if (const auto at = static_cast<std::size_t>(row->tag()); row->tag() > 0 && at < placed_.size())
            placed_[at] = row.get();
    }
}

// Puts a row at a place and keeps placed_ in step. The row gives up its old slot only if that
// still points to it, as another row may have taken it meanwhile. A row it displaces is hidden,
// not moved, so the two do not overlap; it shows again when it is placed itself.
void LayerFriend::placeFriendRow(engine::Node& row, int index) {
    const auto at = static_cast<std::size_t>(std::max(index, 0));
    if (placed_.size() <= at) placed_.resize(at + 1, nullptr);
    if (const auto was = static_cast<std::size_t>(std::max(row.tag(), 0));
        was < placed_.size() && placed_[was] == &row)
        placed_[was] = nullptr;
    if (engine::Node* other = placed_[at]; other && other != &row) other->setVisible(false);
    placed_[at] = &row;
    if (row.tag() != index) {
        row.setTag(index);
        if (auto number = std::dynamic_pointer_cast<engine::Label>(row.getChildByName("index")))
            number->setString(std::to_string(index));
    }
    row.setPosition({0, friendView_->innerContainerSize().height - static_cast<float>(index) * kRowHeight});
    row.setVisible(true);
}

// For a row whose face still fits its record: it gets its place, and its badge is redrawn only if
// the count differs from the one last drawn, which `shown` remembers.
void LayerFriend::keepFriendRow(std::int64_t uid, engine::Node& row, Shown& shown, int index) {
    placeFriendRow(row, index);
    if (const auto count = unread(uid); count != shown.unread) {
        addFriendMsgNum(row, uid);
        shown.unread = count;
    }
}

// Takes the row out of placed_, friendRows_ and friendShown_; friendOrder_ is left to the caller.
// placed_ holds plain pointers, so its slot is emptied before the row is let go.
void LayerFriend::forgetFriendRow(std::int64_t uid) {
    auto row = friendRows_.find(uid);
    if (row == friendRows_.end()) return;
    if (const auto at = static_cast<std::size_t>(std::max(row->second->tag(), 0));
        at < placed_.size() && placed_[at] == row->second.get())
        placed_[at] = nullptr;
    row->second->removeFromParent();
    friendRows_.erase(row);
    friendShown_.erase(uid);
}

// Runs whenever the container moves and after moveFriends, and has work only while places are
// stale. Just the rows near the view are put right, so the cost does not grow with the number of
// rows made.
void LayerFriend::placeRowsInView() {
    if (!stalePlaces_ || friendOrder_.empty()) return;
    // The places whose rows reach into the view, with a row to spare on each side for what
    // a row draws past its box.
    const float top = friendView_->innerContainerSize().height, height = friendView_->contentSize().height;
    // The height in the container at which the view's lower edge lies: a container at y = -300 has
    // it at 300.
    const float shownBottom = -friendView_->innerContainerPosition().y;
    // In row heights: a container of 30 and a view of 5, scrolled down by 10, give a lower edge at
    // 15, so first is 30 - 15 - 5 = 10 and last is 15 + 1 = 16. The rows really seen are 11 to 15.
    const float first = std::floor((top - shownBottom - height) / kRowHeight);
    const float last = std::ceil((top - shownBottom) / kRowHeight) + 1;
    const int made = static_cast<int>(friendOrder_.size());
    // Clamped as floats, before the cast, so the index stays within the rows made.
    const int from = static_cast<int>(std::clamp(first, 1.0f, static_cast<float>(made)));
    const int to = static_cast<int>(std::clamp(last, 1.0f, static_cast<float>(made)));
    for (int i = from; i <= to; ++i) {
        auto row = rowOf(friendOrder_[static_cast<std::size_t>(i - 1)]);
        if (!row) continue;
        const auto at = static_cast<std::size_t>(i);
        // Rows already right are skipped; a hidden one, or one whose slot another row has taken,
        // is placed again even if its tag fits.
        if (row->tag() != i || !row->isVisible() || at >= placed_.size() || placed_[at] != row.get())
            placeFriendRow(*row, i);
    }
}

// How far the list is scrolled down from its top. At the top the container's y is view - inner:
// with a view of 400 and a container of 1000 that is -600, so y = -450 means 150. Measured this
// way, the value still fits after rows are added below.
float LayerFriend::scrolled() const {
    const float view = friendView_->contentSize().height, inner = friendView_->innerContainerSize().height;
    return friendView_->innerContainerPosition().y - (view - inner);
}

// The reverse of scrolled(): with the same sizes 150 gives -450 again, and 700 stops at 0, the end
// of the list. std::clamp needs lowest <= 0, so the container must be at least as high as the
// view. A scroll still running is stopped first, or it could carry the list on from the new
// position.
void LayerFriend::scrollTo(float fromTop) {
    const float view = friendView_->contentSize().height, inner = friendView_->innerContainerSize().height;
    const float lowest = view - inner;  // the top shown
    friendView_->stopScroll();
    friendView_->setInnerContainerPosition({0, std::clamp(lowest + fromTop, lowest, 0.0f)});
}

// Drops all rows and makes at least a first batch again from the list as it stands. The scroll
// position is read first, because refilling changes the container's size, and placed_ is emptied
// along with the rows it points to.
void LayerFriend::rebuildFriends(int rows) {
    const float current = scrolled();
    friendView_->innerContainer().removeAllChildren();
    friendRows_.clear();
    friendShown_.clear();
    friendOrder_.clear();
    placed_.clear();
    nextIndex_ = 1;
    dataList(std::max(rows, kFirstBatch));
    const int count = game.friendList.is_array() ? static_cast<int>(game.friendList.size()) : 0;
    if (count > kFirstBatch - 1) scrollTo(remembered_.value_or(current));
}

// Brings the rows in line with a newly sorted list, keeping those whose record is unchanged. It
// returns false, with no row touched, if a uid occurs twice among the places to draw, since rows
// are kept by uid; the caller then rebuilds.
bool LayerFriend::refreshFriends(int rows) {
    const int count = game.friendList.is_array() ? static_cast<int>(game.friendList.size()) : 0;
    const int end = std::min(std::max(rows, kFirstBatch), count);
    std::vector<std::int64_t> order;
    order.reserve(static_cast<std::size_t>(std::max(end, 0)));
    for (int i = 1; i <= end; ++i) order.push_back(field(game.friendList[static_cast<std::size_t>(i - 1)], "uid"));
    // The sorted copy serves twice: equal neighbours reveal a double uid, and binary_search below
    // tells which rows stay.
    std::vector<std::int64_t> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return false;

    const float current = scrolled();
    placed_.clear();  // every row is placed again below
    // The rows of friends no longer among the first `end` go.
    for (auto it = friendRows_.begin(); it != friendRows_.end();) {
        if (std::binary_search(sorted.begin(), sorted.end(), it->first)) {
            ++it;
            continue;
        }
        it->second->removeFromParent();
        friendShown_.erase(it->first);
        it = friendRows_.erase(it);
    }
    for (int i = 1; i <= end; ++i) {
        const json& record = game.friendList[static_cast<std::size_t>(i - 1)];
        const std::int64_t uid = order[static_cast<std::size_t>(i - 1)];
        auto row = rowOf(uid);
        auto shown = friendShown_.find(uid);
        if (row && shown != friendShown_.end() && shown->second.record == record) {
            // The same face, perhaps at another place: only its number and badge may change.
            keepFriendRow(uid, *row, shown->second, i);
            continue;
        }
        // A changed record gets a new row, because addNodeUserInfo draws names, state and buttons
        // once, when the row is made.
        if (row) row->removeFromParent();
        row = addNodeUserInfo(record, kFriendRow, i);
        friendRows_[uid] = row;
        friendShown_[uid] = {record, unread(uid)};
        friendView_->innerContainer().addChild(row);
    }
    // Both are set before layoutFriendRows, which reads them. It also corrects the positions given
    // in the loop, which were reckoned from the container's old height.
    friendOrder_ = std::move(order);
    nextIndex_ = end + 1;
    layoutFriendRows();
    if (count > kFirstBatch - 1) scrollTo(remembered_.value_or(current));
    return true;
}

// Whether the last row made lies whole inside the view, with half a unit allowed for rounding. The
// edges are in view coordinates: with rows filling a container of 1000, y = 0 puts the lower edge
// at 0 and y = -150 puts it at -150, out of view.
bool LayerFriend::lastRowInView() const {
    if (friendOrder_.empty() || !rowOf(friendOrder_.back())) return false;
    const float top = friendView_->innerContainerSize().height;
    const float bottom = top - static_cast<float>(friendOrder_.size()) * kRowHeight + friendView_->innerContainerPosition().y;
    return bottom >= -0.5f && bottom + kRowHeight <= friendView_->contentSize().height + 0.5f;
}

void LayerFriend::onRowReleased(engine::Widget& sender, const engine::Touch& touch) {
    // Find the friend row the widget sits on; its face (the row-wide hit area) opens the chat,
    // the buttons on it do their own thing.
    for (engine::Node* node = &sender; node && node != friendView_.get(); node = node->parent()) {
        for (const auto& [uid, row] : friendRows_) {
            if (row.get() != node) continue;
            releaseFriendRow(uid, touch.location.y - touch.startLocation.y, sender.name() == "rowHit");
            // Leaves the loop at once: the release may load a batch, which adds to the map being
            // walked.
            return;
        }
    }
}

// A touch on the face that moved less than kTapDistance up or down opens the chat. After that, tap
// or drag alike, the next batch is made if the last row is in view, and the scroll position is
// noted for later refreshes to return to.
void LayerFriend::releaseFriendRow(std::int64_t uid, float distance, bool onFace) {
    if (onFace && std::abs(distance) < kTapDistance && game.friendList.is_array()) {
        // The record is looked up again by uid, so the chat gets the list's present one and not
        // the copy the row was drawn from.
        for (const auto& record : game.friendList)
            if (field(record, "uid") == uid) {
                auto chat = FriendChatLayer::create(record);
                game.FriendChatLayer = chat;
                if (game.tipLayer) game.tipLayer->addChild(chat, kChatZ);
                break;
            }
    }
    const int count = game.friendList.is_array() ? static_cast<int>(game.friendList.size()) : 0;
    if (count > kFirstBatch - 1 && nextIndex_ <= count && lastRowInView()) {
        friendView_->stopScroll();
        // With 20 rows made nextIndex_ is 21, so a batch of n ends at place 20 + n; dataList cuts
        // that to the list's length.
        dataList(nextIndex_ + kLaterBatch - 1);
    }
    remembered_ = scrolled();
}

// Draws one row for the friend, rival or search view: `code` picks its lower line and buttons,
// `index` its tag and number. The caller adds the row to a parent and to its tables.
engine::NodePtr LayerFriend::addNodeUserInfo(const json& source, int code, int index) {
    // A copy, so the changes below do not reach the caller's list. Anything but an object becomes
    // an empty record, whose fields read as 0 or as empty text.
    json record = source.is_object() ? source : json::object();
    const auto uid = field(record, "uid");
    // A rival who is also in friendState takes online state, room and table from there in place of
    // the rival record's own.
    if (code == kRivalRow && game.friendState.is_object() && game.friendState.contains(std::to_string(uid))) {
        const json& mine = game.friendState[std::to_string(uid)];
        for (const char* key : {"online", "roomId", "tableId"})
            if (mine.is_object() && mine.contains(key)) record[key] = mine[key];
    }
    auto row = std::make_shared<engine::Node>();
    row->setName("row" + std::to_string(uid));
    row->setContentSize({kRowWidth, kRowHeight});
    row->setTag(index);

    // The row's face: a hit area the list's release hook recognises by name.
    if (code == kFriendRow) {
        // It lies lowest in the row, under the frame and the buttons that have clicks of their
        // own. It has no callback: its taps come in through the view's onRelease.
        auto hit = engine::Button::create();
        hit->setContentSize({kRowWidth, kRowHeight});
        hit->setAnchorPoint({0, 0});
        hit->setName("rowHit");
        row->addChild(hit, 0);
    }
    // A downloaded picture replaces the default in place; it is sized again when it arrives.
    auto shownAvatar = std::make_shared<std::weak_ptr<engine::Sprite>>();
    auto fit = [](engine::Sprite& sprite) {
        // A picture 116 wide gets a scale of 0.5; a width of 0 is left alone, as it cannot be
        // divided by.
        if (sprite.contentSize().width > 0) sprite.setScale(kAvatarWidth / sprite.contentSize().width);
    };
    // The callback is made before the sprite it has to size, so it reaches it through a shared
    // holder filled just below. The holder is weak: if the row has gone when the picture arrives,
    // nothing is done.
    auto avatar = utils::getTablePlayerIcon(utils::AvatarRecord::of(record), [shownAvatar, fit](std::optional<bool> shown) {
        if (auto sprite = shownAvatar->lock(); sprite && shown && *shown) fit(*sprite);
    });
    if (avatar) {
        *shownAvatar = avatar;
        fit(*avatar);
        avatar->setPosition({44, kRowHeight / 2});
        avatar->setName("avatar");
        row->addChild(avatar, 1);
    }
    auto icon = engine::Button::create(kAvatarFrame);
    icon->setContentSize({kAvatarWidth + 6, kAvatarWidth + 6});
    icon->setScale9Enabled(true);
    icon->setPosition({44, kRowHeight / 2});
    icon->setName("icon");
    std::weak_ptr<bool> alive = life_;
    // The record is captured by value, because the list may be sorted or changed before the click.
    icon->setClickCallback([this, alive, record, code](engine::Widget&) {
        if (alive.lock()) onIconClicked_(record, code);
    });
    row->addChild(icon, 2);

    label(*row, stringex::getShortName(text(record, "nickname"), 14, 12), 18, {108, 56}, "nickname");
    auto mark = engine::Sprite::create(field(record, "gender") == 0 ? kGirlMark : kBoyMark, {20, 20});
    mark->setName(field(record, "gender") == 0 ? "girl" : "boy");
    mark->setPosition({96, 56});
    row->addChild(mark, 2);
    auto line = engine::Sprite::create(kRowLine, {kRowWidth, 2});
    if (line->contentSize().width > 0) line->setScaleX(kRowWidth / line->contentSize().width);
    line->setPosition({kRowWidth / 2, 1});
    row->addChild(line, 1);
    // placeFriendRow finds this label by its name and rewrites it when the row changes place.
    if (code != kSearchRow) label(*row, std::to_string(index), 12, {4, 70}, "index", kGrey);
    if (code == kRivalRow) {
        label(*row, "输Ta：", 16, {86, 26}, "lostTitle");
        label(*row, std::to_string(field(record, "vm")), 16, {136, 26}, "lost", kRed);
    } else {
        const std::string descr = text(record, "descr");
        // A text of "0" counts as no signature, just like an empty one.
        const std::string sign = descr.empty() || descr == "0" ? std::string(Language::get("USER_DEFAULT_SIGN"))
                                                               : stringex::getShortName(descr, 24, 22);
        label(*row, sign, 16, {86, 26}, "sign", kGrey);
    }

    const auto online = field(record, "online"), roomId = field(record, "roomId"),
               tableId = field(record, "tableId");
    std::string state = online > 0 ? "在线" : "离线";
    // The room's name is added only for a player who is online and in a room that game.rooms knows
    // by a non-empty name; otherwise the plain state stands.
    if (online > 0 && roomId > 0)
        if (auto room = game.rooms.find(static_cast<int>(roomId)); room != game.rooms.end())
            if (auto name = text(room->second, "roomName"); !name.empty()) state += "-" + name;
    label(*row, state, 16, {290, 56}, "state", online > 0 ? kYellow : kGrey);

    const json entry{{"uid", uid}, {"roomId", roomId}, {"type", 1}, {"tableId", tableId}};
    const bool atTable = online > 0 && tableId > 0 && roomId > 0;
    if (code == kFriendRow && source_ == 1 && atTable)
        button(*row, "追踪", {kRowWidth - 50, 40}, "trace", [entry] { Net.dispatchEvent(NetConnection::ENTRYEVENT, entry); });
    // Offered for source 2 to friends who are online and not already in the private room; uid > 1
    // leaves out the customer-service contact.
    if (code == kFriendRow && source_ == 2 && online > 0 && uid > 1 && roomId != Constants::ROOMID::PRIVATE) {
        button(*row, "邀请", {kRowWidth - 50, 40}, "invite", [this, alive, uid] {
            game.tableLevel = Constants::ROOMID::PRIVATE;
            Net.reqInviteFriend(uid, [this, alive] {
                if (!alive.lock()) return;
                // Only result 1 shows the toast, but the screen closes on any reply.
                if (Net.inviteResult == 1) utils::showToast(kInvitedText);
                auto keep = shared_from_this();
                removeFromParent();
            });
        });
    }
    if (code == kRivalRow && atTable)
        button(*row, "复仇", {kRowWidth - 50, 40}, "revenge", [entry] { Net.dispatchEvent(NetConnection::ENTRYEVENT, entry); });
    if (code == kSearchRow) {
        button(*row, "返回", {kRowWidth - 150, 40}, "back", [this] { leaveSearch(); });
        button(*row, "添加", {kRowWidth - 50, 40}, "add", [this, record] { openAddFriend(record); });
    }
    if (code == kFriendRow) addFriendMsgNum(*row, uid);
    return row;
}

// The badge is made at the first unread line and afterwards only rewritten, shown or hidden, so
// repeated calls add no second one. Counts above MAX_FRIENDCHAT_SHOW_POINT show a fixed text at
// half size.
void LayerFriend::addFriendMsgNum(engine::Node& row, std::int64_t uid) {
    const auto count = unread(uid);
    auto badge = std::dynamic_pointer_cast<engine::Label>(row.getChildByName("badge"));
    auto point = row.getChildByName("badgePoint");
    if (count <= 0) {
        if (badge) badge->setVisible(false);
        if (point) point->setVisible(false);
        return;
    }
    if (!badge) {
        auto point = engine::Sprite::create(kBadgeImage, {28, 28});
        point->setName("badgePoint");
        point->setPosition({68, 66});
        row.addChild(point, 3);
        badge = label(row, "", 16, {68, 66}, "badge");
        badge->setAnchorPoint({0.5f, 0.5f});
        badge->setLocalZOrder(4);
    }
    const bool many = count > Constants::MAX_FRIENDCHAT_SHOW_POINT;
    badge->setString(many ? std::string(Constants::MAX_FRIENDCHAT_SHOW) : std::to_string(count));
    badge->setScale(many ? 0.5f : 1.0f);
    badge->setVisible(true);
    if (point) point->setVisible(true);
}

// Redraws the badge at once but leaves the row where it is; the next status notice moves it.
// touch() comes before the row check, because a friend whose row is not made yet can change place
// too.
void LayerFriend::update(std::int64_t uid) {
    touch(uid);
    auto row = rowOf(uid);
    if (!row) return;
    addFriendMsgNum(*row, uid);
    // Keeps the remembered count in step with the badge, or keepFriendRow would compare with an
    // old one.
    if (auto shown = friendShown_.find(uid); shown != friendShown_.end()) shown->second.unread = unread(uid);
}

void LayerFriend::touch(std::int64_t uid) {
    if (std::find(touched_.begin(), touched_.end(), uid) != touched_.end()) return;
    // Past a few dozen the next notice sorts the whole list instead.
    if (touched_.size() >= kMaxTouched) orderKnown_ = false;
    else touched_.push_back(uid);
}

// Asks for the player's details, brings the stored friend record up to date where they differ, and
// opens the profile card. The search box is off while the card is up; the card's callback turns it
// on again. The customer-service contact, uid 1, opens no card.
void LayerFriend::onIconClicked_(const json& record, int code) {
    const auto uid = field(record, "uid");
    if (uid == 1) return;
    std::weak_ptr<bool> alive = life_;
    Net.reqUserDetail(uid, [this, alive, uid, code](int result, const json& list) {
        if (!alive.lock() || result != 1 || !list.is_array() || list.empty()) return;
        const json detail = list[0];
        searchBox_->setEnabled(false);
        if (code != kRivalRow && game.friendList.is_array()) {
            for (auto& mine : game.friendList) {
                if (field(mine, "uid") != uid || !mine.is_object()) continue;
                // Only keys the stored record already has are compared and copied, so other fields
                // of the reply stay out. `avatar` is the exception: it is added when missing, and
                // its absence alone counts as a difference.
                bool differs = !mine.contains("avatar");
                for (auto it = mine.begin(); it != mine.end(); ++it)
                    if (detail.contains(it.key()) && detail[it.key()] != it.value()) differs = true;
                if (!differs) break;
                for (auto it = mine.begin(); it != mine.end(); ++it)
                    if (detail.contains(it.key())) it.value() = detail[it.key()];
                if (detail.contains("avatar")) mine["avatar"] = detail["avatar"];
                // The picture of the old avatar goes; the row asks for the new one.
                mine.erase("tempSp");
                mine.erase("avatarImage");
                game.friendState[std::to_string(uid)] = mine;
                utils::setFriendList(game.friendState);
                // Comes back to onFriendEvent_, which on the friends tab replaces the row, so the
                // record and friendState are changed first.
                Net.dispatchEvent(NetConnection::FRIENDEVENT, mine);
                break;
            }
        }
        const int cardCode = source_ == 2 ? 4 : code;
        auto card = std::make_shared<LayerUserInfo>(false, detail, 0, utils::ownUid().value_or(0), std::string{},
                                                    nullptr, cardCode, [this, alive] {
                                                        if (alive.lock()) searchBox_->setEnabled(true);
                                                    });
        if (game.tipLayer) game.tipLayer->addChild(card, kDialogZ);
    });
}

// Looks among the own friends first, for an exact uid or a part of the nickname, and takes the
// first match in list order; the server is asked only for a uid. The own uid or nickname is
// refused before the box is emptied, so that text stays in it.
void LayerFriend::addFriend(std::string input) {  // a copy: the edit box is emptied below
    if (input.empty()) {
        utils::showToast(kEmptyText);
        return;
    }
    const auto own = utils::ownUid();
    if ((own && input == std::to_string(*own)) || input == text(game.player, "nickname")) {
        utils::showToast(kSelfText);
        return;
    }
    searchBox_->setText("");
    const bool digits = allDigits(input);
    std::optional<std::int64_t> asNumber;
    // Any 18 digits fit a 64-bit integer, so stoll cannot overflow. A longer input is still
    // compared with the nicknames.
    if (digits && input.size() <= 18) asNumber = std::stoll(input);
    if (game.friendList.is_array())
        for (const auto& record : game.friendList)
            if ((asNumber && field(record, "uid") == *asNumber) ||
                text(record, "nickname").find(input) != std::string::npos) {
                showSearchResult(record);
                return;
            }
    if (!digits) {
        utils::showToast(kNoNameText);
        return;
    }
    // Checked only after the own friends, so a short uid such as "1" can still find one of them.
    // The server gets eight digits or more without a leading zero: "1234567" and "01234567" stop
    // here.
    if (input.size() < 8 || input[0] == '0') {
        utils::showToast(kFormatText);
        return;
    }
    std::weak_ptr<bool> alive = life_;
    Net.reqUserDetail(input, [this, alive](int result, const json& list) {
        if (alive.lock() && result == 1 && list.is_array() && !list.empty()) showSearchResult(list[0]);
    });
}

// Enters the search state: selected_ is 0, no tab is lit, the friend list is hidden and one row
// stands where its top was. An earlier result row is removed first; leaveSearch undoes all this.
void LayerFriend::showSearchResult(const json& record) {
    searchBox_->setText("");
    selected_ = 0;
    markTabs();
    pages_->setCurrentPageIndex(0);
    friendView_->setVisible(false);
    if (searchRow_) searchRow_->removeFromParent();
    searchRow_ = addNodeUserInfo(record, kSearchRow, 1);
    searchRow_->setPosition({kListX, page1_->contentSize().height - kSearchBar - kRowHeight});
    page1_->addChild(searchRow_, 2);
}

// Back to the friend list, which is rebuilt before it is shown so that it takes in what changed
// while hidden. selected_ changes only if it was 0.
void LayerFriend::leaveSearch() {
    if (searchRow_) searchRow_->removeFromParent();
    searchRow_.reset();
    if (selected_ == 0) selected_ = 1;
    markTabs();
    rebuildFriends(kFirstBatch);
    friendView_->setVisible(true);
}

// `preset` is the found player's record, or null from the button under the tabs. The search box
// stays off until the dialog calls back, which also ends a search result still on screen.
void LayerFriend::openAddFriend(const json& preset) {
    searchBox_->setEnabled(false);
    std::weak_ptr<bool> alive = life_;
    auto dialog = AddFriendGiftLayer::create(preset, [this, alive] {
        if (!alive.lock()) return;
        if (searchRow_) leaveSearch();
        friendView_->setVisible(true);
        searchBox_->setEnabled(true);
    });
    if (game.tipLayer) game.tipLayer->addChild(dialog, kDialogZ);
}

// The payload decides: an object is one friend's new record and replaces that row, 2 is a status
// change of Net.statusUid and tries moveFriends, 1 sorts and starts again from the first batch,
// and anything else sorts and refreshes the rows already made.
void LayerFriend::onFriendEvent_(const json& data) {
    // While the rivals are shown only 1 goes on to the friend list; other notices redraw the
    // rivals instead.
    if (selected_ == 2 && !(data.is_number() && data == 1)) {
        if (data.is_number() && data == 2 && Net.statusUid) touch(*Net.statusUid);  // placed at the next notice
        if (page2_) buildRivals();
        return;
    }
    if (data.is_object()) {
        const auto uid = field(data, "uid");
        auto old = rowOf(uid);
        if (!old) return;
        // The new face takes the old one's number, place and showing, which the view puts
        // right as for the other rows.
        auto row = addNodeUserInfo(data, kFriendRow, old->tag());
        row->setPosition(old->position());
        row->setVisible(old->isVisible());
        // The slot passes to the new row before the old one is let go, since placed_ does not own
        // what it points to.
        if (const auto at = static_cast<std::size_t>(std::max(old->tag(), 0));
            at < placed_.size() && placed_[at] == old.get())
            placed_[at] = row.get();
        friendView_->innerContainer().addChild(row);
        old->removeFromParent();
        friendRows_[uid] = row;
        friendShown_[uid] = {data, unread(uid)};
        touch(uid);  // its keys may differ now: the next status notice places it
        return;
    }
    if (data.is_number() && data == 2 && Net.statusUid && moveFriends(*Net.statusUid)) return;
    sortFriends();
    if (data.is_number() && data == 1)
        rebuildFriends(kFirstBatch);
    else if (!refreshFriends(static_cast<int>(friendOrder_.size())))
        rebuildFriends(static_cast<int>(friendOrder_.size()));
}

std::vector<std::int64_t> LayerFriend::friendRowUids() const { return friendOrder_; }

engine::NodePtr LayerFriend::rowOf(std::int64_t uid) const {
    auto it = friendRows_.find(uid);
    return it == friendRows_.end() ? nullptr : it->second;
}

// Puts the row at its place before handing it out: while places are stale, a row out of view may
// still have the number and position from before the move.
engine::NodePtr LayerFriend::friendRow(std::int64_t uid) {
    auto row = rowOf(uid);
    if (row && stalePlaces_)
        if (auto at = std::find(friendOrder_.begin(), friendOrder_.end(), uid); at != friendOrder_.end())
            placeFriendRow(*row, static_cast<int>(at - friendOrder_.begin()) + 1);
    return row;
}

engine::NodePtr LayerFriend::rivalRow(std::int64_t uid) const {
    auto it = rivalRows_.find(uid);
    return it == rivalRows_.end() ? nullptr : it->second;
}
