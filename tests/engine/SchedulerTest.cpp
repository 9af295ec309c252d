/*
 * Checks the scheduler's timers and per-frame updates by moving its time by hand, and the fake
 * clock that can drive it. Timers run in order of due time within one update, and now() gives that
 * due time inside their callbacks. Updates run once per pass in priority order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Clock.h"
#include "engine/Scheduler.h"

using engine::FakeClock;
using engine::Scheduler;

TEST(Scheduler, RepeatingTimerFiresOnEachIntervalEvenWithinOneLongUpdate) {
    Scheduler s;
    std::vector<double> at;
    s.schedule([&](double) { at.push_back(s.now()); }, 1.0);
    s.update(3.5);
    // Exact comparison works here because whole numbers have no rounding error as doubles.
    EXPECT_EQ(at, (std::vector<double>{1.0, 2.0, 3.0}));
}

TEST(Scheduler, TimersFireInDueOrderAndTimersScheduledByTimersFireWhenDue) {
    Scheduler s;
    std::vector<std::string> order;
    s.scheduleOnce([&] {
        // Keeps "0.5" of "0.500000". The timer scheduled here counts from 0.5, not from the
        // update's end, so it is due at 0.8.
        order.push_back("a@" + std::to_string(s.now()).substr(0, 3));
        s.scheduleOnce([&] { order.push_back("c@" + std::to_string(s.now()).substr(0, 3)); }, 0.3);
    }, 0.5);
    s.scheduleOnce([&] { order.push_back("b@" + std::to_string(s.now()).substr(0, 3)); }, 0.6);
    s.update(1.0);
    EXPECT_EQ(order, (std::vector<std::string>{"a@0.5", "b@0.6", "c@0.8"}));
}

TEST(Scheduler, RepeatCountAndUnscheduleFromOwnCallback) {
    Scheduler s;
    int calls = 0;
    s.schedule([&](double) { ++calls; }, 0.1, 2);  // first call plus two repeats
    engine::TimerHandle self = 0;
    int selfCalls = 0;
    // The handle is captured by reference, as it is assigned only after the lambda is made.
    self = s.schedule([&](double) {
        if (++selfCalls == 2) s.unschedule(self);
    }, 0.1);
    s.update(1.0);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(selfCalls, 2);
    EXPECT_FALSE(s.isScheduled(self));
    s.unschedule(self);  // stopping a stopped timer is harmless
}

TEST(Scheduler, PausedTargetKeepsRemainingTimeAndCleanupDropsEverything) {
    Scheduler s;
    // Only its address is used, to group the timer and the update under one target.
    int owner = 0;
    int fired = 0, updates = 0;
    s.scheduleOnce([&] { ++fired; }, 1.0, &owner);
    s.scheduleUpdate([&](double) { ++updates; }, 0, &owner);
    // Leaves 0.6 of the timer. The paused 5.0 do not count, the next 0.5 leaves 0.1, and the final
    // 0.11 passes it.
    s.update(0.4);
    s.pauseTarget(&owner);
    s.update(5.0);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(updates, 1);
    s.resumeTarget(&owner);
    s.update(0.5);
    EXPECT_EQ(fired, 0);
    s.update(0.11);
    EXPECT_EQ(fired, 1);

    s.schedule([&](double) { ++fired; }, 0.1, Scheduler::kRepeatForever, -1, &owner);
    s.unscheduleAllFor(&owner);
    int before = updates;
    s.update(1.0);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(updates, before);
}

TEST(Scheduler, UpdatesRunByPriorityAndOnesAddedDuringAPassWaitForTheNext) {
    Scheduler s;
    std::vector<int> order;
    s.scheduleUpdate([&](double) { order.push_back(2); }, 2);
    s.scheduleUpdate([&](double) {
        order.push_back(1);
        // Adds the update once: in the second pass the new one runs first, so the size is already
        // 2 here. Its priority of -1 would put it ahead of both, yet it waits for that pass.
        if (order.size() == 1) s.scheduleUpdate([&](double) { order.push_back(3); }, -1);
    }, 1);
    s.update(0.1);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    order.clear();
    s.update(0.1);
    EXPECT_EQ(order, (std::vector<int>{3, 1, 2}));
}

TEST(FakeClock, AdvanceStepsAttachedDriversInBoundedSteps) {
    FakeClock clock;
    Scheduler s;
    int frames = 0;
    clock.attach([&] {
        s.advanceTo(clock.now());
        ++frames;
    });
    int fired = 0;
    s.schedule([&](double) { ++fired; }, 0.25);
    clock.advance(1.0);
    EXPECT_EQ(fired, 4);
    // One second is split into steps of 1/30, each calling the attached driver once.
    EXPECT_EQ(frames, 30);
    EXPECT_NEAR(s.now(), 1.0, 1e-9);
}

// Firing for as long as it is due would never end, as its due time does not move on.
TEST(Scheduler, ZeroIntervalTimerFiresOncePerUpdate) {
    Scheduler s;
    int calls = 0;
    s.schedule([&](double) { ++calls; }, 0.0);
    s.update(1.0);
    s.update(1.0);
    EXPECT_EQ(calls, 2);
}
