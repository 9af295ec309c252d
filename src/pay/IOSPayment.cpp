/*
 * Routes pay orders to Alipay, WeChat Pay or the App Store, and carries App Store transactions on
 * to the upload of their receipts. A purchase event frees the product's guard and uploads the
 * transaction; the reply then decides whether the wrapper's copy is removed or kept for another
 * try. One State object holds the listener handles, the started purchases and the running uploads,
 * and both the event handlers and the HTTP callbacks change it. startListening must have found the
 * wrapper before its events reach the handlers.
 */
#include "pay/IOSPayment.h"

#include <cmath>
#include <map>
#include <set>

#include <engine/Base64.h>
#include <engine/Director.h>
#include <engine/EventDispatcher.h>
#include <engine/Json.h>
#include <engine/Log.h>

#include "ApiBase.h"
#include "Http_url_config.h"
#include "config.h"
#include "const.h"
#include "LanguageConfig.h"
#include "game.h"
#include "net/Net.h"
#include "pay/AliPayment.h"
#include "pay/PayAlert.h"
#include "pay/WXPayment.h"
#include "tq_framework/IAPWrapper.h"
#include "tq_framework/net/HTTP.h"

using nlohmann::json;

namespace IOSPayment {
namespace {

constexpr const char* kHintTitle = "温馨提示";
constexpr const char* kStoreClosedText = "IOS内购抽风了暂时不能使用，请稍后再试！";
constexpr const char* kNoProductText = "该商品暂时不能购买，请稍后再试！";
constexpr const char* kOk = "OK";

// Two fields block repeats at different stages: `purchasing` from the store call until the
// transaction's event or the end of the guard time, `uploading` from the POST until one of its
// callbacks runs.
struct State {
    bool listening = false;
    std::vector<engine::ListenerHandle> handles;
    std::vector<std::string> products;
    std::set<std::string> uploading;              // transactionIdentifier of uploads on their way
    std::map<std::string, double> purchasing;     // product id -> clock time of its purchase
};

State& state() {
    static State s;
    return s;
}

double now() { return engine::Director::instance().clock().now(); }

// Strings come back as they are and other values as their JSON text, so an errorCode of 2 reads
// "2". A record that is no object, a missing field and a null all give the empty string.
std::string text(const json& record, const char* field) {
    if (!record.is_object()) return "";
    auto it = record.find(field);
    if (it == record.end() || it->is_null()) return "";
    return it->is_string() ? it->get<std::string>() : engine::jsonText(*it);
}

// Null stands for an event without a transaction object; the handlers test for it before they use
// the result.
json transactionOf(const json& event) {
    if (!event.is_object()) return nullptr;
    auto it = event.find("transaction");
    return it != event.end() && it->is_object() ? *it : json();
}

// Lets the product be bought again without waiting out the guard. A product that has no entry is
// no error: erase then does nothing.
void purchaseSettled(const json& transaction) { state().purchasing.erase(text(transaction, "productIdentifier")); }

// After this rechargeTransactions no longer finds the transaction, so call it just for a reply
// that settles the receipt.
void removeHeld(const json& transaction) {
    if (game.IAPPayment) game.IAPPayment->removeLocalTransaction(transaction);
}

void appStorePurchase(const std::string& productId) {
    if (productId.empty()) {
        ENGINE_LOG(Error) << "App Store purchase without the goods' product id; nothing bought";
        PayAlert::show(kHintTitle, kNoProductText, "ok");
        return;
    }
    if (!game.IAPPayment || !game.IAPPayment->canMakePurchases()) {
        PayAlert::show(kHintTitle, kStoreClosedText, "ok");
        return;
    }
    auto& purchasing = state().purchasing;
    auto it = purchasing.find(productId);
    // A purchase started at clock time 100 blocks a repeat at 104; at 110 the difference is no
    // longer below 10 and the store is asked again, so a purchase that never reports back cannot
    // block its product for good.
    if (it != purchasing.end() && now() - it->second < kPurchaseGuardSeconds) {
        ENGINE_LOG(Info) << "App Store purchase of " << productId << " is still on its way";
        return;
    }
    // Recorded before the store call: if an event settled the purchase inside that call, recording
    // afterwards would leave a guard behind for a finished purchase.
    purchasing[productId] = now();
    game.IAPPayment->purchaseProduct(productId);
}

// Held leaves before removeHeld, which keeps the receipt for the next upload; the other three
// results fall through to it, Dropped without an alert.
void onReceiptReply(const json& transaction, const std::string& body) {
    switch (readReceiptReply(body)) {
        case ReceiptReply::Held:
            return;
        case ReceiptReply::Completed:
            PayAlert::show("支付成功", "恭喜您，订单已成功!", kOk);
            break;
        case ReceiptReply::Delayed:
            PayAlert::show("支付成功", "恭喜您，订单已成功，系统到账可能有2-5分钟的延时，请耐心等待!", kOk);
            break;
        case ReceiptReply::Dropped:
            break;
    }
    removeHeld(transaction);
}

}  // namespace

// Decides from the body alone and touches no state; the caller acts on the result. Whatever cannot
// be read as a whole number ends as Held, since removing the transaction would lose the receipt.
ReceiptReply readReceiptReply(const std::string& body) {
    const json reply = engine::readJson(body);
    if (!reply.is_object()) {
        ENGINE_LOG(Warn) << "receipt reply is not a JSON object; the transaction stays held";
        return ReceiptReply::Held;
    }
    // The status comes as a number or as its digits ("0"); a fraction or any other text is not
    // read as one, so the transaction stays held rather than be dropped on a guess.
    const auto it = reply.find("status");
    // A status of 1.5 differs from its truncated value 1 and counts as a fraction, so it can never
    // pass for the 1 of Delayed.
    const bool fraction = it != reply.end() && it->is_number_float() && std::trunc(it->get<double>()) != it->get<double>();
    const std::optional<std::int64_t> whole = fraction ? std::nullopt : engine::wholeField<std::int64_t>(reply, "status");
    if (!whole) {
        ENGINE_LOG(Warn) << "receipt reply without a whole-number status; the transaction stays held";
        return ReceiptReply::Held;
    }
    const std::int64_t status = *whole;
    if (status == -1) {
        ENGINE_LOG(Warn) << "支付系统异常";
        ENGINE_LOG(Warn) << "很抱歉充值未成功!";
        return ReceiptReply::Held;
    }
    if (status == 0) return ReceiptReply::Completed;
    if (status == 1) return ReceiptReply::Delayed;
    ENGINE_LOG(Info) << "receipt status " << status;
    return ReceiptReply::Dropped;
}

void startListening() {
    State& s = state();
    // Without a wrapper `listening` stays false, so a later call can still register; once it is
    // true, further calls add no second set of listeners.
    if (s.listening || !game.IAPPayment) return;
    engine::EventDispatcher& events = game.IAPPayment->events();
    s.handles.push_back(events.addListener(tq::IAPWrapper::TRANSACTION_PURCHASED, onTransactionPurchased));
    s.handles.push_back(events.addListener(tq::IAPWrapper::TRANSACTION_FAILED, onTransactionFailed));
    s.handles.push_back(events.addListener(tq::IAPWrapper::TRANSACTION_UNKNOWN_ERROR, onTransactionUnknownError));
    s.listening = true;
}

// The list is recorded even when there is no wrapper to load it.
void loadProducts() {
    state().products = IOS_IAP_PRODUCTS;
    if (game.IAPPayment) game.IAPPayment->loadProducts(IOS_IAP_PRODUCTS);
}

// Goes through sendTransactionToAuthServer, so a receipt whose upload is still running is skipped,
// not doubled.
void rechargeTransactions() {
    if (!game.IAPPayment) return;
    const json held = game.IAPPayment->getAllTransactions();  // a copy: replies change the map
    if (!held.is_object()) return;
    for (const auto& [id, transaction] : held.items()) sendTransactionToAuthServer(transaction);
}

// Reads the channel from `channel` but writes it as `channelId`. Defaults apply to absent keys; a
// key that is present with null keeps its null. An order that is no object is replaced by an empty
// one, because value() throws on other types.
json paymentOrder(const json& order) {
    const json o = order.is_object() ? order : json::object();
    std::string desc = text(o, "desc");
    // `desc` doubles as the App Store product id, so an order without one falls back to the first
    // configured product. With an empty product list it stays empty, and appStorePurchase refuses
    // it.
    if (desc.empty() && !IOS_IAP_PRODUCTS.empty()) desc = IOS_IAP_PRODUCTS.front();
    return {
        {"uid", o.value("uid", json(0))},
        {"goodsId", o.value("goodsId", json())},
        {"source", o.value("source", json(""))},
        {"channelId", o.value("channel", json(GAME_CHANNEL_ID))},
        {"gameId", o.value("gameId", json(GAME_ID))},
        {"psub", 0},
        {"userData", o.value("userData", json(""))},
        {"desc", desc},
        {"version", kOrderVersion},
    };
}

void startPayment(const json& order, std::function<void(const std::string&)>) {
    const std::optional<int> code = engine::wholeField<int>(order, "code");
    // A missing code leaves the optional empty; it then equals none of the numbers and ends in the
    // logging branch.
    if (code == 1) {
        std::make_shared<AliPayment>()->order(paymentOrder(order));
    } else if (code == 2) {
        std::make_shared<WXPayment>()->order(paymentOrder(order));
    } else if (code == 6) {
        // Taken from paymentOrder rather than from the order itself, so that the fallback product
        // applies here too.
        appStorePurchase(text(paymentOrder(order), "desc"));
    } else {
        ENGINE_LOG(Info) << "iOS payment: no channel for pay method " << (code ? std::to_string(*code) : "none");
    }
}

bool sendTransactionToAuthServer(const json& transaction) {
    const std::string id = text(transaction, "transactionIdentifier");
    // text() would turn a numeric identifier 12 into "12", so the type is checked separately and
    // such a transaction is refused.
    if (!transaction.is_object() || !transaction.contains("transactionIdentifier") ||
        !transaction["transactionIdentifier"].is_string() || id.empty()) {
        ENGINE_LOG(Error) << "transaction without an identifier; no receipt sent";
        return false;
    }
    // insert both tests and marks the identifier. Each path that ends the upload must erase it
    // again, or this receipt could not be sent until reset().
    if (!state().uploading.insert(id).second) {
        ENGINE_LOG(Info) << "receipt of " << id << " is still on its way; not sent again";
        return false;
    }
    json params = {{"uid", game.uid.value_or(0)},
                   {"channel_id", GAME_CHANNEL_ID},
                   {"gameId", GAME_ID},
                   {"transactionIdentifier", id}};
    // The right side is evaluated first, so the signature covers the four fields above and not
    // itself.
    params["sign"] = ApiBase::makeHttpSign(params, PAY_SIGN_KEY());
    tq::HTTP::Params form = {{"params", engine::jsonText(params)},
                             {"ticket", engine::base64Encode(engine::jsonText(transaction))}};
    tq::HTTP::postPaid(
        httpUrl("IOS_PAYMENT_URL"), form,
        [transaction, id](const std::string& body) {
            // Freed before the reply is read, so a receipt that stays held can be uploaded again.
            // The callbacks own copies of what they use, as the caller's transaction may be gone
            // by then.
            state().uploading.erase(id);
            payBusy::hide();
            onReceiptReply(transaction, body);
        },
        [id](bool notKnown) {
            // Neither failure branch removes the held transaction, so rechargeTransactions can
            // send it again.
            state().uploading.erase(id);
            payBusy::hide();
            if (!notKnown) {
                PayAlert::show("支付未成功", "抱歉，您没有支付成功!", kOk);
                return;
            }
            // The operator may have credited it: the figures are read again, and the receipt
            // stays held until the operator's answer to it is read.
            PayAlert::show("温馨提示", std::string(Language::get("HTTP_RESULT_UNKNOWN_NOTICE")), kOk);
            Net.updateUserGold();
        },
        kUploadTimeout);
    return true;
}

void onTransactionPurchased(const json& event) {
    const json transaction = transactionOf(event);
    if (transaction.is_null()) return;
    purchaseSettled(transaction);
    payBusy::show();
    // Nothing went up, so no reply will hide it.
    if (!sendTransactionToAuthServer(transaction)) payBusy::hide();
}

void onTransactionFailed(const json& event) {
    const json transaction = transactionOf(event);
    // Hidden before the null check, so that an event without a transaction also ends the busy
    // display.
    payBusy::hide();
    if (transaction.is_null()) return;
    purchaseSettled(transaction);
    PayAlert::show("购买失败",
                   "原因： " + text(transaction, "errorString") + "，请稍候再试，错误码：" +
                       text(transaction, "errorCode"),
                   kOk);
}

void onTransactionUnknownError(const json& event) {
    payBusy::hide();
    const json transaction = transactionOf(event);
    if (!transaction.is_null()) purchaseSettled(transaction);
}

bool isListening() { return state().listening; }

const std::vector<std::string>& loadedProducts() { return state().products; }

std::size_t uploadsInFlight() { return state().uploading.size(); }

// The listeners go first, because their handles are lost when the state is replaced.
void reset() {
    State& s = state();
    if (game.IAPPayment)
        for (auto handle : s.handles) game.IAPPayment->events().removeListener(handle);
    s = State{};
    BasePayment::reset();
}

}  // namespace IOSPayment
