#pragma once
// Time sources. Everything in the client measures time on the scheduler, which the
// director advances from one of these clocks: RealClock in the running client,
// FakeClock in tests, so a test owns all time.

#include <functional>
#include <vector>

namespace engine {

class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since an arbitrary origin; never goes backwards.
    virtual double now() const = 0;
};

class RealClock final : public Clock {
public:
    double now() const override;
};

// A clock that only moves when a test says so. Whoever drives frames (the director)
// attaches a stepper; advance() moves time in steps no longer than maxStep() and calls
// every stepper after each step, so timers, actions and polls run as they would live.
class FakeClock final : public Clock {
public:
    using Stepper = std::function<void()>;

    double now() const override { return now_; }

    void advance(double seconds);
    void setMaxStep(double seconds) { maxStep_ = seconds; }
    double maxStep() const { return maxStep_; }

    int attach(Stepper stepper);
    void detach(int handle);

private:
    double now_ = 0.0;
    double maxStep_ = 1.0 / 30.0;
    int nextHandle_ = 1;
    std::vector<std::pair<int, Stepper>> steppers_;
};

}  // namespace engine
