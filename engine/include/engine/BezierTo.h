#pragma once
// Motion along a cubic Bezier curve from the node's position at start, through two control
// points, to an end point.

#include <memory>

#include "engine/Action.h"
#include "engine/Geometry.h"

namespace engine {

struct BezierConfig {
    Vec2 controlPoint1;
    Vec2 controlPoint2;
    Vec2 endPosition;
};

class BezierTo : public ActionInterval {
public:
    static std::shared_ptr<BezierTo> create(double duration, const BezierConfig& config);
    BezierTo(double duration, const BezierConfig& config);
    void startWithTarget(Node* target) override;
    void update(double t) override;
    ActionPtr clone() const override;

    // The curve's point at progress t (0..1) for a start point.
    static Vec2 pointAt(Vec2 start, const BezierConfig& config, double t);

private:
    BezierConfig config_;
    Vec2 start_;
};

}  // namespace engine
