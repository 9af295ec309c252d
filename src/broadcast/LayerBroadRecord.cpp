/*
 * Shows an input box for horns above a scrolling list of recent broadcasts, newest first. build()
 * sets up the fixed parts, and onEnter() fills the list after a short delay; until then
 * updateRecord() does nothing. items_ and rows_ run in step, index by index. A press on send
 * passes the checks and the word mask before the paid request, while a press on a row fetches that
 * player's details and replaces this layer with a card. Delayed steps and replies hold weak
 * pointers, so they do not keep a closed layer alive.
 */
#include "broadcast/LayerBroadRecord.h"

#include <cmath>

#include <engine/Actions.h>
#include <engine/Button.h>
#include <engine/Director.h>
#include <engine/Json.h>
#include <engine/Sprite.h>
#include <engine/TouchDispatcher.h>

#include "LanguageConfig.h"
#include "WordsFilters.h"
#include "broadcast/ChatSend.h"
#include "config_extend.h"
#include "dialog/DialogFrame.h"
#include "framework_extend/display.h"
#include "game.h"
#include "net/Net.h"
#include "user/LayerUserInfo.h"
#include "utils/Broadcast.h"
#include "utils/Format.h"
#include "utils/InputCheck.h"
#include "utils/PlayerValues.h"
#include "utils/Toast.h"
#include "const.h"

using nlohmann::json;

namespace {

constexpr std::uint8_t kDim = 60;
constexpr float kLayoutRise = 23;      // layout 2: the panel this much higher
constexpr float kContentRise = 20;     // layout 2: the box and the list this much higher
constexpr engine::Size kListSize{560, 190};
constexpr float kTextSize = 20;
constexpr int kDefaultPlayLimit = 50;
constexpr int kInHall = 1;
constexpr float kRowPadding = 4;
constexpr engine::Color4B kLineColor{120, 120, 120, 160};
constexpr engine::Color4B kHighlight{255, 255, 255, 60};
constexpr engine::Color4B kListGround{70, 42, 22, 230};

std::int64_t playLimit() {
    return engine::wholeField<std::int64_t>(game.configBase, "broadcast_play_limit").value_or(kDefaultPlayLimit);
}

// In the hall the limit of level 1 counts, elsewhere that of the current table level, or level 1
// when none is set. An unknown limit gives 0.
std::int64_t entryLimit() {
    const int level = game.currentScene == kInHall ? 1 : game.tableLevel.value_or(1);
    return utils::roomValue(level, "lowerLimit").value_or(0);
}

}  // namespace

// build() calls shared_from_this(), which needs an existing shared owner and so cannot run in the
// constructor. Create the layer here, not with make_shared alone.
std::shared_ptr<LayerBroadRecord> LayerBroadRecord::create(int layout) {
    auto layer = std::make_shared<LayerBroadRecord>(layout);
    layer->build();
    return layer;
}

LayerBroadRecord::LayerBroadRecord(int layout) : engine::LayerColor({0, 0, 0, kDim}), layout_(layout) {
    setName("broadRecord");
}

void LayerBroadRecord::build() {
    const engine::Size screen = engine::Director::instance().visibleSize();
    setContentSize(screen);
    const float rise = layout_ == 2 ? kLayoutRise : 0;
    const float contentRise = layout_ == 2 ? kContentRise : 0;
    auto panel = engine::Scale9Sprite::create(dialog::kPopBackground, {}, kPanel);
    panel->setContentSize(kPanel);
    panel->setName("panel");
    panel->setPosition({screen.width / 2, screen.height / 2 + rise});
    panel_ = panel;
    addChild(panel, 1);

    // This price is only for the placeholder; refusal() reads the configured value again at each
    // press.
    const std::string price = engine::jsonText(game.configBase.value("horngold", json(0)));
    const std::string values[] = {price};
    // Black typed text on the white face; the grey placeholder on the dark hint face.
    box_ = engine::EditBox::create({440, 44}, "texture/common/input_white_bg.png", {10, 10, 10, 10});
    box_->setName("sendBox");
    box_->setMaxLength(kInputLength);
    box_->setPlaceholder(Language::formatText("请输入广播消息，每条广播%s金币", values));
    utils::greyUntilChanged(*box_);
    box_->setPosition({screen.width / 2 - 60, screen.height / 2 + 105 + contentRise});
    box_->setEventCallback([](engine::EditBox& box, engine::EditBox::EventType event) {
        if (event != engine::EditBox::EventType::Changed) return;
        utils::showAsTyped(box);
        // Cleans the text at every change and writes it back only when something was removed.
        const std::string clean = utils::filterLineBreakAndSpace(box.text());
        if (clean != box.text()) box.setText(clean);
    });
    addChild(box_, 2);

    auto send = engine::Button::create(dialog::kOrangeButton);
    send->setName("send");
    send->setScale9Enabled(true);
    send->setContentSize({100, 44});
    send->setTitleText("发送");
    send->setTitleFontSize(22);
    send->setTitleColor(BTN_YELLOW_LAB);
    send->setPosition({screen.width / 2 + 230, box_->position().y});
    // The layer owns the button, so a strong pointer in its callback would form a cycle and
    // neither would be freed.
    std::weak_ptr<LayerBroadRecord> weak = std::static_pointer_cast<LayerBroadRecord>(shared_from_this());
    // The press sends what the box shows: a text recorded before an earlier send is not sent again.
    send->setClickCallback([weak](engine::Widget&) {
        if (auto self = weak.lock()) self->submitBroad(self->box_->text());
    });
    send_ = send;
    addChild(send, 2);

    list_ = engine::ScrollView::create(kListSize);
    list_->setName("records");
    list_->setPosition({screen.width / 2 - kListSize.width / 2, screen.height / 2 - 115 + contentRise});
    // A dark ground under the list keeps the light broadcast colours readable on the panel.
    auto ground = engine::LayerColor::create(kListGround, kListSize);
    ground->setName("recordsGround");
    ground->setPosition(list_->position());
    addChild(ground, 2);
    addChild(list_, 2);

    auto listener = engine::TouchListener::create();
    listener->swallow = true;
    listener->hitTest = false;
    // Every path returns true, so the layer claims the touch wherever it lands, even when that
    // touch closes it.
    listener->onBegan = [weak](const engine::Touch& touch) {
        auto self = weak.lock();
        if (!self) return true;
        const engine::Size s = engine::Director::instance().visibleSize();
        // The upper edge follows the panel, which layout 2 raises; the other bounds are fixed
        // offsets from the screen centre.
        const float top = self->panel_->position().y + kPanel.height / 2;
        const engine::Vec2 at = self->convertToNodeSpace(touch.location);
        // On a 960 by 640 screen the inside runs from x 180 to 780 and from y 125 up to the
        // panel's top.
        const bool inside = std::abs(at.x - s.width / 2) <= 300 && at.y >= s.height / 2 - 195 && at.y <= top;
        if (!inside) self->close();
        return true;
    };
    addTouchListener(listener);
}

void LayerBroadRecord::onEnter() {
    engine::LayerColor::onEnter();
    // Entering again after the list was built keeps the rows as they are.
    if (built_) return;
    std::weak_ptr<LayerBroadRecord> weak = std::static_pointer_cast<LayerBroadRecord>(shared_from_this());
    runAction(engine::Sequence::create({engine::DelayTime::create(kListDelay), engine::CallFunc::create([weak] {
                                            if (auto self = weak.lock()) self->buildList();
                                        })}));
}

void LayerBroadRecord::buildList() {
    // Checked again here because two enters before the delay has passed would queue two builds.
    if (built_) return;
    // A reference, not a copy: the repair to an array and the trimming below change the shared
    // record itself.
    json& record = game.broadRecord;
    if (!record.is_array()) record = json::array();
    // The oldest broadcasts stand at the front, so the surplus is cut there.
    if (record.size() > MAX_ITEMS) record.erase(record.begin(), record.end() - MAX_ITEMS);
    items_ = json::array();
    for (auto it = record.rbegin(); it != record.rend(); ++it) items_.push_back(*it);
    engine::Node& inner = list_->innerContainer();
    inner.removeAllChildren();
    rows_.clear();
    for (const json& item : items_) {
        rows_.push_back(makeRow(item));
        inner.addChild(rows_.back());
    }
    built_ = true;
    layoutList();
}

void LayerBroadRecord::updateRecord() {
    // Call it once for each broadcast, after that was appended to the shared record, since just
    // the last element is taken. Before the list is built nothing is lost: buildList() reads the
    // whole record.
    if (!built_ || !game.broadRecord.is_array() || game.broadRecord.empty()) return;
    // Taken before the removal and the insertion, because it also decides below when the list is
    // laid out.
    const bool full = rows_.size() >= MAX_ITEMS;
    if (full) {
        // Drops the oldest item and its row together to keep both containers aligned.
        items_.erase(items_.end() - 1);
        rows_.back()->removeFromParent();
        rows_.pop_back();
    }
    items_.insert(items_.begin(), game.broadRecord.back());
    auto row = makeRow(items_.front());
    // Until the list is laid out again the new row stands where the top row begins.
    if (!rows_.empty()) row->setPosition({0, rows_.front()->position().y + rows_.front()->contentSize().height - row->contentSize().height});
    rows_.insert(rows_.begin(), row);
    list_->innerContainer().addChild(row);
    nameRows();
    // A list that still grows needs a taller inner container now; a full one swapped one row for
    // another and is laid out after kRelayoutDelay.
    if (!full) {
        layoutList();
        return;
    }
    std::weak_ptr<LayerBroadRecord> weak = std::static_pointer_cast<LayerBroadRecord>(shared_from_this());
    runAction(engine::Sequence::create({engine::DelayTime::create(kRelayoutDelay), engine::CallFunc::create([weak] {
                                            if (auto self = weak.lock()) self->layoutList();
                                        })}));
}

std::shared_ptr<engine::Widget> LayerBroadRecord::makeRow(const json& record) {
    const utils::BroadcastContent content = utils::getBroadcastContentByBrocadcast(record);
    display::LabelOptions look;
    look.color = content.color;
    auto label = display::newTTFLabel(content.text, kTextSize, look);
    // Wrapping measures the text once per character, so only a text wider than the list is
    // laid out again wrapped to its width.
    if (label->width() > kListSize.width) {
        look.dimensions = {kListSize.width, 0};
        label = display::newTTFLabel(content.text, kTextSize, look);
    }
    label->setName("text");
    label->setAnchorPoint({0, 0});
    label->setPosition({0, kRowPadding});

    auto row = std::make_shared<engine::Widget>();
    row->setAnchorPoint({0, 0});
    // Uses the final label, wrapped or not; layoutList() stacks the rows by this height.
    row->setContentSize({kListSize.width, label->height() + kRowPadding});
    // A record without a usable uid gets 0: its row is shown, but a click on it does nothing.
    const std::int64_t uid = engine::wholeField<std::int64_t>(record, "uid").value_or(0);
    // The tag holds an int only; the click callback captures the full 64-bit uid instead.
    row->setTag(static_cast<int>(uid));
    row->addChild(label, 1);
    auto line = engine::LayerColor::create(kLineColor, {kListSize.width, 1});
    line->setName("line");
    row->addChild(line, 1);

    // A plain pointer is enough because the row owns this callback; a shared one would make the
    // row keep itself alive.
    engine::Widget* raw = row.get();
    row->setTouchCallback([raw](engine::Widget&, engine::Widget::TouchEventType type) {
        if (type == engine::Widget::TouchEventType::Began) {
            // A second begin without an end in between must not stack another highlight, as the
            // end removes just one.
            if (raw->getChildByName("highlight")) return;
            auto mark = engine::LayerColor::create(kHighlight, raw->contentSize());
            mark->setName("highlight");
            raw->addChild(mark, 0);
        } else if (type == engine::Widget::TouchEventType::Ended || type == engine::Widget::TouchEventType::Canceled) {
            if (auto mark = raw->getChildByName("highlight")) mark->removeFromParent();
        }
    });
    std::weak_ptr<LayerBroadRecord> weak = std::static_pointer_cast<LayerBroadRecord>(shared_from_this());
    row->setClickCallback([weak, uid](engine::Widget&) {
        auto self = weak.lock();
        if (self && uid != 0) self->openCard(uid);
    });
    return row;
}

void LayerBroadRecord::layoutList() {
    float height = 0;
    for (const auto& row : rows_) height += row->contentSize().height;
    // Never less than the visible height, so a short list starts at the top. Two rows of 30 in the
    // 190 high list land at y 160 and 130; ten such rows make the container 300 high and land at
    // 270 down to 0.
    const float total = std::max(kListSize.height, height);
    list_->setInnerContainerSize({kListSize.width, total});
    float y = total;
    nameRows();
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        y -= rows_[i]->contentSize().height;
        rows_[i]->setPosition({0, y});
    }
}

// Names count from 1 at the newest row, so they must be given anew whenever a row is inserted or
// removed.
void LayerBroadRecord::nameRows() {
    for (std::size_t i = 0; i < rows_.size(); ++i) rows_[i]->setName("row" + std::to_string(i + 1));
}

void LayerBroadRecord::openCard(std::int64_t uid) {
    std::weak_ptr<LayerBroadRecord> weak = std::static_pointer_cast<LayerBroadRecord>(shared_from_this());
    // The detail slot is shared: only a reply about this row's player opens the card.
    Net.reqUserDetail(uid, [weak, uid](int result, const json& list) {
        auto self = weak.lock();
        // The layer may have been closed while the request was under way; a late reply then opens
        // nothing.
        if (!self || !self->parent() || result != 1 || !game.tipLayer) return;
        if (!list.is_array() || list.empty() || !list[0].is_object()) return;
        const json& detail = list[0];
        if (NetUserDetail::uidOf(detail.value("uid", json())) != uid) return;
        // Without an own uid this is 0. Row clicks never pass uid 0, so another player is not
        // mistaken for the own one.
        const std::int64_t own = utils::ownUid().value_or(0);
        auto card = std::make_shared<LayerUserInfo>(uid == own, detail, 0, own, std::string(), nullptr, kCardCode);
        card->setName("broadCard");
        game.tipLayer->addChild(card, kCardZ);
        self->close();
    });
}

// Returns the text for the first condition that fails, or nothing when the horn may go out. Gold
// that is not known refuses as well.
std::optional<std::string> LayerBroadRecord::refusal() {
    const std::optional<std::int64_t> gold = utils::ownGold();
    if (!gold || *gold < INIT_CONFIG.broadcastVm) return "发送广播金币不足";
    const std::int64_t price = engine::wholeField<std::int64_t>(game.configBase, "horngold").value_or(0);
    // The gold left after paying must still reach the entry limit. With a price of 500 and a limit
    // of 2000, 2400 gold leaves 1900 and is refused, while 2500 passes this part.
    if (*gold < HALL_MIN_BROCASTLIMIT || *gold - price < entryLimit()) return "当前金币不足以发送广播后继续游戏！";
    // Won and lost games are added, a missing count being 0. With the default limit 49 games
    // refuse and 50 pass.
    const std::int64_t games = engine::wholeField<std::int64_t>(game.player, "wonCount").value_or(0) +
                               engine::wholeField<std::int64_t>(game.player, "lostCount").value_or(0);
    if (games < playLimit()) return "新手期暂时不能发送大喇叭！";
    return std::nullopt;
}

void LayerBroadRecord::submitBroad(const std::string& text) {
    const double now = engine::Director::instance().scheduler().now();
    // Compares whole clock seconds: with a gap of 2, a press at 10.1 blocks one at 11.9, but one
    // at 10.9 lets 12.1 through.
    if (lastPress_ && std::floor(now) - std::floor(*lastPress_) < kPressGap) {
        utils::showToast("您发送太频繁，限制2秒发一次");
        return;
    }
    // Set before the other checks, so an empty or refused text also starts the waiting time; a
    // press turned away as too frequent does not extend it.
    lastPress_ = now;
    if (text.empty()) {
        utils::showToast("输入内容不能为空");
        return;
    }
    if (auto refused = refusal()) {
        utils::showToast(*refused);
        return;
    }
    // Line breaks go first, so a listed word split over two lines is joined again before the
    // matching.
    const std::string masked = utils::isShield(utils::filterLineBreak(text)).masked;
    std::weak_ptr<LayerBroadRecord> weak = std::static_pointer_cast<LayerBroadRecord>(shared_from_this());
    broadcast::sendHorn(masked, [weak](int result) {
        auto self = weak.lock();
        // The box is emptied only on acceptance; after a refusal the text stays for another try.
        if (self && self->parent() && result == 1) self->box_->setText("");
    });
}

void LayerBroadRecord::close() {
    // The parent may hold the last strong pointer, so this one keeps the layer alive until the
    // function ends.
    auto keep = shared_from_this();
    removeFromParent();
    // Clears the popup slot only if it still holds this layer, leaving a popup opened since
    // untouched.
    if (game.onPopup.get() == this) game.onPopup = nullptr;
}
