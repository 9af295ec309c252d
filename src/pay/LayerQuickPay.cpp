#include "pay/LayerQuickPay.h"

#include "utils/PurchaseEntry.h"

std::shared_ptr<LayerQuickPay> LayerQuickPay::create(nlohmann::json goods, std::string source) {
    return std::make_shared<LayerQuickPay>(std::move(goods), std::move(source));
}

void LayerQuickPay::buy() { utils::showPayPrompt(shared_from_this(), utils::payOrder(goods_, source_)); }
