#pragma once
// The shop: one full-screen layer with a column of tabs at the left and one page per tab,
// always opened over the lobby on `tipLayer` at z-order 999 and held as the main layer's
// `layerview`, through which account changes reach updateInfo.
//
// Tabs, in order, each numbered by its 1-based position among the tabs shown:
//   gold for diamonds (always), VIP (always), gold market (GOLD_MARKET), ticket mall
//   (TICKET_MARKET), item mall (TOOLS_MARKET).
// The gold page lists the diamond-to-gold goods of `quicknewConfig`; the VIP page, the gold
// market and the item mall are modules of their own (ShopVipPage, ShopMarketPage,
// ShopItemPage); the ticket mall is drawn here.
//
// One diamond-to-gold exchange is on its way at a time, for the whole run: further presses
// send nothing until its reply, a transport failure or the 6 s time-out. A reply that arrives
// after the shop has closed still sets the player record. After a time-out, a failure or an
// unreadable reply the game server is asked for the wealth again (341) instead of guessing.
// Creating the shop clears `tableLevel` of game, so payment results from the shop are not
// taken as top-ups for a table.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <engine/Button.h>
#include <engine/CheckBoxGroup.h>
#include <engine/EventDispatcher.h>
#include <engine/PageView.h>
#include <engine/ScrollView.h>
#include <engine/TouchDispatcher.h>

#include "hall/ShopPageOwner.h"
#include "user/PlayerInfoScreen.h"

class ShopItemPage;
class ShopMarketPage;
class ShopVipPage;

class LayerShop : public PlayerInfoScreen, public ShopPageOwner {
public:
    enum class Tab { Gold, Vip, GoldMarket, TicketMall, ItemMall };

    static constexpr int kHelpDepth = 20;
    static constexpr int kSellDepth = 99;
    static constexpr int kLuckdrawDepth = 1999, kLuckdrawTag = 1011;
    static constexpr std::size_t kTicketsPerRow = 5;
    static constexpr float kTabColumn = 150, kTitleBar = 70, kRowHeight = 80;
    static constexpr const char* kNoDiamondGoodsText = "无匹配的支付方式";
    static constexpr const char* kBuyText = "购买";

    // Without an index, or with one outside the tabs shown, the shop opens at its first tab.
    static std::shared_ptr<LayerShop> create(std::optional<int> itemIndex = std::nullopt);
    explicit LayerShop(std::optional<int> itemIndex);

    // The tabs shown, in order; a tab's number is its position in this list, from 1.
    const std::vector<Tab>& tabs() const { return tabs_; }
    std::optional<int> positionOf(Tab tab) const;
    std::optional<Tab> tabAt(int position) const;
    int tabIndex() const { return selectIndex; }

    // Selects the tab at the position, as a tap on it does (outside the tabs: nothing).
    void selectTab(int position);
    // A refresh of the player's account from outside: the selected page again, every balance.
    void updateInfo();
    void updateInfo(const nlohmann::json& record) override;
    // Every balance label and the VIP page from the player record; without `state` also the
    // wealth from the game server (341) and the main layer's player bar (`refresh` passed on).
    void refurbishVm(std::optional<int> state = std::nullopt, bool refresh = false) override;
    // A native order for one diamond goods of `tgoodsConfig`; the shop closes once it is paid.
    void pay(const nlohmann::json& goods, const std::string& source);
    // The gold page's "购买" of a goods of `quicknewConfig`.
    void buyGold(const nlohmann::json& goods);
    // The diamond buttons: the pay window where `PayThird` is "f", else the diamond list.
    void diamondTopUp();
    // The item page's diamond button: the pay window whatever `PayThird` says.
    void itemDiamondTopUp();
    // A purchase costs more diamonds than the player has: the diamond goods for the price.
    void diamondShortfall(std::int64_t price, const std::string& source) override;

    // What the frame shows.
    std::shared_ptr<engine::CheckBoxGroup> tabGroup() const { return tabGroup_; }
    std::shared_ptr<engine::PageView> pages() const { return pages_; }
    engine::NodePtr page(Tab tab) const;
    std::shared_ptr<engine::Button> diamondButton() const { return diamondBtn_; }
    std::shared_ptr<engine::Button> vipHelpButton() const { return vipHelpBtn_; }
    std::shared_ptr<engine::ScrollView> goldList() const { return goldList_; }
    std::shared_ptr<ShopVipPage> vipPage() const;
    std::shared_ptr<ShopMarketPage> marketPage() const;
    std::shared_ptr<ShopItemPage> itemPage() const;
    // "出售" of the gold market: the sell dialog on the shop; a sale refreshes the balances and
    // starts the offer list again at page 1.
    void openGoldSell() override;
    engine::Node& shopNode() override { return *this; }

    static bool exchangeInFlight();
    static bool ticketExchangeInFlight();
    // A ticket card pressed: the lucky-wheel offer when tickets are short, else the
    // confirmation of the exchange.
    void pressTicketGoods(const nlohmann::json& goods);
    static void reset();  // forgets an exchange in flight (tests)

    // Fields of the shop; the gold market's (choiceIndex, index, jbjyDataIsSelect, failTime,
    // jbjyData, myjbjydata) come with ShopPageOwner.
    int selectIndex = 1;

    void onEnter() override;
    void onExit() override;

private:
    void build(int itemIndex);
    void addFixedParts();
    void addPages();
    void addTabs();
    void onTabSelected(int position);
    void showTopButtons(bool diamond, bool help);
    engine::NodePtr makePage(Tab tab);
    // The balance strip at the top of a page; remembered so refurbishVm reaches it.
    void addHeader(Tab tab, const engine::NodePtr& page);
    void refreshHeaders();
    void addGoldList(const engine::NodePtr& page);
    engine::NodePtr makeGoldRow(const nlohmann::json& goods, std::size_t position, float width);
    // The pages of later features: built again as their Parts say.
    void buildVipPage();
    void buildGoldMarket();
    void drawTicketPage();
    void drawItemPage();
    void openVipHelp();
    engine::NodePtr makeTicketCard(const nlohmann::json& goods, std::size_t position, engine::Size size);
    void exchangeTickets(const nlohmann::json& goods);
    void exchange(const nlohmann::json& goods);
    void closeShop();

    std::optional<int> itemIndex_;
    std::vector<Tab> tabs_;
    std::vector<engine::NodePtr> pageNodes_;  // by tab position - 1
    std::vector<std::weak_ptr<engine::Node>> headers_;
    std::shared_ptr<engine::CheckBoxGroup> tabGroup_;
    std::shared_ptr<engine::PageView> pages_;
    std::shared_ptr<engine::Button> close_, diamondBtn_, vipHelpBtn_;
    std::shared_ptr<engine::ScrollView> goldList_;
    std::shared_ptr<engine::TouchListener> swallow_;
    engine::ListenerHandle levelListener_{};  // OWN_INFO_REFRESHED while on the screen
};
