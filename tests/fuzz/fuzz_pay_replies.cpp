// The payment readers against arbitrary texts: the payment server's order reply, the receipt
// reply, the diamond exchange reply, the Alipay result the host hands back (as text and as the
// record it decodes to) and the quick-pay tip line. Each must return a reading, never throw,
// and keep to what it promises: an accepted order carries a data record, a tip piece's line is
// 1 or 2 and it is never empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "pay/AliPayment.h"
#include "pay/BasePayment.h"
#include "pay/IOSPayment.h"
#include "pay/LayerQuickPay.h"
#include "pay/PayTips.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    const BasePayment::OrderReply order = BasePayment::readOrderReply(text);
    check(!order.data || order.data->is_object());

    const IOSPayment::ReceiptReply receipt = IOSPayment::readReceiptReply(text);
    check(receipt >= IOSPayment::ReceiptReply::Held && receipt <= IOSPayment::ReceiptReply::Dropped);

    const LayerQuickPay::ExchangeReply exchange = LayerQuickPay::readExchangeReply(text);
    if (exchange.kind == LayerQuickPay::ExchangeReply::Kind::Done) check(exchange.diamondsAfter || exchange.goldAfter);

    AliPayment::alertText(nlohmann::json(text));
    const nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
    if (!parsed.is_discarded()) AliPayment::alertText(parsed);

    for (const pay::TipPiece& piece : pay::parseTipLine(text)) {
        check(!piece.text.empty());
        check(piece.line == 1 || piece.line == 2);
    }
    return 0;
}
