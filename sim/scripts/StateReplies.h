#pragma once
// The scripts keep what they answer from in a state the test holds (and may change between
// requests); a script's responders reach it only while the test still holds it.
//
//   const StateReplies replies(server, state);
//   replies.on(id, [](TestGameServer& s, State& st, const TestGameServer::Request& q) { ... });

#include <cstdint>
#include <memory>
#include <utility>

#include "sim/TestGameServer.h"

namespace test_support {

template <typename State>
class StateReplies {
public:
    StateReplies(TestGameServer& server, const std::shared_ptr<State>& state) : server_(server), state_(state) {}

    // Every request with this id runs handle(server, state, request) while the state lives;
    // once the test has dropped it, the request goes unanswered.
    template <typename Handle>
    void on(std::uint16_t requestId, Handle handle) const {
        server_.onRequest(requestId, [weak = state_, handle = std::move(handle)](
                                         TestGameServer& s, const TestGameServer::Request& request) {
            if (auto st = weak.lock()) handle(s, *st, request);
        });
    }

private:
    TestGameServer& server_;
    std::weak_ptr<State> state_;
};

}  // namespace test_support
