#pragma once
// Exponential ease-out: fast at first, settling at the end (1 - 2^(-10 t), exactly 1 at t = 1).

#include <memory>

#include "engine/Action.h"

namespace engine {

class EaseExponentialOut : public ActionInterval {
public:
    static std::shared_ptr<EaseExponentialOut> create(std::shared_ptr<ActionInterval> inner);
    explicit EaseExponentialOut(std::shared_ptr<ActionInterval> inner);
    void startWithTarget(Node* target) override;
    void update(double t) override;
    void stop() override;
    ActionPtr clone() const override;

    static double ease(double t);

private:
    std::shared_ptr<ActionInterval> inner_;
};

}  // namespace engine
