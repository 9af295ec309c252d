/*
 * Sends gift, egg and friend chat requests and applies their replies to the player record, the
 * chat histories and the unread counters in `game`. Gift requests park a callback in a slot that
 * the reply handler takes out again, running it on success and, for sales, on refusal too.
 * Incoming chat lines go through addRecFriendMsg, which stores the line, raises the badge unless
 * that chat is open, marks the store for saving and tells the screens. Received history is merged
 * in respHistroyMsg without touching the counters. initGiftMsgFun sets the hooks and handlers and
 * must run first.
 */
#include "net/NetGift.h"

#include <algorithm>
#include <ctime>
#include <memory>
#include <string>
#include <utility>

#include "Constants.h"
#include "LanguageConfig.h"
#include "game.h"
#include "net/ErrorText.h"
#include "net/FeatureHelpers.h"
#include "net/AppHooks.h"
#include "net/NET_CONFIG.h"
#include "net/Net.h"
#include "net/RequestBody.h"
#include "utils/CachedLists.h"
#include "utils/PlayerValues.h"
#include "utils/Toast.h"

using nlohmann::json;

// The sale handler walks GIFT_FIELDS with GIFT_KINDS as its bound; if the two sizes differ the
// build stops here, before anything could index past the end.
static_assert(NetGift::GIFT_KINDS == utils::GIFT_FIELDS.size());

namespace {

constexpr int RESULT_OK = 1;

void toastKey(const char* key) { utils::showToast(std::string(Language::get(key))); }

// Makes sure string keys can be written: a record that is no object is replaced by an empty one.
json& playerRecord() {
    if (!game.player.is_object()) game.player = json::object();
    return game.player;
}

std::string uidKey(std::int64_t uid) { return std::to_string(uid); }

json& objectField(json& field) {
    if (!field.is_object()) field = json::object();
    return field;
}

// Absent keys and values that are no number read as 0. find on a JSON value that is no object
// gives end(), so that case is 0 as well.
std::int64_t countIn(const json& map, const std::string& key) {
    auto it = map.find(key);
    return it != map.end() && it->is_number() ? it->get<std::int64_t>() : 0;
}

// The history list of a friend, created when absent.
json& historyOf(std::int64_t uid) {
    json& list = utils::friendMsgList[uid];
    if (!list.is_array()) list = json::array();
    return list;
}

// An entry is [uid, time, text]. One without a usable time counts as 0 and so sorts before the
// dated lines.
std::int64_t timeOf(const json& entry) {
    return entry.is_array() && entry.size() > 1 && entry[1].is_number() ? entry[1].get<std::int64_t>() : 0;
}

NetGift::GiftHooks defaultGiftHooks() {
    NetGift::GiftHooks h;
    h.updateMyInfo = [](const json& data, bool refresh) { utils::updateMyInfo(data, refresh); };
    h.unixNow = [] { return static_cast<std::int64_t>(std::time(nullptr)); };
    return h;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Requests

void NetGift::reqSendGift(std::int64_t targetUid, std::int64_t giftId, SendGiftCallback callback) {
    RequestBody body;
    body.i32(giftId).i32(targetUid);
    if (net::refusedBeforeSending(NET_CONFIG::MSG_REQ_GIVE_PLAYER_GIFT, body)) return;
    sendGiftCb = std::move(callback);
    // The reply is read without any gift id, so respSendGift needs this mark to choose between the
    // egg and the gift texts.
    sendGiftId = giftId;
    ::Net.SocketSendLuaData(NET_CONFIG::MSG_REQ_GIVE_PLAYER_GIFT, body);
}

void NetGift::reqSellGift(const std::vector<SellItem>& items, SellGiftCallback callback) {
    // With nothing to sell no request is sent and the callback is dropped uncalled.
    if (items.empty()) return;
    RequestBody body;
    // The number of items is repeated before each item. Selling 5 of gift 3 and 1 of gift 4 writes
    // 2, 3, 5, 2, 4, 1. More than 255 items don't fit the byte.
    for (const SellItem& item : items) body.u8(static_cast<std::int64_t>(items.size())).u16(item.id).u16(item.num);
    if (net::refusedBeforeSending(NET_CONFIG::MSG_REQ_SELL_GIFT, body)) return;
    sellGiftCb = std::move(callback);
    ::Net.SocketSendLuaData(NET_CONFIG::MSG_REQ_SELL_GIFT, body);
}

void NetGift::reqClearEggs(std::int64_t count, ClearEggsCallback callback) {
    RequestBody body;
    body.i32(count);
    if (net::refusedBeforeSending(NET_CONFIG::MSG_REQ_CLEAR_EGGS, body)) return;
    clearEggsCb = std::move(callback);
    ::Net.SocketSendLuaData(NET_CONFIG::MSG_REQ_CLEAR_EGGS, body);
}

void NetGift::sendFriendMsg(std::int64_t targetUid, const std::string& text) {
    RequestBody body;
    body.i32(targetUid).i32(giftHooks.unixNow()).cString(text);
    ::Net.SocketSendLuaData(NET_CONFIG::MSG_REQ_FRIEND_SEND_MESSAGE, body);
    // The chat screen has stored the line whether or not it could leave.
    game.receivedFriendChat = true;
}

void NetGift::reqHistroyMsg(std::int64_t uid) {
    ::Net.SocketSendLuaData(NET_CONFIG::MSG_REQ_HISTORY_MESSAGE, RequestBody().i32(uid));
}

void NetGift::reqSendMsgFriend(std::int64_t uid, const std::string& text) {
    ::Net.SocketSendLuaData(NET_CONFIG::MSG_REQ_SEND_MSG_TO_FRIEND, RequestBody().i32(uid).cString(text));
}

// ---------------------------------------------------------------------------------------------
// Chat line counting

std::optional<std::int64_t> NetGift::openChatUid() {
    return appHooks().openChatUid();
}

// Counts n new lines from uid and appends `entry` unless it is null, which is how a caller that
// has stored its lines itself asks for counting alone.
void NetGift::addRecFriendMsg(std::int64_t uid, int n, const json& entry) {
    json& history = historyOf(uid);
    if (!entry.is_null()) history.push_back(entry);

    const std::string key = uidKey(uid);
    // Both counter maps are started afresh together, so the stored counts don't carry on from
    // before the badges.
    if (!game.FriendChatTipNum.is_object()) {
        game.FriendChatTipNum = json::object();
        game.unReadFriendChatTipNum = json::object();
    }
    // The entry is made even when the chat is open and nothing is added to it.
    if (!game.FriendChatTipNum.contains(key)) game.FriendChatTipNum[key] = 0;

    // With no chat open the optional is empty and equals no uid, so the lines count. A badge of 2
    // and a total of 6 become 3 and 7 for one line; with this chat open both stay.
    if (openChatUid() != uid) {
        game.FriendChatTipNum[key] = countIn(game.FriendChatTipNum, key) + n;
        game.totalFriendTipNum += n;
    }
    // The history or the stored count changes in every case, so the store has to be saved.
    game.receivedFriendChat = true;
    ::Net.dispatchEvent(NetConnection::FRIENDMSGEVENT, uid);

    // Looked up again: a listener may have replaced or dropped the history meanwhile.
    json& kept = historyOf(uid);
    // One line is dropped because a call appends at most one; the oldest stands first.
    if (kept.size() > static_cast<std::size_t>(Constants::MAX_FRIENDCHAT_NUMBER)) kept.erase(kept.begin());

    json& unread = objectField(game.unReadFriendChatTipNum);
    // Raised even when the chat is open, and only after the dispatch, so a listener that reads it
    // during the event doesn't yet see these lines counted.
    unread[key] = countIn(unread, key) + n;
}

// ---------------------------------------------------------------------------------------------
// Replies and notices

void NetGift::respSendGift(QXByteArray& reader) {
    const int result = reader.readUByte();
    // Worked out before either branch clears sendGiftId, which the toast texts depend on.
    const bool egg = sendGiftId == EGG_GIFT_ID;
    if (result == RESULT_OK) {
        const auto gold = static_cast<std::int64_t>(reader.readInt64());
        // The slot and the mark are emptied before the callback runs, so it can send the next gift
        // at once and its new callback and id survive.
        auto cb = net::takeSlot(sendGiftCb);
        sendGiftId.reset();
        toastKey(egg ? "SEND_EGG_SUCCESS" : "SEND_GIFT_SUCCESS");
        if (cb) cb(gold);
    } else {
        // A refusal drops the callback uncalled; the toast is the only sign of it.
        sendGiftCb = nullptr;
        sendGiftId.reset();
        toastKey(egg ? "SEND_EGG_FAILED" : "SEND_GIFT_FAILED");
    }
}

void NetGift::notifySendGift(QXByteArray& reader) {
    json gift = json::object();
    gift["uid"] = reader.readInt();
    gift["targetUid"] = reader.readInt();
    gift["giftId"] = reader.readInt();
    gift["giftCount"] = reader.readInt();
    gift["nickname"] = reader.readStringUShort();
    gift["vm"] = static_cast<std::int64_t>(reader.readInt64());
    gift["charm"] = reader.readInt();
    ::Net.dispatchEvent(NetConnection::GIFTEVENT, gift);
    giftHooks.updateMyInfo(true, false);
}

void NetGift::respSellGift(QXByteArray& reader) {
    const int result = reader.readUByte();
    // Gold and received amount stay empty after a refusal, so the callback can tell "no value"
    // from 0.
    std::optional<std::int64_t> gold;
    std::optional<std::int64_t> received;
    json gifts;  // null after a refusal
    if (result == RESULT_OK) {
        gold = static_cast<std::int64_t>(reader.readInt64());
        gifts = json::array();
        for (int i = 0; i < GIFT_KINDS; ++i) gifts.push_back(reader.readUInt());
        received = reader.readUInt();
        const std::int32_t charm = reader.readInt();

        toastKey("SELL_GIFT_SUCCESS");
        json& player = playerRecord();
        // The counts are the holdings left, so they replace the old list. The named counters get
        // the same values, since the gift list is rebuilt from them.
        player["gift"] = gifts;
        for (int i = 0; i < GIFT_KINDS; ++i) player[utils::GIFT_FIELDS[i]] = gifts[i];
        player["charm"] = charm;
    } else {
        showErrorToast(ERROR_GIFT, result, Language::get("SELL_GIFT_FAILED"));
    }
    // Called for success and refusal alike, after the player record is updated, so the callback
    // finds the new counts in game.player.
    if (auto cb = net::takeSlot(sellGiftCb)) cb(result, gold, gifts, received);
    giftHooks.updateMyInfo(game.uid ? json(*game.uid) : json(), false);
}

void NetGift::notifySellGift(QXByteArray& reader) {
    const int seat = reader.readUByte();
    // The event data is [seat, counts, charm], in that order. game.player is not changed here.
    json counts = json::array();
    for (int i = 0; i < GIFT_KINDS; ++i) counts.push_back(reader.readInt());
    const std::int32_t charm = reader.readInt();
    ::Net.dispatchEvent(NetConnection::SELLGIFTEVENT, json::array({seat, counts, charm}));
}

void NetGift::respClearEggs(QXByteArray& reader) {
    const int result = reader.readUByte();
    if (result == RESULT_OK) {
        const auto gold = static_cast<std::int64_t>(reader.readInt64());
        const std::int32_t eggsLeft = reader.readInt();
        const std::int32_t change = reader.readInt();
        const std::int32_t charm = reader.readInt();
        // Stored after all four fields are read, so a reply that breaks off earlier leaves the
        // charm alone. The gold is only passed to the callback and not written here.
        playerRecord()["charm"] = charm;
        if (auto cb = net::takeSlot(clearEggsCb)) cb(gold, eggsLeft, change);
    } else {
        clearEggsCb = nullptr;
        toastKey("CLEAR_EGGS_FAILED");
    }
}

void NetGift::notifyFriendMessage(QXByteArray& reader) {
    const std::int32_t uid = reader.readInt();
    const std::int32_t time = reader.readInt();
    std::string text = reader.readCString();
    if (text.empty()) text = EMPTY_CHAT_TEXT;
    // Each notice brings a single line, stored in the [uid, time, text] form that timeOf expects.
    addRecFriendMsg(uid, 1, json::array({uid, time, std::move(text)}));
}

void NetGift::respHistroyMsg(QXByteArray& reader) {
    const std::int32_t uid = reader.readInt();
    const int count = reader.readUByte();
    // An empty history changes nothing and raises no event, so the store isn't marked for saving
    // either.
    if (count < 1) return;
    json lines = json::array();
    for (int i = 0; i < count; ++i) {
        const std::int32_t time = reader.readInt();
        std::string text = reader.readStringByte();
        if (text.empty()) text = std::string(Language::get("RECVFRIENDMSG_FAILED"));
        lines.push_back(json::array({uid, time, std::move(text)}));
    }

    json& history = historyOf(uid);
    for (json& line : lines) history.push_back(std::move(line));
    // Received lines are put among the stored ones by time. The sort is stable: stored times 10
    // and 30 with received 20 and 30 give 10, 20, the stored 30, then the received 30.
    std::stable_sort(history.begin(), history.end(),
                     [](const json& a, const json& b) { return timeOf(a) < timeOf(b); });
    if (history.size() > static_cast<std::size_t>(Constants::MAX_FRIENDCHAT_NUMBER))
        history.erase(history.begin(), history.end() - Constants::MAX_FRIENDCHAT_NUMBER);
    // Marks the store for saving before listeners run. The badges stay as they are, because old
    // lines are not new messages.
    game.receivedFriendChat = true;
    ::Net.dispatchEvent(NetConnection::FRIENDMSGEVENT, uid);
}

void NetGift::sendFriendMsgResp(QXByteArray&) {}

void NetGift::notifyFriendChat(QXByteArray&) {}

void NetGift::sendMsgFriendResp(QXByteArray& reader) {
    if (reader.readUByte() == RESULT_OK) return;
    showErrorToast(ERROR_MSG, reader.readUInt(), SEND_MSG_FRIEND_FAILED_TEXT);
}

// ---------------------------------------------------------------------------------------------

void NetGift::initGiftMsgFun() {
    // Hooks go back to the defaults on each call, so a replacement has to be set after it.
    giftHooks = defaultGiftHooks();
    sendGiftCb = nullptr;
    sendGiftId.reset();
    sellGiftCb = nullptr;
    clearEggsCb = nullptr;
    // The customer-service poll counts its new replies here; it appends them itself.
    utils::listHooks.addRecFriendMsg = [this](std::int64_t uid, int count) { addRecFriendMsg(uid, count); };

    NetConnection& net = ::Net;
    const std::pair<int, void (NetGift::*)(QXByteArray&)> handlers[] = {
        {NET_CONFIG::MSG_RESP_GIVE_PLAYER_GIFT, &NetGift::respSendGift},
        {NET_CONFIG::MSG_NOTIFY_SEND_GIVE_GIFT, &NetGift::notifySendGift},
        {NET_CONFIG::MSG_RESP_SELL_GIFT, &NetGift::respSellGift},
        {NET_CONFIG::MSG_NOTIFY_SELL_GIFT, &NetGift::notifySellGift},
        {NET_CONFIG::MSG_RESP_CLEAR_EGGS, &NetGift::respClearEggs},
        {NET_CONFIG::MSG_NOTIFY_FRIEND_RECV_MESSAGE, &NetGift::notifyFriendMessage},
        {NET_CONFIG::MSG_RSP_HISTORY_MESSAGE, &NetGift::respHistroyMsg},
        {NET_CONFIG::MSG_RESP_FRIEND_SEND_MESSAGE, &NetGift::sendFriendMsgResp},
        {NET_CONFIG::MSG_NOTIFY_FRIEND_CHAT_DATA, &NetGift::notifyFriendChat},
    };
    // Each lambda keeps its own copy of the member pointer, as the local table is gone once this
    // function returns; the captured `this` has to stay alive as long as the handlers are
    // registered.
    for (const auto& [id, member] : handlers)
        net.addMsgFun(id, [this, member = member](QXByteArray& r) { (this->*member)(r); });
}
