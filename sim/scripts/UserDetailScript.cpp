/*
 * Answers user-detail requests from a table of players that the caller fills through the returned
 * pointer. Each request is parsed to a uid, looked up in the table, and answered with the full
 * record or a refusal. The lookup happens per request, so players added after installReplies are
 * found too.
 */
#include "sim/scripts/UserDetailScript.h"

#include "libs/QXByteArray.h"
#include "net/NET_CONFIG.h"
#include "sim/TestGameServer.h"
#include "sim/scripts/BodyWriter.h"
#include "sim/scripts/StateReplies.h"

namespace test_support::user_detail_script {

Bytes userDetailBody(const UserDetail& d) {
    BodyWriter w;
    // The leading 1 is the result; a refusal sends its result byte alone.
    w.num<std::uint8_t>(1)
        .num(d.uid)
        .num(d.gender)
        .num(d.vipType)
        .num(d.avatarNumber)
        .num(d.level)
        .num(d.vm)
        .num(d.rm)
        .num(d.ticket)
        .num(d.flower)
        .num(d.aggs)
        .num(d.car)
        .num(d.villa)
        .num(d.yacht)
        .num(d.charm)
        .num(d.wonCount)
        .num(d.lostCount)
        .num(d.highcards)
        .shortString(d.avatar)
        .shortString(d.nickname)
        .shortString(d.address)
        .shortString(d.contact)
        .shortString(d.descr);
    return w.take();
}

Bytes refusedBody(std::uint8_t result) { return BodyWriter().num(result).take(); }

std::optional<std::int32_t> parseUserDetailRequest(const Bytes& body) {
    // Checked before reading, so neither a short body nor one with trailing bytes yields a uid.
    if (body.size() != 4) return std::nullopt;
    QXByteArray reader(body, QXByteArray::Endian::Little);
    return reader.readInt();
}

std::shared_ptr<Players> installReplies(TestGameServer& server) {
    auto players = std::make_shared<Players>();
    using Request = TestGameServer::Request;
    const StateReplies replies(server, players);
    replies.on(NET_CONFIG::MSG_REQ_USER_DETAIL, [](TestGameServer& s, Players& table, const Request& q) {
        auto uid = parseUserDetailRequest(q.body);
        // A malformed request gets no reply at all, unlike an unknown uid, which is refused.
        if (!uid) return;
        auto found = table.find(*uid);
        // The lookup goes by map key but the body carries the record's own uid, so the caller must
        // set both alike.
        s.send(NET_CONFIG::MSG_RESP_USER_DETAIL, found == table.end() ? refusedBody() : userDetailBody(found->second));
    });
    return players;
}

}  // namespace test_support::user_detail_script
