/*
 * Turns a change of number into a timed run of label texts. The setters adjust the settings and
 * return the object for chaining. run() supplies the callback that writes to the label, and
 * runOn() takes the sequence from values(), passes each value through text() and queues the result
 * as actions on the label.
 */
#include "tq_framework/NumberRoller.h"

#include <cmath>
#include <cstdlib>

#include <engine/Actions.h>

#include "utils/Format.h"

namespace tq {

// From 0 to 170 with the defaults a step is 10: the fast part gives 0, 10 and so on to 160, the
// jump gives 160 + 10 - 4 = 166, and the slow part counts 166 to 170. The slow part starts at the
// value just pushed, so 166 appears twice.
std::vector<std::int64_t> NumberRoller::values(std::int64_t from, std::int64_t to, int totalTimes, int slowSteps) {
    const std::int64_t d = to - from;
    const std::int64_t s = d < 0 ? -1 : 1;
    std::vector<std::int64_t> out;
    auto countTo = [&](std::int64_t start) {
        for (std::int64_t v = start; s > 0 ? v <= to : v >= to; v += s) out.push_back(v);
    };
    // Equal ends also land here and give that one number; a totalTimes of 0 must not reach the
    // division below.
    if (totalTimes < 1 || std::llabs(d) <= totalTimes) {
        countTo(from);
        return out;
    }
    const double q = static_cast<double>(d) / totalTimes;
    double t = static_cast<double>(from);
    out.push_back(from);
    for (int i = 1; i < totalTimes; ++i) {
        t += q;
        out.push_back(static_cast<std::int64_t>(std::floor(t)));
    }
    // Smaller steps need no jump: 0 to 34 goes by 2 up to 32, then counts 32, 33, 34.
    if (std::fabs(q) > slowSteps) {
        t = t + q - static_cast<double>(s * slowSteps);
        out.push_back(static_cast<std::int64_t>(std::floor(t)));
    }
    countTo(static_cast<std::int64_t>(std::floor(t)));
    return out;
}

// text() calls the handler unchecked, so one must be present from the start.
NumberRoller::NumberRoller() : formatHandler_(&::utils::thousands) {}

NumberRoller& NumberRoller::setSlowSteps(std::optional<int> number) {
    if (number) slowSteps_ = *number;
    return *this;
}

NumberRoller& NumberRoller::setStepTime(std::optional<double> seconds) {
    if (seconds) stepTime_ = *seconds;
    return *this;
}

NumberRoller& NumberRoller::setTotalTimes(std::optional<int> times) {
    if (times) totalTimes_ = *times;
    return *this;
}

NumberRoller& NumberRoller::setFormatString(std::optional<std::string> str) {
    if (str) formatString_ = std::move(*str);
    return *this;
}

NumberRoller& NumberRoller::setFormatHandler(FormatHandler handler) {
    if (handler) formatHandler_ = std::move(handler);
    return *this;
}

// The format string filled like printf with one text argument: the first "%s" takes the
// formatted number and "%%" is a percent sign. The string is never handed to printf itself.
std::string NumberRoller::text(std::int64_t value) const {
    const std::string number = formatHandler_(value);
    std::string out;
    bool filled = false;
    for (std::size_t i = 0; i < formatString_.size(); ++i) {
        const char c = formatString_[i];
        if (c == '%' && i + 1 < formatString_.size()) {
            const char next = formatString_[i + 1];
            if (next == '%') {
                out += '%';
                ++i;
                continue;
            }
            // A second %s is copied as it stands: "%s/%s" with 5 gives "5/%s". So are other
            // sequences and a lone % at the end.
            if (next == 's' && !filled) {
                out += number;
                filled = true;
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

void NumberRoller::runOn(const std::shared_ptr<engine::Node>& label, std::function<void(const std::string&)> show,
                         std::int64_t from, std::int64_t to) const {
    // Two counts on one label would overwrite each other's text. This ends unrelated actions on
    // the label too.
    label->stopAllActions();
    std::vector<engine::FiniteTimeActionPtr> steps;
    for (std::int64_t value : values(from, to, totalTimes_, slowSteps_)) {
        // The text is made now and kept in the action, so later setter calls do not affect a count
        // under way.
        steps.push_back(engine::CallFunc::create([show, shown = text(value)] { show(shown); }));
        // The last value gets a pause too: 23 values at 0.05 seconds take about 1.15 seconds.
        steps.push_back(engine::DelayTime::create(stepTime_));
    }
    label->runAction(engine::Sequence::create(std::move(steps)));
}

// The actions belong to the label, so they hold it weakly.
void NumberRoller::run(const std::shared_ptr<engine::Label>& label, std::int64_t from, std::int64_t to) const {
    if (!label) return;
    std::weak_ptr<engine::Label> weak = label;
    runOn(label, [weak](const std::string& s) { if (auto l = weak.lock()) l->setString(s); }, from, to);
}

void NumberRoller::run(const std::shared_ptr<engine::LabelAtlas>& label, std::int64_t from, std::int64_t to) const {
    if (!label) return;
    std::weak_ptr<engine::LabelAtlas> weak = label;
    runOn(label, [weak](const std::string& s) { if (auto l = weak.lock()) l->setString(s); }, from, to);
}

}  // namespace tq
