/*
 * Writes the bodies of the lobby replies and answers the lobby requests from a State and the
 * Ledger. Successful replies built here start with a result byte of 1, and refusedBody gives the
 * shared form of a refusal, 0 and a code. Relief and sign-in change the gold in the ledger first
 * and then report it, so the rank list, read from the same ledger, agrees with them. The ledger
 * must not be null, as the handlers use it unchecked.
 */
#include "sim/scripts/HallScript.h"

#include "net/NET_CONFIG.h"
#include "sim/TestGameServer.h"
#include "sim/scripts/BodyWriter.h"
#include "sim/scripts/StateReplies.h"

#include <algorithm>
#include <optional>

namespace test_support {
namespace hall_script {

Bytes onlineBody(std::uint32_t total, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& rooms) {
    BodyWriter w;
    // The pair count is 16 bits wide and must match the pairs that follow, so at most 65,535 rooms
    // fit.
    w.num<std::uint8_t>(1).num(total).num(static_cast<std::uint16_t>(rooms.size()));
    for (const auto& [level, players] : rooms) w.num(level).num(players);
    return w.take();
}

Bytes reliefBody(std::uint64_t gold, std::int32_t times, std::int32_t timesPerDay) {
    return BodyWriter().num<std::uint8_t>(1).num(gold).num(times).num(timesPerDay).take();
}

Bytes signInBody(std::int32_t award) { return BodyWriter().num<std::uint8_t>(1).num(award).take(); }

Bytes refusedBody(std::uint32_t code) { return BodyWriter().num<std::uint8_t>(0).num(code).take(); }

Bytes rankBody(const std::vector<RankEntry>& entries) {
    BodyWriter w;
    w.num<std::uint8_t>(1).num(static_cast<std::uint16_t>(entries.size()));
    for (const RankEntry& e : entries)
        w.num(e.uid).cString(e.nickname).num(e.gender).cString(e.avatar).num(e.total).num(e.kind);
    return w.take();
}

// uid and gold are 16 bits wide here, unlike in the other bodies: passing 70,000 gold would narrow
// it to 4,464. None of the replies installed below uses this body.
Bytes presentGoldBody(std::uint16_t uid, std::uint8_t seat, std::uint16_t gold, std::int32_t current,
                      std::int32_t total, const std::string& description) {
    return BodyWriter().num(uid).num(seat).num(gold).num(current).num(total).cString(description).take();
}

// The returned state is the one the handlers read, so a caller can change amounts, limits or
// refusals between requests.
std::shared_ptr<State> installReplies(TestGameServer& server, std::shared_ptr<Ledger> ledger) {
    auto state = std::make_shared<State>();
    state->ledger = std::move(ledger);
    using Request = TestGameServer::Request;
    const StateReplies replies(server, state);
    replies.on(NET_CONFIG::MSG_REQ_QUERY_ONLINE, [](TestGameServer& s, State& st, const Request&) {
        if (st.refuseOnline) return s.send(NET_CONFIG::MSG_RESP_QUERY_ONLINE, refusedBody(*st.refuseOnline));
        s.send(NET_CONFIG::MSG_RESP_QUERY_ONLINE, onlineBody(st.onlineCount, st.roomCounts));
    });
    replies.on(NET_CONFIG::MSG_REQ_GET_HELP_GOLD, [](TestGameServer& s, State& st, const Request& q) {
        // The grant limit is tested before the ledger is touched. The counter sits in the state,
        // so all accounts draw on the same number of grants, and nothing here sets it back.
        if (st.reliefTimes >= st.reliefPerDay) return s.send(NET_CONFIG::MSG_RESP_GET_HELP_GOLD, refusedBody(1));
        // Tests and pays in one step on the account and returns the new gold, or nothing when
        // refused. With a relief of 2,000, an account with 1,500 goes to 3,500, while one with
        // exactly 2,000 is refused.
        const auto gold = st.ledger->with(st.ledger->uidOf(q.connection), [&](Account& a) -> std::optional<std::uint64_t> {
            if (a.gold >= st.reliefGold) return std::nullopt;
            return a.gold += st.reliefGold;
        });
        if (!gold) return s.send(NET_CONFIG::MSG_RESP_GET_HELP_GOLD, refusedBody(1));
        // Counted after the payment, so a refusal for too much gold uses up no grant, and before
        // the reply, which includes this one.
        ++st.reliefTimes;
        s.send(NET_CONFIG::MSG_RESP_GET_HELP_GOLD, reliefBody(*gold, st.reliefTimes, st.reliefPerDay));
    });
    replies.on(NET_CONFIG::MSG_REQ_SIGN_IN, [](TestGameServer& s, State& st, const Request& q) {
        // One flag serves the whole state: after the first award, a sign-in from any account is
        // refused.
        if (st.signedIn) return s.send(NET_CONFIG::MSG_RESP_LOGIN_REWARD_BOX, refusedBody(1));
        st.signedIn = true;
        const std::int32_t award = st.ledger->with(st.ledger->uidOf(q.connection), [&](Account& a) {
            const std::int32_t gold = st.signInAwardOf ? st.signInAwardOf(a) : st.signInAward;
            // A negative award adds nothing, so it can neither lower the gold nor wrap the
            // unsigned balance.
            a.gold += static_cast<std::uint64_t>(std::max(gold, 0));
            return gold;
        });
        s.send(NET_CONFIG::MSG_RESP_LOGIN_REWARD_BOX, signInBody(award));
    });
    replies.on(NET_CONFIG::MSG_REQ_SORT, [](TestGameServer& s, State& st, const Request&) {
        // Built anew for each request, so the ranking follows the current gold. Nicknames are made
        // from the uid.
        std::vector<RankEntry> entries;
        for (const auto& [uid, account] : st.ledger->accounts())
            entries.push_back({uid, "玩家" + std::to_string(uid), 1, "", account.gold, 0});
        // Gold of 500 for uid 7, 900 for uid 3 and 500 for uid 2 gives the order 3, 2, 7.
        std::stable_sort(entries.begin(), entries.end(), [](const RankEntry& a, const RankEntry& b) {
            return a.total != b.total ? a.total > b.total : a.uid < b.uid;
        });
        s.send(NET_CONFIG::MSG_RESP_SORT, rankBody(entries));
    });
    // Takes the request and sends nothing back.
    server.onRequest(NET_CONFIG::MSG_REQ_SIGN_DATA, [](TestGameServer&, const Request&) {});
    return state;
}

}  // namespace hall_script
}  // namespace test_support
