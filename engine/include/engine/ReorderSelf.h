#pragma once
// An instant action that gives its node a new drawing order among its siblings, so a
// sequence can bring a node forward at a chosen moment.

#include <memory>

#include "engine/Action.h"

namespace engine {

class ReorderSelf : public ActionInstant {
public:
    static std::shared_ptr<ReorderSelf> create(int zOrder);
    explicit ReorderSelf(int zOrder) : zOrder_(zOrder) {}
    void update(double t) override;
    ActionPtr clone() const override;

private:
    int zOrder_;
};

}  // namespace engine
