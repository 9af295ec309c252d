#pragma once
// The quick gold popup: up to six diamond-to-gold goods of `quicknewConfig`. With enough
// diamonds a goods button exchanges them for gold on DIAMONDBUY_URL (general signing, 6 s);
// with too few it offers the diamond goods of `tgoodsConfig` for the quick goods' price
// (a pay window on hosts that have them, else a direct pay order).
//
// One exchange is on its way at a time, whichever popup sent it: further taps send nothing
// until its reply, refusal or time-out. After a time-out, a failure or an unreadable reply
// the game server is asked for the wealth again (341). A reply that arrives after the popup
// was closed still updates the player.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "pay/PayPopup.h"

class LayerQuickPay : public pay::PayPopup {
public:
    static constexpr int kMaxGoods = 6;
    static constexpr int kWaitingDepth = 990;
    static constexpr const char* kNoDiamondGoodsText = "无匹配的支付方式";

    static std::shared_ptr<LayerQuickPay> create(std::string source, std::function<void()> closeStep = nullptr,
                                                 std::function<void()> successStep = nullptr);
    LayerQuickPay(std::string source, std::function<void()> closeStep, std::function<void()> successStep);

    // The goods button of the goods: exchange or offer diamonds.
    void choose(const nlohmann::json& goods);
    void pay(const nlohmann::json& goods, const std::string& source);
    void refreshHeader();
    std::string headerText() const;
    int goodsShown() const { return goodsShown_; }

    // What an exchange reply body says.
    struct ExchangeReply {
        enum class Kind { Unreadable, Refused, Done } kind = Kind::Unreadable;
        std::string desc;                       // Refused: the text to show
        std::optional<long long> diamondsAfter;  // Done: the player's figures after it
        std::optional<long long> goldAfter;
        std::string diamondsSpent;
        long long goldReceived = 0;
    };
    static ExchangeReply readExchangeReply(const std::string& body);

    static bool exchangeInFlight();
    static void reset();

private:
    void exchange(const nlohmann::json& goods);

    std::string source_;
    std::function<void()> closeStep_, successStep_;
    std::shared_ptr<display::TTFLabel> header_;
    int goodsShown_ = 0;
};
