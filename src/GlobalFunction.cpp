/*
 * Feeds broadcasts to the screen one at a time and keeps bounded histories. onBroadcast fills the
 * queue, the scheduled _update takes the front record, and LoadBroadcast stores it and passes it
 * to the show hook. The queue, the deferred calls and the timer handle share one State, while the
 * histories and displaytime live in `game`. The deferred calls do not depend on the tick: they run
 * when their drain function is called.
 */
#include "GlobalFunction.h"

#include <algorithm>
#include <exception>
#include <memory>

#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Scheduler.h"
#include "game.h"

namespace GlobalFunction {

namespace {

// Everything that reset() clears. The hooks are held apart from it and survive a reset.
struct State {
    std::deque<Record> queue;
    std::deque<DelayEntry> delayCalls;
    std::deque<DelayEntry> delayEntryCalls;
    engine::Scheduler* scheduler = nullptr;
    engine::TimerHandle tick = 0;
};

State& state() {
    static State s;
    return s;
}

// Removes at most one old entry before adding, so a growing list settles at dropWhenAbove + 1:
// with 19, a list of 20 drops to 19 and ends at 20 again. That is why addBroadRecord passes its
// maximum less one.
void appendBounded(nlohmann::json& list, const Record& record, std::size_t dropWhenAbove) {
    if (!list.is_array()) list = nlohmann::json::array();
    if (list.size() > dropWhenAbove) list.erase(list.begin());
    list.push_back(record);
}

void drain(std::deque<DelayEntry>& calls) {
    while (!calls.empty()) {
        // Taken off the list before it runs, so the function may add calls to the same list. Those
        // run in this same loop, and a call that keeps adding itself would never let it end.
        DelayEntry entry = std::move(calls.front());
        calls.pop_front();
        if (entry.function) entry.function(entry.first, entry.second);
    }
}

}  // namespace

Hooks& hooks() {
    static Hooks h;
    return h;
}

void start() { start(engine::Director::instance().scheduler()); }

void start(engine::Scheduler& scheduler) {
    State& s = state();
    if (s.scheduler && s.scheduler->isScheduled(s.tick)) return;
    s.scheduler = &scheduler;
    s.tick = scheduler.schedule([](double) { _update(); }, TICK_TIME);
}

void reset() {
    State& s = state();
    // The handle is lost when State is replaced, so the timer has to be stopped first.
    if (s.scheduler) s.scheduler->unschedule(s.tick);
    s = State{};
}

void init() {}

void onBroadcast(const Record& record, std::optional<int> position) {
    auto& queue = state().queue;
    if (!position) {
        queue.push_back(record);
        return;
    }
    // With three records waiting, position 1 gives index 0, position 3 gives 2, and position 9 is
    // held to 3, the end. Positions below 1 go to the front.
    const auto at = static_cast<std::size_t>(std::clamp<long long>(*position - 1, 0, static_cast<long long>(queue.size())));
    queue.insert(queue.begin() + static_cast<std::ptrdiff_t>(at), record);
}

void LoadBroadcast(const Record& record) {
    addBroadRecord(record);
    // The record is already in the history here, so a hook that throws costs only the display and
    // the tick carries on.
    try {
        if (hooks().show) hooks().show(record);
    } catch (const std::exception& e) {
        ENGINE_LOG(Error) << "broadcast not shown: " << e.what();
    }
}

void addBroadRecord(const Record& record) { appendBounded(game.broadRecord, record, MAX_BROAD_RECORD - 1); }

void addChatRecord(const Record& record) { appendBounded(game.chatRecord, record, MAX_CHAT_RECORD); }

void _update() {
    // The tick that lowers the count to 0 shows nothing yet: from 2, two ticks are used up and the
    // third shows the next record.
    if (game.displaytime > 0) {
        game.displaytime -= 1;
        return;
    }
    auto& queue = state().queue;
    if (queue.empty()) return;
    Record record = std::move(queue.front());
    queue.pop_front();
    LoadBroadcast(record);
}

const std::deque<Record>& queue() { return state().queue; }

void clearQueue() { state().queue.clear(); }

std::deque<DelayEntry>& delayCallBackFun() { return state().delayCalls; }
std::deque<DelayEntry>& delayEntryCallBackFun() { return state().delayEntryCalls; }
void onDelayCallBackFun() { drain(state().delayCalls); }
void onDelayEntryCallBackFun() { drain(state().delayEntryCalls); }

}  // namespace GlobalFunction
