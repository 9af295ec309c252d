/*
 * Builds an empty dimmed box whose corner button closes it through act(), while an outside tap
 * calls close() directly.
 */
#include "dialog/LayerPop.h"

std::shared_ptr<LayerPop> LayerPop::create() { return std::make_shared<LayerPop>(); }

LayerPop::LayerPop() : DialogFrame(kDim, kBoxSize) {
    const engine::Vec2 c = centre();
    close_ = engine::Button::create(kCloseButton);
    close_->setPosition(c.x + kBoxSize.width / 2, c.y + kBoxSize.height / 2);
    close_->setClickCallback([this](engine::Widget&) { act([this] { close(); }); });
    addChild(close_, 1);
}
