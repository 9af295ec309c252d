/*
 * Shows the first-purchase pack with its prize cells and turns the obtain button into either a
 * direct pay order or a LayerPay window. The constructor reads the pack from game and builds the
 * content once; obtain() reads it from game again when pressed, so a configuration changed in
 * between affects the order but not the texts shown.
 */
#include "pay/LayerFirstPay.h"

#include <engine/Json.h>

#include "Constants.h"
#include "config.h"
#include "config_extend.h"
#include "const.h"
#include "game.h"
#include "pay/LayerPay.h"
#include "utils/PurchaseEntry.h"

using nlohmann::json;

namespace {

constexpr engine::Size kPanel{560, 360};
constexpr engine::Color3B kInk{70, 40, 20};
constexpr int kWindowDepth = 999;

// Matched to cells_ by index, so the order here must follow the order in which the constructor
// pushes the cells.
const char* const kCellImages[] = {"texture/pay/prize_gold.png", "texture/pay/prize_diamond.png",
                                   "texture/pay/prize_vip.png", "texture/pay/prize_ticket.png"};

// A missing or unreadable field shows as "0".
std::string wholeText(const json& goods, const char* field) {
    return std::to_string(engine::wholeField<long long>(goods, field).value_or(0));
}

// Gold in ten-thousands, with decimals only when they are needed.
std::string tenThousands(long long gold) {
    if (gold % 10000 == 0) return std::to_string(gold / 10000);
    // to_string writes six decimals and the quotient needs at most four: 12500 gives "1.250000",
    // trimmed to "1.25", while 20000 has already left above as "2".
    std::string text = std::to_string(static_cast<double>(gold) / 10000.0);
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

}  // namespace

std::shared_ptr<LayerFirstPay> LayerFirstPay::create(std::string source) {
    return std::make_shared<LayerFirstPay>(std::move(source));
}

LayerFirstPay::LayerFirstPay(std::string source) : PayPopup(150, kPanel), source_(std::move(source)) {
    game.tableLevel.reset();
    const json& pack = game.firstGoodsConfig;
    addImage(kOfferImage, {kPanel.width / 2, kPanel.height - 70});
    addLabel(wholeText(pack, "goodsValue") + "元即可获得", 26, {kPanel.width / 2, kPanel.height - 150}, kInk);

    cells_.push_back(tenThousands(engine::wholeField<long long>(pack, "vm").value_or(0)) + "万金币");
    cells_.push_back(wholeText(pack, "giveDiamond") + "钻石");
    cells_.push_back("VIP1");
    // The optional cell comes last, so leaving it out does not shift the images of the others.
    if (channelSwitchOn("TICKET_MARKET")) cells_.push_back(wholeText(pack, "ticket") + "奖券");
    // Spreads the cells evenly: four stand at 112, 224, 336 and 448 of the 560 width, three at
    // 140, 280 and 420.
    const float step = kPanel.width / static_cast<float>(cells_.size() + 1);
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        const float x = step * static_cast<float>(i + 1);
        addImage(kCellImages[i], {x, 160});
        addLabel(cells_[i], 20, {x, 110}, kInk);
    }
    addCloseButton([this] { removeFromParent(); });
    addButton("texture/pay/first_pay_obtain.png", "立即领取", {kPanel.width / 2, 50}, {180, 60}, [this] { obtain(); })
        ->setName("obtain");
}

void LayerFirstPay::pay(const json& goods, const std::string& source) {
    utils::showPayPrompt(std::static_pointer_cast<engine::Node>(shared_from_this()), utils::payOrder(goods, source));
}

void LayerFirstPay::obtain() {
    // Keeps the offer alive to the end of this method, even if its parent held the last reference.
    auto self = shared_from_this();
    if (VERSION_HOST < VERSION_PAY_HOST || game.PayThird == "t") {
        pay(game.firstGoodsConfig, source_);
    } else {
        // The window's orders carry RECHARGE_ACTIVE as their source, not the source this offer was
        // opened with.
        auto window = LayerPay::create({json::array({game.firstGoodsConfig}), 1, 2,
                                        std::string(Constants::PAYSOURCE::RECHARGE_ACTIVE), nullptr});
        if (game.tipLayer) game.tipLayer->addChild(window, kWindowDepth);
    }
    removeFromParent();
}
