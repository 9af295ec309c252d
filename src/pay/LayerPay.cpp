#include "pay/LayerPay.h"

#include "game.h"

std::shared_ptr<LayerPay> LayerPay::create(PayWindowArgs args) { return std::make_shared<LayerPay>(std::move(args)); }

std::shared_ptr<LayerPay2> LayerPay2::create(PayWindowArgs args) {
    return std::make_shared<LayerPay2>(std::move(args));
}

void LayerPay::close() {
    // Keep the window alive through its own step.
    auto self = shared_from_this();
    if (args_.closeStep) args_.closeStep();
    game.payOther = std::monostate{};
    removeFromParent();
}
