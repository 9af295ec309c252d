#include "user/LayerFriend.h"

#include <algorithm>

#include "Constants.h"
#include "LanguageConfig.h"
#include "engine/Director.h"
#include "engine/Sprite.h"
#include "framework_extend/StringHelpers.h"
#include "game.h"
#include "net/Net.h"
#include "user/AddFriendGiftLayer.h"
#include "user/FriendScreens.h"
#include "user/LayerUserInfo.h"
#include "utils/CachedLists.h"
#include "utils/PlayerValues.h"
#include "utils/Toast.h"

using json = nlohmann::json;

namespace {

constexpr engine::Color3B kYellow{255, 220, 0};
constexpr engine::Color3B kGrey{160, 160, 160};
constexpr engine::Color3B kRed{230, 40, 40};
constexpr float kTabWidth = 150;
constexpr float kTop = 65;

std::int64_t field(const json& record, const char* name) {
    return record.is_object() ? utils::wholeField(record, name).value_or(0) : 0;
}
std::string text(const json& record, const char* name) {
    if (!record.is_object() || !record.contains(name) || !record[name].is_string()) return {};
    return record[name].get<std::string>();
}
std::int64_t unread(std::int64_t uid) {
    const auto key = std::to_string(uid);
    return game.FriendChatTipNum.is_object() && game.FriendChatTipNum.contains(key)
               ? field(json{{"n", game.FriendChatTipNum[key]}}, "n")
               : 0;
}
bool allDigits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return c >= '0' && c <= '9'; });
}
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
    auto b = engine::Button::create("texture/common/btn_small_yellow.png");
    b->setContentSize({90, 40});
    b->setTitleText(title);
    b->setTitleFontSize(18);
    b->setPosition(at);
    b->setName(name);
    b->setClickCallback([action = std::move(action)](engine::Widget&) { action(); });
    parent.addChild(b, 3);
    return b;
}

}  // namespace

void LayerFriend::onSort(json& list, const std::string& second, const std::string& third) {
    if (!list.is_array()) return;
    // A lexicographic order over whole numbers with missing values as 0: a strict weak order.
    auto before = [&](const json& a, const json& b) {
        const auto ua = field(a, "uid"), ub = field(b, "uid");
        if ((ua == 1) != (ub == 1)) return ua == 1;
        if (auto x = field(a, "online"), y = field(b, "online"); x != y) return x > y;
        if (auto x = unread(ua), y = unread(ub); x != y) return x > y;
        if (auto x = field(a, second.c_str()), y = field(b, second.c_str()); x != y) return x > y;
        if (!third.empty())
            if (auto x = field(a, third.c_str()), y = field(b, third.c_str()); x != y) return x > y;
        return false;
    };
    std::vector<json> items(list.begin(), list.end());
    std::stable_sort(items.begin(), items.end(), before);
    list = json(items);
}

LayerFriend::LayerFriend(int source) : source_(source) {
    setName("LayerFriend");
    initView();
    std::weak_ptr<bool> alive = life_;
    friendListener_ = Net.addEventListener(NetConnection::FRIENDEVENT, [this, alive](const json& data) {
        if (alive.lock()) onFriendEvent_(data);
    });
    onSort(game.friendList, "lastChatTs", "vm");
    dataList();
}

LayerFriend::~LayerFriend() { Net.removeEventListener(friendListener_); }

void LayerFriend::initView() {
    const engine::Size size = engine::Director::instance().visibleSize();
    setContentSize(size);
    auto bg = engine::Sprite::create("texture/common/bg_full.png", size);
    bg->setAnchorPoint({0, 0});
    addChild(bg, 0);
    label(*this, "好友", 26, {size.width / 2 - 26, size.height - 30}, "title");
    button(*this, "关闭", {50, size.height - 30}, "close", [this] { removeFromParent(); });
    label(*this, std::string(Language::get("FRIEND_TIPS")), 14, {size.width - 260, size.height - 30}, "tips");
    addTabBtns();
    addPageView();
}

void LayerFriend::addTabBtns() {
    const float top = contentSize().height - kTop - 40;
    const int count = source_ == 1 ? 2 : 1;
    const char* titles[] = {"好友", "劲敌"};
    for (int i = 1; i <= count; ++i)
        tabs_.push_back(button(*this, titles[i - 1], {kTabWidth / 2, top - (i - 1) * 60},
                               "tab" + std::to_string(i), [this, i] { selectTab(i); }));
    button(*this, "添加好友", {kTabWidth / 2, top - count * 60 - 20}, "addFriend", [this] { openAddFriend(nullptr); });
}

void LayerFriend::addPageView() {
    const engine::Size area{contentSize().width - kTabWidth, contentSize().height - kTop};
    page1_ = std::make_shared<engine::Node>();
    page1_->setName("page1");
    page1_->setContentSize(area);
    page1_->setPosition({kTabWidth, 0});
    addChild(page1_, 1);
    searchBox_ = engine::EditBox::create({300, 40}, "texture/common/input_bg.png");
    searchBox_->setMaxLength(Constants::INPUT_LEN::ACCOUNT);
    searchBox_->setPlaceholder("请输入想添加的好友的UID");
    searchBox_->setName("search");
    searchBox_->setPosition({180, area.height - 25});
    page1_->addChild(searchBox_, 2);
    button(*page1_, "搜索", {400, area.height - 25}, "searchBtn", [this] { addFriend(searchBox_->text()); });
    friendBox_ = std::make_shared<engine::Node>();
    friendBox_->setName("friendList");
    friendBox_->setPosition({0, area.height - 50});
    page1_->addChild(friendBox_, 1);
    if (source_ == 1) {
        page2_ = std::make_shared<engine::Node>();
        page2_->setName("page2");
        page2_->setContentSize(area);
        page2_->setPosition({kTabWidth, 0});
        page2_->setVisible(false);
        addChild(page2_, 1);
        rivalBox_ = std::make_shared<engine::Node>();
        rivalBox_->setName("rivalList");
        rivalBox_->setPosition({0, area.height});
        page2_->addChild(rivalBox_, 1);
    }
}

void LayerFriend::selectTab(int index) {
    if (index == 2 && !page2_) return;
    if (selected_ == 0) leaveSearch();
    selected_ = index;
    page1_->setVisible(index == 1);
    if (page2_) page2_->setVisible(index == 2);
    if (index != 2 || rivalsBuilt_) return;
    if (game.enemyList.is_array() && !game.enemyList.empty()) {
        buildRivals();
        return;
    }
    std::weak_ptr<bool> alive = life_;
    Net.reqEnemyList([this, alive](const json& list) {
        if (alive.lock() && list.is_array() && !list.empty()) buildRivals();
    });
}

void LayerFriend::buildRivals() {
    if (!rivalBox_ || !game.enemyList.is_array()) return;
    onSort(game.enemyList, "vm");
    rivalBox_->removeAllChildren();
    rivalRows_.clear();
    int index = 1;
    for (const auto& rival : game.enemyList) {
        if (index > 10) break;
        rivalRows_[field(rival, "uid")] = addNodeUserInfo(rival, kRivalRow, index);
        rivalBox_->addChild(rivalRows_[field(rival, "uid")]);
        ++index;
    }
    rivalsBuilt_ = true;
}

void LayerFriend::dataList(int endIndex) {
    const int count = game.friendList.is_array() ? static_cast<int>(game.friendList.size()) : 0;
    int end = endIndex > 0 ? endIndex : nextIndex_ + kFirstBatch - 1;
    end = std::min(end, count);
    for (int i = nextIndex_; i <= end; ++i) {
        const json& record = game.friendList[i - 1];
        const auto uid = field(record, "uid");
        auto row = addNodeUserInfo(record, kFriendRow, i);
        friendRows_[uid] = row;
        friendOrder_.push_back(uid);
        friendBox_->addChild(row);
    }
    if (end >= nextIndex_) nextIndex_ = end + 1;
}

void LayerFriend::rebuildFriends(int rows) {
    friendBox_->removeAllChildren();
    friendRows_.clear();
    friendOrder_.clear();
    nextIndex_ = 1;
    dataList(std::max(rows, kFirstBatch));
}

void LayerFriend::releaseFriendRow(std::int64_t uid, float distance) {
    if (std::abs(distance) < kTapDistance) {
        for (const auto& record : game.friendList)
            if (field(record, "uid") == uid) {
                auto chat = FriendChatLayer::create(record);
                game.FriendChatLayer = chat;
                if (game.tipLayer) game.tipLayer->addChild(chat, kChatZ);
                break;
            }
    }
    const int count = static_cast<int>(game.friendList.size());
    if (count > kFirstBatch - 1 && nextIndex_ <= count) dataList(nextIndex_ + kLaterBatch - 1);
}

engine::NodePtr LayerFriend::addNodeUserInfo(const json& source, int code, int index) {
    json record = source;
    const auto uid = field(record, "uid");
    if (code == kRivalRow && game.friendState.is_object() && game.friendState.contains(std::to_string(uid))) {
        const json& mine = game.friendState[std::to_string(uid)];
        for (const char* key : {"online", "roomId", "tableId"})
            if (mine.is_object() && mine.contains(key)) record[key] = mine[key];
    }
    auto row = std::make_shared<engine::Node>();
    row->setName("row" + std::to_string(uid));
    row->setContentSize({500, kRowHeight});
    row->setPosition({0, -static_cast<float>(code == kSearchRow ? 1 : index) * kRowHeight});
    row->setTag(index);

    // The row itself is a button so that a tap on it reaches releaseFriendRow.
    if (code == kFriendRow) {
        auto hit = engine::Button::create("");
        hit->setContentSize({500, kRowHeight});
        hit->setAnchorPoint({0, 0});
        hit->setName("rowHit");
        hit->setClickCallback([this, uid](engine::Widget&) { releaseFriendRow(uid, 0); });
        row->addChild(hit, 0);
    }
    auto icon = engine::Button::create("texture/common/head_frame.png");
    icon->setContentSize({58, 58});
    icon->setPosition({40, kRowHeight / 2});
    icon->setName("icon");
    icon->setClickCallback([this, record, code](engine::Widget&) { onIconClicked_(record, code); });
    row->addChild(icon, 2);

    label(*row, stringex::getShortName(text(record, "nickname"), 14, 12), 18, {80, 58}, "nickname");
    row->addChild(engine::Sprite::create(field(record, "gender") == 0 ? "#friend_girl.png" : "#friend_boy.png",
                                         {20, 20}),
                  2);
    if (code != kSearchRow) label(*row, std::to_string(index), 12, {4, 70}, "index", kGrey);
    if (code == kRivalRow) {
        label(*row, "输Ta：", 16, {80, 30}, "lostTitle");
        label(*row, std::to_string(field(record, "vm")), 16, {130, 30}, "lost", kRed);
    } else {
        const std::string descr = text(record, "descr");
        const std::string sign = descr.empty() || descr == "0" ? std::string(Language::get("USER_DEFAULT_SIGN"))
                                                               : stringex::getShortName(descr, 24, 22);
        label(*row, sign, 16, {80, 30}, "sign", kGrey);
    }

    const auto online = field(record, "online"), roomId = field(record, "roomId"),
               tableId = field(record, "tableId");
    std::string state = online > 0 ? "在线" : "离线";
    if (online > 0 && roomId > 0)
        if (auto room = game.rooms.find(static_cast<int>(roomId)); room != game.rooms.end())
            if (auto name = text(room->second, "roomName"); !name.empty()) state += "-" + name;
    label(*row, state, 16, {300, 58}, "state", online > 0 ? kYellow : kGrey);

    const json entry{{"uid", uid}, {"roomId", roomId}, {"type", 1}, {"tableId", tableId}};
    const bool atTable = online > 0 && tableId > 0 && roomId > 0;
    if (code == kFriendRow && source_ == 1 && atTable)
        button(*row, "追踪", {440, 40}, "trace", [entry] { Net.dispatchEvent(NetConnection::ENTRYEVENT, entry); });
    if (code == kFriendRow && source_ == 2 && online > 0 && uid > 1 && roomId != Constants::ROOMID::PRIVATE) {
        std::weak_ptr<bool> alive = life_;
        button(*row, "邀请", {440, 40}, "invite", [this, alive, uid] {
            game.tableLevel = Constants::ROOMID::PRIVATE;
            Net.reqInviteFriend(uid, [this, alive] {
                if (!alive.lock()) return;
                if (Net.inviteResult == 1) utils::showToast(kInvitedText);
                removeFromParent();
            });
        });
    }
    if (code == kRivalRow && atTable)
        button(*row, "复仇", {440, 40}, "revenge", [entry] { Net.dispatchEvent(NetConnection::ENTRYEVENT, entry); });
    if (code == kSearchRow) {
        button(*row, "返回", {360, 40}, "back", [this] { leaveSearch(); });
        button(*row, "添加", {460, 40}, "add", [this, record] { openAddFriend(record); });
    }
    if (code == kFriendRow) addFriendMsgNum(*row, uid);
    return row;
}

void LayerFriend::addFriendMsgNum(engine::Node& row, std::int64_t uid) {
    const auto count = unread(uid);
    auto badge = std::dynamic_pointer_cast<engine::Label>(row.getChildByName("badge"));
    if (count <= 0) {
        if (badge) badge->setVisible(false);
        return;
    }
    if (!badge) {
        badge = label(row, "", 16, {60, 68}, "badge", kRed);
        row.addChild(engine::Sprite::create("#friend_msg_point.png", {28, 28}), 1);
    }
    const bool many = count > Constants::MAX_FRIENDCHAT_SHOW_POINT;
    badge->setString(many ? std::string(Constants::MAX_FRIENDCHAT_SHOW) : std::to_string(count));
    badge->setScale(many ? 0.5f : 1.0f);
    badge->setVisible(true);
}

void LayerFriend::update(std::int64_t uid) {
    if (auto row = friendRow(uid)) addFriendMsgNum(*row, uid);
}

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
                bool differs = !mine.contains("avatar");
                for (auto it = mine.begin(); it != mine.end(); ++it)
                    if (detail.contains(it.key()) && detail[it.key()] != it.value()) differs = true;
                if (!differs) break;
                for (auto it = mine.begin(); it != mine.end(); ++it)
                    if (detail.contains(it.key())) it.value() = detail[it.key()];
                if (detail.contains("avatar")) mine["avatar"] = detail["avatar"];
                game.friendState[std::to_string(uid)] = mine;
                utils::setFriendList(game.friendState);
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
    if (input.size() < 8 || input[0] == '0') {
        utils::showToast(kFormatText);
        return;
    }
    std::weak_ptr<bool> alive = life_;
    Net.reqUserDetail(input, [this, alive](int result, const json& list) {
        if (alive.lock() && result == 1 && list.is_array() && !list.empty()) showSearchResult(list[0]);
    });
}

void LayerFriend::showSearchResult(const json& record) {
    searchBox_->setText("");
    selected_ = 0;
    page1_->setVisible(true);
    if (page2_) page2_->setVisible(false);
    friendBox_->setVisible(false);
    if (searchRow_) searchRow_->removeFromParent();
    searchRow_ = addNodeUserInfo(record, kSearchRow, 1);
    searchRow_->setPosition({0, page1_->contentSize().height - 50 - kRowHeight});
    page1_->addChild(searchRow_, 2);
}

void LayerFriend::leaveSearch() {
    if (searchRow_) searchRow_->removeFromParent();
    searchRow_.reset();
    if (selected_ == 0) selected_ = 1;
    rebuildFriends(kFirstBatch);
    friendBox_->setVisible(true);
}

void LayerFriend::openAddFriend(const json& preset) {
    searchBox_->setEnabled(false);
    std::weak_ptr<bool> alive = life_;
    auto dialog = AddFriendGiftLayer::create(preset, [this, alive] {
        if (!alive.lock()) return;
        if (searchRow_) leaveSearch();
        friendBox_->setVisible(true);
        searchBox_->setEnabled(true);
    });
    if (game.tipLayer) game.tipLayer->addChild(dialog, kDialogZ);
}

void LayerFriend::onFriendEvent_(const json& data) {
    if (selected_ == 2 && !(data.is_number() && data == 1)) {
        if (page2_) buildRivals();
        return;
    }
    if (data.is_object()) {
        const auto uid = field(data, "uid");
        auto old = friendRow(uid);
        if (!old) return;
        auto row = addNodeUserInfo(data, kFriendRow, old->tag());
        friendBox_->addChild(row);
        old->removeFromParent();
        friendRows_[uid] = row;
        return;
    }
    onSort(game.friendList, "lastChatTs", "vm");
    if (data.is_number() && data == 1)
        rebuildFriends(kFirstBatch);
    else
        rebuildFriends(static_cast<int>(friendOrder_.size()));
}

std::vector<std::int64_t> LayerFriend::friendRowUids() const { return friendOrder_; }

engine::NodePtr LayerFriend::friendRow(std::int64_t uid) const {
    auto it = friendRows_.find(uid);
    return it == friendRows_.end() ? nullptr : it->second;
}

engine::NodePtr LayerFriend::rivalRow(std::int64_t uid) const {
    auto it = rivalRows_.find(uid);
    return it == rivalRows_.end() ? nullptr : it->second;
}
