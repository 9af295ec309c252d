/*
 * Sends broadcasts and table chat and routes what comes back. reqBrocast parks a callback that
 * onBrocastResp takes out again when the reply arrives, while onNotifyBrocast and onNotifyChat
 * handle notices that need no earlier request. Results leave through the functions in chatHooks,
 * which are checked before each call and can be replaced. initChatMsgFun registers the three
 * handlers and resets both the hooks and the waiting callback, so replacements must be set after
 * it.
 */
#include "net/NetChat.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>

#include "GlobalFunction.h"
#include "game.h"
#include "libs/QXByteArray.h"
#include "net/ErrorText.h"
#include "net/NET_CONFIG.h"
#include "net/Net.h"
#include "net/RequestBody.h"
#include "net/TableHooks.h"
#include "utils/PlayerValues.h"

namespace {

// A broadcast reply signals success with 1, not with 0 as the banker table replies do.
constexpr int kAccepted = 1;
constexpr int kHornSentTask = 5;
constexpr std::size_t kColorBytes = 4;
constexpr std::size_t kChatTypeEnd = 5;  // a chat line has its "&" at byte 1 to 5 (from 1)

std::string withoutLineFeeds(std::string text) {
    // Only '\n' is removed, with nothing put in its place: "a\nb" becomes "ab".
    text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
    return text;
}

// The text read as a whole number in decimal, 0 when it is not one.
std::int64_t wholeNumber(std::string_view text) {
    // from_chars accepts a minus but no plus sign or leading blank: "-3" gives -3, while "+3", "
    // 3", "3a", an empty text and a number past 64 bits give 0.
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end ? value : 0;
}

void hornSent() { Net.dispatchEvent(NetConnection::TASKEVENT, {{"taskType", kHornSentTask}}); }

NetChat::ChatHooks defaultChatHooks() {
    NetChat::ChatHooks h;
    h.queueBroadcast = [](const nlohmann::json& record) { GlobalFunction::onBroadcast(record); };
    // tableScreenHooks is looked up at each call, so table hooks exchanged later take effect
    // without rebuilding these.
    h.onSendChat = [](MainLayer& layer, const nlohmann::json& chat) { tableScreenHooks().onSendChat(layer, chat); };
    h.onSendExpression = [](MainLayer& layer, const nlohmann::json& e) {
        tableScreenHooks().onSendExpression(layer, e);
    };
    h.updateMyInfo = [] { utils::updateMyInfo(); };
    return h;
}

}  // namespace

NetChat::NetChat() : chatHooks(defaultChatHooks()) {}

void NetChat::initChatMsgFun() {
    chatHooks = defaultChatHooks();
    brocastMsgCb = nullptr;
    Net.addMsgFun(NET_CONFIG::MSG_RESP_BROADCAST, [this](QXByteArray& r) { onBrocastResp(r); });
    Net.addMsgFun(NET_CONFIG::MSG_NOTIFY_BROADCAST, [this](QXByteArray& r) { onNotifyBrocast(r); });
    Net.addMsgFun(NET_CONFIG::MSG_NOTIFY_CHAT, [this](QXByteArray& r) { onNotifyChat(r); });
}

void NetChat::reqBrocast(const std::string& text, BrocastCallback callback) {
    // There is one slot, so a further request replaces the callback still waiting. It is filled
    // before the frame is sent.
    brocastMsgCb = std::move(callback);
    RequestBody body;
    body.cString(text);
    Net.SocketSendLuaData(NET_CONFIG::MSG_REQ_BROADCAST, body);
}

void NetChat::sendNotifyChat(const std::string& text) {
    RequestBody body;
    body.cString(text);
    Net.SocketSendLuaData(NET_CONFIG::MSG_REQ_CHAT, body);
}

void NetChat::onBrocastResp(QXByteArray& reader) {
    const int result = reader.readUByte();
    if (result != kAccepted) {
        auto text = ERROR_MSG.find(result);
        Net.hooks.showToast(text ? std::string(*text) : std::string("广播失败, 请重试"));
    } else {
        // The new gold follows only an accepted result; a refusal is handled from its result byte
        // alone.
        const std::uint64_t gold = reader.readInt64();
        if (!game.player.is_object()) game.player = nlohmann::json::object();
        game.player["vm"] = gold;
        if (chatHooks.updateMyInfo) chatHooks.updateMyInfo();
        hornSent();
    }
    // The slot is cleared before the call, so a callback that sends again keeps its own.
    BrocastCallback callback = std::move(brocastMsgCb);
    // A moved-from std::function is left in an unspecified state, so the slot is emptied
    // explicitly. The callback below runs for refusals too.
    brocastMsgCb = nullptr;
    if (callback) callback(result);
}

void NetChat::onNotifyBrocast(QXByteArray& reader) {
    nlohmann::json record = nlohmann::json::object();
    record["type"] = reader.readUByte();
    record["nickname"] = withoutLineFeeds(reader.readStringByte());
    record["msg"] = withoutLineFeeds(reader.readCString());
    const std::int32_t uid = reader.readInt();
    record["uid"] = uid;
    // The colour is an optional tail: with fewer than 4 bytes left the key is simply absent.
    if (reader.getAvailable() >= kColorBytes) record["colorInt"] = reader.readUInt();

    // The player's own broadcast raises the task event and is not queued for display.
    if (game.uid && *game.uid == uid) {
        hornSent();
        return;
    }
    if (chatHooks.queueBroadcast) chatHooks.queueBroadcast(record);
}

void NetChat::onNotifyChat(QXByteArray& reader) {
    // Not used, but it must be read to reach the seat byte.
    reader.readInt();
    const int seat = reader.readUByte();
    const std::string text = reader.readCString();
    if (!game.curLayer) return;
    MainLayer& layer = *game.curLayer;
    const std::string_view view(text);

    const std::size_t amp = view.find('&');
    if (amp != std::string_view::npos && amp < kChatTypeEnd) {
        const std::size_t star = view.find('*');
        // A "*" before the "&" would make the length star - amp - 1 wrap around. "2&7*hello" gives
        // type 2, index 7, content "hello"; later "*" characters stay in the content.
        if (star == std::string_view::npos || star < amp) return;
        nlohmann::json chat = {{"pos", seat},
                               {"type", wholeNumber(view.substr(0, amp))},
                               {"index", wholeNumber(view.substr(amp + 1, star - amp - 1))},
                               {"content", std::string(view.substr(star + 1))}};
        if (chatHooks.onSendChat) chatHooks.onSendChat(layer, chat);
        return;
    }

    const std::size_t hash = view.find('#');
    const std::size_t star = view.find('*');
    // Expressions read as pos#index*targetPos: "1#4*3" gives pos 1, index 4, targetPos 3. Text
    // without both marks in that order is dropped.
    if (hash == std::string_view::npos || star == std::string_view::npos || star < hash) return;
    nlohmann::json expression = {{"pos", wholeNumber(view.substr(0, hash))},
                                 {"targetPos", wholeNumber(view.substr(star + 1))},
                                 {"index", wholeNumber(view.substr(hash + 1, star - hash - 1))},
                                 {"seat", seat}};  // the seat the notice came from
    if (chatHooks.onSendExpression) chatHooks.onSendExpression(layer, expression);
}
