/*
 * Shows the private tables page by page and lets the player search, create, delete and enter them.
 * Pages build up in game.privateList, which is shared, and initList copies the live entries into
 * rows_, which the list view draws from. refreshPrivateList empties that cache and asks the server
 * for page 1; scrolling near the end asks for the next page. A search replaces the rows and
 * switches paging off until the plain list returns. Replies and delayed taps hold weak pointers,
 * since the layer may be closed before they run.
 */
#include "privateTable/LayerPrivateList.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "Constants.h"
#include "LanguageConfig.h"
#include "Tag.h"
#include "config_extend.h"
#include "const.h"
#include "dialog/DialogControlBack.h"
#include "engine/Json.h"
#include "framework_extend/StringHelpers.h"
#include "game.h"
#include "net/Net.h"
#include "privateTable/LayerCreatePrivateTable.h"
#include "privateTable/LayerPrivateCode.h"
#include "utils/InputCheck.h"
#include "utils/Toast.h"

using nlohmann::json;

namespace {

constexpr engine::Size kScreen{800, 480};
constexpr engine::Size kListSize{770, 300};
constexpr engine::Vec2 kListOrigin{15, 20};
constexpr float kHeadingY = 345;
constexpr engine::Color3B kFull{255, 0, 0}, kFree{0, 229, 38};
constexpr engine::Color3B kInk{90, 50, 25};  // text on the light background

// The columns: heading and centre x.
struct Column {
    const char* heading;
    float x;
};
constexpr Column kColumns[] = {{"房间ID", 75},  {"房间名称", 215},  {"底注", 345}, {"人数", 440},
                               {"携带金币", 550}, {"", 660}, {"密码", 745}};

// A missing or unusable number reads as 0, and callers build on that: no expireTime means the
// entry is not live, and no needpwd means no password is asked.
std::int64_t field(const json& entry, const char* name) {
    return engine::wholeField<std::int64_t>(entry, name).value_or(0);
}

std::string text(const json& entry, const char* name) {
    auto it = entry.is_object() ? entry.find(name) : entry.end();
    return it != entry.end() && it->is_string() ? it->get<std::string>() : "";
}

// Without a clock hook the time is 0, so any entry with a positive endTime counts as not yet
// ended.
std::int64_t now() { return Net.noticeHooks.unixNow ? Net.noticeHooks.unixNow() : 0; }

bool isLive(const json& entry) { return field(entry, "expireTime") > 0 && field(entry, "endTime") > now(); }

bool isOwn(const json& entry) { return game.uid && field(entry, "owner") == *game.uid; }

void toast(const char* key) { utils::showToast(std::string(Language::get(key))); }

// A room ID as typed: a whole number of 0 to 2^31 - 1, nothing else.
std::optional<std::int32_t> roomIdOf(const std::string& text) {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // from_chars accepts neither leading spaces nor a plus sign, and the comparison with end
    // rejects trailing text, so "12a" and "" both give no ID.
    if (ec != std::errc() || ptr != end || value < 0 || value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

// Changes the shared cache only. The rows on screen are copies, so callers follow it with
// showFirstPageAgain.
void removeFromCache(std::int64_t tableId) {
    if (!game.privateList.is_array()) return;
    auto& list = game.privateList;
    list.erase(std::remove_if(list.begin(), list.end(), [&](const json& e) { return field(e, "tableId") == tableId; }),
               list.end());
}

std::shared_ptr<display::TTFLabel> cell(const std::string& value, float x, engine::Color3B colour = {255, 255, 255}) {
    display::LabelOptions look;
    look.color = colour;
    look.align = engine::TextStyle::HAlign::Center;
    look.valign = engine::TextStyle::VAlign::Center;
    auto label = display::newTTFLabel(value, 18, look);
    label->setAnchorPoint({0.5f, 0.5f});
    // Column centres are given in screen coordinates, but a row starts at the list's left edge.
    // The first column at 75 therefore becomes 60 inside the row.
    label->setPosition({x - kListOrigin.x, LayerPrivateList::kRowHeight / 2});
    return label;
}

}  // namespace

std::shared_ptr<LayerPrivateList> LayerPrivateList::create() { return std::make_shared<LayerPrivateList>(); }

LayerPrivateList::LayerPrivateList() : DialogFrame(kDim, kScreen) {
    buildHeader();
    list_ = engine::ListView::create(kListSize);
    list_->setItemSize({kListSize.width, kRowHeight});
    list_->setPosition(kListOrigin);
    list_->setBounceEnabled(true);
    // The view asks for the row count and contents through these callbacks, so a change to rows_
    // must be followed by reloadData.
    list_->setDelegate({[this] { return rows_.size(); }, nullptr,
                        [this](engine::ListItem& item, std::size_t index) { fillRow(item, index); }});
    list_->setEventCallback([this](engine::ScrollView&, engine::ScrollView::Event event) {
        if (event == engine::ScrollView::Event::ScrollEnded) checkLoadNectPage();
    });
    list_->setTouchCallback([this](engine::Widget&, engine::Widget::TouchEventType type) {
        if (type == engine::Widget::TouchEventType::Began) touchBegan();
    });
    addChild(list_, 1);
}

void LayerPrivateList::buildHeader() {
    const float top = kScreen.height;
    addText("私人房间", 30, {300, 40}, {kScreen.width / 2, top - 30})->setColor(kInk);
    close_ = addButton(dialog::kOrangeButton, "关  闭", BTN_YELLOW_LAB, {kScreen.width - 70, top - 30},
                       [this] { close(); }, 20);
    close_->setContentSize({110, 44});

    const float barY = top - 85;
    searchBox_ = utils::newEditBox({230, 44}, dialog::kTextBackground);
    searchBox_->setMaxLength(kSearchMax);
    searchBox_->setFontSize(18);
    searchBox_->setPlaceholder(std::string(Language::get("INPUT_SEARCH_ROOM_INFO")));
    searchBox_->setPosition({140, barY});
    searchBox_->setEventCallback([this](engine::EditBox& box, engine::EditBox::EventType event) {
        if (event == engine::EditBox::EventType::Return) searchText_ = box.text();
    });
    addChild(searchBox_, 1);
    search_ = addButton(dialog::kBlueButton, "搜  索", BTN_BLUE_LAB, {320, barY}, [this] { search(); }, 20);
    refresh_ = addButton(dialog::kBlueButton, "刷新", BTN_BLUE_LAB, {480, barY}, [this] { refreshPrivateList(); }, 20);
    create_ = addButton(dialog::kOrangeButton, "创建房间", BTN_YELLOW_LAB, {650, barY}, [this] { openCreation(); }, 20);
    for (auto* button : {search_.get(), refresh_.get(), create_.get()}) button->setContentSize({130, 46});

    for (const Column& column : kColumns)
        if (*column.heading) addText(column.heading, 20, {130, 30}, {column.x, kHeadingY})->setColor(kInk);
}

// The first request is made here and not in the constructor, because weakSelf uses
// shared_from_this, which works only once a shared_ptr owns the object.
void LayerPrivateList::onEnter() {
    DialogFrame::onEnter();
    refreshPrivateList();
}

std::weak_ptr<LayerPrivateList> LayerPrivateList::weakSelf() {
    return std::static_pointer_cast<LayerPrivateList>(shared_from_this());
}

int LayerPrivateList::pageSize() const {
    // A page size of 0 from the server would leave nothing to divide by.
    return game.privatePageroomCount > 0 ? game.privatePageroomCount : 10;
}

// shownTables_ has to be emptied together with rows_; otherwise initList would take the tables for
// already shown and leave them out.
void LayerPrivateList::clearRows() {
    rows_.clear();
    shownTables_.clear();
    list_->reloadData();
    list_->jumpToTop();
}

// Resets the paging state before asking, and empties the cache so that requestPage finds no cached
// page and goes to the server.
void LayerPrivateList::refreshPrivateList() {
    clearRows();
    searchView_ = false;
    waitingForPage_ = false;
    page_ = 1;
    game.privateList = json::array();
    requestPage();
}

void LayerPrivateList::requestPage() {
    const auto cached = static_cast<int>(game.privateList.is_array() ? game.privateList.size() : 0);
    // Rounds up, so a partly filled page counts as cached: 23 entries at 10 per page make 3 pages.
    // Page 3 is then shown from the cache and page 4 is requested.
    const int cachedPages = (cached + pageSize() - 1) / pageSize();
    if (page_ <= cachedPages) return initList();
    auto weak = weakSelf();
    // While this flag is set checkLoadNectPage does nothing, which keeps repeated scrolling from
    // asking for the same page several times.
    waitingForPage_ = Net.requestPrivateRoomList(
        [weak](const NetPrivate::PrivateRoomAnswer& answer) {
            auto self = weak.lock();
            if (!self || self->isClosed()) return;
            // An answer with a count belongs to the paged list, and its rows are taken from
            // game.privateList, not from the answer. If a search result is on screen by then, the
            // rows are left alone.
            if (answer.count) {
                self->waitingForPage_ = false;
                if (answer.result > 0 && !self->searchView_) self->initList();
            } else if (answer.result == 1 && answer.list.is_array() && !answer.list.empty()) {
                self->initSearchList(answer.list);
            } else {
                self->waitingForPage_ = false;
            }
        },
        page_);
}

void LayerPrivateList::initList(const std::optional<json>& list) {
    // Rows go by table: an entry the list already shows (a page fetched again after a
    // deletion moved the server's pages) is not shown twice.
    auto add = [this](const json& entry) {
        if (!isLive(entry)) return;
        // The insert is also the test for duplicates. It comes after the live check, so an entry
        // that was skipped as ended is not recorded as shown.
        if (!shownTables_.insert(field(entry, "tableId")).second) return;
        rows_.push_back(entry);
    };
    if (list) {
        if (list->is_array())
            for (const json& entry : *list) add(entry);
    } else if (game.privateList.is_array()) {
        // Walks the cache from its start up to the end of the current page. For page 2 at 10 per
        // page that is entries 0 to 19, of which the first ten are normally shown already and
        // skipped, so new rows are added below the old ones.
        const std::size_t last = std::min(game.privateList.size(), static_cast<std::size_t>(page_) * pageSize());
        for (std::size_t i = 0; i < last; ++i) add(game.privateList[i]);
    }
    list_->reloadData();
}

void LayerPrivateList::initSearchList(const json& list) {
    clearRows();
    page_ = 1;
    // Marks the rows as search results: checkLoadNectPage stops loading, and a late page answer
    // does not mix its rows in.
    searchView_ = true;
    initList(list);
}

void LayerPrivateList::checkLoadNectPage() {
    if (searchView_ || waitingForPage_ || rows_.empty()) return;
    const auto shown = list_->visibleIndices();
    const auto inView = [&](std::size_t row) { return std::find(shown.begin(), shown.end(), row) != shown.end(); };
    const std::size_t last = rows_.size() - 1;
    // Loading starts when the last row or the fifth from the end is visible: with 20 rows, index
    // 19 or 15. Lists of fewer than five rows look at the last one only.
    if (!inView(last) && !(last >= 4 && inView(last - 4))) return;
    // The server's total is rounded up to whole pages, so 41 tables at 10 per page make 5. A
    // negative total is treated as none.
    const int pages = (std::max(game.privateTotalroom, 0) + pageSize() - 1) / pageSize();
    if (page_ + 1 > pages) return;
    // Raised before the call because requestPage and initList both read page_ to know how far to
    // go.
    ++page_;
    requestPage();
}

void LayerPrivateList::touchBegan() {
    // A touch looks for more rows only while page 1 is current; later pages are loaded when a
    // scroll ends.
    if (page_ != 1) return;
    // Rows appended now would replace the touched row and cancel its tap: after the touch.
    auto weak = weakSelf();
    scheduleOnce([weak] {
        // The page is checked again because it may have changed between the touch and this delayed
        // call.
        if (auto self = weak.lock(); self && self->page_ == 1) self->checkLoadNectPage();
    }, 0);
}

void LayerPrivateList::fillRow(engine::ListItem& item, std::size_t index) {
    // A copy, because the click callbacks below keep the entry and may run after rows_ has been
    // rebuilt.
    const json entry = rows_.at(index);
    auto row = engine::Button::create("texture/private/row_bg.png", "texture/private/row_pressed.png");
    row->setScale9Enabled(true);
    row->setContentSize({kListSize.width, kRowHeight - 4});
    row->setName("row");
    // The layer owns the row through its list view, so a strong pointer in the row's callbacks
    // would keep the layer alive through its own child.
    auto weak = weakSelf();
    // The tap may rebuild the rows, this one too: it runs once the touch is over.
    row->setClickCallback([weak, entry](engine::Widget&) {
        if (auto self = weak.lock())
            self->scheduleOnce([weak, entry] {
                if (auto list = weak.lock()) list->act([list, entry] { list->tapRow(entry); });
            }, 0);
    });
    row->setTouchCallback([weak](engine::Widget&, engine::Widget::TouchEventType type) {
        if (auto self = weak.lock(); self && type == engine::Widget::TouchEventType::Began) self->touchBegan();
    });
    const std::int64_t seats = field(entry, "playerCount");
    row->addChild(cell(std::to_string(field(entry, "owner")), kColumns[0].x));
    row->addChild(cell(stringex::getShortName(text(entry, "tableName"), 12, 10), kColumns[1].x));
    row->addChild(cell(std::to_string(field(entry, "cellVm")), kColumns[2].x));
    row->addChild(cell(std::to_string(seats) + "/5", kColumns[3].x, seats == 5 ? kFull : kFree));
    row->addChild(cell(std::to_string(field(entry, "minVm")), kColumns[4].x));
    if (isOwn(entry)) {
        auto remove = engine::Button::create(dialog::kOrangeButton);
        remove->setScale9Enabled(true);
        remove->setContentSize({80, 36});
        remove->setTitleText("删 除");
        remove->setTitleFontSize(18);
        remove->setTitleColor(BTN_YELLOW_LAB);
        remove->setName("delete");
        remove->setPosition({kColumns[5].x - kListOrigin.x, kRowHeight / 2});
        remove->setClickCallback([weak, entry](engine::Widget&) {
            if (auto self = weak.lock()) self->act([self, entry] { self->askDelete(entry); });
        });
        row->addChild(remove, 1);
    }
    auto lock = engine::Sprite::create(field(entry, "needpwd") == 0 ? kLockImage : kUnlockImage);
    const float side = std::max(lock->contentSize().width, lock->contentSize().height);
    // Shrinks a large image to fit 36 points and leaves a smaller one at its size: a longer side
    // of 48 gives a scale of 0.75.
    if (side > 36) lock->setScale(36 / side);
    lock->setPosition({kColumns[6].x - kListOrigin.x, kRowHeight / 2});
    row->addChild(lock);
    item.setContent(row);
}

// Looks through the cached tables first, matching the owner's number or the exact table name. Only
// when nothing matches is the text read as a room ID and sent to the server, so a name that is not
// a number ends in the toast.
void LayerPrivateList::search() {
    if (searchText_.empty()) return toast("INPUT_SEARCH_ROOM_INFO");
    json found = json::array();
    if (game.privateList.is_array())
        for (const json& entry : game.privateList)
            if (std::to_string(field(entry, "owner")) == searchText_ || text(entry, "tableName") == searchText_)
                found.push_back(entry);
    if (!found.empty()) return initSearchList(found);
    const auto roomId = roomIdOf(searchText_);
    if (!roomId) return toast("INPUT_SEARCH_ROOM_INFO");
    auto weak = weakSelf();
    // No page is given here, only the room ID. An answer that carries a count is still handled as
    // a page of the plain list, as in requestPage.
    Net.requestPrivateRoomList(
        [weak](const NetPrivate::PrivateRoomAnswer& answer) {
            auto self = weak.lock();
            if (!self || self->isClosed()) return;
            if (answer.count) {
                self->waitingForPage_ = false;
                if (!self->searchView_) self->initList();
            } else if (answer.result == 1 && answer.list.is_array() && !answer.list.empty()) {
                self->initSearchList(answer.list);
            }
        },
        std::nullopt, *roomId);
}

void LayerPrivateList::openCreation() {
    // Both levels default to 0, so without a configured requirement everyone passes. A requirement
    // of 3 turns away a player of level 2 or one whose level is missing.
    const std::int64_t needed = engine::wholeField<std::int64_t>(game.configBase, "privetableviplevel").value_or(0);
    if (needed > engine::wholeField<std::int64_t>(game.player, "vipType").value_or(0)) {
        utils::showToast("您的VIP等级不够,要求VIP等级" + std::to_string(needed));
        return;
    }
    // One own table in the cached list is enough to refuse another.
    if (game.privateList.is_array())
        for (const json& entry : game.privateList)
            if (isOwn(entry)) {
                utils::showToast("您的私人房间还在进行游戏喔");
                return;
            }
    if (game.tipLayer) game.tipLayer->addChild(LayerCreatePrivateTable::create(), kCreateZ);
}

void LayerPrivateList::askDelete(json entry) {
    if (!game.tipLayer) return;
    const std::int64_t tableId = field(entry, "tableId");
    auto weak = weakSelf();
    // The confirmation sits on the shared tip layer and may outlast this one. The request needs
    // only the table id, so the callbacks carry that and a weak pointer.
    auto confirm = DialogControlBack::create(
        [weak, tableId] {
            Net.deletedPrivateRoom([weak, tableId](int result) {
                auto self = weak.lock();
                if (!self || self->isClosed() || result != 1) return;
                // The cache must lose the entry before the rows are rebuilt, because
                // showFirstPageAgain reads from it and would show the deleted table again.
                removeFromCache(tableId);
                self->showFirstPageAgain();
            });
        },
        std::string(Language::get("DELETED_PRIVATE_ROOM")), DOUBLE_BUTTON);
    game.tipLayer->addChild(confirm, kPopupZ);
    confirm->setTag(TAG::POP_VIEW);
}

// Unlike refreshPrivateList this keeps the cache and sends no request; it also leaves a search
// view and returns to the plain list.
void LayerPrivateList::showFirstPageAgain() {
    clearRows();
    searchView_ = false;
    page_ = 1;
    initList();
}

// The entry comes by value, since two of the paths below rebuild the rows it was taken from. Gold
// is checked first, then whether the table has ended, and only then is shared state changed.
void LayerPrivateList::tapRow(json entry) {
    if (field(entry, "minVm") > engine::wholeField<std::int64_t>(game.player, "vm").value_or(0))
        return toast("NO_VM_TO_ENTER_ROOM_END");
    // The row was live when it was added, but it may have ended while on screen, so the time is
    // compared again at the tap.
    if (field(entry, "endTime") <= now()) {
        removeFromCache(field(entry, "tableId"));
        toast("PRIVATE_ROOM_END");
        return showFirstPageAgain();
    }
    game.tableLevel = Constants::ROOMID::PRIVATE;
    auto weak = weakSelf();
    // Set before either way of entering, so that a refused entry refreshes the list.
    // LayerPrivateCode keeps this callback and calls it after its own step.
    Net.enterRoomCb = [weak](int result) {
        auto self = weak.lock();
        if (self && !self->isClosed() && result != 1) self->refreshPrivateList();
    };
    // The owner enters without being asked for a password, even when the table has one.
    if (isOwn(entry) || field(entry, "needpwd") == 0) {
        Net.enterTableHandle(Constants::ROOMID::PRIVATE, game.sessionId, field(entry, "tableId"));
        return;
    }
    if (game.tipLayer) game.tipLayer->addChild(LayerPrivateCode::create(entry), kPopupZ);
}
