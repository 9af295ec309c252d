#pragma once
// The iOS payment module: every pay order of the windows and offers on iOS arrives here
// (startPayment, through the order dispatch) and is routed by its pay method `code`:
//   1  Alipay order on the payment server, then the host's Alipay (AliPayment)
//   2  WeChat Pay order, then the host's WeChat Pay (WXPayment)
//   6  App Store purchase of the order's product id (`desc`, else the first of IOS_IAP_PRODUCTS) through `IAPPayment` of game
//   anything else, or none: nothing is sent.
// No payment result ever returns to the window that started it.
//
// App Store receipts: each purchased transaction is uploaded to IOS_PAYMENT_URL ("params"
// signed with PAY_SIGN_KEY, "ticket" the Base64 of the transaction's JSON text) and stays in
// the wrapper's cache until a reply with a whole-number status other than -1 arrives; every
// held transaction is uploaded again at each lobby entry (rechargeTransactions). An upload of
// a transaction that is still on its way is not sent a second time.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace IOSPayment {

inline constexpr const char* kOrderVersion = "kvt_1_1";
inline constexpr double kUploadTimeout = 20;
inline constexpr double kPurchaseGuardSeconds = 10;  // a second purchase of a product waits this long

// Once, after the in-app purchase wrapper exists: listen to its transaction events.
void startListening();
// After every reading of the remote configuration: load the products of IOS_IAP_PRODUCTS.
void loadProducts();
// At every lobby entry on iOS: upload every held transaction.
void rechargeTransactions();
// Places the order of the record's `code`; `resultStep` is never called.
void startPayment(const nlohmann::json& order, std::function<void(const std::string& answer)> resultStep = nullptr);
// Uploads one receipt; false, sending nothing, when the transaction has no identifier or its
// upload is on its way.
bool sendTransactionToAuthServer(const nlohmann::json& transaction);

// The wrapper's events ({transaction}).
void onTransactionPurchased(const nlohmann::json& event);
void onTransactionFailed(const nlohmann::json& event);
void onTransactionUnknownError(const nlohmann::json& event);

// What a receipt reply body means for its transaction.
enum class ReceiptReply {
    Held,       // not JSON, no whole-number status, or status -1: sent again at the next lobby entry
    Completed,  // 0: removed, with the success alert
    Delayed,    // 1: removed, with the alert that crediting may take minutes
    Dropped,    // any other status: removed silently
};
ReceiptReply readReceiptReply(const std::string& body);

// The payment order record of Alipay and WeChat Pay made from a pay order record.
nlohmann::json paymentOrder(const nlohmann::json& order);

// Diagnostics and tests.
bool isListening();
const std::vector<std::string>& loadedProducts();
std::size_t uploadsInFlight();
void reset();

}  // namespace IOSPayment
