/*
 * Plays the task side of the game server: builds the reply bodies and registers handlers for the
 * list and claim requests. Both handlers work on one State, which the caller also gets back. A
 * list request sends the states as they stand, and an accepted claim changes them, so the next
 * list shows the result. Setting refuseWith between requests changes how later claims are
 * answered.
 */
#include "sim/scripts/TaskScript.h"

#include "net/NET_CONFIG.h"
#include "sim/TestGameServer.h"
#include "sim/scripts/BodyReader.h"
#include "sim/scripts/BodyWriter.h"
#include "sim/scripts/StateReplies.h"

namespace test_support::task_script {

namespace {

constexpr std::uint8_t NOT_DONE = 34;

// A body that parseWhole rejects gives id 0, which is still recorded in claims.
std::int32_t taskIdOf(const Bytes& body) {
    return parseWhole(body, [](QXByteArray& r) { return r.readInt(); }).value_or(0);
}

}  // namespace

Bytes taskListBody(const std::vector<TaskState>& states) {
    BodyWriter w;
    // The count is 16 bits wide, so a list must not exceed 65535 tasks.
    w.num(static_cast<std::uint16_t>(states.size()));
    for (const TaskState& s : states) w.num(s.taskid).num(s.state);
    return w.take();
}

Bytes bonusBody(std::uint8_t result, std::uint64_t gold) { return resultAndGoldBody(result, gold); }

Bytes refreshBody(const Refresh& n) {
    return BodyWriter()
        .num(n.lead)
        .num(n.loginTime)
        .num(n.loginDays)
        .num(n.treasuresLeft)
        .num(n.spare)
        .num(n.wonToday)
        .num(n.playedToday)
        .num(n.freeDraws)
        .take();
}

std::shared_ptr<State> installReplies(TestGameServer& server, std::int64_t reward) {
    auto state = std::make_shared<State>();
    using Request = TestGameServer::Request;
    const StateReplies replies(server, state);
    replies.on(NET_CONFIG::MSG_REQ_TASK_LIST, [](TestGameServer& server, State& s, const Request&) {
        ++s.listRequests;
        server.send(NET_CONFIG::MSG_RESP_TASK_LIST, taskListBody(s.states));
    });
    replies.on(NET_CONFIG::MSG_REQ_RECV_TASK_BONUS, [reward](TestGameServer& server, State& s, const Request& request) {
        const std::int32_t id = taskIdOf(request.body);
        s.claims.push_back(id);
        for (TaskState& t : s.states) {
            // With {1100, 1} and reward 50, the first claim of 1100 sets state 2 and sends the new
            // total, 50 from a start of 0. A second claim finds state 2 and falls through to the
            // refusal.
            if (static_cast<std::int32_t>(t.taskid) != id || t.state != 1 || s.refuseWith) continue;
            t.state = 2;
            s.gold += reward;
            server.send(NET_CONFIG::MSG_RESP_RECV_TASK_BONUS, bonusBody(1, static_cast<std::uint64_t>(s.gold)));
            return;
        }
        server.send(NET_CONFIG::MSG_RESP_RECV_TASK_BONUS, bonusBody(s.refuseWith.value_or(NOT_DONE), 0));
    });
    return state;
}

}  // namespace task_script
