#pragma once
// The one scheduler of the frame loop: timers (one-shot and repeating) and per-frame
// update callbacks, optionally owned by a target (a node) that can be paused, resumed
// and cleaned up as a whole. Time is the scheduler's own: the sum of the dt values
// given to update(), so a FakeClock driving the director controls it entirely.
//
// Timers due within one update() fire in the order of their due times, each seeing
// now() equal to its own due time, so a timer scheduled from a timer fires in the same
// update when it falls due before its end.

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace engine {

using TimerHandle = std::uint64_t;  // 0 never names a timer

class Scheduler {
public:
    using Callback = std::function<void(double dt)>;
    static constexpr unsigned kRepeatForever = std::numeric_limits<unsigned>::max();

    double now() const { return now_; }

    // First call after `delay` (the interval when delay < 0), then every `interval`,
    // `repeat` more times (kRepeatForever: until unscheduled). The callback gets the
    // time since its previous call (or since scheduling, for the first).
    TimerHandle schedule(Callback callback, double interval, unsigned repeat = kRepeatForever,
                         double delay = -1.0, const void* target = nullptr);
    TimerHandle scheduleOnce(std::function<void()> callback, double delay,
                             const void* target = nullptr);
    // Called every update() with its dt, lower priority first, after the timers.
    TimerHandle scheduleUpdate(Callback callback, int priority = 0, const void* target = nullptr);

    void unschedule(TimerHandle handle);  // harmless for fired, stopped or unknown handles
    void unscheduleAllFor(const void* target);
    bool isScheduled(TimerHandle handle) const;

    // A paused target's timers keep their remaining time and its updates are skipped.
    void pauseTarget(const void* target);
    void resumeTarget(const void* target);
    bool isTargetPaused(const void* target) const;

    void update(double dt);
    // Moves to an absolute time (the director keeps the scheduler on its clock this way).
    void advanceTo(double time) { update(time - now_); }

    // Drops every timer and update and sets the time back to 0 (tests).
    void reset();

private:
    struct Timer {
        Callback callback;
        double interval = 0;
        unsigned remaining = 0;  // calls left after the next one
        double due = 0;
        double lastFired = 0;
        double pausedLeft = -1;  // time left while its target is paused
        const void* target = nullptr;
    };
    struct Update {
        TimerHandle handle;
        int priority;
        std::uint64_t order;
        Callback callback;
        const void* target;
        bool dead = false;
    };
    using DueKey = std::pair<double, TimerHandle>;

    void removeTimer(TimerHandle handle);

    double now_ = 0.0;
    TimerHandle nextHandle_ = 1;
    std::unordered_map<TimerHandle, Timer> timers_;
    std::set<DueKey> due_;
    std::vector<Update> updates_;
    bool updatesSorted_ = true;
    bool inUpdates_ = false;
    std::unordered_set<const void*> paused_;
};

}  // namespace engine
