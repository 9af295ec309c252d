#include "pay/IOSPayment.h"

#include <engine/Log.h>

#include "const.h"

namespace IOSPayment {
namespace {

struct State {
    bool listening = false;
    std::vector<std::string> products;
    std::vector<nlohmann::json> payments;
};

State& state() {
    static State s;
    return s;
}

}  // namespace

void startListening() { state().listening = true; }

void loadProducts() { state().products = IOS_IAP_PRODUCTS; }

void startPayment(const nlohmann::json& order, std::function<void(const std::string&)>) {
    ENGINE_LOG(Debug) << "iOS payment: order of code "
                      << (order.is_object() ? order.value("code", nlohmann::json()) : nlohmann::json()) << " placed";
    state().payments.push_back(order);
}

bool isListening() { return state().listening; }

const std::vector<std::string>& loadedProducts() { return state().products; }

const std::vector<nlohmann::json>& startedPayments() { return state().payments; }

void reset() { state() = State{}; }

}  // namespace IOSPayment
