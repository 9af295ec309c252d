#pragma once
// Selling received cars, houses and planes back for gold: one column per gift (3, 4, 5) with
// minus and plus around the picked count, the total it pays (count x `sellgold`) and "卖出".
// The popup picks from its own copy of the counts; the reply stores the real ones. A sale
// is one paid request in flight. A touch outside the popup closes it.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "dialog/PanelPopup.h"

class LayerSalesGift : public dialog::PanelPopup {
public:
    static constexpr int kCardDepth = 1099;
    static constexpr int kInfoCentreDepth = 999;
    static constexpr std::array<int, 3> kGifts = {3, 4, 5};
    static constexpr float kColumnGap = 150;
    static constexpr const char* kSellFailedText = "变卖礼物失败";
    static constexpr double kSellFailedDelay = 2;  // a toast's life: the server's reason first

    using Callback = std::function<void(int result, std::int64_t gold)>;

    // counts: a copy of the own five gift counts; cb(1, new gold) after a sale, once the own
    // gold is the new gold.
    static std::shared_ptr<LayerSalesGift> create(const nlohmann::json& counts, Callback cb = nullptr);
    LayerSalesGift(const nlohmann::json& counts, Callback cb);

    std::int64_t picked(int giftId) const;
    void plus(int giftId);
    void minus(int giftId);
    void sell(int giftId);

    // "获得" amount "金币,请查看您的金币数"
    static std::string soldText(std::int64_t received);

private:
    void onOutsideTap() override { removeFromParent(); }
    int column(int giftId) const;
    void refresh(int column);

    std::array<std::int64_t, 5> left_{};  // what is left to pick, by gift id - 1
    std::array<std::int64_t, 3> picked_{};
    std::array<std::shared_ptr<display::TTFLabel>, 3> countLabels_, totalLabels_;
    Callback cb_;
};
