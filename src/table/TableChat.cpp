/*
 * Carries a chat item from the table's button to the screen and the network. A click on the button
 * opens the picker on the tip layer, and the picker's callback passes type, index and content to
 * sendChat. That function cleans, limits and filters the item, shows it through the chat hook,
 * sends it and, at a private table, adds it to the play record. The callbacks hold the table
 * weakly and do nothing once it is gone.
 */
#include "table/TableChat.h"

#include <chrono>
#include <cmath>

#include <engine/Button.h>
#include <engine/Director.h>

#include "Constants.h"
#include "LanguageConfig.h"
#include "WordsFilters.h"
#include "broadcast/ChatSend.h"
#include "game.h"
#include "net/Net.h"
#include "table/LayerChat.h"
#include "table/LayerTable.h"
#include "utils/PlayRecord.h"
#include "utils/PlayerValues.h"
#include "utils/Toast.h"

namespace TableChat {

namespace {

using json = nlohmann::json;

// An entry stored as false counts as not muted, and so does a player whose own uid is unknown.
bool ownPlayerMuted() {
    const auto me = utils::ownUid();
    if (!me) return false;
    auto it = Net.BlackList.find(*me);
    return it != Net.BlackList.end() && it->second;
}

// Rounding down makes the gap count whole seconds: messages at 10.9 and 13.0 are 10 and 13, so the
// second passes, while 10.0 and 12.9 give a gap of 2 and it is refused.
std::int64_t clockSeconds() {
    return static_cast<std::int64_t>(std::floor(engine::Director::instance().scheduler().now()));
}

std::int64_t unixNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string ownNickname() {
    if (!game.player.is_object()) return std::string();
    auto it = game.player.find("nickname");
    return it != game.player.end() && it->is_string() ? it->get<std::string>() : std::string();
}

void appendPlayRecord(int type, const std::string& text) {
    utils::addPlayRecord(json::array({type, unixNow(), ownNickname(), text}));
}

}  // namespace

// The bytes are read as unsigned, so those of multi-byte UTF-8 characters (0x80 and up) pass the
// test; as signed values they would be negative and dropped. "a b" becomes "ab".
std::string packedText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text)
        if (c > 0x20 && c != 0x7F) out.push_back(static_cast<char>(c));
    return out;
}

void addChatBtn(LayerTable& table) {
    table.removeChildByName(kButtonName);
    auto button = engine::Button::create("#table_chat.png");
    button->setName(kButtonName);
    if (button->contentSize().width <= 0) button->setContentSize({56, 56});  // the image's size
    button->setPosition(30, 80);
    button->setTouchCallback([](engine::Widget& sender, engine::Widget::TouchEventType type) {
        using T = engine::Widget::TouchEventType;
        if (type == T::Began) sender.setOpacity(180);
        if (type == T::Ended || type == T::Canceled) sender.setOpacity(255);
    });
    // The button is a child of the table, so a strong pointer in its callback would form a cycle
    // and keep the table alive.
    std::weak_ptr<engine::Node> weak = table.weak_from_this();
    button->setClickCallback([weak](engine::Widget&) {
        if (auto t = std::dynamic_pointer_cast<LayerTable>(weak.lock())) openPicker(*t);
    });
    table.addChild(button);
}

void openPicker(LayerTable& table) {
    if (!game.tipLayer) return;
    if (table.chatPicker) table.chatPicker->removeFromParent();
    std::weak_ptr<engine::Node> weak = table.weak_from_this();
    auto picker = LayerChat::create([weak](LayerChat&, int type, int index, const std::string& content) {
        auto t = std::dynamic_pointer_cast<LayerTable>(weak.lock());
        if (!t) return;
        t->chatPicker = nullptr;
        sendChat(*t, type, index, content);
    });
    game.tipLayer->addChild(picker, kPickerDepth);
    table.chatPicker = picker;
}

void sendChat(LayerTable& table, int type, int index, const std::string& content) {
    namespace CT = Constants::CHAT_TYPE;
    std::string text = type == CT::INPUT ? packedText(content) : std::string();
    // This test stands before the time check, and the time is stored only after both pass, so a
    // refused message does not push the next one back.
    if (type == CT::INPUT && text.empty()) {
        utils::showToast(std::string(Language::get("INPUT_CANT_NOT_EMPTY")));
        return;
    }
    const std::int64_t now = clockSeconds();
    if (table.tableQuickTime && now - *table.tableQuickTime < kQuickGap) {
        utils::showToast(kTooFastText);
        return;
    }
    // From here on the masked text is the one shown, sent and recorded.
    if (type == CT::INPUT) text = utils::isShield(text).masked;
    table.tableQuickTime = now;

    json chat = {{"type", type}, {"index", index}, {"content", text}, {"isMeShow", true}};
    if (table.selfPos) chat["pos"] = *table.selfPos;
    // The hook runs before the mute check, so a muted player's message still reaches the own
    // display.
    if (Net.chatHooks.onSendChat) Net.chatHooks.onSendChat(table, chat);

    if (type == CT::INPUT) {
        broadcast::sendTypedChat(text);  // logs it, and sends it unless muted
    } else if (!ownPlayerMuted()) {
        // Type 2 with index 5 goes out as "2&5*".
        Net.sendNotifyChat(std::to_string(type) + "&" + std::to_string(index) + "*");
    }

    if (game.tableLevel == Constants::ROOMID::PRIVATE) {
        if (type == CT::INPUT) {
            // Phrase indexes start at 1, so index 1 reads element 0; an index outside the list
            // records nothing.
            appendPlayRecord(type, text);
        } else if (type == CT::WORDS && index >= 1 && index <= static_cast<int>(Constants::CHAT_WORDS.size())) {
            appendPlayRecord(type, std::string(Constants::CHAT_WORDS[static_cast<std::size_t>(index - 1)].content));
        }
    }
}

}  // namespace TableChat
