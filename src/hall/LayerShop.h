#pragma once
// The shop screen as its callers open it. Its pages (gold for diamonds, VIP, gold market,
// ticket and item malls) come with the shop; for now it keeps the tab it was opened at.
// Opening the shop leaves the table level behind: creating it clears `tableLevel` of game.

#include <memory>
#include <optional>

#include <engine/Node.h>

class LayerShop : public engine::Layer {
public:
    // Without a tab index the shop opens at its first tab.
    static std::shared_ptr<LayerShop> create(std::optional<int> tabIndex = std::nullopt);
    explicit LayerShop(std::optional<int> tabIndex);

    int tabIndex() const { return tabIndex_; }

private:
    int tabIndex_ = 1;
};
