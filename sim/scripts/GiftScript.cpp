/*
 * Writes the bodies of the gift, egg, sale and chat messages and answers the matching requests
 * from a shared Desk. A reply body is made when its request arrives, so a change to the desk shows
 * in the next reply. Most handlers just read the desk; the history handler also takes the
 * delivered lines out of it. The notice bodies and the friend's chat line are not tied to a
 * request: the caller sends them itself.
 */
#include "sim/scripts/GiftScript.h"

#include <algorithm>
#include <cstddef>

#include "net/NET_CONFIG.h"
#include "sim/TestGameServer.h"
#include "sim/scripts/BodyReader.h"
#include "sim/scripts/BodyWriter.h"
#include "sim/scripts/StateReplies.h"

namespace test_support::gift_script {

namespace {
constexpr std::size_t kMaxHistoryLines = 255;  // u8 count

// A body that does not parse counts as uid 0, so a malformed history request still gets a reply,
// normally with no lines.
std::int32_t uidOf(const Bytes& body) {
    return parseWhole(body, [](QXByteArray& r) { return r.readInt(); }).value_or(0);
}
}  // namespace

Bytes sendGiftBody(std::uint8_t result, std::uint64_t gold) { return resultAndGoldBody(result, gold); }

Bytes body(const GiftNotice& n) {
    return BodyWriter()
        .num(n.uid)
        .num(n.targetUid)
        .num(n.giftId)
        .num(n.giftCount)
        .shortString(n.nickname)
        .num(n.vm)
        .num(n.charm)
        .take();
}

Bytes body(const SellReply& r) {
    BodyWriter w;
    w.num(r.result);
    // A refusal ends after the result byte; gold, gift counts and charm must not follow it.
    if (r.result != 1) return w.take();
    w.num(r.gold);
    for (std::uint32_t count : r.gifts) w.num(count);
    return w.num(r.received).num(r.charm).take();
}

Bytes sellNoticeBody(std::uint8_t seat, const std::array<std::int32_t, 5>& gifts, std::int32_t charm) {
    BodyWriter w;
    w.num(seat);
    for (std::int32_t count : gifts) w.num(count);
    return w.num(charm).take();
}

Bytes body(const ClearEggsReply& r) {
    BodyWriter w;
    w.num(r.result);
    if (r.result == 1) w.num(r.gold).num(r.eggsLeft).num(r.change).num(r.charm);
    return w.take();
}

Bytes friendMessageBody(std::int32_t uid, std::int32_t time, const std::string& text) {
    return BodyWriter().num(uid).num(time).cString(text).take();
}

Bytes historyBody(std::int32_t uid, const std::vector<ChatLine>& lines) {
    BodyWriter w;
    // The count is one byte, so callers must pass at most 255 lines: 256 would be announced as 0
    // with all the lines still behind it.
    w.num(uid).num(static_cast<std::uint8_t>(lines.size()));
    for (const ChatLine& line : lines) w.num(line.time).byteString(line.text);
    return w.take();
}

// The returned desk is the one the handlers work on; set its fields to script the next replies.
std::shared_ptr<Desk> installReplies(TestGameServer& server) {
    auto desk = std::make_shared<Desk>();
    using Request = TestGameServer::Request;
    const StateReplies replies(server, desk);
    // Each request is answered by one reply, its body made from the desk.
    auto answer = [&replies](std::uint16_t requestId, std::uint16_t replyId, auto makeBody) {
        // Copies the reply id and makeBody, because the handler runs long after this function has
        // returned. The reference to replies is needed just while the handlers are being
        // registered.
        replies.on(requestId, [replyId, makeBody](TestGameServer& s, Desk& d, const Request& request) {
            s.send(replyId, makeBody(d, request));
        });
    };
    answer(NET_CONFIG::MSG_REQ_GIVE_PLAYER_GIFT, NET_CONFIG::MSG_RESP_GIVE_PLAYER_GIFT,
           [](Desk& d, const Request&) { return sendGiftBody(d.sendGiftResult, d.goldAfterGift); });
    answer(NET_CONFIG::MSG_REQ_SELL_GIFT, NET_CONFIG::MSG_RESP_SELL_GIFT,
           [](Desk& d, const Request&) { return body(d.sell); });
    answer(NET_CONFIG::MSG_REQ_CLEAR_EGGS, NET_CONFIG::MSG_RESP_CLEAR_EGGS,
           [](Desk& d, const Request&) { return body(d.clearEggs); });
    // The reply names the uid asked for even when nothing waits for it; the count is then 0.
    answer(NET_CONFIG::MSG_REQ_HISTORY_MESSAGE, NET_CONFIG::MSG_RSP_HISTORY_MESSAGE, [](Desk& d, const Request& request) {
        const std::int32_t uid = uidOf(request.body);
        std::vector<ChatLine> lines;
        auto it = d.waiting.find(uid);
        if (it != d.waiting.end()) {
            // With 300 lines waiting, the first request gets 255, the second the other 45, and a
            // third none.
            const std::size_t n = std::min(it->second.size(), kMaxHistoryLines);
            lines.assign(it->second.begin(), it->second.begin() + static_cast<std::ptrdiff_t>(n));
            // Runs after the copy above, since it destroys the lines being handed over. They keep
            // their stored order.
            it->second.erase(it->second.begin(), it->second.begin() + static_cast<std::ptrdiff_t>(n));
            // Drops the emptied entry, so waiting lists just the friends that still have lines.
            // The iterator is invalid from here on.
            if (it->second.empty()) d.waiting.erase(it);
        }
        return historyBody(uid, lines);
    });
    // The chat line sent by the player is not stored or passed on; the request is merely
    // acknowledged with an empty body.
    answer(NET_CONFIG::MSG_REQ_FRIEND_SEND_MESSAGE, NET_CONFIG::MSG_RESP_FRIEND_SEND_MESSAGE,
           [](Desk&, const Request&) { return Bytes{}; });
    return desk;
}

}  // namespace test_support::gift_script
