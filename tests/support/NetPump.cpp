/*
 * Alternates fake-clock frames with short real sleeps, so that timers and real sockets make
 * progress in the same test. pumpUntil ends on a condition or a real-time limit, waitOverHttp
 * calls it with a hold on fake time, and pumpFor ends on fake time alone.
 */
#include "support/NetPump.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "tq_framework/net/HTTP.h"

namespace test_support {

bool pumpUntil(engine::FakeClock& clock, const std::function<bool()>& done,
               const std::function<void()>& eachStep, PumpOptions options) {
    using namespace std::chrono;
    const auto limit = steady_clock::now() + duration<double>(options.realLimitSeconds);
    while (!done()) {
        // The condition is tested first, so one that already holds returns true without running a
        // frame.
        if (steady_clock::now() > limit) return false;
        // A zero advance still runs a frame, and the HTTP client polls curl in it.
        clock.advance(options.holdTime && options.holdTime() ? 0.0 : options.fakeStep);
        if (eachStep) eachStep();
        std::this_thread::sleep_for(microseconds(options.realSleepMicros));
    }
    return true;
}

bool waitOverHttp(engine::FakeClock& clock, const std::function<bool()>& done,
                  const std::function<void()>& eachStep) {
    PumpOptions options;
    options.realLimitSeconds = 60;
    options.holdTime = [] { return tq::HTTP::client().activeCount() > 0; };
    return pumpUntil(clock, done, eachStep, std::move(options));
}

void pumpFor(engine::FakeClock& clock, double fakeSeconds, const std::function<void()>& eachStep,
             PumpOptions options) {
    const double end = clock.now() + fakeSeconds;
    // Reads neither realLimitSeconds nor holdTime. The last step is cut to the remainder: 0.05 s
    // at 1/30 runs about 0.033, then 0.017. The 1e-9 keeps a rounding remainder from adding a
    // frame.
    while (clock.now() < end - 1e-9) {
        clock.advance(std::min(options.fakeStep, end - clock.now()));
        if (eachStep) eachStep();
        std::this_thread::sleep_for(std::chrono::microseconds(options.realSleepMicros));
    }
}

}  // namespace test_support
