#pragma once
// The purchase entry where gold runs short and the placement of every payment order: the
// steps behind pay, pay2 and showPayPrompt of utils/PurchaseEntry.h.
//
// pay / pay2 open an in-game payment window (LayerPay, LayerPay2 on `tipLayer`) when the host
// version is at least VERSION_PAY_HOST (compared as texts) and the channel has no payment of
// its own; otherwise they place a direct order with the native payment, at most one every
// 3 s for the whole run. An order placed goes to the iOS payment module on iOS and to the
// native payment (topay) elsewhere; the host's answer, JSON text with a whole-number
// `status`, decides what follows.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include <engine/Node.h>

#include "utils/PurchaseEntry.h"

namespace utils {

inline constexpr const char* kNoPayGoodsText = "无匹配的支付配置。";
inline constexpr const char* kPayTooOftenText = "订单提交过于频繁，稍后重试。";
inline constexpr const char* kOrderInProgressText = "已有订单正在处理中..";
// Where the host has no payment (the desktop), followed by the development server's console
// line that credits the goods.
inline constexpr const char* kNoHostPaymentText = "本机不能支付。开发服务器上充值请在控制台输入：";
inline constexpr std::int64_t kDirectOrderGap = 3;  // seconds from one direct order to the next
inline constexpr int kPayWindowDepth = 999;          // z of the payment windows on tipLayer
inline constexpr int kOrderInProgressDepth = 1999;   // z of the order-in-progress dialog on the target
// Answers below this status: another order is still being processed.
inline constexpr int kOrderInProgressBelow = -100;

// Clock time, in whole seconds, of the last direct order of the run; nothing before the first.
extern std::optional<std::int64_t> tableQuickTime;

enum class PayWindow { GoodsList, SingleGoods };  // LayerPay (pay), LayerPay2 (pay2)

// The notice of an order placed on a host without a payment (a one-button dialog on the
// order's target, else on `tipLayer`), naming the goods' console line.
std::string noHostPaymentText(const std::string& goodsId);

// pay (GoodsList) and pay2 (SingleGoods).
void payEntry(const PayRequest& request, PayWindow window);
// showPayPrompt: adds nickname and vipType to the order, remembers its goods id in `goodsId` of
// game, and hands it to the payment of the platform. `direct`: the order came from pay / pay2.
void placeOrder(engine::NodePtr target, nlohmann::json order, bool direct = false,
                std::optional<int> level = std::nullopt, std::function<void()> failStep = nullptr);
// Statuses of a paid order: 0, 1, 45 and 46.
bool isPaidStatus(int status);

// Makes payEntry and placeOrder the steps of pay, pay2 and showPayPrompt.
void installPurchaseEntry();

// Where an order on iOS goes; tests put their own step here.
using PayResultStep = std::function<void(const std::optional<std::string>& answer)>;
struct PayHooks {
    // startPayment of the iOS payment module: the order record and the step for its result.
    std::function<void(const nlohmann::json& order, PayResultStep result)> startPayment;
};
PayHooks& payHooks();  // the default is the iOS payment module's (paymentHooks().startIosPayment)
// Forgets tableQuickTime and brings back the default hooks (tests).
void resetPay();

}  // namespace utils
