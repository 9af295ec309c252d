#pragma once
// The online reward as the game server plays it (request 119, reply 24697): each account
// earns `rewards` payments of `gold`, one every `interval` seconds of `now` from its first
// query. A query (getReward 0) answers the seconds left; a claim (1) pays once the time is
// up, in the ledger, and starts the next countdown; after the last payment the reply says no
// reward is left (isfinish 0).
//
//   auto state = online_reward_script::installReplies(server, ledger, {.interval = 600}, now);

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "libs/Bytes.h"
#include "sim/Ledger.h"

namespace test_support {

class TestGameServer;

namespace online_reward_script {

struct Config {
    double interval = 600;
    int rewards = 3;
    std::int32_t gold = 500;
};

struct Reply {  // 24697
    std::uint8_t result = 0;
    std::int32_t gold = 0;
    std::int32_t seconds = 0;
    std::uint8_t isfinish = 1;
};
Bytes replyBody(const Reply& reply);

struct State {
    struct Player {
        double readyAt = 0;
        int paid = 0;
    };
    Config config;
    std::map<std::int32_t, Player> players;  // by uid, from the first query
};

std::shared_ptr<State> installReplies(TestGameServer& server, std::shared_ptr<Ledger> ledger, Config config,
                                      std::function<double()> now);

}  // namespace online_reward_script
}  // namespace test_support
