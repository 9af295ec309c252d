#pragma once
// A turn about the node's vertical axis, seen from the front: the width follows the cosine
// of the angle (scale x = the scale x at the start times cos), so a card turned by 90 degrees
// is edge-on and one turned by 360 degrees is back as it was. The scale x of the start is
// restored when the action ends or is stopped.

#include <memory>

#include "engine/Action.h"

namespace engine {

class VerticalTurn : public ActionInterval {
public:
    static std::shared_ptr<VerticalTurn> create(double duration, float degrees);
    VerticalTurn(double duration, float degrees);
    void startWithTarget(Node* target) override;
    void update(double t) override;
    void stop() override;
    ActionPtr clone() const override;

    // The scale x factor at progress t (0..1) of a turn by `degrees`.
    static float widthFactor(float degrees, double t);

private:
    float degrees_;
    float startScaleX_ = 1;
};

}  // namespace engine
