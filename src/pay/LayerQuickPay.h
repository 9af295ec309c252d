#pragma once
// The quick-pay offer (see GoodsOfferLayer).

#include <memory>

#include "pay/GoodsOfferLayer.h"

class LayerQuickPay : public GoodsOfferLayer {
public:
    static std::shared_ptr<LayerQuickPay> create(nlohmann::json goods, std::string source) {
        return std::make_shared<LayerQuickPay>(std::move(goods), std::move(source));
    }
    using GoodsOfferLayer::GoodsOfferLayer;
};
