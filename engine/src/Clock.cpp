#include "engine/Clock.h"

#include <algorithm>
#include <chrono>

namespace engine {

double RealClock::now() const {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void FakeClock::advance(double seconds) {
    const double target = now_ + std::max(0.0, seconds);
    // A zero advance still runs one frame so that due work and deferred changes happen.
    do {
        now_ = target - now_ > maxStep_ + 1e-12 ? now_ + maxStep_ : target;
        auto steppers = steppers_;  // a stepper may detach itself
        for (auto& [handle, stepper] : steppers) stepper();
    } while (now_ < target);
}

int FakeClock::attach(Stepper stepper) {
    steppers_.emplace_back(nextHandle_, std::move(stepper));
    return nextHandle_++;
}

void FakeClock::detach(int handle) {
    std::erase_if(steppers_, [handle](const auto& s) { return s.first == handle; });
}

}  // namespace engine
