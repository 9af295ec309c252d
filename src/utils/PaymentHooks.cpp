/*
 * Keeps the one shared table of payment steps, filled at first use with do-nothing defaults, so
 * callers need no test before a step, only for openWindow's null node.
 */
#include "utils/PaymentHooks.h"

namespace utils {
namespace {

PaymentHooks defaults() {
    PaymentHooks h;
    h.openWindow = [](PayWindowArgs, bool) { return engine::NodePtr(); };
    h.hostAnswered = [](const engine::NodePtr&) {};
    h.loadProducts = [] {};
    h.startIosPayment = [](const nlohmann::json&) {};
    h.showPayNotice = [](const std::string&, int) {};
    return h;
}

}  // namespace

PaymentHooks& paymentHooks() {
    static PaymentHooks hooks = defaults();
    return hooks;
}

void resetPaymentHooks() { paymentHooks() = defaults(); }

}  // namespace utils
