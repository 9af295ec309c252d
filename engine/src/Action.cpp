/*
 * A start rewinds timed and instant actions, so that one object can be run again, and a negative
 * duration counts as zero.
 */
#include "engine/Action.h"

#include <algorithm>

namespace engine {

ActionInterval::ActionInterval(double duration) { duration_ = std::max(0.0, duration); }

void ActionInterval::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    elapsed_ = 0;
}

void ActionInstant::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    done_ = false;
}

void ActionInstant::step(double) {
    update(1.0);
    done_ = true;
}

}  // namespace engine
