#pragma once
// `NumberRoller`: counts a label's text from one whole number to another. Up to
// `total_times` apart the count shows every number on the way. Further apart it runs fast in
// `total_times` even steps, then, when one step is more than `slow_steps`, jumps to
// `slow_steps` short of where the next step would land, and counts the rest one by one. Each
// value is shown as `formatString_` ("%s" takes the formatted number) for `step_time`.
//
// The values come from floors of running double-precision sums, one addition after the other,
// so they are exactly what values() gives.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <engine/Label.h>

namespace tq {

class NumberRoller {
public:
    using FormatHandler = std::function<std::string(std::int64_t value)>;

    static constexpr int kTotalTimes = 17;
    static constexpr int kSlowSteps = 4;
    static constexpr double kStepTime = 0.05;

    // The value sequence of a count.
    static std::vector<std::int64_t> values(std::int64_t from, std::int64_t to, int totalTimes = kTotalTimes,
                                            int slowSteps = kSlowSteps);
    // The format handler is the client's thousands formatter (1234567 -> "1,234,567").
    NumberRoller();

    // Absent arguments keep the current setting.
    NumberRoller& setSlowSteps(std::optional<int> number);
    NumberRoller& setStepTime(std::optional<double> seconds);
    NumberRoller& setTotalTimes(std::optional<int> times);
    NumberRoller& setFormatString(std::optional<std::string> str);
    NumberRoller& setFormatHandler(FormatHandler handler);  // an empty one changes nothing

    // The text shown for a value.
    std::string text(std::int64_t value) const;

    // Stops the label's running actions and runs the count on it as one sequence. Nothing
    // without a label.
    void run(const std::shared_ptr<engine::Label>& label, std::int64_t from = 0, std::int64_t to = 0) const;
    void run(const std::shared_ptr<engine::LabelAtlas>& label, std::int64_t from = 0, std::int64_t to = 0) const;

    int totalTimes() const { return totalTimes_; }
    int slowSteps() const { return slowSteps_; }
    double stepTime() const { return stepTime_; }
    const std::string& formatString() const { return formatString_; }

private:
    void runOn(const std::shared_ptr<engine::Node>& label, std::function<void(const std::string&)> show,
               std::int64_t from, std::int64_t to) const;

    int totalTimes_ = kTotalTimes;
    int slowSteps_ = kSlowSteps;
    double stepTime_ = kStepTime;
    std::string formatString_ = "%s";
    FormatHandler formatHandler_;
};

}  // namespace tq
