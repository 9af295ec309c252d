#pragma once
// The purchase entry where gold runs short (pay, pay2) and the order placement
// (showPayPrompt), as the gold checks and the goods choice call them. The entry itself comes
// with the payment order module; until then each call goes to a replaceable step whose
// default logs the call and opens nothing.
//
// Also here: the parts of an order that the callers already share -- whether the in-game pay
// windows are offered, and the payment order record built from a goods record.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include <engine/Node.h>

namespace utils {

// The arguments of pay and pay2, in their order.
struct PayRequest {
    nlohmann::json goods;             // null: chosen by level
    engine::NodePtr parent;           // the screen that asks
    std::optional<int> level;         // chooses the goods; 1 when absent
    std::optional<int> displayKind;   // not used by the entry
    std::function<void()> closeStep;  // the window was closed by its close button
    std::optional<int> code;          // not used by the entry
    std::string source;               // a PAYSOURCE text
    std::function<void()> failStep;   // a direct order failed and no other offer applies
};

void pay(const PayRequest& request);   // goods-list window or direct order
void pay2(const PayRequest& request);  // single-goods window or direct order
// Places an order made by `target` (direct: made by pay / pay2).
void showPayPrompt(engine::NodePtr target, nlohmann::json order, bool direct = false,
                   std::optional<int> level = std::nullopt, std::function<void()> failStep = nullptr);

struct PurchaseEntrySteps {
    std::function<void(const PayRequest&)> pay;
    std::function<void(const PayRequest&)> pay2;
    std::function<void(engine::NodePtr, nlohmann::json, bool, std::optional<int>, std::function<void()>)> showPayPrompt;
};
PurchaseEntrySteps& purchaseEntrySteps();
void resetPurchaseEntrySteps();

// The host version is at least VERSION_PAY_HOST (compared as texts) and the channel has no
// payment of its own (`PayThird` "f"): the pay windows are offered instead of direct orders.
bool payWindowsOffered();

// The payment order record of a goods record: gameId, goodsId, price, uid, channel,
// userData (empty), tradeName, remarkDesc, remark, desc and source.
nlohmann::json payOrder(const nlohmann::json& goods, std::string_view source);

}  // namespace utils
