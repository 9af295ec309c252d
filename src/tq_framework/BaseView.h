#pragma once
// The framework's base view: a plain node that gets the node enter and exit events
// (override onEnter / onExit, calling the base) and cascades its opacity to its children.

#include <memory>

#include "engine/Node.h"

namespace tq {

class BaseView : public engine::Node {
public:
    static std::shared_ptr<BaseView> create() { return std::make_shared<BaseView>(); }
    BaseView() { setCascadeOpacityEnabled(true); }
};

}  // namespace tq
