#pragma once
// What the shop's own pages (the gold market, the item mall) ask of the shop that holds
// them, so a page needs no more of the shop than this. The shop implements it; the gold
// market's fields live here because they outlast a page, which is built afresh on every
// selection of its tab.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <engine/Node.h>

class ShopPageOwner {
public:
    static constexpr int kWaitingDepth = 990;
    static constexpr int kWindowDepth = 999;  // pay windows, on the shop or on tipLayer
    static constexpr float kHeaderHeight = 56;  // the balance strip at the top of a page

    // The shop's node: waiting overlays and dialogs go on it; it is on screen while it has a parent.
    virtual engine::Node& shopNode() = 0;
    // Every balance label and the VIP page from the player record; without `state` also the
    // wealth from the game server (341) and the main layer's player bar (`refresh` passed on).
    virtual void refurbishVm(std::optional<int> state = std::nullopt, bool refresh = false) = 0;
    // A purchase costs more diamonds than the player has: the diamond goods for the price.
    virtual void diamondShortfall(std::int64_t price, const std::string& source) = 0;
    // "出售" of the gold market: the sell dialog on the shop.
    virtual void openGoldSell() = 0;

    // The gold market's fields.
    int choiceIndex = 1;
    int index = 1;
    bool jbjyDataIsSelect = true;
    int failTime = 0;
    std::vector<nlohmann::json> jbjyData;    // offers loaded so far, in the order received
    std::vector<nlohmann::json> myjbjydata;  // own offers of the last load

protected:
    ~ShopPageOwner() = default;
};
