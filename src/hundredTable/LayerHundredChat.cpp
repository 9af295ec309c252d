/*
 * Shows the table's chat lines as a scrolling column of bubbles and sends lines typed by the
 * player. Text reaches send() only through the edit box's Return event, which stores it in
 * confirmed_; send() then checks it, limits the pace, masks it and passes it on. Sending adds no
 * row: rows come from the table's chatLines(), so showRecord() has to run again before a new line
 * appears. The table is held weakly, and once it has gone the history is empty and a tap outside
 * only closes the panel.
 */
#include "hundredTable/LayerHundredChat.h"

#include <cmath>

#include <engine/Director.h>
#include <engine/Sprite.h>

#include "Constants.h"
#include "LanguageConfig.h"
#include "WordsFilters.h"
#include "framework_extend/StringHelpers.h"
#include "game.h"
#include "hundredTable/HundredTableView.h"
#include "net/Net.h"
#include "utils/Avatar.h"
#include "utils/LogPost.h"
#include "utils/PlayerValues.h"
#include "utils/Toast.h"
#include "const.h"

using json = nlohmann::json;

namespace {

constexpr engine::Size kPanel{420, 360};
constexpr float kRowGap = 10;

bool blank(const std::string& text) {
    return text.find_first_not_of(" \t\r\n\v\f") == std::string::npos;  // empty counts as blank
}

}  // namespace

// Without a tip layer nothing is built and the result is nullptr. Otherwise the panel is already
// on that layer, its history filled, when the caller receives it.
std::shared_ptr<LayerHundredChat> LayerHundredChat::create(const std::shared_ptr<HundredTableView>& parent) {
    if (!game.tipLayer) return nullptr;
    auto panel = std::make_shared<LayerHundredChat>(parent);
    game.tipLayer->addChild(panel, kZ);
    return panel;
}

LayerHundredChat::LayerHundredChat(const std::shared_ptr<HundredTableView>& parent)
    : DialogFrame(120, kPanel), parent_(parent) {
    setName("LayerHundredChat");
    // Writes through the reference into the table's own data: anything but an array is replaced by
    // an empty one, so that lines can be added to it later.
    if (parent && !parent->chatLines().is_array()) parent->chatLines() = json::array();
    const engine::Vec2 c = centre();
    history_ = engine::ScrollView::create({kPanel.width - 30, kPanel.height - 90});
    history_->setName("chatHistory");
    // The history is 390 by 270 and starts 70 above the panel's lower edge, which leaves a strip
    // for the box and the button below and 20 free above.
    history_->setPosition(c.x - kPanel.width / 2 + 15, c.y - kPanel.height / 2 + 70);
    addChild(history_, 1);

    box_ = engine::EditBox::create({280, 40}, "texture/common/box_bg.png");
    box_->setName("chatBox");
    box_->setMaxLength(static_cast<std::size_t>(Constants::INPUT_LEN::FRIEND_MSG));
    box_->setPosition(c.x - 55, c.y - kPanel.height / 2 + 35);
    // Text typed or changed after the last Return does not count until Return comes again.
    box_->setEventCallback([this](engine::EditBox& box, engine::EditBox::EventType event) {
        if (event == engine::EditBox::EventType::Return) confirmed_ = box.text();
    });
    addChild(box_, 1);
    auto button = addButton(dialog::kOrangeButton, kSendText, BTN_YELLOW_LAB, {c.x + 140, c.y - kPanel.height / 2 + 35},
                            [this] { send(); }, 20);
    button->setContentSize({100, 44});
    button->setName("sendBtn");
    showRecord();
}

void LayerHundredChat::send() {
    if (!confirmed_ || blank(*confirmed_)) {
        utils::showToast(std::string(Language::get("HAD_BLOCK_INPUT")));
        return;
    }
    // Times are compared in whole seconds: after a line sent at 10.2, a try at 11.9 gives 11 - 10
    // = 1 and is refused, and one at 12.0 gives 2 and passes.
    const auto now = static_cast<long long>(std::floor(engine::Director::instance().scheduler().now()));
    if (lastSend_ && now - *lastSend_ < 2) {
        utils::showToast(kTooFastText);
        return;
    }
    // Set only once both checks have passed, so a refused try does not lengthen the wait.
    lastSend_ = now;
    // Masked once, and the same masked text goes to game.lastInputChatText, the server and the
    // log.
    const std::string masked = utils::isShield(*confirmed_).masked;
    game.lastInputChatText = masked;
    ::Net.gameChatInfoReq(masked);
    box_->setText("");
    confirmed_.reset();
    ::postBroadcastLog(std::to_string(utils::ownUid().value_or(0)) + ":" + masked, kLogType);
}

// Works in two passes, because rows are placed from the top down and the top is known only when
// all heights are summed: the first loop builds and measures, the second places.
void LayerHundredChat::showRecord() {
    auto parent = parent_.lock();
    engine::Node& inner = history_->innerContainer();
    inner.removeAllChildren();
    rows_ = 0;
    if (!parent || !parent->chatLines().is_array()) return;
    const float width = history_->contentSize().width;
    struct Row {
        engine::NodePtr node;
        float height;
    };
    std::vector<Row> rows;
    for (const json& line : parent->chatLines()) {
        // Index 2 holds the text and index 3 the sender's record, so shorter entries are left out
        // and not counted in rows_.
        if (!line.is_array() || line.size() < 4) continue;
        const std::string content = line[2].is_string() ? line[2].get<std::string>() : std::string();
        auto row = engine::Node::create();
        auto icon = utils::getTablePlayerIcon(utils::AvatarRecord::of(line[3]));
        if (icon && icon->contentSize().width > 0) icon->setScale(40 / icon->contentSize().width);
        const auto [text, lines] = stringex::splitTextLines(content, kLineWidth);
        // Each line takes 22 plus a margin of 12, but a row is at least 44 high: one line gives 34
        // and so 44, three lines give 78.
        const float height = std::max(44.0f, 22.0f * static_cast<float>(std::max(lines, 1)) + 12);
        if (icon) {
            icon->setPosition(22, height / 2);
            row->addChild(icon);
        }
        auto bubble = engine::Scale9Sprite::create("texture/hundredTable/chat_bubble.png", {}, {width - 60, height});
        bubble->setContentSize({width - 60, height});
        bubble->setAnchorPoint({0, 0});
        bubble->setPosition(50, 0);
        row->addChild(bubble);
        auto label = display::newTTFLabel(text, 18, {.color = {0, 0, 0}});
        label->setAnchorPoint({0, 0.5f});
        label->setPosition(60, height / 2);
        row->addChild(label, 1);
        rows.push_back({row, height});
    }
    float total = 0;
    for (const Row& r : rows) total += r.height + kRowGap;
    const float viewHeight = history_->contentSize().height;
    history_->setInnerContainerSize({width, std::max(total, viewHeight)});
    // Starting from at least the view height keeps a short history at the top: with a view of 270,
    // a single row of 44 is placed at 226.
    float top = std::max(total, viewHeight);
    for (const Row& r : rows) {
        top -= r.height;
        r.node->setPosition(0, top);
        inner.addChild(r.node);
        top -= kRowGap;
    }
    rows_ = static_cast<int>(rows.size());
    // A history taller than the view opens at its newest lines, which lie at the bottom.
    if (total > viewHeight)
        history_->jumpToBottom();
    else
        history_->jumpToTop();
}

void LayerHundredChat::onOutsideTap() {
    if (auto parent = parent_.lock()) parent->chatClosed();
    close();
}
