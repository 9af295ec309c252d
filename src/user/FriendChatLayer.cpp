#include "user/FriendChatLayer.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "Constants.h"
#include "MainLayer.h"
#include "engine/Button.h"
#include "engine/Director.h"
#include "engine/Json.h"
#include "engine/Sprite.h"
#include "engine/TouchDispatcher.h"
#include "framework_extend/StringHelpers.h"
#include "framework_extend/display.h"
#include "game.h"
#include "net/Net.h"
#include "user/FriendsView.h"
#include "utils/Avatar.h"
#include "utils/CachedLists.h"
#include "utils/LogPost.h"
#include "utils/PlayerValues.h"
#include "utils/Toast.h"
#include "const.h"

using json = nlohmann::json;

namespace {

constexpr float kTopBar = 70;      // the list ends this far below the top
constexpr float kBottomBar = 55;   // and starts this far above the bottom
constexpr float kAvatarWidth = 40;
constexpr float kBubbleExtraWidth = 50;
constexpr float kBubbleExtraHeight = 30;
constexpr float kItemExtraHeight = 79;
constexpr std::uint8_t kBubbleOpacity = 230;
constexpr std::size_t kMostDropped = 8;   // oldest entries the store drops at once, as an update sees it
constexpr engine::Color3B kInk{0, 0, 0};
constexpr engine::Color3B kGrey = COLOR_GRAY2;  // chat time stamps, on their dark plate
constexpr engine::Color3B kPlaceholderGrey{110, 110, 110};  // reads on the white input box

const char* const kBackground = "texture/friend/chat_bg.png";
const char* const kBubbleLeft = "texture/friend/bubble_left.png";
const char* const kBubbleRight = "texture/friend/bubble_right.png";
const char* const kTimePlate = "texture/friend/time_plate.png";
const char* const kInputBg = "texture/friend/input_bg.png";
const char* const kCloseImage = "texture/friend/btn_close.png";
const char* const kClearImage = "texture/friend/btn_clear.png";
const char* const kSendImage = "texture/friend/btn_send.png";

std::string uidKey(std::int64_t uid) { return std::to_string(uid); }

std::int64_t whole(const json& value) {
    return utils::wholeField(json{{"v", value}}, "v").value_or(0);
}

bool muted() {
    if (!game.uid) return false;
    auto it = Net.BlackList.find(*game.uid);
    return it != Net.BlackList.end() && it->second;
}

// Whole seconds of the scheduler's clock: what the 2 s limit between sends counts.
std::int64_t clockSeconds() {
    return static_cast<std::int64_t>(std::floor(engine::Director::instance().scheduler().now()));
}

std::int64_t unixNow() { return Net.giftHooks.unixNow ? Net.giftHooks.unixNow() : std::time(nullptr); }

std::string localTime(std::int64_t seconds) {
    const auto when = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (!localtime_r(&when, &local)) return {};
    char text[32];
    return std::strftime(text, sizeof text, FriendChatLayer::kTimeFormat, &local) ? std::string(text) : std::string();
}

json& conversation(std::int64_t uid) {
    json& list = utils::friendMsgList[uid];
    if (!list.is_array()) list = json::array();
    return list;
}

// A stored line as drawn; nothing for an entry that is no line at all. Fields of the wrong
// kind (they come from files and HTTP replies) read as 0 and as their JSON text.
std::optional<FriendChatLayer::Shown> lineOf(const json& entry) {
    if (!entry.is_array() || entry.empty()) return std::nullopt;
    FriendChatLayer::Shown line;
    line.sender = whole(entry[0]);
    if (entry.size() > 1) line.time = whole(entry[1]);
    if (entry.size() > 2) line.text = entry[2].is_string() ? entry[2].get<std::string>() : engine::jsonText(entry[2]);
    return line;
}

// The text broken into drawn lines and the side of the list, as each row is drawn.
void prepare(FriendChatLayer::Shown& item) {
    const auto [broken, count] = stringex::splitTextLines(item.text, FriendChatLayer::kLineWidth);
    item.text = broken;
    item.lines = count;
    item.own = !item.greeting && game.uid && item.sender == *game.uid;
}

std::shared_ptr<engine::Button> imageButton(engine::Node& parent, const std::string& image, const std::string& title,
                                            engine::Size size, engine::Vec2 at, const std::string& name,
                                            std::function<void()> action) {
    auto b = engine::Button::create(image);
    // A titled button stretches its plain picture; the others show theirs as drawn.
    if (!title.empty()) {
        b->setScale9Enabled(true);
        b->setContentSize(size);
        b->setTitleText(title);
        b->setTitleFontSize(20);
    }
    b->setPosition(at);
    b->setName(name);
    b->setClickCallback([action = std::move(action)](engine::Widget&) { action(); });
    parent.addChild(b, 3);
    return b;
}

std::shared_ptr<engine::Sprite> avatarOf(const json& record) {
    auto icon = utils::getTablePlayerIcon(utils::AvatarRecord::of(record));
    if (icon && icon->contentSize().width > 0) icon->setScale(kAvatarWidth / icon->contentSize().width);
    return icon;
}

}  // namespace

std::shared_ptr<FriendChatLayer> FriendChatLayer::create(const json& friendRecord) {
    return std::make_shared<FriendChatLayer>(friendRecord);
}

FriendChatLayer::FriendChatLayer(const json& friendRecord)
    : record_(friendRecord.is_object() ? friendRecord : json::object()) {
    setName("FriendChatLayer");
    uid_ = utils::wholeField(record_, "uid").value_or(0);

    // The customer-service conversation is read back from its cache file below: what this run
    // changed in it (a line sent, a clearing) has to be in that file first.
    if (game.receivedFriendChat) utils::saveFriendChat(false);
    utils::getKeFuResponse();

    // The chat covers the whole screen: touches its controls leave stop here instead of
    // reaching the friends list beneath.
    auto swallow = engine::TouchListener::create();
    swallow->swallow = true;
    swallow->hitTest = false;
    swallow->onBegan = [](const engine::Touch&) { return true; };
    addTouchListener(swallow);

    initView_();
    showRecord(true);

    if (utils::wholeField(record_, "msgCount").value_or(0) > 0) {
        Net.reqHistroyMsg(uid_);
        record_["msgCount"] = 0;
        // The list's own record too, so that opening the chat again asks no second time.
        for (json* list : {&game.friendList, &game.friendState})
            if (list->is_array() || list->is_object())
                for (json& entry : *list)
                    if (entry.is_object() && utils::wholeField(entry, "uid") == uid_) entry["msgCount"] = 0;
    }
    clearUnread();
}

void FriendChatLayer::clearUnread() {
    const std::string key = uidKey(uid_);
    if (game.FriendChatTipNum.is_object() && game.FriendChatTipNum.contains(key)) {
        game.totalFriendTipNum = static_cast<int>(
            std::max<std::int64_t>(0, game.totalFriendTipNum - whole(game.FriendChatTipNum[key])));
        game.FriendChatTipNum[key] = 0;
        game.receivedFriendChat = true;
    }
    if (game.curLayer) {
        game.curLayer->setFriendMsgNumString();
        const engine::NodePtr& open = game.curLayer->layerFriend;
        if (auto friends = std::dynamic_pointer_cast<FriendsView>(open); friends && open->parent()) friends->update(uid_);
    }
    if (game.unReadFriendChatTipNum.is_object() && game.unReadFriendChatTipNum.contains(key))
        game.unReadFriendChatTipNum[key] = 0;
}

void FriendChatLayer::initView_() {
    const engine::Size size = engine::Director::instance().visibleSize();
    setContentSize(size);
    auto bg = engine::Sprite::create(kBackground, size);
    bg->setAnchorPoint({0, 0});
    addChild(bg, 0);

    const json partner = getUidFromFriendList();
    auto icon = avatarOf(partner);
    const auto nickname = record_.find("nickname");
    const auto name = display::newTTFLabel(
        nickname != record_.end() && nickname->is_string() ? nickname->get<std::string>() : std::string(), 20);
    name->setName("nickname");
    name->setAnchorPoint({0, 0.5f});
    const float nameWidth = name->width();
    const float left = size.width / 2 - (kAvatarWidth + 10 + nameWidth) / 2;
    if (icon) {
        icon->setName("partnerAvatar");
        icon->setPosition({left + kAvatarWidth / 2, size.height - kTopBar / 2});
        addChild(icon, 2);
    }
    name->setPosition({left + kAvatarWidth + 10, size.height - kTopBar / 2});
    addChild(name, 2);

    imageButton(*this, kCloseImage, "", {56, 48}, {40, size.height - kTopBar / 2}, "close",
                [this] { removeFromParent(); });
    imageButton(*this, kClearImage, "", {56, 48}, {size.width - 40, size.height - kTopBar / 2}, "clear",
                [this] { clear(); });

    list_ = engine::ScrollView::create({size.width, size.height - kTopBar - kBottomBar});
    list_->setName("messages");
    list_->setPosition({0, kBottomBar});
    addChild(list_, 1);

    box_ = engine::EditBox::create({size.width - 140, 40}, kInputBg);
    box_->setName("chatBox");
    box_->setMaxLength(static_cast<std::size_t>(Constants::INPUT_LEN::FRIEND_MSG));
    box_->setPlaceholder(kPlaceholder);
    box_->setPlaceholderFontColor(kPlaceholderGrey);
    box_->setFontColor(kInk);
    box_->setAnchorPoint({0, 0.5f});
    box_->setPosition({20, kBottomBar / 2});
    box_->setEventCallback([this](engine::EditBox& box, engine::EditBox::EventType event) {
        if (event == engine::EditBox::EventType::Return) confirmed_ = box.text();
    });
    addChild(box_, 2);
    imageButton(*this, kSendImage, kSendText, {100, 44}, {size.width - 65, kBottomBar / 2}, "sendBtn",
                [this] { send(); });
}

json FriendChatLayer::getUidFromFriendList() const {
    if (game.friendList.is_array())
        for (const json& entry : game.friendList)
            if (entry.is_object() && utils::wholeField(entry, "uid") == uid_) return entry;
    return record_;
}

void FriendChatLayer::update() {
    if (!appendNewLines_()) showRecord();
}

void FriendChatLayer::send() {
    if (!confirmed_ || confirmed_->empty()) {
        utils::showToast(kEmptyText);
        return;
    }
    const std::int64_t second = clockSeconds();
    if (lastSend_ && second - *lastSend_ < kSendGap) {
        utils::showToast(kTooFastText);
        return;
    }
    lastSend_ = second;
    const std::string text = *confirmed_;
    const std::int64_t now = unixNow();

    if (isCS())
        utils::postKeFuInfo(text);
    else if (!muted())
        Net.sendFriendMsg(uid_, text);

    json& lines = conversation(uid_);
    lines.push_back(json::array({game.uid.value_or(0), now, text}));
    if (lines.size() > static_cast<std::size_t>(Constants::MAX_FRIENDCHAT_NUMBER)) lines.erase(lines.begin());
    // A muted line and a line to customer service never pass sendFriendMsg, which marks
    // the store; without this they would be missing after a restart.
    game.receivedFriendChat = true;

    Net.dispatchEvent(NetConnection::FRIENDMSGEVENT);
    box_->setText("");
    if (!game.lastChatTs.is_object()) game.lastChatTs = json::object();
    game.lastChatTs[uidKey(uid_)] = now;
    if (uid_ > kCustomerService) postBroadcastLog(uidKey(uid_) + ":" + text, kLogType);
    confirmed_.reset();
}

void FriendChatLayer::clear() {
    list_->innerContainer().removeAllChildren();
    shown_.clear();
    rows_.clear();
    heights_.clear();
    stacked_ = 0;
    drawnEntries_.clear();
    greetingRow_.reset();
    utils::friendMsgList[uid_] = json::array();
    // Else the saver keeps the old file and the cleared lines come back after a restart.
    game.receivedFriendChat = true;
}

std::optional<FriendChatLayer::Shown> FriendChatLayer::getFixedMessage_() const {
    if (!isCS() || !game.configBase.is_object()) return std::nullopt;
    auto it = game.configBase.find("cs_default");
    if (it == game.configBase.end() || !it->is_string() || it->get_ref<const std::string&>().empty())
        return std::nullopt;
    Shown greeting;
    greeting.sender = kCustomerService;
    greeting.time = unixNow();
    greeting.text = it->get<std::string>();
    greeting.greeting = true;
    return greeting;
}

void FriendChatLayer::showRecord(bool first) {
    std::vector<Shown> items;
    const json& lines = conversation(uid_);
    for (const json& entry : lines)
        if (auto line = lineOf(entry)) items.push_back(std::move(*line));
    if (first) greetingAt_ = items.size();
    greetingRow_.reset();
    if (auto greeting = getFixedMessage_(); greeting && greetingAt_) {
        const std::size_t at = std::min(*greetingAt_, items.size());
        items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), std::move(*greeting));
        greetingRow_ = at;
    }

    list_->innerContainer().removeAllChildren();
    rows_.clear();
    heights_.clear();
    stacked_ = 0;
    const float width = list_->contentSize().width;
    for (Shown& item : items) {
        prepare(item);
        rows_.push_back(addOneMessage_(item, width));
        heights_.push_back(rows_.back()->contentSize().height);
        stacked_ += heights_.back();
    }
    shown_ = std::move(items);
    drawnEntries_.assign(lines.begin(), lines.end());
    placeRows_(0, true);
    scrollAfterChange_();
}

bool FriendChatLayer::appendNewLines_() {
    const json& lines = conversation(uid_);
    const std::size_t had = drawnEntries_.size(), now = lines.size();
    // The store only appends and drops its oldest entries (a few at a time); then the entries
    // still drawn open it in their order: its first, middle and last drawn ones are in place.
    std::optional<std::size_t> dropped;
    if (had == 0) dropped = 0;
    for (std::size_t d = 0; !dropped && d < had && d <= kMostDropped; ++d) {
        const std::size_t kept = had - d;
        if (kept > now) continue;
        const std::size_t middle = (kept - 1) / 2;
        if (lines[0] == drawnEntries_[d] && lines[middle] == drawnEntries_[d + middle] &&
            lines[kept - 1] == drawnEntries_[had - 1])
            dropped = d;
    }
    if (!dropped) return false;

    // The greeting stays where it was put only while the lines before it are all there.
    auto greeting = getFixedMessage_();
    if (greeting && !greetingAt_) greeting.reset();
    if (greeting.has_value() != greetingRow_.has_value()) return false;
    if (greetingRow_ && (*dropped > 0 || *greetingRow_ != *greetingAt_)) return false;

    engine::Node& inner = list_->innerContainer();
    const float width = list_->contentSize().width;
    if (*dropped > 0) {
        std::size_t gone = 0;
        for (std::size_t i = 0; i < *dropped; ++i)
            if (lineOf(drawnEntries_[i])) ++gone;
        for (std::size_t i = 0; i < gone; ++i) rows_[i]->removeFromParent();
        const auto cut = static_cast<std::ptrdiff_t>(gone);
        rows_.erase(rows_.begin(), rows_.begin() + cut);
        heights_.erase(heights_.begin(), heights_.begin() + cut);
        shown_.erase(shown_.begin(), shown_.begin() + cut);
        drawnEntries_.erase(drawnEntries_.begin(), drawnEntries_.begin() + static_cast<std::ptrdiff_t>(*dropped));
        // Summed again from the first row, as a rebuild sums it.
        stacked_ = 0;
        for (float h : heights_) stacked_ += h;
    }

    const std::size_t from = rows_.size();
    for (std::size_t i = had - *dropped; i < now; ++i) {
        drawnEntries_.push_back(lines[i]);
        auto line = lineOf(lines[i]);
        if (!line) continue;
        prepare(*line);
        rows_.push_back(addOneMessage_(*line, width));
        heights_.push_back(rows_.back()->contentSize().height);
        stacked_ += heights_.back();
        shown_.push_back(std::move(*line));
    }

    // The greeting is dated now whenever the list is drawn; its row is made again only when
    // the shown time changes.
    if (greetingRow_) {
        Shown& shownGreeting = shown_[*greetingRow_];
        const bool redate = localTime(greeting->time) != localTime(shownGreeting.time);
        prepare(*greeting);
        shownGreeting = std::move(*greeting);
        if (redate) {
            engine::NodePtr& row = rows_[*greetingRow_];
            auto fresh = addOneMessage_(shownGreeting, width);
            fresh->setPosition(row->position());
            row->removeFromParent();
            row = fresh;
            inner.addChild(row);
        }
    }

    placeRows_(from, *dropped > 0);
    scrollAfterChange_();
    return true;
}

void FriendChatLayer::placeRows_(std::size_t from, bool moved) {
    engine::Node& inner = list_->innerContainer();
    const float innerHeight = std::max(stacked_, list_->contentSize().height);
    const bool resized = innerHeight != list_->innerContainerSize().height;
    list_->setInnerContainerSize({list_->contentSize().width, innerHeight});
    // Rows hang from the top of the stack: the rows already placed keep their places unless
    // rows above them went or the stack's height changed.
    float top = innerHeight;
    std::size_t i = 0;
    if (!moved && !resized && from > 0) {
        top = rows_[from - 1]->positionY();
        i = from;
    }
    for (; i < rows_.size(); ++i) {
        top -= heights_[i];
        rows_[i]->setPosition({0, top});
        if (i >= from) inner.addChild(rows_[i]);
    }
}

// The newest line is in view whenever the rows are taller than the list, however few they
// are: a handful of two-line rows already fill it. Rows that fit sit at the top either way.
void FriendChatLayer::scrollAfterChange_() { list_->jumpToBottom(); }

engine::NodePtr FriendChatLayer::addOneMessage_(const Shown& item, float width) {
    auto node = std::make_shared<engine::Node>();
    node->setName("chatItem");
    display::LabelOptions ink;
    ink.color = kInk;
    auto words = display::newTTFLabel(item.text, 18, ink);
    words->setName("words");
    words->setAnchorPoint({0, 0.5f});
    node->setContentSize({width, words->height() + kItemExtraHeight});
    showChatWords(*node, item, *words);
    return node;
}

void FriendChatLayer::showChatWords(engine::Node& item, const Shown& line, display::TTFLabel& words) {
    const float width = item.contentSize().width;
    const float itemHeight = item.contentSize().height;
    const engine::Size bubbleSize{words.width() + kBubbleExtraWidth, words.height() + kBubbleExtraHeight};
    const float bubbleTop = itemHeight - 34;  // the time plate above it

    const json who = line.own ? game.player : getUidFromFriendList();
    const float avatarX = line.own ? width - 10 - kAvatarWidth / 2 : 10 + kAvatarWidth / 2;
    if (auto icon = avatarOf(who)) {
        icon->setName("avatar");
        icon->setPosition({avatarX, bubbleTop - kAvatarWidth / 2});
        item.addChild(icon, 1);
    }
    const float bubbleX = line.own ? avatarX - kAvatarWidth / 2 - 8 - bubbleSize.width / 2
                                   : avatarX + kAvatarWidth / 2 + 8 + bubbleSize.width / 2;
    auto bubble = engine::Scale9Sprite::create(line.own ? kBubbleRight : kBubbleLeft, {}, bubbleSize);
    bubble->setName("bubble");
    bubble->setContentSize(bubbleSize);
    bubble->setOpacity(kBubbleOpacity);
    bubble->setPosition({bubbleX, bubbleTop - bubbleSize.height / 2});
    item.addChild(bubble, 1);
    words.setPosition({bubbleX - bubbleSize.width / 2 + kBubbleExtraWidth / 2, bubbleTop - bubbleSize.height / 2});
    item.addChild(words.shared_from_this(), 2);

    display::LabelOptions grey;
    grey.color = kGrey;
    auto time = display::newTTFLabel(localTime(line.time), 16, grey);
    time->setName("time");
    time->setAnchorPoint({0.5f, 0.5f});
    time->setPosition({bubbleX, bubbleTop + 16});
    auto plate = engine::Scale9Sprite::create(kTimePlate, {}, {time->width() + 20, 24});
    plate->setName("timePlate");
    plate->setContentSize({time->width() + 20, 24});
    plate->setPosition({bubbleX, bubbleTop + 16});
    item.addChild(plate, 1);
    item.addChild(time, 2);
}

void FriendChatLayer::onExit() {
    if (game.FriendChatLayer.get() == this) game.FriendChatLayer = nullptr;
    engine::Layer::onExit();
}
