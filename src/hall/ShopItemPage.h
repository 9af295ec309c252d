#pragma once
// The item mall of the shop: one row per VIP card of `svip` (picture, its line, the price in
// diamonds and "购买"). A card the player's diamonds cover is bought at once, with no
// confirmation; a shortfall offers the diamond goods for the card's money price. The shop
// draws this afresh on every selection of the tab, below the page's balance strip.
//
// Sound forms kept here:
//   - one card purchase in flight for the whole run, released by its reply or its time-out;
//     after a failure, a time-out or an unreadable reply the wealth is asked again (341);
//   - the card's VIP points reach `totalPay` once, though both the reply and the game
//     server's VIP notice that follows it carry them (utils/VipPoints).

#include <cstdint>
#include <memory>

#include <nlohmann/json.hpp>

#include <engine/ScrollView.h>

class ShopPageOwner;

class ShopItemPage : public engine::Node {
public:
    static constexpr float kRowHeight = 90;
    static constexpr engine::Size kPictureSize{72, 72};
    static constexpr const char* kBuyText = "购买";

    static std::shared_ptr<ShopItemPage> create(engine::Size size, const std::shared_ptr<ShopPageOwner>& shop);
    ShopItemPage(engine::Size size, std::weak_ptr<ShopPageOwner> shop);

    // "购买" of a card: the shortfall top-up when diamonds are short, else the purchase.
    void pressBuy(const nlohmann::json& card);
    std::shared_ptr<engine::ScrollView> list() const { return list_; }

    static bool purchaseInFlight();
    static void reset();  // forgets a purchase in flight (tests)

private:
    void buildList();
    engine::NodePtr makeRow(const nlohmann::json& card, std::size_t position, float width);
    void buy(const nlohmann::json& card);

    std::weak_ptr<ShopPageOwner> shop_;
    std::shared_ptr<engine::ScrollView> list_;
};
