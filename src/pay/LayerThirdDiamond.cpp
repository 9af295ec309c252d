/*
 * Shows the diamond goods of tgoodsConfig in two columns, each with a button that starts a pay
 * order directly. The constructor builds the whole popup from game, so later config changes do not
 * show in an open one. A tap goes to pay(), which joins the goods with the source given at
 * creation and opens the pay prompt on this popup.
 */
#include "pay/LayerThirdDiamond.h"

#include <algorithm>

#include <engine/Json.h>
#include <engine/Sprite.h>

#include "game.h"
#include "pay/PayTips.h"
#include "utils/PurchaseEntry.h"

using nlohmann::json;

namespace {

constexpr engine::Size kPanel{620, 440};
constexpr engine::Color3B kInk{70, 40, 20};


}  // namespace

std::shared_ptr<LayerThirdDiamond> LayerThirdDiamond::create(std::string source) {
    return std::make_shared<LayerThirdDiamond>(std::move(source));
}

LayerThirdDiamond::LayerThirdDiamond(std::string source) : PayPopup(150, kPanel), source_(std::move(source)) {
    addLabel("购买钻石", 28, {kPanel.width / 2, kPanel.height - 30}, kInk);
    addLabel("1钻石=1元=30000金币", 20, {kPanel.width / 2, kPanel.height - 68}, kInk);
    const json& list = game.tgoodsConfig;
    // Anything but an array counts as an empty list, leaving the title, the rate and the tips.
    const int count = list.is_array() ? std::min<int>(kMaxGoods, static_cast<int>(list.size())) : 0;
    for (int i = 0; i < count; ++i) {
        const json goods = list[i];
        const float x = i % 2 == 0 ? kPanel.width * 0.27f : kPanel.width * 0.73f;
        // Each pair of goods shares a row 66 below the last: goods 0 and 1 at y 320, 2 and 3 at
        // 254.
        const float y = kPanel.height - 120 - 66.0f * static_cast<float>(i / 2);
        addImage("texture/pay/quick_cell.png", {x, y});
        addLabel(engine::textField(goods, "goodsName"), 20, {x - 80, y}, kInk);
        // The record is captured by value, so the button stays bound to the goods it displays.
        auto button = addButton("texture/pay/quick_buy.png", engine::textField(goods, "goodsValue") + "元 购买", {x + 70, y},
                                {140, 50}, [this, goods] { pay(goods, source_); });
        button->setName("diamond" + std::to_string(i + 1));
        ++goodsShown_;
    }
    // The tip colours are chosen for a dark strip.
    auto strip = engine::Scale9Sprite::create("texture/common/box_bg.png", {}, {kPanel.width - 40, 60});
    strip->setContentSize({kPanel.width - 40, 60});
    strip->setAnchorPoint({0, 0.5f});
    strip->setPosition({20, 48 - 12});
    panel()->addChild(strip, 1);
    auto tips = pay::tipLineNode(engine::textField(game.configBase, "quickpaytips"));
    tips->setPosition({30, 48});
    panel()->addChild(tips, 2);
    addCloseButton([this] { removeFromParent(); });
}

// Must not be called from the constructor: shared_from_this() works only once a shared_ptr owns
// the popup.
void LayerThirdDiamond::pay(const json& goods, const std::string& source) {
    utils::showPayPrompt(std::static_pointer_cast<engine::Node>(shared_from_this()), utils::payOrder(goods, source));
}
