#pragma once
// A payment order on the operator's payment server, the first half of an Alipay or WeChat
// Pay purchase on iOS: the order record, signed with PAY_SIGN_KEY in the URL-encoded form of
// ApiBase, goes to PAYMENT_URL as the form field "params" (20 s). The server answers
// {status, data}; status 1 accepts and `data` holds the channel's own payment parameters,
// which the channel hands to the iOS host unread.
//
// AliPayment and WXPayment derive from it; a fresh instance (made with std::make_shared, which
// the reply keeps alive) serves each order. While an order
// of the same goods and channel is on its way, a second one is not posted (a repeated tap
// never orders twice); the next one goes once the first is answered or has failed. The
// system busy indicator (payBusy) stands from the press until the answer or the failure, so
// the player sees the order waiting.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include <engine/NativeHost.h>

class BasePayment : public std::enable_shared_from_this<BasePayment> {
public:
    static constexpr double kTimeoutSeconds = 20;
    static constexpr const char* kRefusedText = "请求失败，请稍后再试！code: ";

    virtual ~BasePayment() = default;

    // The channel flag that goes into the order's `payment`.
    virtual int payFlag() const = 0;
    // Posts the order; on success the reply text (status 200), on failure whether the order
    // may have reached the operator (a lost answer: not known, never "failed"). False when an
    // order of the same goods and channel is still on its way (nothing is posted).
    bool requestOrder(nlohmann::json order, std::function<void(const std::string& body)> onSuccess,
                      std::function<void(bool notKnown)> onFailure);
    // Posts the order and, when it is accepted, starts the channel's payment on the host.
    void order(nlohmann::json order);

    // What a reply body of the payment server says: the channel's `data` when the order is
    // accepted (status 1 with a data record), else the text the refusal toast ends with.
    struct OrderReply {
        std::optional<nlohmann::json> data;
        std::string statusText;
    };
    static OrderReply readOrderReply(const std::string& body);

    // Orders on their way (tests).
    static std::size_t ordersInFlight();
    static void reset();

protected:
    // The code the toast shows when the payment server cannot be reached.
    virtual int unreachableCode() const = 0;
    // Hands the accepted order's `data` to the host.
    virtual void startNativePayment(const nlohmann::json& data) = 0;
    // iOS: the iOSBridge method with each field of `data` and `callbackHandler`; off iOS
    // nothing. A call the host refuses leaves "调用支付失败" on the error console.
    static void callHost(const char* method, const nlohmann::json& data, engine::NativeCallback callbackHandler);
};
