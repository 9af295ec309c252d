/*
 * Creates the payment screens and attaches them to the tip layer, returning nullptr before
 * anything is built when that layer is absent. PayThird decides between the full pay window and
 * the plain diamond list for the two diamond openers. The caller's source text is handed to the
 * screen, except for the draws, which use fixed ones.
 */
#include "pay/PayOpeners.h"

#include <nlohmann/json.hpp>

#include "Constants.h"
#include "Tag.h"
#include "game.h"
#include "pay/LayerFirstPay.h"
#include "pay/LayerPay.h"
#include "pay/LayerQuickPay.h"
#include "pay/LayerThirdDiamond.h"
#include "utils/PurchaseEntry.h"

namespace pay {

namespace {
constexpr int kPreselectedDiamondGoods = 2;
}  // namespace

engine::NodePtr openDrawDiamondPay() {
    if (!game.tipLayer) return nullptr;
    engine::NodePtr screen;
    if (game.PayThird == "f") {
        // The window gets an empty array in place of a config that is not an array.
        const nlohmann::json goods = game.tgoodsConfig.is_array() ? game.tgoodsConfig : nlohmann::json::array();
        screen = LayerPay::create({goods, 2, 1, std::string(Constants::PAYSOURCE::SHOP_DIAMOND), nullptr});
    } else {
        screen = LayerThirdDiamond::create(std::string(Constants::PAYSOURCE::HALL_FIRST));
    }
    game.tipLayer->addChild(screen, kBigScreenDepth);
    return screen;
}

engine::NodePtr openDiamondPay(const std::string& source) {
    if (!game.tipLayer) return nullptr;
    engine::NodePtr screen;
    if (game.PayThird == "f") {
        const int count = game.tgoodsConfig.is_array() ? static_cast<int>(game.tgoodsConfig.size()) : 0;
        // Positions count from 1. With five goods the second is preselected; with one or none the
        // position falls back to 1, so it does not point past a single entry.
        screen = LayerPay::create({game.tgoodsConfig, count >= kPreselectedDiamondGoods ? kPreselectedDiamondGoods : 1,
                                   1, source, nullptr});
    } else {
        screen = LayerThirdDiamond::create(source);
    }
    game.tipLayer->addChild(screen, kBigScreenDepth);
    return screen;
}

engine::NodePtr openFirstPay(const std::string& source) {
    if (!game.tipLayer) return nullptr;
    auto offer = LayerFirstPay::create(source);
    game.tipLayer->addChild(offer, kBigScreenDepth, TAG::PLAYER_INFO_VIEW);
    return offer;
}

engine::NodePtr openQuickPay(const std::string& source, std::function<void()> closeStep,
                             std::function<void()> successStep) {
    if (!game.tipLayer) return nullptr;
    // The steps are moved into the popup, so they must not be used here afterwards.
    auto popup = LayerQuickPay::create(source, std::move(closeStep), std::move(successStep));
    game.tipLayer->addChild(popup, kQuickPayDepth);
    return popup;
}

}  // namespace pay
