#pragma once
// An offer of one goods record (first purchase, quick pay) as its openers show it. Its screen
// comes with the shop; for now it keeps the goods and source it was opened with, and its buy
// action places the order of those goods with itself as the target, so that a successful order
// removes it.

#include <string>

#include <nlohmann/json.hpp>

#include <engine/Node.h>

class GoodsOfferLayer : public engine::Layer {
public:
    // `source` is a PAYSOURCE text.
    GoodsOfferLayer(nlohmann::json goods, std::string source) : goods_(std::move(goods)), source_(std::move(source)) {}

    const nlohmann::json& goods() const { return goods_; }
    const std::string& source() const { return source_; }
    // The payment order record of the goods (without a method code) to showPayPrompt.
    void buy();

private:
    nlohmann::json goods_;
    std::string source_;
};
