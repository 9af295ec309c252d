/*
 * An action that sets its target's local z-order to a fixed value on each update, whatever the
 * time passed.
 */
#include "engine/ReorderSelf.h"

#include "engine/ActionArena.h"
#include "engine/Node.h"

namespace engine {

std::shared_ptr<ReorderSelf> ReorderSelf::create(int zOrder) { return detail::makeAction<ReorderSelf>(zOrder); }

void ReorderSelf::update(double) {
    if (target_) target_->setLocalZOrder(zOrder_);
}

ActionPtr ReorderSelf::clone() const { return create(zOrder_); }

}  // namespace engine
