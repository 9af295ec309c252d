/*
 * Posts a signed payment order and, once the server accepts it, lets the derived channel start the
 * payment on the host. order() stamps the channel flag on the record, shows the busy indicator and
 * calls requestOrder(), whose callbacks read the reply through readOrderReply() and end in the
 * host call or a toast. The set behind inFlight() is shared by all channels and instances; a key
 * stays in it from the post until the success or failure callback.
 */
#include "pay/BasePayment.h"

#include <memory>
#include <set>

#include <engine/Json.h>
#include <engine/Log.h>

#include "ApiBase.h"
#include "Http_url_config.h"
#include "JavaUtils.h"
#include "LanguageConfig.h"
#include "const.h"
#include "framework_extend/native.h"
#include "net/Net.h"
#include "pay/PayAlert.h"
#include "tq_framework/device.h"
#include "tq_framework/net/HTTP.h"
#include "utils/Toast.h"

using nlohmann::json;

namespace {

std::set<std::string>& inFlight() {
    static std::set<std::string> orders;
    return orders;
}

// The reply's status as the toast shows it: a number or a text as it is, else nothing.
std::string statusText(const json& reply) {
    if (!reply.is_object()) return "";
    auto it = reply.find("status");
    if (it == reply.end()) return "";
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number() || it->is_boolean()) return engine::jsonText(*it);
    return "";
}

}  // namespace

bool BasePayment::requestOrder(json order, std::function<void(const std::string&)> onSuccess,
                               std::function<void(bool notKnown)> onFailure) {
    // The key joins channel and goods: flag 101 with goodsId 7 gives "101:7". Orders without a
    // goodsId share one key per channel, so only one of them can be on its way at a time.
    const std::string key = std::to_string(payFlag()) + ":" +
                            (order.is_object() ? engine::jsonText(order.value("goodsId", json())) : "");
    if (!inFlight().insert(key).second) {
        ENGINE_LOG(Info) << "payment order of goods " << key << " is still on its way; not sent again";
        return false;
    }
    if (!order.is_object()) order = json::object();
    tq::HTTP::Params form = ApiBase::makePostData(order, PAY_SIGN_KEY());
    tq::HTTP::postPaid(
        httpUrl("PAYMENT_URL"), form,
        [key, onSuccess = std::move(onSuccess)](const std::string& body) {
            // Freed before the callback runs, so the callback may itself order the same goods
            // again.
            inFlight().erase(key);
            if (onSuccess) onSuccess(body);
        },
        [key, onFailure = std::move(onFailure)](bool notKnown) {
            inFlight().erase(key);
            if (onFailure) onFailure(notKnown);
        },
        kTimeoutSeconds);
    return true;
}

void BasePayment::order(json record) {
    if (!record.is_object()) record = json::object();
    record["payment"] = payFlag();
    // The reply keeps the instance that posted it.
    std::shared_ptr<BasePayment> self = weak_from_this().lock();
    // The lock is null when no shared_ptr owns the instance. The reply arrives later and calls
    // startNativePayment() on it, so an order that could not keep its channel alive is not posted.
    if (!self) {
        ENGINE_LOG(Error) << "payment channel made without shared ownership; order not sent";
        return;
    }
    // Read now and captured as a plain number, so the failure callback does not need the instance.
    const int unreachable = unreachableCode();
    // The player sees the order waiting from the press on; a second press meanwhile finds the
    // same waiting state and posts nothing.
    payBusy::show();
    requestOrder(
        record,
        [self](const std::string& body) {
            payBusy::hide();
            const OrderReply reply = readOrderReply(body);
            if (reply.data) {
                self->startNativePayment(*reply.data);
                return;
            }
            utils::showToast(kRefusedText + reply.statusText);
        },
        [unreachable](bool notKnown) {
            payBusy::hide();
            if (!notKnown) {
                utils::showToast(kRefusedText + std::to_string(unreachable));
                return;
            }
            // The order may stand at the operator: say so, and read the figures again rather
            // than call it failed (an order moves no money until the channel pays it).
            utils::showToast(std::string(Language::get("HTTP_RESULT_UNKNOWN_NOTICE")));
            Net.updateUserGold();
        });
}

BasePayment::OrderReply BasePayment::readOrderReply(const std::string& body) {
    const json reply = engine::readJson(body);
    // Only an integer 1 accepts: the text "1", 1.0 and true are all refused.
    const bool accepted = reply.is_object() && reply.contains("status") && reply["status"].is_number_integer() &&
                          reply["status"].get<std::int64_t>() == 1;
    if (accepted && reply.contains("data") && reply["data"].is_object()) return {reply["data"], ""};
    if (accepted) ENGINE_LOG(Warn) << "payment order accepted without a data record";
    // Also reached by an accepted reply without a data record: {"status":1} starts no payment, and
    // the toast ends with "code: 1".
    return {std::nullopt, statusText(reply)};
}

void BasePayment::callHost(const char* method, const json& data, engine::NativeCallback callbackHandler) {
    if (!device::isIOS()) return;
    engine::NativeRecord args;
    if (data.is_object())
        for (auto it = data.begin(); it != data.end(); ++it) args.emplace_back(it.key(), engine::NativeArg(it.value()));
    // Added after the fields of data; when data is not an object, this is the only argument the
    // host gets.
    args.emplace_back("callbackHandler", engine::NativeArg(std::move(callbackHandler)));
    const std::optional<engine::NativeResult> result = native::callIOSMethod(utils::kIOSBridgeClass, method, args);
    if (!result || !result->ok) {
        ENGINE_LOG(Error) << "调用支付失败";
    }
}

std::size_t BasePayment::ordersInFlight() { return inFlight().size(); }

// Forgets the keys but cancels no request: a reply that comes later still runs its callback, and
// erasing its missing key does nothing.
void BasePayment::reset() { inFlight().clear(); }
