#pragma once
// Tasks as the game server plays them: the task-list reply (each task's id and state), the
// claim reply and the daily refresh notice, written field by field in the order the client
// reads them; and scripted replies that keep each task's state on the server side, so that
// an accepted claim turns the task to state 2 for the next list.
//
//   auto tasks = task_script::installReplies(server);
//   tasks->states = {{1100, 1}, {1101, 0}};
//   tasks->refuseWith = 34;  // claims are refused with that result

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "libs/Bytes.h"

namespace test_support {

class TestGameServer;

namespace task_script {

struct TaskState {
    std::uint32_t taskid = 0;
    std::uint8_t state = 0;
};

struct Refresh {  // 614
    std::uint8_t lead = 0;        // not read by the client
    std::int32_t loginTime = 0;   // not read by the client
    std::uint16_t loginDays = 0;
    std::uint8_t treasuresLeft = 0;
    std::uint8_t spare = 0;       // not read by the client
    std::int32_t wonToday = 0;
    std::int32_t playedToday = 0;
    std::uint8_t freeDraws = 0;
};

Bytes taskListBody(const std::vector<TaskState>& states);  // 24599
Bytes bonusBody(std::uint8_t result, std::uint64_t gold);  // 24600; gold only with result 1
Bytes refreshBody(const Refresh& notice);                  // 614

struct State {
    std::vector<TaskState> states;            // sent in this order
    std::int64_t gold = 0;                    // own gold before the next accepted claim
    std::optional<std::uint8_t> refuseWith;   // result of refused claims
    std::vector<std::int32_t> claims;         // task ids of the claims received
    int listRequests = 0;
};

// 23 -> 24599 with the states; 24 -> 24600: unless refuseWith is set, a claim of a task in
// state 1 is accepted (the gold rises by reward, the task turns to state 2); any other claim
// is refused with refuseWith, or 34 (not done) when none is set.
std::shared_ptr<State> installReplies(TestGameServer& server, std::int64_t reward = 0);

}  // namespace task_script
}  // namespace test_support
