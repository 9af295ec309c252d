/*
 * An interval action that fakes a turn about the vertical axis by scaling the target's width with
 * the cosine of the angle.
 */
#include "engine/VerticalTurn.h"

#include <cmath>
#include <numbers>

#include "engine/ActionArena.h"
#include "engine/Node.h"

namespace engine {

std::shared_ptr<VerticalTurn> VerticalTurn::create(double duration, float degrees) {
    return detail::makeAction<VerticalTurn>(duration, degrees);
}

VerticalTurn::VerticalTurn(double duration, float degrees) : ActionInterval(duration), degrees_(degrees) {}

void VerticalTurn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startScaleX_ = target->scaleX();
}

// For 180 degrees the factor is 1 at the start, 0 halfway (edge on) and -1 at the end, which
// mirrors the node.
float VerticalTurn::widthFactor(float degrees, double t) {
    return static_cast<float>(std::cos(degrees * t * std::numbers::pi / 180.0));
}

void VerticalTurn::update(double t) {
    if (target_) target_->setScaleX(startScaleX_ * widthFactor(degrees_, t));
}

// Jumps to the final width, so an action stopped early does not leave the target half turned.
void VerticalTurn::stop() {
    if (target_) target_->setScaleX(startScaleX_ * widthFactor(degrees_, 1.0));
    ActionInterval::stop();
}

ActionPtr VerticalTurn::clone() const { return create(duration_, degrees_); }

}  // namespace engine
