/*
 * Passes the server's payment data to the host's WeChat Pay call and logs the answer.
 */
#include "pay/WXPayment.h"

#include <engine/Json.h>
#include <engine/Log.h>

void WXPayment::startNativePayment(const nlohmann::json& data) {
    callHost("startWeChatPayment", data, [](const nlohmann::json& answer) {
        ENGINE_LOG(Info) << "WeChat Pay result: " << engine::jsonText(answer);
    });
}
