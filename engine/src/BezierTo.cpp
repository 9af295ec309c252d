/*
 * Moves a node along a cubic Bezier curve. The curve begins wherever the node is when the action
 * starts, and the configured points are absolute positions, not offsets from there.
 */
#include "engine/BezierTo.h"

#include "engine/Node.h"

namespace engine {

std::shared_ptr<BezierTo> BezierTo::create(double duration, const BezierConfig& config) {
    return std::make_shared<BezierTo>(duration, config);
}

BezierTo::BezierTo(double duration, const BezierConfig& config) : ActionInterval(duration), config_(config) {}

void BezierTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->position();
}

// The four weights add up to 1; at t = 0.5 they are 1/8, 3/8, 3/8 and 1/8.
Vec2 BezierTo::pointAt(Vec2 start, const BezierConfig& c, double t) {
    const double u = 1 - t;
    auto axis = [&](double a, double b, double d, double e) {
        return static_cast<float>(u * u * u * a + 3 * u * u * t * b + 3 * u * t * t * d + t * t * t * e);
    };
    return {axis(start.x, c.controlPoint1.x, c.controlPoint2.x, c.endPosition.x),
            axis(start.y, c.controlPoint1.y, c.controlPoint2.y, c.endPosition.y)};
}

void BezierTo::update(double t) {
    // The end point is set directly, so rounding cannot leave the node slightly off.
    if (target_) target_->setPosition(t >= 1.0 ? config_.endPosition : pointAt(start_, config_, t));
}

ActionPtr BezierTo::clone() const { return create(duration_, config_); }

}  // namespace engine
