#pragma once
// The iOS payment module as the application object, the remote configuration and the
// purchase entry call it. Its store and host payments come with the shop; for now it keeps
// what it was asked to do. Like the full module it never calls a payment's result step.

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace IOSPayment {

// Once, after the in-app purchase wrapper exists: listen to its transaction events.
void startListening();
// After every reading of the remote configuration: load the products of IOS_IAP_PRODUCTS.
void loadProducts();
// Places the order of the record's `code` (1 Alipay, 2 WeChat Pay, 6 App Store).
void startPayment(const nlohmann::json& order, std::function<void(const std::string& answer)> resultStep);

// What was asked so far (tests, diagnostics).
bool isListening();
const std::vector<std::string>& loadedProducts();
const std::vector<nlohmann::json>& startedPayments();
void reset();

}  // namespace IOSPayment
