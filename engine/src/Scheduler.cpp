/*
 * Runs timed callbacks in order of due time, then per-frame callbacks in order of priority, on a
 * clock that moves forward in update(). timers_ holds the timers and due_ is the sorted index of
 * those waiting to fire; a timer of a paused target is out of due_ and keeps its remaining time in
 * pausedLeft, which is negative otherwise. Per-frame callbacks live in updates_ and are marked
 * dead when removed, to be erased after the pass.
 */
#include "engine/Scheduler.h"

#include <algorithm>

#include "engine/ErrorBoundary.h"

namespace engine {

TimerHandle Scheduler::schedule(Callback callback, double interval, unsigned repeat, double delay,
                                const void* target) {
    TimerHandle handle = nextHandle_++;
    Timer t;
    t.callback = std::move(callback);
    t.interval = interval;
    t.remaining = repeat;
    // A negative delay means that the first call comes after one interval.
    t.due = now_ + (delay < 0 ? interval : delay);
    t.lastFired = now_;
    t.target = target;
    if (target && paused_.count(target)) {
        t.pausedLeft = t.due - now_;
    } else {
        due_.insert({t.due, handle});
    }
    timers_.emplace(handle, std::move(t));
    return handle;
}

TimerHandle Scheduler::scheduleOnce(std::function<void()> callback, double delay, const void* target) {
    return schedule([cb = std::move(callback)](double) { cb(); }, delay, 0, delay, target);
}

TimerHandle Scheduler::scheduleUpdate(Callback callback, int priority, const void* target) {
    TimerHandle handle = nextHandle_++;
    // The handle doubles as the order, so equal priorities run in the order they were scheduled.
    updates_.push_back(Update{handle, priority, handle, std::move(callback), target});
    updatesSorted_ = false;
    return handle;
}

void Scheduler::removeTimer(TimerHandle handle) {
    auto it = timers_.find(handle);
    if (it == timers_.end()) return;
    // The index is searched by due time and handle, so due may change only while the timer is out
    // of due_.
    if (it->second.pausedLeft < 0) due_.erase({it->second.due, handle});
    timers_.erase(it);
}

void Scheduler::unschedule(TimerHandle handle) {
    if (timers_.count(handle)) {
        removeTimer(handle);
        return;
    }
    // Marked, not erased: update() may be walking this list by index.
    for (auto& u : updates_)
        if (u.handle == handle) u.dead = true;
}

void Scheduler::unscheduleAllFor(const void* target) {
    if (!target) return;
    // Collected first, as removeTimer erases from the map walked here.
    std::vector<TimerHandle> doomed;
    for (auto& [handle, t] : timers_)
        if (t.target == target) doomed.push_back(handle);
    for (auto h : doomed) removeTimer(h);
    for (auto& u : updates_)
        if (u.target == target) u.dead = true;
    paused_.erase(target);
}

bool Scheduler::isScheduled(TimerHandle handle) const {
    if (timers_.count(handle)) return true;
    return std::any_of(updates_.begin(), updates_.end(),
                       [handle](const Update& u) { return u.handle == handle && !u.dead; });
}

void Scheduler::pauseTarget(const void* target) {
    if (!target || !paused_.insert(target).second) return;
    for (auto& [handle, t] : timers_) {
        if (t.target != target || t.pausedLeft >= 0) continue;
        due_.erase({t.due, handle});
        // Due at 12 when paused at 10 leaves 2; resumed at 30, it is due at 32.
        t.pausedLeft = std::max(0.0, t.due - now_);
    }
}

void Scheduler::resumeTarget(const void* target) {
    if (!target || !paused_.erase(target)) return;
    for (auto& [handle, t] : timers_) {
        if (t.target != target || t.pausedLeft < 0) continue;
        t.due = now_ + t.pausedLeft;
        t.pausedLeft = -1;
        due_.insert({t.due, handle});
    }
}

bool Scheduler::isTargetPaused(const void* target) const { return paused_.count(target) > 0; }

void Scheduler::update(double dt) {
    if (dt < 0) dt = 0;
    const double end = now_ + dt;
    std::vector<TimerHandle> everyUpdate;

    // Sums of frame times are inexact; a timer due within a nanosecond of the end is due now.
    while (!due_.empty() && due_.begin()->first <= end + 1e-9) {
        auto [due, handle] = *due_.begin();
        due_.erase(due_.begin());
        Timer& t = timers_.at(handle);
        // The clock stops at each due time, so a callback sees the moment it was due rather than
        // the end of the frame.
        now_ = std::max(now_, due);
        double elapsed = now_ - t.lastFired;
        t.lastFired = now_;
        Callback callback = t.callback;  // the timer may be removed by its own callback
        if (t.remaining == 0) {
            timers_.erase(handle);
        } else {
            if (t.remaining != kRepeatForever) --t.remaining;
            if (t.interval > 0) {
                // Counted from the due time, not the end of the frame: an interval of 0.1 fires
                // three times in a first frame of 0.35, with no drift.
                t.due = due + t.interval;
                due_.insert({t.due, handle});
            } else {
                // An interval of 0 means once per update, never a busy loop within one.
                t.due = end;
                everyUpdate.push_back(handle);
            }
        }
        errors::guard("timer", [&] { callback(elapsed); });
    }
    for (TimerHandle handle : everyUpdate) {
        // A callback may have removed or paused the timer meanwhile.
        auto it = timers_.find(handle);
        if (it != timers_.end() && it->second.pausedLeft < 0) due_.insert({it->second.due, handle});
    }
    now_ = std::max(now_, end);

    if (!updatesSorted_ && !inUpdates_) {
        std::stable_sort(updates_.begin(), updates_.end(), [](const Update& a, const Update& b) {
            return a.priority != b.priority ? a.priority < b.priority : a.order < b.order;
        });
        updatesSorted_ = true;
    }
    inUpdates_ = true;
    // Updates added during this pass wait for the next frame.
    const size_t count = updates_.size();
    // Walked by index and with a copied callback, since a callback may add updates and move the
    // vector's storage.
    for (size_t i = 0; i < count; ++i) {
        if (updates_[i].dead || (updates_[i].target && paused_.count(updates_[i].target))) continue;
        Callback callback = updates_[i].callback;
        errors::guard("update", [&] { callback(dt); });
    }
    inUpdates_ = false;
    std::erase_if(updates_, [](const Update& u) { return u.dead; });
}

// nextHandle_ keeps counting, so a handle from before the reset does not match a later timer.
void Scheduler::reset() {
    timers_.clear();
    due_.clear();
    updates_.clear();
    paused_.clear();
    now_ = 0.0;
}

}  // namespace engine
