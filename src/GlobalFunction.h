#pragma once
// The broadcast queue: horn notices of other players and the operator's system broadcasts wait
// here and are shown one per 2 s tick on the ticker of the running screen (the lobby's, the
// slot machine's or the card table's), or later while the broadcast shown holds the ticker
// (`displaytime` of `game`, in ticks). Every broadcast shown is kept in `broadRecord` of `game`
// (the last MAX_BROAD_RECORD); the card table's chat lines are kept in `chatRecord`.
//
// The tick runs for the whole run once start() is called at start-up; reset() is for tests.

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>

#include <nlohmann/json.hpp>

namespace engine {
class Scheduler;
}

namespace GlobalFunction {

using Record = nlohmann::json;

inline constexpr double TICK_TIME = 2.0;
inline constexpr std::size_t MAX_BROAD_RECORD = 20;
inline constexpr std::size_t MAX_CHAT_RECORD = 30;  // the chat record holds one more than this

// Starts the repeating 2 s tick (without a scheduler: the director's). A second call does nothing.
void start();
void start(engine::Scheduler& scheduler);
// Stops the tick and empties the queue and the deferred calls (tests).
void reset();
void init();

// With a position (counted from 1, as the poll passes 1 for urgent broadcasts), inserts the
// record there; without one, appends it.
void onBroadcast(const Record& record, std::optional<int> position = std::nullopt);
// Records the broadcast and shows it on the running screen's ticker at once.
void LoadBroadcast(const Record& record);
void addBroadRecord(const Record& record);
void addChatRecord(const Record& record);
// The tick: while displaytime of `game` is above 0 lowers it by one; otherwise shows the first
// waiting record.
void _update();

// The tickers belong to the screens: the app fills this in at start-up; until then a broadcast
// is only recorded.
struct Hooks {
    // Shows the record on the running screen's ticker (the lobby's, the slot machine's or the
    // card table's) and tells an open broadcast-record dialog.
    std::function<void(const Record& record)> show;
};
Hooks& hooks();

const std::deque<Record>& queue();
// The login screen empties the queue (the records stay).
void clearQueue();

// Deferred calls, each {function, first argument, second argument}, run front to back until empty.
using DelayedCall = std::function<void(const nlohmann::json&, const nlohmann::json&)>;
struct DelayEntry {
    DelayedCall function;
    nlohmann::json first;
    nlohmann::json second;
};
std::deque<DelayEntry>& delayCallBackFun();
std::deque<DelayEntry>& delayEntryCallBackFun();
void onDelayCallBackFun();
void onDelayEntryCallBackFun();

}  // namespace GlobalFunction
