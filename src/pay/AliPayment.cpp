/*
 * Hands an accepted order's data to the host's startAliPayment method and turns the host's answer
 * into an alert. startNativePayment() passes onResult() as the callback; that takes its text from
 * alertText(), which looks the status up through resultText().
 */
#include "pay/AliPayment.h"

#include <array>
#include <utility>

#include <engine/Json.h>
#include <engine/Log.h>

#include "pay/PayAlert.h"

using nlohmann::json;

namespace {

constexpr const char* kAlertTitle = "温馨提示";
constexpr const char* kAlertButton = "ok";
constexpr const char* kUnknownResult = "支付结果未知，请稍后查看到账情况。";

constexpr std::array<std::pair<int, const char*>, 5> kResultTexts = {{
    {9000, "恭喜您，支付成功！"},
    {8000, "正在处理中！"},
    {4000, "支付失败！"},
    {6001, "支付已取消！"},
    {6002, "支付失败，网络错误！"},
}};

}  // namespace

std::optional<std::string> AliPayment::resultText(int resultStatus) {
    for (const auto& [code, text] : kResultTexts)
        if (code == resultStatus) return std::string(text);
    return std::nullopt;
}

std::optional<std::string> AliPayment::alertText(const json& answer) {
    // The host may answer the record itself or its JSON text.
    json record = answer;
    if (answer.is_string()) record = engine::readJson(answer.get<std::string>());
    if (!record.is_object() || !record.contains("resultStatus")) return std::nullopt;
    const std::optional<int> status = engine::wholeNumberAs<int>(record["resultStatus"]);
    // A status that cannot be read as an int and, below, a code outside the table both give the
    // unknown-result text, so the player is not told of a failure while the outcome is open.
    if (!status) return std::string(kUnknownResult);
    return resultText(*status).value_or(kUnknownResult);
}

void AliPayment::onResult(const json& answer) {
    const std::optional<std::string> text = alertText(answer);
    if (!text) {
        ENGINE_LOG(Warn) << "Alipay answered without resultStatus: " << engine::jsonText(answer);
        return;
    }
    PayAlert::show(kAlertTitle, *text, kAlertButton);
}

void AliPayment::startNativePayment(const json& data) { callHost("startAliPayment", data, onResult); }
