#pragma once
// Gifts and friend chat: giving a gift to another player, selling own gifts back for gold,
// clearing thrown eggs, and the one-to-one chat between friends (sending a line, receiving a
// line, fetching the lines that waited on the server) with the per-friend history
// (utils::friendMsgList) and the unread counters of `game` that the lobby's friend badge shows.
// Part of the connection object: NetConnection derives from this class, so these are members
// of `Net`.
//
// A request whose values do not fit their wire fields is refused before anything happens:
// nothing is sent, no slot changes, an error is logged. A reply body cut short changes nothing
// (every field is read before anything is applied) and fails that one frame.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "libs/QXByteArray.h"

class NetGift {
public:
    static constexpr int EGG_GIFT_ID = 2;  // the gift thrown at a player rather than given
    static constexpr int GIFT_KINDS = 5;  // the counters of utils::GIFT_FIELDS
    static constexpr const char* EMPTY_CHAT_TEXT = "空消息";
    static constexpr const char* SEND_MSG_FRIEND_FAILED_TEXT = "发送好友聊天信息失败, 请重试";

    // The own gold after the gift.
    using SendGiftCallback = std::function<void(std::int64_t gold)>;
    // (result, gold, the five new gift counts, gold received); after a refusal only the result.
    using SellGiftCallback = std::function<void(int result, std::optional<std::int64_t> gold,
                                                const nlohmann::json& gifts, std::optional<std::int64_t> received)>;
    // (own gold, eggs left, gold change).
    using ClearEggsCallback = std::function<void(std::int64_t gold, std::int64_t eggsLeft, std::int64_t change)>;

    struct SellItem {
        std::int64_t id = 0;   // gift id
        std::int64_t num = 0;  // how many to sell
    };

    // 151: i32 giftId, i32 targetUid. The callback runs only on success.
    void reqSendGift(std::int64_t targetUid, std::int64_t giftId, SendGiftCallback callback);
    // 153: for each item u8 item count, u16 gift id, u16 count. An empty list sends nothing.
    void reqSellGift(const std::vector<SellItem>& items, SellGiftCallback callback);
    // 152: i32 count. The callback runs only on success.
    void reqClearEggs(std::int64_t count, ClearEggsCallback callback);
    // 512: i32 targetUid, i32 unix time now, NUL-terminated text; then marks the chat store
    // changed (the chat screen has stored the line itself).
    void sendFriendMsg(std::int64_t targetUid, const std::string& text);
    // 517: i32 uid; the lines that waited on the server for that friend.
    void reqHistroyMsg(std::int64_t uid);
    // 148: i32 uid, NUL-terminated text. The older way of sending a line; nothing calls it.
    void reqSendMsgFriend(std::int64_t uid, const std::string& text);

    // Counts n new lines of a friend: appends the entry [sender uid, unix time, text] when one
    // is given, raises the badge and the lobby total unless that friend's chat screen is open,
    // raises the stored unread count, keeps at most MAX_FRIENDCHAT_NUMBER lines (dropping the
    // oldest one) and dispatches FRIENDMSGEVENT with the uid.
    void addRecFriendMsg(std::int64_t uid, int n, const nlohmann::json& entry = nullptr);

    void respSendGift(QXByteArray& reader);          // 24709
    void notifySendGift(QXByteArray& reader);        // 816
    void respSellGift(QXByteArray& reader);          // 24711
    void notifySellGift(QXByteArray& reader);        // 608
    void respClearEggs(QXByteArray& reader);         // 24710
    void notifyFriendMessage(QXByteArray& reader);   // 513
    void respHistroyMsg(QXByteArray& reader);        // 518
    void sendFriendMsgResp(QXByteArray& reader);     // 516, no effect
    void notifyFriendChat(QXByteArray& reader);      // 515, no effect
    // Reply reader of 148; no handler is entered for it.
    void sendMsgFriendResp(QXByteArray& reader);

    // The uid of the friend the open chat screen shows; nothing when none is open.
    static std::optional<std::int64_t> openChatUid();

    // --- completion slots ---
    SendGiftCallback sendGiftCb;
    std::optional<std::int64_t> sendGiftId;  // gift id of the pending send-gift request
    SellGiftCallback sellGiftCb;
    ClearEggsCallback clearEggsCb;

    // Calls into modules built elsewhere; the defaults do what those modules do.
    struct GiftHooks {
        // updateMyInfo of utils (data, refresh).
        std::function<void(const nlohmann::json& data, bool refresh)> updateMyInfo;
        // The current unix time in seconds.
        std::function<std::int64_t()> unixNow;
    } giftHooks;

protected:
    // Adds this feature's handlers to the tables of `Net`, empties the slots and points the
    // customer-service poll's line counting here; called by initMsgFun.
    void initGiftMsgFun();
};
