#pragma once
// Drives a FakeClock while real sockets do their work: each step advances fake time by
// one frame, gives the test a chance to poll its own servers, and sleeps a little real
// time so that the other side (kernel, server thread) can move. Stops when `done` holds
// or when the real-time limit is reached.

#include <functional>

#include "engine/Clock.h"

namespace test_support {

struct PumpOptions {
    double fakeStep = 1.0 / 30.0;
    double realLimitSeconds = 5.0;
    int realSleepMicros = 500;
    // While this holds, a step runs its frame without moving fake time.
    std::function<bool()> holdTime;
};

// Returns whether `done` became true within the real-time limit.
bool pumpUntil(engine::FakeClock& clock, const std::function<bool()>& done,
               const std::function<void()>& eachStep = {}, PumpOptions options = {});

// pumpUntil with fake time standing still while the game's HTTP client (tq::HTTP) has a
// transfer open: a loopback reply that a loaded machine holds up is never overtaken by its fake
// time-out, and timers still come due between transfers. The real-time limit is generous; it
// only ends a wait that would never finish. Not for waits that need a time-out to pass.
bool waitOverHttp(engine::FakeClock& clock, const std::function<bool()>& done,
                  const std::function<void()>& eachStep = {});

// Advances fake time by `fakeSeconds` in frame steps, with the same real pauses.
void pumpFor(engine::FakeClock& clock, double fakeSeconds, const std::function<void()>& eachStep = {},
             PumpOptions options = {});

}  // namespace test_support
