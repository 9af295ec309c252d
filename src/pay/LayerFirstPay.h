#pragma once
// The first-purchase offer (see GoodsOfferLayer).

#include <memory>

#include "pay/GoodsOfferLayer.h"

class LayerFirstPay : public GoodsOfferLayer {
public:
    static std::shared_ptr<LayerFirstPay> create(nlohmann::json goods, std::string source) {
        return std::make_shared<LayerFirstPay>(std::move(goods), std::move(source));
    }
    using GoodsOfferLayer::GoodsOfferLayer;
};
