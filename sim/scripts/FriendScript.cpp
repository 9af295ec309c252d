/*
 * Builds the byte bodies of the friend, rival, gift request and invitation messages, and answers
 * five client requests from one shared state. Each body function depends on its arguments alone
 * and writes its fields in a fixed order, so reordering a chain of calls changes the message. The
 * installed handlers ignore the request's content and build their body from the state when the
 * request comes in. Bodies that no handler here uses, such as the friend status or the invitation,
 * are left for a caller to send.
 */
#include "sim/scripts/FriendScript.h"

#include "net/NET_CONFIG.h"
#include "sim/TestGameServer.h"
#include "sim/scripts/BodyWriter.h"
#include "sim/scripts/StateReplies.h"

namespace test_support::friend_script {

namespace {

// Friends and rivals share this layout; `withCounters` wraps it in a leading 32-bit zero and a
// trailing message count, which rival records lack.
void fullRecord(BodyWriter& w, const FullFriend& f, bool withCounters) {
    if (withCounters) w.num<std::int32_t>(0);
    std::string addtime = f.addtime;
    // The time is written raw, with no length before it, so it must fill exactly 8 bytes: "12:30"
    // gains three spaces, a longer text is cut.
    addtime.resize(8, ' ');
    w.num(f.uid).raw(Bytes(addtime.begin(), addtime.end())).shortString(f.nickname).shortString(f.avatar);
    w.num(f.gender).num(f.vm).num(f.online).num(f.tableId).num(f.roomId).shortString(f.descr);
    if (withCounters) w.num(f.msgCount);
}

}  // namespace

Bytes friendListBody(const std::vector<OnlineFriend>& friends) {
    BodyWriter w;
    w.num(static_cast<std::int16_t>(friends.size()));
    for (const OnlineFriend& f : friends) w.num(f.uid).byteString(f.nickname).num(f.tableId).num(f.online).num(f.msgCount);
    return w.take();
}

Bytes friendStatusBody(std::int32_t uid, std::int32_t tableId, std::uint8_t online) {
    return BodyWriter().num(uid).num(tableId).num(online).take();
}

// `announced` replaces only the count: 5 with two rivals writes 5 followed by two records. Without
// it the count is the list's size.
Bytes enemyListBody(const std::vector<FullFriend>& rivals, std::optional<std::uint16_t> announced) {
    BodyWriter w;
    w.num(announced.value_or(static_cast<std::uint16_t>(rivals.size())));
    for (const FullFriend& f : rivals) fullRecord(w, f, false);
    return w.take();
}

Bytes fullFriendListBody(const std::vector<FullFriend>& friends) {
    BodyWriter w;
    w.num(static_cast<std::uint16_t>(friends.size()));
    for (const FullFriend& f : friends) fullRecord(w, f, true);
    return w.take();
}

// Without `gold` the body ends after the result byte; a gold of 0 is still written.
Bytes addFriendResultBody(std::uint8_t result, std::optional<std::uint64_t> gold) {
    BodyWriter w;
    w.num(result);
    if (gold) w.num(*gold);
    return w.take();
}

Bytes friendRequestBody(std::uint32_t uid, std::uint32_t giftId, const std::string& nickname, std::uint8_t giftCount,
                        std::int32_t charm) {
    return BodyWriter().num(uid).num(giftId).shortString(nickname).num(giftCount).num(charm).take();
}

Bytes answerBody(std::uint8_t result, std::uint32_t uid, const std::string& nickname) {
    return BodyWriter().num(result).num(uid).shortString(nickname).take();
}

// Unlike a list record, this one carries no add time, room id or counters, so `fullRecord` cannot
// stand in for it.
Bytes newFriendBody(const FullFriend& f) {
    return BodyWriter()
        .num(f.uid)
        .shortString(f.nickname)
        .shortString(f.avatar)
        .num(f.gender)
        .num(f.vm)
        .num(f.online)
        .num(f.tableId)
        .shortString(f.descr)
        .take();
}

Bytes resultBody(std::uint8_t result) { return BodyWriter().num(result).take(); }

Bytes deletedByBody(std::uint32_t uid) { return BodyWriter().num(uid).take(); }

Bytes invitationBody(std::int32_t tableId, const std::string& nickname, std::int32_t roomId, std::int32_t minVm,
                     std::int32_t topVm, std::int32_t uid) {
    return BodyWriter().num(tableId).shortString(nickname).num(roomId).num(minVm).num(topVm).num(uid).take();
}

// The caller shares the returned state with the handlers, so a change to it shows in the next
// reply.
std::shared_ptr<State> installReplies(TestGameServer& server) {
    auto state = std::make_shared<State>();
    using Request = TestGameServer::Request;
    const StateReplies replies(server, state);
    replies.on(NET_CONFIG::MSG_REQ_GET_FRIEND_LIST_EX, [](TestGameServer& s, State& st, const Request&) {
        s.send(NET_CONFIG::MSG_RESP_FRIEND_LIST, friendListBody(st.online));
    });
    replies.on(NET_CONFIG::MSG_REQ_ENEMY_LIST, [](TestGameServer& s, State& st, const Request&) {
        s.send(NET_CONFIG::MSG_RESP_ENEMY_LIST_RESULT, enemyListBody(st.rivals));
    });
    replies.on(NET_CONFIG::MSG_REQ_ADD_FRIEND, [](TestGameServer& s, State& st, const Request&) {
        // Only result 1 carries the new gold.
        s.send(NET_CONFIG::MSG_RESP_ADD_FRIEND,
               addFriendResultBody(st.addResult, st.addResult == 1 ? std::optional(st.goldAfterAdd) : std::nullopt));
    });
    replies.on(NET_CONFIG::MSG_REQ_DELETE_FRIEND, [](TestGameServer& s, State& st, const Request&) {
        // Only the code is sent; `st.online` keeps the friend, so a later list still shows it.
        s.send(NET_CONFIG::MSG_RESP_DELETE_FRIEND, resultBody(st.deleteResult));
    });
    replies.on(NET_CONFIG::MSG_REQ_INVITE_FRIEND_GAME, [](TestGameServer& s, State& st, const Request&) {
        s.send(NET_CONFIG::MSG_RESP_INVITE_FRIEND_GAME, resultBody(st.inviteResult));
    });
    return state;
}

}  // namespace test_support::friend_script
