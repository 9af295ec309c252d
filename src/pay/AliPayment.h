#pragma once
// Alipay on iOS: the payment order (payment 101), then startAliPayment of iOSBridge with the
// server's `data` and a `callbackHandler`; the host's `resultStatus` is shown in an alert.

#include <optional>
#include <string>

#include "pay/BasePayment.h"

class AliPayment : public BasePayment {
public:
    static constexpr int PAY_FLAG = 101;
    static constexpr int kUnreachableCode = 10000;

    int payFlag() const override { return PAY_FLAG; }

    // The alert text of a result status; nothing for a code outside the channel's table.
    static std::optional<std::string> resultText(int resultStatus);
    // The alert text for the host's answer (the record or its JSON text); nothing when the
    // answer carries no `resultStatus`.
    static std::optional<std::string> alertText(const nlohmann::json& answer);
    // The host's answer to callbackHandler: the alert for its `resultStatus`.
    static void onResult(const nlohmann::json& answer);

protected:
    int unreachableCode() const override { return kUnreachableCode; }
    void startNativePayment(const nlohmann::json& data) override;
};
