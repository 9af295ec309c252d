/*
 * Turns a request to buy into either a payment window or an order sent at once to the platform's
 * payment. Orders from payEntry and from other callers meet in placeOrder, and the host's answer
 * returns to onPayResult through a closure that carries a PlacedOrder copy. There the status picks
 * one of three ends: a notice, a purchase taken as paid, or the follow-up of a failed order.
 * game.payOther marks a payment under way until onPayResult releases it, and tableQuickTime spaces
 * out the direct orders.
 */
#include "utils/Pay.h"

#include <cmath>

#include <engine/Device.h>
#include <engine/Director.h>
#include <engine/Json.h>
#include <engine/Log.h>

#include "JavaUtils.h"
#include "TableGlobalFun.h"
#include "game.h"
#include "utils/PaymentHooks.h"
#include "utils/PlayerValues.h"
#include "utils/PopupHooks.h"
#include "utils/Toast.h"

namespace utils {

std::optional<std::int64_t> tableQuickTime;

namespace {

using nlohmann::json;

// The unnamed result step is dropped here, so an order sent through this default does not reach
// onPayResult; a replaced hook may call it.
PayHooks defaultHooks() {
    PayHooks hooks;
    // The iOS payment module never reports a result back.
    hooks.startPayment = [](const json& order, PayResultStep) { paymentHooks().startIosPayment(order); };
    return hooks;
}

PayHooks& hooksStore() {
    static PayHooks hooks = defaultHooks();
    return hooks;
}

std::int64_t nowSeconds() {
    return static_cast<std::int64_t>(std::floor(engine::Director::instance().clock().now()));
}

// Goods ids come as numbers or as texts; both compare by their text.
std::string idText(const json& id) {
    if (id.is_string()) return id.get<std::string>();
    if (id.is_number_integer()) return std::to_string(id.get<std::int64_t>());
    if (id.is_number()) return engine::jsonText(id);
    // Empty text means no id; onPayResult tests for it, since two missing ids would otherwise
    // compare equal.
    return "";
}

// The whole-number `status` of the host's answer; nothing for an answer of another form.
std::optional<int> answerStatus(const std::optional<std::string>& answer) {
    if (!answer) return std::nullopt;
    const json parsed = engine::readJson(*answer);
    if (!parsed.is_object()) return std::nullopt;
    auto it = parsed.find("status");
    if (it == parsed.end() || !it->is_number()) return std::nullopt;
    // 1.0 passes as 1 and 1.5 is refused, so a fraction is not rounded into a paid status.
    if (it->is_number_float() && it->get<double>() != std::floor(it->get<double>())) return std::nullopt;
    return engine::wholeNumberAs<int>(*it);
}

// One OK button that only closes; a tap outside closes it and asks for relief gold.
void showOrderInProgress(const engine::NodePtr& target) {
    if (!target) return;
    if (auto dialog = popupHooks().orderNotice(nullptr, kOrderInProgressText, [] { checkBrokeReq(); }))
        target->addChild(dialog, kOrderInProgressDepth);
}

struct PlacedOrder {
    // Weak, because the answer may come after the screen is gone: the order must not keep the node
    // alive, and onPayResult copes with a null target.
    std::weak_ptr<engine::Node> target;
    bool direct = false;
    std::optional<int> level;
    std::function<void()> failStep;
    std::string goodsId;
};

void afterFailedOrder(const PlacedOrder& order, const engine::NodePtr& target) {
    if (game.myInplaying || game.pullBa == 1) return;
    const std::optional<int> level = order.level ? order.level : game.tableLevel;
    const std::optional<std::int64_t> gold = ownGold();
    // Unknown gold or an unknown limit counts as not under, which leaves only failStep as the
    // outcome.
    auto under = [&gold](int room) {
        const std::optional<std::int64_t> limit = roomValue(room, "lowerLimit");
        return gold && limit && *gold < *limit;
    };
    // With 500 gold and a room 1 limit of 1000, a level 1 order leads to relief gold; a level 3
    // order is measured against the current table's room, or room 1 without a table.
    if (level && *level <= 1 && under(1)) {
        brokeReq(game.tableLevel);
    } else if (level && under(game.tableLevel.value_or(1))) {
        TableGlobalFun::showLessToContinue(target);
    } else if (order.failStep) {
        order.failStep();
    }
}

void onPayResult(const PlacedOrder& order, const std::optional<std::string>& answer) {
    game.payOther = false;
    const engine::NodePtr target = order.target.lock();
    if (target) paymentHooks().hostAnswered(target);
    const std::optional<int> status = answerStatus(answer);
    if (!status) {
        ENGINE_LOG(Warn) << "payment answer without a whole-number status; taken as a failed order";
    }

    // The bound is strict: -101 shows the notice and skips failStep, while -100 itself goes on to
    // the failed-order path.
    if (status && *status < kOrderInProgressBelow) {
        showOrderInProgress(target);
        return;
    }
    if (status && isPaidStatus(*status)) {
        if (!order.goodsId.empty() && order.goodsId == idText(game.firstGoodsConfig.value("goodsId", json()))) {
            if (!game.player.is_object()) game.player = json::object();
            game.player["firstGoods"] = 1;
            if (game.curLayer) game.curLayer->removeFirstNode();
        }
        // A direct order's target is the caller's own parent node and must stay; otherwise the
        // target is removed once the order is paid.
        if (!order.direct && target) target->removeFromParent();
        return;
    }
    afterFailedOrder(order, target);
}

engine::NodePtr windowOverlay() {
    if (game.tipLayer) return game.tipLayer;
    return engine::Director::instance().runningScene();
}

void openPayWindow(const PayRequest& request, PayWindow window, const json& goods) {
    PayWindowArgs args;
    args.goodsList = checkGoods2();
    args.selectedPos = selectGoodsPos(args.goodsList, goods);
    args.windowCode = 1;
    args.paySource = request.source;
    args.closeStep = request.closeStep;
    engine::NodePtr layer = paymentHooks().openWindow(std::move(args), window == PayWindow::SingleGoods);
    if (!layer) return;
    if (auto overlay = windowOverlay()) overlay->addChild(layer, kPayWindowDepth);
    game.payOther = layer;
}

}  // namespace

bool isPaidStatus(int status) { return status == 0 || status == 1 || status == 45 || status == 46; }

void payEntry(const PayRequest& request, PayWindow window) {
    json goods = request.goods;
    std::optional<int> level = request.level;
    if (goods.is_null()) {
        // Only a request without goods is held back by a payment under way; one that names its
        // goods goes on.
        if (isSet(game.payOther)) return;
        level = level.value_or(1);
        goods = roomPay(*level);
        if (goods.is_null()) {
            showToast(kNoPayGoodsText);
            return;
        }
    }

    if (payWindowsOffered()) {
        openPayWindow(request, window, goods);
        return;
    }

    game.payOther = std::monostate{};
    const std::int64_t now = nowSeconds();
    // Whole seconds are compared: after an order at 100.9, stored as 100, one at 102.9 is refused
    // (2 < 3) and one at 103.0 passes. A refusal leaves tableQuickTime alone, so repeated taps do
    // not lengthen the wait.
    if (tableQuickTime && now - *tableQuickTime < kDirectOrderGap) {
        showToast(kPayTooOftenText);
        return;
    }
    // Set before the order goes out: onPayResult puts payOther back to false, and setting it
    // afterwards could overwrite an answer that came during the call.
    game.payOther = true;
    tableQuickTime = now;
    placeOrder(request.parent, payOrder(goods, request.source), true, level, request.failStep);
}

void placeOrder(engine::NodePtr target, json order, bool direct, std::optional<int> level,
                std::function<void()> failStep) {
    if (!order.is_object()) order = json::object();
    // json::value throws on anything but an object, hence the test first.
    const json nickname = game.player.is_object() ? game.player.value("nickname", json("")) : json("");
    order["nickname"] = nickname.is_string() ? nickname : json("");
    order["vipType"] = wholeField(game.player, "vipType").value_or(0);

    PlacedOrder placed{target, direct, level, std::move(failStep), idText(order.value("goodsId", json()))};
    game.goodsId = placed.goodsId;

    PayResultStep result = [placed](const std::optional<std::string>& answer) { onPayResult(placed, answer); };
    if (engine::Device::shared().isIOS()) {
        payHooks().startPayment(order, std::move(result));
    } else if (engine::Device::shared().isAndroid()) {
        topay(engine::jsonText(order), std::move(result));
    } else {
        // A host without a payment (the desktop): nothing is ordered, and the player learns
        // how a purchase is credited here instead; OK closes the notice, the window stays.
        engine::NodePtr parent = target ? target : game.tipLayer;
        auto dialog = popupHooks().orderNotice(nullptr, noHostPaymentText(placed.goodsId), nullptr);
        if (parent && dialog) parent->addChild(dialog, kOrderInProgressDepth);
        return;
    }
    resumeActivity();
}

std::string noHostPaymentText(const std::string& goodsId) {
    return std::string(kNoHostPaymentText) + "\necho \"credit " + goodsId + "\" > build/devserver.console";
}

// vipPay in PlayerValues.cpp also lands in placeOrder, by way of showPayPrompt and the slot filled
// here.
void installPurchaseEntry() {
    PurchaseEntrySteps& steps = purchaseEntrySteps();
    steps.pay = [](const PayRequest& request) { payEntry(request, PayWindow::GoodsList); };
    steps.pay2 = [](const PayRequest& request) { payEntry(request, PayWindow::SingleGoods); };
    steps.showPayPrompt = [](engine::NodePtr target, json order, bool direct, std::optional<int> level,
                             std::function<void()> failStep) {
        placeOrder(std::move(target), std::move(order), direct, level, std::move(failStep));
    };
}

PayHooks& payHooks() { return hooksStore(); }

void resetPay() {
    tableQuickTime.reset();
    hooksStore() = defaultHooks();
}

}  // namespace utils
