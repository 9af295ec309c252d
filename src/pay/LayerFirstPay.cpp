#include "pay/LayerFirstPay.h"

#include "utils/PurchaseEntry.h"

std::shared_ptr<LayerFirstPay> LayerFirstPay::create(nlohmann::json goods, std::string source) {
    return std::make_shared<LayerFirstPay>(std::move(goods), std::move(source));
}

void LayerFirstPay::buy() { utils::showPayPrompt(shared_from_this(), utils::payOrder(goods_, source_)); }
