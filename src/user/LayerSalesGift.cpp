/*
 * Builds the popup that sells gifts 3, 4 and 5 and sends the sale. The constructor copies the
 * counts into `left_`; plus and minus then move single units between `left_` and `picked_`, so
 * their sum per gift stays constant, and refresh rewrites that column's two labels. Selling sends
 * one column's picked count as a paid request, and the reply updates the player's gold, runs the
 * callback and closes the popup.
 */
#include "user/LayerSalesGift.h"

#include <engine/Director.h>

#include "engine/Json.h"
#include "game.h"
#include "net/NET_CONFIG.h"
#include "net/Net.h"
#include "user/LayerInteractive.h"
#include "utils/PaidRequest.h"
#include "utils/PlayerValues.h"
#include "utils/Toast.h"

namespace {

constexpr engine::Size kPanel{460, 245};
constexpr std::uint8_t kShade = 120;

// Gift ids start at 1 and the config array at 0, so gift 3 reads entry 2. An id outside the array,
// a config that is no array or a missing price gives 0, which shows as a total of 0.
std::int64_t sellPrice(int giftId) {
    if (!game.giftConfig.is_array() || giftId < 1 || static_cast<std::size_t>(giftId) > game.giftConfig.size()) return 0;
    return utils::wholeField(game.giftConfig[giftId - 1], "sellgold").value_or(0);
}

}  // namespace

std::shared_ptr<LayerSalesGift> LayerSalesGift::create(const nlohmann::json& counts, Callback cb) {
    return std::make_shared<LayerSalesGift>(counts, std::move(cb));
}

std::string LayerSalesGift::soldText(std::int64_t received) {
    return "获得" + std::to_string(received) + "金币,请查看您的金币数";
}

LayerSalesGift::LayerSalesGift(const nlohmann::json& counts, Callback cb)
    : PanelPopup(kPanel, "变卖礼物", kShade), cb_(std::move(cb)) {
    setName("LayerSalesGift");
    // A missing or non-numeric entry counts as 0 and a negative one is raised to 0, so `left_`
    // starts without negative values whatever the input holds.
    for (std::size_t i = 0; i < left_.size(); ++i) {
        const auto n = counts.is_array() && i < counts.size() && counts[i].is_number()
                           ? engine::wholeNumber(counts[i]).value_or(0)
                           : 0;
        left_[i] = std::max<std::int64_t>(0, n);
    }
    for (int c = 0; c < 3; ++c) {
        const int id = kGifts[c];
        // Columns are centred on the panel: 460 / 2 = 230, so they stand at x 80, 230 and 380.
        const float x = kPanel.width / 2 + (c - 1) * kColumnGap;
        auto picture = engine::Sprite::create(LayerInteractive::giftPicture(id), {60, 60});
        picture->setScale(0.75f);
        picture->setPosition({x, 160});
        panel()->addChild(picture, 2);
        addButton("-", {x - 45, 112}, {36, 36}, [this, id] { minus(id); }, "minus" + std::to_string(id));
        addButton("+", {x + 45, 112}, {36, 36}, [this, id] { plus(id); }, "plus" + std::to_string(id));
        countLabels_[c] = addLabel("0", 20, {x, 112});
        countLabels_[c]->setName("count" + std::to_string(id));
        totalLabels_[c] = addLabel("0", 18, {x, 76});
        totalLabels_[c]->setName("total" + std::to_string(id));
        addButton("卖出", {x, 34}, {100, 40}, [this, id] { sell(id); }, "sell" + std::to_string(id));
    }
}

// Turns a gift id into an index for `picked_` and the labels; -1 marks a gift that is not sold
// here, and callers must test it before indexing.
int LayerSalesGift::column(int giftId) const {
    for (int c = 0; c < 3; ++c)
        if (kGifts[c] == giftId) return c;
    return -1;
}

std::int64_t LayerSalesGift::picked(int giftId) const {
    const int c = column(giftId);
    return c < 0 ? 0 : picked_[c];
}

void LayerSalesGift::refresh(int c) {
    countLabels_[c]->setString(std::to_string(picked_[c]));
    totalLabels_[c]->setString(std::to_string(picked_[c] * sellPrice(kGifts[c])));
}

// With two planes left, two taps pick both and a third does nothing. The column test comes first
// because it also keeps `giftId - 1` inside `left_`.
void LayerSalesGift::plus(int giftId) {
    const int c = column(giftId);
    if (c < 0 || left_[giftId - 1] < 1) return;
    ++picked_[c];
    --left_[giftId - 1];
    refresh(c);
}

void LayerSalesGift::minus(int giftId) {
    const int c = column(giftId);
    if (c < 0 || picked_[c] <= 0) return;
    --picked_[c];
    ++left_[giftId - 1];
    refresh(c);
}

void LayerSalesGift::sell(int giftId) {
    const int c = column(giftId);
    if (c < 0 || picked_[c] <= 0) return;
    std::weak_ptr<LayerSalesGift> weak = std::static_pointer_cast<LayerSalesGift>(shared_from_this());
    const std::int64_t count = picked_[c];
    utils::sendPaidRequest(NET_CONFIG::MSG_RESP_SELL_GIFT, [&] {
        if (count > 0xFFFF) return false;  // past the wire's u16: refused, nothing held
        Net.reqSellGift({{giftId, count}}, [weak](int result, std::optional<std::int64_t> gold, const nlohmann::json&,
                                                  std::optional<std::int64_t> received) {
            // The gold is stored before the popup is looked up, so the balance is right even when
            // the popup was closed while waiting.
            if (result == 1 && gold) game.player["vm"] = *gold;
            auto self = weak.lock();
            if (!self || !self->parent()) return;
            if (result == 1) {
                // The callback runs after the gold is stored, so an opener that redraws from the
                // player record sees the new amount.
                if (self->cb_) self->cb_(1, gold.value_or(0));
                self->removeFromParent();
                utils::showToast(soldText(received.value_or(0)));
                return;
            }
            // Once the reason the protocol client toasted has had its time (a toast replaces
            // the one before it); the popup closes at once.
            engine::Director::instance().scheduler().scheduleOnce([] { utils::showToast(kSellFailedText); },
                                                                  kSellFailedDelay);
            self->removeFromParent();
        });
        return true;
    });
}
