/*
 * Wraps another interval action and bends its progress so that it starts fast and slows towards
 * the end. Start, update and stop are passed on to the inner action, which may be null.
 */
#include "engine/EaseExponentialOut.h"

#include <cmath>

namespace engine {

std::shared_ptr<EaseExponentialOut> EaseExponentialOut::create(std::shared_ptr<ActionInterval> inner) {
    return std::make_shared<EaseExponentialOut>(std::move(inner));
}

EaseExponentialOut::EaseExponentialOut(std::shared_ptr<ActionInterval> inner)
    : ActionInterval(inner ? inner->duration() : 0), inner_(std::move(inner)) {}

// Halfway gives 1 - 2^-5 = 0.96875. The end is set by hand because the formula reaches just
// 0.99902 there.
double EaseExponentialOut::ease(double t) { return t >= 1.0 ? 1.0 : 1.0 - std::pow(2.0, -10.0 * t); }

void EaseExponentialOut::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (inner_) inner_->startWithTarget(target);
}

void EaseExponentialOut::update(double t) {
    if (inner_) inner_->update(ease(t));
}

void EaseExponentialOut::stop() {
    if (inner_) inner_->stop();
    ActionInterval::stop();
}

ActionPtr EaseExponentialOut::clone() const {
    return create(inner_ ? std::static_pointer_cast<ActionInterval>(inner_->clone()) : nullptr);
}

}  // namespace engine
