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
#include "utils/Broadcast.h"
#include "utils/Format.h"
#include "utils/PlayerValues.h"
#include "utils/Toast.h"

using nlohmann::json;

namespace {

constexpr std::uint8_t kDim = 60;
constexpr float kLayoutRise = 23;      // layout 2: the panel this much higher
constexpr float kContentRise = 20;     // layout 2: the box and the list this much higher
constexpr engine::Size kListSize{560, 190};
constexpr float kTextSize = 20;
constexpr int kDefaultPlayLimit = 50;
constexpr int kInHall = 1;

std::int64_t playLimit() {
    return engine::wholeField<std::int64_t>(game.configBase, "broadcast_play_limit").value_or(kDefaultPlayLimit);
}

std::int64_t entryLimit() {
    const int level = game.currentScene == kInHall ? 1 : game.tableLevel.value_or(1);
    return utils::roomValue(level, "lowerLimit").value_or(0);
}

}  // namespace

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

    const std::string price = engine::jsonText(game.configBase.value("horngold", json(0)));
    const std::string values[] = {price};
    box_ = engine::EditBox::create({440, 44}, dialog::kTextBackground);
    box_->setName("sendBox");
    box_->setMaxLength(kInputLength);
    box_->setPlaceholder(Language::formatText("请输入广播消息，每条广播%s金币", values));
    box_->setFontColor({0, 0, 0});
    box_->setPosition({screen.width / 2 - 60, screen.height / 2 + 105 + contentRise});
    box_->setEventCallback([](engine::EditBox& box, engine::EditBox::EventType event) {
        if (event != engine::EditBox::EventType::Changed) return;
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
    send->setPosition({screen.width / 2 + 230, box_->position().y});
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
    addChild(list_, 2);

    auto listener = engine::TouchListener::create();
    listener->swallow = true;
    listener->hitTest = false;
    listener->onBegan = [weak](const engine::Touch& touch) {
        auto self = weak.lock();
        if (!self) return true;
        const engine::Size s = engine::Director::instance().visibleSize();
        const float top = self->panel_->position().y + kPanel.height / 2;
        const engine::Vec2 at = self->convertToNodeSpace(touch.location);
        const bool inside = std::abs(at.x - s.width / 2) <= 300 && at.y >= s.height / 2 - 195 && at.y <= top;
        if (!inside) self->close();
        return true;
    };
    addTouchListener(listener);
}

void LayerBroadRecord::onEnter() {
    engine::LayerColor::onEnter();
    if (built_) return;
    std::weak_ptr<LayerBroadRecord> weak = std::static_pointer_cast<LayerBroadRecord>(shared_from_this());
    runAction(engine::Sequence::create({engine::DelayTime::create(kListDelay), engine::CallFunc::create([weak] {
                                            if (auto self = weak.lock()) self->buildList();
                                        })}));
}

void LayerBroadRecord::buildList() {
    if (built_) return;
    json& record = game.broadRecord;
    if (!record.is_array()) record = json::array();
    if (record.size() > MAX_ITEMS) record.erase(record.begin(), record.end() - MAX_ITEMS);
    items_ = json::array();
    for (auto it = record.rbegin(); it != record.rend(); ++it) items_.push_back(*it);
    built_ = true;
    layoutList();
}

void LayerBroadRecord::updateRecord() {
    if (!built_ || !game.broadRecord.is_array() || game.broadRecord.empty()) return;
    if (items_.size() >= MAX_ITEMS) items_.erase(items_.end() - 1);
    items_.insert(items_.begin(), game.broadRecord.back());
    layoutList();
}

void LayerBroadRecord::layoutList() {
    engine::Node& inner = list_->innerContainer();
    inner.removeAllChildren();
    std::vector<std::shared_ptr<display::TTFLabel>> labels;
    float height = 0;
    for (const json& record : items_) {
        const utils::BroadcastContent content = utils::getBroadcastContentByBrocadcast(record);
        display::LabelOptions look;
        look.color = content.color;
        look.dimensions = {kListSize.width, 0};
        auto label = display::newTTFLabel(content.text, kTextSize, look);
        height += label->height() + 4;
        labels.push_back(label);
    }
    const float total = std::max(kListSize.height, height);
    list_->setInnerContainerSize({kListSize.width, total});
    float y = total;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        auto row = engine::Node::create();
        row->setName("row" + std::to_string(i + 1));
        const float h = labels[i]->height() + 4;
        y -= h;
        row->setContentSize({kListSize.width, h});
        row->setPosition({0, y});
        row->setTag(static_cast<int>(engine::wholeField<std::int64_t>(items_[i], "uid").value_or(0)));
        labels[i]->setName("text");
        labels[i]->setAnchorPoint({0, 0});
        labels[i]->setPosition({0, 4});
        row->addChild(labels[i]);
        inner.addChild(row);
    }
}

std::optional<std::string> LayerBroadRecord::refusal() {
    const std::optional<std::int64_t> gold = utils::ownGold();
    if (!gold || *gold < INIT_CONFIG.broadcastVm) return "发送广播金币不足";
    const std::int64_t price = engine::wholeField<std::int64_t>(game.configBase, "horngold").value_or(0);
    if (*gold < HALL_MIN_BROCASTLIMIT || *gold - price < entryLimit()) return "当前金币不足以发送广播后继续游戏！";
    const std::int64_t games = engine::wholeField<std::int64_t>(game.player, "wonCount").value_or(0) +
                               engine::wholeField<std::int64_t>(game.player, "lostCount").value_or(0);
    if (games < playLimit()) return "新手期暂时不能发送大喇叭！";
    return std::nullopt;
}

void LayerBroadRecord::submitBroad(const std::string& text) {
    const double now = engine::Director::instance().scheduler().now();
    if (lastPress_ && std::floor(now) - std::floor(*lastPress_) < kPressGap) {
        utils::showToast("您发送太频繁，限制2秒发一次");
        return;
    }
    lastPress_ = now;
    if (text.empty()) {
        utils::showToast("输入内容不能为空");
        return;
    }
    if (auto refused = refusal()) {
        utils::showToast(*refused);
        return;
    }
    const std::string masked = utils::isShield(utils::filterLineBreak(text)).masked;
    std::weak_ptr<LayerBroadRecord> weak = std::static_pointer_cast<LayerBroadRecord>(shared_from_this());
    broadcast::sendHorn(masked, [weak](int result) {
        auto self = weak.lock();
        if (self && self->parent() && result == 1) self->box_->setText("");
    });
}

void LayerBroadRecord::close() {
    auto keep = shared_from_this();
    removeFromParent();
    if (game.onPopup.get() == this) game.onPopup = nullptr;
}
