#pragma once
// The gold-market tab of the shop: the offer view (refresh, search, the price-range filter,
// "出售", "我的商品" and the offer list, paged 20 at a time as its rows show) and the
// own-offer view (the player's offers with their state, "下架" on open ones). The shop builds
// this afresh on every selection of the tab; the market's fields (jbjyData, myjbjydata,
// choiceIndex, index, jbjyDataIsSelect, failTime) live on the shop.
//
// Sound forms kept here:
//   - a failed offer or own-offer load takes its overlay away with a toast instead of leaving
//     it for good; a failed buy toasts and asks the game server for the wealth (341);
//   - one buy and one take-off in flight at a time, released by the reply or the time-out;
//     after a time-out or an unreadable reply the wealth is asked again (341);
//   - the seller's uid is compared as text, so 10001 and "10001" are one seller;
//   - the filter label always shows the range in use;
//   - an offer without an ordercode is never sent.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include <engine/HttpClient.h>
#include <engine/ListView.h>

class ShopPageOwner;

class ShopMarketPage : public engine::Node {
public:
    static constexpr std::size_t kPageSize = 20;
    static constexpr float kRowHeight = 72;
    static constexpr double kListTimeout = 16;
    static constexpr int kOwnRetries = 2;
    static constexpr int kPickerDepth = 99;
    static constexpr double kScrollDelay = 0.1;
    static constexpr std::int64_t kShortfallPrice = 1000;  // 10 yuan, whatever the offer costs
    static constexpr const char* kEmptyText = "暂时没有商品~";
    static constexpr const char* kBuyText = "购 买";
    static constexpr const char* kNoOrderText = "该商品暂时无法购买";

    static std::shared_ptr<ShopMarketPage> create(engine::Size size, const std::shared_ptr<ShopPageOwner>& shop);
    ShopMarketPage(engine::Size size, std::weak_ptr<ShopPageOwner> shop);

    // Requests offer page `page`; afresh restarts the list at page 1.
    void getJBData(int page, bool afresh);
    // The reply of offer page `page`: the offers appended and drawn (also driven by the
    // benchmark with bodies of its making).
    void takeOfferPage(int page, bool afresh, const engine::HttpResponse& event);
    // Loads the own offers into the own-offer view.
    void getMyJBData();
    void showOwnOffers();
    void showOffers();
    void pressBuy(const nlohmann::json& offer);
    void pressTakeOff(const nlohmann::json& offer);
    void openChoiceMode();
    // What a confirmed "确定" sends: the purchase, the take-off.
    void buy(const nlohmann::json& offer);
    void takeOff(const nlohmann::json& offer);

    std::shared_ptr<engine::ListView> offerList() const { return offerList_; }
    std::shared_ptr<engine::ListView> ownList() const { return ownList_; }
    engine::NodePtr offerView() const { return offerView_; }
    engine::NodePtr ownView() const { return ownView_; }

    static bool buyInFlight();
    static bool takeOffInFlight();
    static void reset();  // forgets requests in flight (tests)

private:
    // A buy and a take-off post alike: the offer's ordercode under one in-flight flag, the
    // overlay, then the shared failure handling (a failure toasts, always or only while the
    // shop is shown, and asks the wealth; an unreadable reply asks the wealth) before the
    // request's own reply handling. `shown` is the shop while it is on screen, else null.
    struct OrderPost {
        const char* urlKey;
        bool& inFlight;
        const char* what;
        bool failureToastOnlyWhileShown;
    };
    using OrderReply = std::function<void(ShopMarketPage* self, ShopPageOwner* shown, const nlohmann::json& reply)>;
    void sendOrder(const nlohmann::json& offer, const OrderPost& post, OrderReply onReply);
    void buildOfferView();
    void buildOwnView();
    void drawOffers(int page, bool afresh);
    void drawOwnOffers();
    void fillOffer(engine::ListItem& item, std::size_t index);
    void fillOwnOffer(engine::ListItem& item, std::size_t index);
    void onOfferRowShown(std::size_t index);
    void setFilterLabel();
    void requestOwnOffers();
    std::shared_ptr<ShopPageOwner> shop() const { return shop_.lock(); }

    std::weak_ptr<ShopPageOwner> shop_;
    engine::NodePtr offerView_, ownView_;
    std::shared_ptr<engine::ListView> offerList_, ownList_;
    engine::NodePtr emptyLabel_;
    engine::NodePtr filterLabel_;
};
