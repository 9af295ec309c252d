/*
 * Pays a timed reward per account from the clock function it is given. Each one-byte request finds
 * or creates the player's entry, pays into the ledger if it is a claim that is due, and then
 * reports the countdown as it stands after that payment.
 */
#include "sim/scripts/OnlineRewardScript.h"

#include <cmath>

#include "net/NET_CONFIG.h"
#include "sim/TestGameServer.h"
#include "sim/scripts/BodyWriter.h"

namespace test_support::online_reward_script {

Bytes replyBody(const Reply& reply) {
    BodyWriter w;
    w.u8(reply.result).i32(reply.gold).i32(reply.seconds).u8(reply.isfinish);
    return w.take();
}

std::shared_ptr<State> installReplies(TestGameServer& server, std::shared_ptr<Ledger> ledger, Config config,
                                      std::function<double()> now) {
    auto state = std::make_shared<State>();
    state->config = config;
    // The handler holds the state weakly: once the caller drops it, requests get no reply.
    std::weak_ptr<State> weak = state;
    server.onRequest(NET_CONFIG::MSG_REQ_REWARD_COIN, [weak, ledger, now](TestGameServer& srv,
                                                                         const TestGameServer::Request& q) {
        auto st = weak.lock();
        if (!st || q.body.size() != 1) return;
        const std::int32_t uid = ledger->uidOf(q.connection);
        const double t = now();
        auto [it, fresh] = st->players.try_emplace(uid);
        State::Player& p = it->second;
        // The first request starts the countdown even if it is a claim, so with a positive
        // interval that claim is not paid.
        if (fresh) p.readyAt = t + st->config.interval;
        const bool left = p.paid < st->config.rewards;
        Reply r;
        if (q.body[0] == 1 && left && t >= p.readyAt) {
            ++p.paid;
            ledger->with(uid, [&](Account& a) { a.gold += static_cast<std::uint64_t>(st->config.gold); });
            p.readyAt = t + st->config.interval;
            r.result = 1;
            r.gold = st->config.gold;
        }
        const bool more = p.paid < st->config.rewards;
        // Rounding up keeps the reply from showing 0 early: with 0.2 seconds left it says 1.
        r.seconds = more ? static_cast<std::int32_t>(std::ceil(std::max(0.0, p.readyAt - t))) : 0;
        r.isfinish = more ? 1 : 0;
        srv.send(NET_CONFIG::MSG_RESP_REWARD_COIN, replyBody(r));
    });
    return state;
}

}  // namespace test_support::online_reward_script
