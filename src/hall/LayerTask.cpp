/*
 * Builds the full-screen task list and keeps it in step with the task data held in `game`. A tab
 * press or an outside update() picks the task types, sorts them and rebuilds all rows, then
 * refreshes the tab badges. A row's button either claims a reward through Net or leads to where
 * the task can be done. Callbacks hold the layer weakly, since they may run after it has gone. A
 * successful claim is booked even then, while the row and badges change only on a screen that is
 * still open.
 */
#include "hall/LayerTask.h"
#include "hall/ListScreenFrame.h"

#include <algorithm>

#include <engine/Actions.h>
#include <engine/Director.h>
#include <engine/Json.h>
#include <engine/Sprite.h>

#include "MainLayer.h"
#include "Tag.h"
#include "config.h"
#include "const.h"
#include "dialog/DialogFrame.h"
#include "framework_extend/display.h"
#include "game.h"
#include "hall/InvitePage.h"
#include "net/Net.h"
#include "user/LayerMyInfo.h"
#include "utils/PlayerValues.h"
#include "utils/Toast.h"

using nlohmann::json;

namespace {

constexpr engine::Color4B kShade{0, 0, 0, 120};
constexpr int kInfoDepth = 999;

// A field that is missing or holds no whole number reads as the fallback, so a record without
// `state` counts as state 0.
std::int64_t whole(const json& record, const char* field, std::int64_t fallback = 0) {
    return engine::wholeField<long long>(record, field).value_or(fallback);
}

// Yields an empty string for a non-object, an absent field or a non-string value, so callers need
// just one check for empty.
std::string text(const json& record, const char* field) {
    if (!record.is_object()) return "";
    auto it = record.find(field);
    return it != record.end() && it->is_string() ? it->get<std::string>() : "";
}

// The types are keyed by their number as a string, such as "2". Anything but an array under the
// key gives an empty array, so callers can loop over the result unchecked.
json typeList(int type) {
    if (!game.taskTypeList.is_object()) return json::array();
    const std::string key = std::to_string(type);
    auto it = game.taskTypeList.find(key);
    return it != game.taskTypeList.end() && it->is_array() ? *it : json::array();
}

std::shared_ptr<display::TTFLabel> label(const std::string& s, float size, engine::Vec2 at, engine::Vec2 anchor,
                                         engine::Color3B colour = {255, 255, 255}) {
    display::LabelOptions options;
    options.color = colour;
    auto l = display::newTTFLabel(s, size, options);
    l->setAnchorPoint(anchor);
    l->setPosition(at);
    return l;
}

}  // namespace

// State 2 sorts last, the other states run from high to low, and equal states go by ascending task
// id. For (state, id) pairs (0,5), (2,1), (1,9), (1,4) the order is (1,4), (1,9), (0,5), (2,1).
bool LayerTask::before(const json& a, const json& b) {
    const std::int64_t sa = whole(a, "state"), sb = whole(b, "state");
    const bool ca = sa == 2, cb = sb == 2;
    if (ca != cb) return !ca;
    if (sa != sb) return sa > sb;
    return whole(a, "taskid") < whole(b, "taskid");
}

// Building is a separate step because weak_from_this() is still empty inside the constructor, and
// the callbacks set up in build() depend on it.
std::shared_ptr<LayerTask> LayerTask::create(int page) {
    auto layer = std::make_shared<LayerTask>(page);
    layer->build();
    return layer;
}

LayerTask::LayerTask(int page) : engine::LayerColor(kShade), page_(page == 2 || page == 3 ? page : 1) {}

void LayerTask::build() {
    const engine::Size screen = engine::Director::instance().visibleSize();
    // The callbacks are stored in children of this layer; a strong pointer in them would form a
    // cycle and keep the layer alive for good.
    std::weak_ptr<engine::Node> weak = weak_from_this();
    auto self = [weak] { return std::dynamic_pointer_cast<LayerTask>(weak.lock()); };
    auto chrome = hall::addListScreenFrame(*this, kTabColumn, kTitleBar, true, [self] {
        if (auto s = self()) s->closeScreen();
    });
    swallow_ = chrome.swallow;
    close_ = chrome.close;
    addChild(label("任务", 30, {screen.width / 2, screen.height - 40}, {0.5f, 0.5f}), 12);

    // Under the title bar's rule: a list reaching into the bar scrolls its rows across the rule.
    const engine::Size content{screen.width - kTabColumn, screen.height - kTitleBar};
    pages_ = engine::PageView::create(content);
    pages_->setPosition({kTabColumn, 0});
    // Pages change only through code, so the visible page cannot drift away from `selectIndex_`.
    pages_->setSwipeEnabled(false);
    addChild(pages_, 11);
    auto taskPage = engine::Node::create();
    taskPage->setContentSize(content);
    list_ = engine::ScrollView::create(content);
    taskPage->addChild(list_);
    pages_->addPage(taskPage);
    pages_->addPage(InvitePage::create(content, weak_from_this()));

    tabs_ = engine::CheckBoxGroup::create(engine::CheckBoxGroup::Direction::TopToBottom);
    dailyTab_ = engine::CheckBox::create("texture/common/listBtn_off.png", "texture/common/listBtn_on.png");
    dailyTab_->setTitleText("每日任务");
    achieveTab_ = engine::CheckBox::create("texture/common/listBtn_off.png", "texture/common/listBtn_on.png");
    achieveTab_->setTitleText("成就任务");
    tabs_->addCheckBox(dailyTab_);
    tabs_->addCheckBox(achieveTab_);
    // The group is placed by its bottom left corner: its column of tabs is centred on the tab
    // column, the first tab just under the title bar.
    tabs_->setPosition({kTabColumn / 2 - tabs_->contentSize().width / 2,
                        screen.height - kTitleBar - 10 - tabs_->contentSize().height});
    addChild(tabs_, 12);

    // Needs both tabs to exist, because reloading also creates their badges. With page 3 no tab is
    // selected below, so this call is what fills the list and the badges.
    reloadList(listOf(1));
    // The group counts from 0 and selectTab from 1. The callback is set before the first selection
    // below so that a change reported there is not lost.
    tabs_->setSelectionCallback([self](engine::CheckBoxGroup&, int selected, int) {
        if (auto s = self()) s->selectTab(selected + 1);
    });
    // Page 3 is the invite page, second in the page view and without a tab of its own. The index 3
    // makes update() leave the list alone.
    if (page_ == 3) {
        selectIndex_ = 3;
        pages_->setCurrentPageIndex(1);
    } else {
        tabs_->setSelectedIndex(page_ - 1);
    }
}

// Tab 2 shows type 3; any other tab shows type 2 followed by type 1. The badge sums in addTaskNum
// follow the same grouping.
json LayerTask::listOf(int tab) const {
    if (tab == 2) return typeList(3);
    json list = typeList(2);
    for (const json& task : typeList(1)) list.push_back(task);
    return list;
}

void LayerTask::selectTab(int tab) {
    selectIndex_ = tab;
    // Returns from the invite page, which may be the one showing when a tab is pressed.
    pages_->setCurrentPageIndex(0);
    reloadList(listOf(tab));
}

void LayerTask::update() {
    if (closed_ || selectIndex_ == 3) return;
    reloadList(listOf(selectIndex_));
}

// Entries that are not objects are dropped before sorting. Every row is made anew, so changes made
// to a row in place, as after a claim, last only until the next reload.
void LayerTask::reloadList(json list) {
    if (!list.is_array()) list = json::array();
    json rows = json::array();
    for (const json& task : list)
        if (task.is_object()) rows.push_back(task);
    std::stable_sort(rows.begin(), rows.end(), before);
    shown_ = rows;
    engine::Node& inner = list_->innerContainer();
    inner.removeAllChildren();
    const engine::Size view = list_->contentSize();
    // Positions count from the bottom, so the container is at least as high as the view to keep a
    // short list at the top. With a view of 500 and rows of 100, three rows sit at 400, 300 and
    // 200; seven rows make it 700 high and start at 600.
    const float height = std::max(view.height, kRowHeight * static_cast<float>(rows.size()));
    list_->setInnerContainerSize({view.width, height});
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto row = makeRow(rows[i], view.width);
        row->setPosition({0, height - kRowHeight * static_cast<float>(i + 1)});
        inner.addChild(row);
    }
    addTaskNum();
}

// Finds a row by the tag makeRow gave it, with the id narrowed to int in the same way on both
// sides. Null means the task is not in the list now shown, for instance after a change of tab.
engine::NodePtr LayerTask::row(std::int64_t taskId) const {
    for (const auto& child : list_->innerContainer().children())
        if (child->tag() == static_cast<int>(taskId)) return child;
    return nullptr;
}

engine::NodePtr LayerTask::makeRow(const json& task, float width) {
    auto row = engine::Node::create();
    row->setContentSize({width, kRowHeight});
    const std::int64_t id = whole(task, "taskid");
    row->setTag(static_cast<int>(id));
    std::string icon = text(task, "url");
    if (icon.empty()) icon = NetTask::DEFAULT_TASK_ICON;
    auto image = engine::Sprite::create(icon, {56, 56});
    image->setPosition({40, kRowHeight / 2});
    row->addChild(image);
    const std::string name = text(task, "name");
    std::string descr = text(task, "descr");
    if (descr.empty()) descr = name;
    row->addChild(label(name, 22, {80, kRowHeight - 12}, {0, 1}, {255, 230, 150}));
    // Negative numbers are shown as 0: a count of -1 out of 5 reads "(0/5)".
    const std::string progress = descr + "(" + std::to_string(std::max<std::int64_t>(whole(task, "count"), 0)) + "/" +
                                 std::to_string(std::max<std::int64_t>(whole(task, "times"), 0)) + ")";
    auto line = label(progress, 18, {80, 14}, {0, 0});
    line->setName("progress");
    row->addChild(line);
    row->addChild(label("奖：" + std::to_string(whole(task, "vm")), 20, {width - 300, kRowHeight / 2}, {0, 0.5f},
                        {255, 210, 80}));
    auto sep = engine::Sprite::create("texture/hall/list_line.png", {width, 1});
    // The line picture is a short piece: stretched along the row to a full line.
    if (sep->contentSize().width > 0) sep->setScaleX(width / sep->contentSize().width);
    sep->setPosition({width / 2, 0.5f});
    row->addChild(sep);

    std::weak_ptr<engine::Node> weak = weak_from_this();
    const std::int64_t state = whole(task, "state");
    // State 1 gets the claim button and state 0 the button that leads to the task; every other
    // state shows the received picture.
    if (state == 1 || state == 0) {
        const bool claimable = state == 1;
        auto button = engine::Button::create(claimable ? dialog::kOrangeButton : dialog::kBlueButton);
        // The faces are small nine-slice pictures: stretched to a button that holds its caption.
        button->setScale9Enabled(true);
        button->setContentSize(kRowButton);
        button->setTitleText(claimable ? "领  取" : "进行中...");
        button->setTitleFontSize(22);
        button->setTitleColor(claimable ? BTN_YELLOW_LAB : BTN_BLUE_LAB);
        button->setPosition({width - 90, kRowHeight / 2});
        button->setName(claimable ? "claim" : "goto");
        hall::dimWhilePressed(*button);
        // The task is captured by value, so the press works on the record this row was drawn from.
        button->setClickCallback([weak, task, claimable](engine::Widget&) {
            auto self = std::dynamic_pointer_cast<LayerTask>(weak.lock());
            if (!self) return;
            if (claimable) self->claim(task);
            else self->goTo(task);
        });
        // Lets the reply in claim find the button within its row. The time-out action carries the
        // same tag, but is looked up among the layer's actions, not among a row's children.
        if (claimable) button->setTag(kClaimTag);
        row->addChild(button);
    } else {
        auto done = engine::Sprite::create(kReceived);
        done->setName("received");
        done->setPosition({width - 90, kRowHeight / 2});
        row->addChild(done);
    }
    return row;
}

// The badge is created on the first call and stored through the reference; later calls change only
// its number and visibility. A count of 0 hides it.
void LayerTask::setBadge(engine::NodePtr& badge, const std::shared_ptr<engine::CheckBox>& tab, int count) {
    if (!badge) {
        badge = engine::Sprite::create("#notice.png", {40, 40});
        badge->setScale(0.5f);
        badge->setPosition({tab->contentSize().width - 10, tab->contentSize().height - 10});
        // Centred on the badge picture, whatever size it has.
        auto number = label("0", 28, {badge->contentSize().width / 2, badge->contentSize().height / 2}, {0.5f, 0.5f});
        number->setName("count");
        badge->addChild(number);
        tab->addChild(badge, 5);
    }
    if (auto number = std::dynamic_pointer_cast<engine::Label>(badge->getChildByName("count")))
        number->setString(std::to_string(count));
    badge->setVisible(count > 0);
}

void LayerTask::addTaskNum() {
    for (int type : {1, 2})
        if (game.taskNumTb[type] < 0) game.taskNumTb[type] = 0;
    setBadge(dailyBadge_, dailyTab_, game.taskNumTb[1] + game.taskNumTb[2]);
    setBadge(achieveBadge_, achieveTab_, std::max(game.taskNumTb[3], 0));
}

// `claiming_` blocks further claims until the reply or the time-out clears it. After a result
// other than 1 the button stays in place, so the claim can be tried again.
void LayerTask::claim(const json& task) {
    // One claim in flight: the protocol client keeps one completion at a time.
    if (claiming_) return;
    const std::int64_t id = whole(task, "taskid");
    claiming_ = id;
    std::weak_ptr<engine::Node> weak = weak_from_this();
    const std::optional<std::int64_t> reward = engine::wholeField<long long>(task, "vm");
    Net.reqTaskBonus(id, [weak, id, reward](int result, std::int64_t gold) {
        auto self = std::dynamic_pointer_cast<LayerTask>(weak.lock());
        if (self) {
            self->claiming_.reset();
            self->stopActionByTag(kClaimTag);
        }
        if (result != 1) return;
        // From here to the main layer's refresh nothing touches this screen, so the reward is
        // booked even if it was closed while waiting.
        const std::int64_t gained = Net.takeTaskBonus(id, gold);
        // Names the task's own `vm` where that is a whole number, otherwise the amount
        // takeTaskBonus returned.
        utils::showToast("获得" + std::to_string(reward.value_or(gained)) + "金币奖励");
        utils::updateMyInfo();
        if (game.curLayer) game.curLayer->setTaskNumString();
        if (!self || self->closed_) return;
        self->addTaskNum();
        // The row is changed in place without sorting again, so it does not jump away under the
        // player's finger; it moves at the next reload.
        if (auto row = self->row(id)) {
            if (auto button = row->getChildByTag(kClaimTag)) button->removeFromParent();
            auto done = engine::Sprite::create(kReceivedInRow);
            done->setName("receivedNow");
            done->setPosition({row->contentSize().width - 55, kRowHeight / 2});
            row->addChild(done);
        }
    });
    // No answer within the time-out frees the button again.
    auto timeout = engine::Sequence::create({engine::DelayTime::create(kClaimTimeout), engine::CallFunc::create([weak] {
                                                 if (auto s = std::dynamic_pointer_cast<LayerTask>(weak.lock()))
                                                     s->claiming_.reset();
                                             })});
    // The tag lets the reply stop this action. Left running, the time-out of an answered claim
    // would release a later claim too early.
    timeout->setTag(kClaimTag);
    runAction(timeout);
}

// `att` picks the target: 2 or 3 the player info, 5 the broadcast record, 9 to 11 the tables 1 to
// 3 (10 gives 2). Any other value, or none, enters the level from getCanEntryLevel. Only 5 closes
// this screen here.
void LayerTask::goTo(const json& task) {
    const std::int64_t att = whole(task, "att");
    MainLayer* lobby = game.curLayer.get();
    if (att == 2 || att == 3) {
        if (game.tipLayer) game.tipLayer->addChild(std::make_shared<LayerMyInfo>(), kInfoDepth, TAG::PLAYER_INFO_VIEW);
    } else if (att == 5) {
        if (lobby) lobby->showBroadRecord();
        closeScreen();
    } else if (att >= 9 && att <= 11) {
        if (lobby) lobby->entryTable(static_cast<int>(att - 8));
    } else if (lobby) {
        lobby->entryTable(utils::getCanEntryLevel());
    }
}

// Setting `closed_` first makes a second call do nothing and stops update() from rebuilding rows.
void LayerTask::closeScreen() {
    if (closed_) return;
    closed_ = true;
    // Dropping `taskLayer` or leaving the parent may release the last other reference; this one
    // keeps the object alive until the method ends.
    auto keep = shared_from_this();
    // Cleared only if it still points here, so another task screen registered in the meantime is
    // kept.
    if (game.curLayer && game.curLayer->taskLayer.get() == this) game.curLayer->taskLayer.reset();
    removeFromParent();
}
