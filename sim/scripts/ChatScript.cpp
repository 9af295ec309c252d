/*
 * Plays the server's side of horn broadcasts and table chat. Each body overload writes one
 * message's fields in wire order through BodyWriter, and the push functions send such a body
 * unprompted. installReplies registers the handler that answers a horn, charges it to the ledger
 * if there is one, and then announces it.
 */
#include "sim/scripts/ChatScript.h"

#include <algorithm>

#include "sim/TestGameServer.h"
#include "sim/scripts/BodyWriter.h"

namespace test_support::chat_script {

namespace {

constexpr std::uint16_t kReqChat = 16;
constexpr std::uint16_t kReqBroadcast = 17;
constexpr std::uint16_t kBroadcastReply = 24593;
constexpr std::uint16_t kBroadcastNotice = 789;
constexpr std::uint16_t kChatNotice = 786;

}  // namespace

Bytes body(const HornReply& reply) { return resultAndGoldBody(reply.result, reply.gold); }

Bytes body(const Broadcast& notice) {
    BodyWriter w;
    w.u8(notice.type).byteString(notice.nickname).cString(notice.msg).i32(notice.uid);
    // The colour is optional on the wire: when it is unset, nothing marks its place and trailing
    // follows the uid directly.
    if (notice.colorInt) w.u32(*notice.colorInt);
    return w.raw(notice.trailing).take();
}

Bytes body(const Chat& notice) { return BodyWriter().i32(notice.lead).u8(notice.seat).cString(notice.text).take(); }

std::string requestText(const Bytes& requestBody) {
    // A body without a NUL yields all its bytes.
    auto end = std::find(requestBody.begin(), requestBody.end(), std::uint8_t{0});
    return std::string(requestBody.begin(), end);
}

void installReplies(TestGameServer& server, const Replies& r) {
    // r is captured by value, so the handler shares ownership of the ledger after the caller's
    // Replies is gone.
    server.onRequest(kReqBroadcast, [r](TestGameServer& s, const TestGameServer::Request& request) {
        HornReply reply{r.result, r.gold};
        if (r.ledger && r.result == 1) {
            const std::int32_t uid = r.ledger->uidOf(request.connection);
            reply = r.ledger->with(uid, [&](Account& a) {
                // Check and charge happen in one ledger call: 900 gold and a cost of 200 reply
                // with 700.
                if (a.gold < r.hornCost) return HornReply{0, 0};
                return HornReply{1, a.gold -= r.hornCost};
            });
        }
        s.send(kBroadcastReply, body(reply));
        if (reply.result != 1) return;
        Broadcast echo;
        echo.type = 1;
        echo.nickname = r.echoNickname;
        echo.msg = requestText(request.body);
        echo.uid = r.echoUid ? *r.echoUid : r.ledger ? r.ledger->uidOf(request.connection) : 0;
        s.sendToOthers(kBroadcastNotice, body(echo));
        if (r.echoUid) s.send(kBroadcastNotice, body(echo));
    });
    // The chat request has no reply the client reads.
    server.onRequest(kReqChat, [](TestGameServer&, const TestGameServer::Request&) {});
}

void pushBroadcast(TestGameServer& server, const Broadcast& notice) { server.send(kBroadcastNotice, body(notice)); }

void pushChat(TestGameServer& server, const Chat& notice) { server.send(kChatNotice, body(notice)); }

}  // namespace test_support::chat_script
