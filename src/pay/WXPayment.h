#pragma once
// WeChat Pay on iOS: the payment order (payment 110), then startWeChatPayment of iOSBridge
// with the server's `data` and a `callbackHandler`, whose answer only goes to the console.

#include "pay/BasePayment.h"

class WXPayment : public BasePayment {
public:
    static constexpr int PAY_FLAG = 110;
    static constexpr int kUnreachableCode = 10001;

    int payFlag() const override { return PAY_FLAG; }

protected:
    int unreachableCode() const override { return kUnreachableCode; }
    void startNativePayment(const nlohmann::json& data) override;
};
