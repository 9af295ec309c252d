#pragma once
// The payment screens that the purchase services open or tell: filled in at start-up
// (init::installScreenHooks). The defaults open nothing.

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include <engine/Node.h>

struct PayWindowArgs {
    nlohmann::json goodsList = nlohmann::json::array();
    int selectedPos = 1;              // position of the selected goods in the list, from 1
    int windowCode = 1;               // 2: tabs show goods names instead of prices
    std::string paySource;            // a PAYSOURCE text
    std::function<void()> closeStep;  // run when the close button closes the window
};

namespace utils {

struct PaymentHooks {
    // Makes the payment window (the goods list, or the single goods), not yet added.
    std::function<engine::NodePtr(PayWindowArgs args, bool singleGoods)> openWindow;
    // The host answered the order placed from `window` (any node; a payment window re-arms).
    std::function<void(const engine::NodePtr& window)> hostAnswered;
    // Loads the products of IOS_IAP_PRODUCTS from the store, after each reading of the configuration.
    std::function<void()> loadProducts;
    // The iOS payment module's order (it reports no result back).
    std::function<void(const nlohmann::json& order)> startIosPayment;
    // The payment-notice popup (content, mail type) on the alert overlay.
    std::function<void(const std::string& content, int type)> showPayNotice;
};

PaymentHooks& paymentHooks();
void resetPaymentHooks();  // back to the defaults (tests)

}  // namespace utils
