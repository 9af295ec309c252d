#pragma once
// The first-purchase offer: the pack `firstGoodsConfig` of game (sold once per player) with its
// price and prize cells (gold, diamonds, VIP1 and, while TICKET_MARKET is on, tickets). The
// obtain button sends a pay order for the pack (older hosts, or a channel's own payment) or
// opens LayerPay on the pack alone in list mode 2; either way the offer then closes.
// Creating it clears `tableLevel` of game.

#include <memory>
#include <string>
#include <vector>

#include "pay/PayPopup.h"

class LayerFirstPay : public pay::PayPopup {
public:
    static constexpr const char* kOfferImage = "texture/pay/first_pay_offer.png";

    static std::shared_ptr<LayerFirstPay> create(std::string source);
    explicit LayerFirstPay(std::string source);

    const std::string& source() const { return source_; }
    // The pay order of the pack (without a method) to showPayPrompt with the offer as target.
    void pay(const nlohmann::json& goods, const std::string& source);
    void obtain();
    // The prize cells' texts, left to right.
    const std::vector<std::string>& cellTexts() const { return cells_; }

private:
    std::string source_;
    std::vector<std::string> cells_;
};
