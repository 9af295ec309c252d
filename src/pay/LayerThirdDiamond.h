#pragma once
// The diamond list where the pay windows are not used (`PayThird` not "f"): the first eight
// diamond goods of `tgoodsConfig` in two columns of four, each button sending a pay order for
// its goods; the list stays open.

#include <memory>
#include <string>

#include "pay/PayPopup.h"

class LayerThirdDiamond : public pay::PayPopup {
public:
    static constexpr int kMaxGoods = 8;

    static std::shared_ptr<LayerThirdDiamond> create(std::string source);
    explicit LayerThirdDiamond(std::string source);

    void pay(const nlohmann::json& goods, const std::string& source);
    int goodsShown() const { return goodsShown_; }

private:
    std::string source_;
    int goodsShown_ = 0;
};
