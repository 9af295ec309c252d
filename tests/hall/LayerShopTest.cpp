// The shop over the lobby: tabs by channel switch, the selection rules, the balance strips,
// the gold page's diamond-to-gold exchange against the operator's endpoint on the shared
// ledger, the diamond top-ups and the notice and confirmation dialog.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Constants.h"
#include "Http_url_config.h"
#include "LanguageConfig.h"
#include "Tag.h"
#include "utils/UILoading.h"
#include "config.h"
#include "const.h"
#include "dialog/LayerShopDialog.h"
#include "engine/Label.h"
#include "hall/HallFixture.h"
#include "hall/LayerShop.h"
#include "net/NET_CONFIG.h"
#include "pay/LayerPay.h"
#include "pay/LayerThirdDiamond.h"
#include "sim/Ledger.h"
#include "support/DroppingHttpPeer.h"
#include "sim/TestHttpServer.h"
#include "sim/operator/OperatorHttp.h"
#include "sim/operator/OperatorScript.h"
#include "sim/scripts/LoginScript.h"
#include "sim/scripts/NoticeScript.h"
#include "tq_framework/net/HTTP.h"
#include "utils/Login.h"
#include "utils/PurchaseEntry.h"
#include "utils/Pay.h"
#include "engine/NativeHost.h"
#include "engine/Device.h"

namespace {

using namespace hall_test;
using nlohmann::json;
using test_support::TestHttpReply;
using Tab = LayerShop::Tab;

// Runs the shop and its dialog against local servers, with one ledger behind the operator's
// exchange and the game server's balance replies. A press on a gold row posts an exchange, the
// reply's figures go into game.player and the labels, and the shop then asks the game server for
// the wealth, which must agree with the ledger. Whether an exchange is in flight is kept outside
// any single shop, so it survives closing one and has to be reset between tests. Payment choices
// hang on game.PayThird, the host version and the channel switches, which the tests set before the
// press or opening concerned.
constexpr std::int32_t kUid = static_cast<std::int32_t>(kOwnUid);

// A goods row as the operator publishes it and the same goods as the client keeps it.
json operatorRow(const std::string& id, int price, long long gold, int diamonds) {
    return {{"a", id}, {"l", price}, {"d", gold}, {"e", 0}, {"m", diamonds}};
}
// The gold is named only in the remark, which is the text the row shows. goodsValue is the price
// in diamonds, and price is what picks the diamond goods to offer when the player has too few.
json quickGoods(const std::string& id, int price, int diamonds, const std::string& remark) {
    return {{"goodsId", id}, {"price", price}, {"goodsValue", diamonds}, {"remark", remark}, {"goodsName", remark}};
}
// Goods that sell diamonds. Their price is matched with that of a gold row, so 4001 at 600 is the
// offer for gold row 6001 at 600.
json diamondGoods(const std::string& id, int price) {
    return {{"goodsId", id},        {"price", price}, {"goodsName", "钻石" + id}, {"goodsName2", "钻石" + id},
            {"remarkDesc", ""},     {"remark", ""},   {"describe", "d" + id},     {"isfirstpay", 0}};
}

class ShopTest : public HallFixture {
protected:
    // The operator's site comes first because the exchange script is installed on it. Both the
    // site and the wealth replies get the same ledger, so an exchange over HTTP shows in the next
    // answer of the game server.
    ShopTest() {
        const json config = {{"quicknew", json::array({operatorRow("6001", 600, 60'000, 60),
                                                        operatorRow("6002", 300, 30'000, 30)})}};
        site = test_support::operator_http::install({pictures, services, content}, ledger);
        op = test_support::operator_script::install(*site, {pictures, services, content}, config);
        wealth = test_support::notice_script::installReplies(server, ledger);
        HTTP_URL_CONFIG["DIAMONDBUY_URL"] = content.url("/index.php?m=Diamondbuy&a=buy");
        HTTP_URL_CONFIG["ERROR_URL"] = pictures.url("/Logs/geterrlog.php");
        HTTP_URL_CONFIG["LOG_URL"] = services.url("/index.php?m=Gamelog&a=record");
        // The client's list repeats the operator's rows, and the two have to agree: 6001 costs 60
        // diamonds and gives 60,000 gold in both.
        game.quicknewConfig = json::array({quickGoods("6001", 600, 60, "6万金币"), quickGoods("6002", 300, 30, "3万金币")});
        game.tgoodsConfig = json::array({diamondGoods("4001", 600), diamondGoods("4002", 3000)});
        // With this version and PayThird "f" a lack of diamonds opens the pay window. The tests
        // change either value to get a native order instead.
        VERSION_HOST = "1.0.9";
        game.PayThird = "f";
        switches({"GOLD_MARKET", "TICKET_MARKET", "TOOLS_MARKET"});
        LayerShop::reset();
    }
    // The in-flight mark, the purchase steps and the HTTP client are shared by the whole process,
    // so each is reset here and not left to the next test.
    ~ShopTest() override {
        LayerShop::reset();
        utils::resetPurchaseEntrySteps();
        tq::HTTP::reset();
        pictures.release();
        services.release();
        content.release();
        resetConfig();
    }

    // The ledger knows a player by connection number. The sign-in must follow connect() directly,
    // while the count of accepted connections is still the number of this one.
    void connectAs() {
        connect();
        ledger->signIn(server.connectionsAccepted(), kUid);
    }
    // Sets the ledger and the client's record together. Were only one of them set, the next wealth
    // reply would change the balance in the middle of a test. Gold starts at 60,000 whatever the
    // diamonds.
    void giveDiamonds(int diamonds) {
        ledger->with(kUid, [&](test_support::Account& a) {
            a.diamonds = diamonds;
            a.gold = 60'000;
        });
        game.player["rm"] = diamonds;
        game.player["vm"] = 60'000;
    }
    // Registers the shop as the lobby's open view, as the lobby does when it opens one itself, so
    // that account changes and the back key reach it. A shop opened earlier is not removed, only
    // the member moves on.
    std::shared_ptr<LayerShop> openShop(std::optional<int> tab = std::nullopt) {
        shop = LayerShop::create(tab);
        game.tipLayer->addChild(shop, 999);
        if (game.curLayer) game.curLayer->layerview = shop;
        frame();
        return shop;
    }
    // The assertion leaves this helper only: the failure is recorded, but the calling test runs
    // on.
    void press(const engine::NodePtr& within, const std::string& name) {
        auto node = testsupport::findByName(*within, name);
        ASSERT_TRUE(node) << name;
        testsupport::tap(*node);
    }
    // Rows count from 1. The row is looked up first because every row has a button of the same
    // name, "buy".
    void buy(int row) {
        auto line = testsupport::findByName(*shop->goldList(), "goldRow" + std::to_string(row));
        ASSERT_TRUE(line);
        press(line, "buy");
    }
    std::string header(Tab tab, const std::string& field) const {
        auto page = shop->page(tab);
        auto strip = page ? page->getChildByName("header") : nullptr;
        auto amount = strip ? std::dynamic_pointer_cast<engine::Label>(strip->getChildByName(field)) : nullptr;
        return amount ? amount->string() : "<none>";
    }
    std::vector<std::string> tabTitles() const {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < shop->tabGroup()->count(); ++i)
            out.push_back(shop->tabGroup()->checkBoxAt(i)->titleText());
        return out;
    }
    // Collects the logged behaviour names in order of arrival. Exchanges also go to /index.php, so
    // posts whose params hold no ename are left out.
    std::vector<std::string> behaviours() const {
        std::vector<std::string> out;
        for (const auto& post : site->posts())
            if (post.path == "/index.php")
                for (const auto& [name, value] : post.formFields())
                    if (name == "params") {
                        // Parsing with exceptions off turns broken text into a discarded value,
                        // which is no object and is therefore skipped.
                        const json params = json::parse(value, nullptr, false);
                        if (params.is_object() && params.contains("ename")) out.push_back(params["ename"]);
                    }
        return out;
    }
    std::vector<std::string> errorReports() const {
        std::vector<std::string> out;
        for (const auto& post : site->posts())
            if (post.path == "/Logs/geterrlog.php")
                for (const auto& [name, value] : post.formFields())
                    if (name == "err") out.push_back(value);
        return out;
    }
    // Counts from the start of the test, so tests that expect one more ask note the number before
    // their step.
    std::size_t wealthAsks() const { return server.count(NET_CONFIG::MSG_REQ_UPDATE_WEALTH); }
    bool toasted(const std::string& text) const { return testsupport::findLabel(*game.toastLayer, text) != nullptr; }
    std::string toastOf(const char* key) const { return std::string(Language::get(key)); }
    // Holds only once the last wealth reply or exchange reply has been handled, so call it after
    // the waiting is done.
    void expectLedger() {
        const auto a = ledger->get(kUid);
        EXPECT_EQ(game.player["rm"], a.diamonds);
        EXPECT_EQ(game.player["vm"], a.gold);
    }

    test_support::TestHttpServer pictures, services, content;
    // Shared by the operator's site and the game server's replies, which is what lets a test
    // compare the two ways a balance reaches the client.
    std::shared_ptr<test_support::Ledger> ledger = std::make_shared<test_support::Ledger>();
    std::shared_ptr<test_support::operator_http::State> site;
    std::shared_ptr<test_support::operator_script::State> op;
    std::shared_ptr<test_support::notice_script::State> wealth;
    std::shared_ptr<LayerShop> shop;
};

TEST_F(ShopTest, TabsFollowTheSwitchesAndAnIndexOutsideThemOpensTheFirst) {
    enterLobby();
    struct Case {
        std::vector<std::string> on;
        std::vector<std::string> titles;
        std::optional<int> ticketTab;
    };
    // Gold and VIP are there with any switches, the other tabs close up behind them. Without the
    // gold market the ticket mall therefore moves from position 4 to 3, and without its own switch
    // it has no position.
    const Case cases[] = {
        {{"GOLD_MARKET", "TICKET_MARKET", "TOOLS_MARKET"}, {"金币", "VIP", "金币交易", "奖券商城", "道具商城"}, 4},
        {{"TICKET_MARKET", "TOOLS_MARKET"}, {"金币", "VIP", "奖券商城", "道具商城"}, 3},
        {{"TOOLS_MARKET"}, {"金币", "VIP", "道具商城"}, std::nullopt},
        {{}, {"金币", "VIP"}, std::nullopt},
    };
    for (const Case& c : cases) {
        switches(c.on);
        // Asks for position 3 each time. It exists with five, four and three tabs, and with two
        // the shop falls back to position 1.
        openShop(3);
        EXPECT_EQ(tabTitles(), c.titles);
        EXPECT_EQ(shop->positionOf(Tab::TicketMall), c.ticketTab);
        EXPECT_EQ(shop->pages()->pageCount(), c.titles.size());
        // Tab 3 is whatever stands third; with two tabs the shop opens at the first.
        const int expected = c.titles.size() >= 3 ? 3 : 1;
        EXPECT_EQ(shop->selectIndex, expected);
        EXPECT_EQ(shop->tabGroup()->selectedIndex(), expected - 1);
        EXPECT_EQ(shop->pages()->currentPageIndex(), static_cast<std::size_t>(expected - 1));
        // Removed so that the shops of the four cases do not pile up on the tip layer.
        shop->removeFromParent();
    }
    // A level left from a table must be cleared by opening the shop.
    game.tableLevel = 2;
    openShop();
    EXPECT_EQ(shop->selectIndex, 1);
    EXPECT_FALSE(game.tableLevel);  // payment results from the shop are no top-ups for a table
}

TEST_F(ShopTest, WithoutTheGoldMarketTheExchangeButtonsAndUpdateInfoActOnTheTicketMallAtTabThree) {
    // Switches are set before the shop is opened, because its tabs are built from them. The ticket
    // mall now stands at position 3.
    switches({"TICKET_MARKET", "TOOLS_MARKET"});
    enterLobby();
    openShop();
    press(shop->page(Tab::Gold), "exchangeBtn");
    EXPECT_EQ(shop->selectIndex, 3);
    EXPECT_EQ(shop->pages()->currentPageIndex(), 2u);
    // Holding the old strip keeps it alive, so a new one cannot reuse its address and the later
    // comparison really shows a rebuild.
    auto firstStrip = shop->page(Tab::TicketMall)->getChildByName("header");
    ASSERT_TRUE(firstStrip);
    EXPECT_FALSE(testsupport::findByName(*firstStrip, "exchangeBtn"));  // tickets always, no button

    // updateInfo draws the selected ticket page again and hides both top buttons.
    shop->updateInfo();
    EXPECT_NE(shop->page(Tab::TicketMall)->getChildByName("header"), firstStrip);
    EXPECT_FALSE(shop->diamondButton()->isVisible());
    EXPECT_FALSE(shop->vipHelpButton()->isVisible());

    // The item page's exchange button too; its gold button goes back to the gold tab.
    testsupport::tap(*shop->tabGroup()->checkBoxAt(3));
    EXPECT_EQ(shop->selectIndex, 4);
    press(shop->page(Tab::ItemMall), "exchangeBtn");
    EXPECT_EQ(shop->selectIndex, 3);
    press(shop->page(Tab::TicketMall), "goldBtn");
    EXPECT_EQ(shop->selectIndex, 1);
    EXPECT_TRUE(shop->diamondButton()->isVisible());
}

TEST_F(ShopTest, EachSelectionShowsItsTopButtonAndLogsItsBehaviour) {
    enterLobby();
    openShop();
    struct Case {
        int position;
        bool diamond, help;
        std::vector<std::string> logs;  // all so far
    };
    // The logs add up from case to case. Positions 5 and 1 add no entry, so the list stays at
    // three. The diamond button shows on the gold and item pages, the help button on the VIP page
    // alone.
    const Case cases[] = {
        {2, false, true, {"vipBtn"}},
        {3, false, false, {"vipBtn", "goldBtn"}},
        {4, false, false, {"vipBtn", "goldBtn", "ticketBtn"}},
        {5, true, false, {"vipBtn", "goldBtn", "ticketBtn"}},
        {1, true, false, {"vipBtn", "goldBtn", "ticketBtn"}},
    };
    for (const Case& c : cases) {
        // Positions count from 1 while boxes and pages count from 0, hence the minus one.
        testsupport::tap(*shop->tabGroup()->checkBoxAt(static_cast<std::size_t>(c.position - 1)));
        EXPECT_EQ(shop->selectIndex, c.position);
        EXPECT_EQ(shop->pages()->currentPageIndex(), static_cast<std::size_t>(c.position - 1));
        EXPECT_EQ(shop->diamondButton()->isVisible(), c.diamond) << c.position;
        EXPECT_EQ(shop->vipHelpButton()->isVisible(), c.help) << c.position;
        ASSERT_TRUE(pumpUntil([&] { return behaviours().size() == c.logs.size(); })) << c.position;
        EXPECT_EQ(behaviours(), c.logs);
    }
}

TEST_F(ShopTest, TheGoldPageListsTheGoodsAndEveryStripShowsTheBalances) {
    game.player["vm"] = 123'456;
    game.player["rm"] = 30;
    game.player["ticket"] = 250'000;
    enterLobby();
    openShop();
    auto row = testsupport::findByName(*shop->goldList(), "goldRow1");
    ASSERT_TRUE(row);
    EXPECT_TRUE(testsupport::findLabel(*row, "6万金币"));
    EXPECT_TRUE(testsupport::findLabel(*row, "60个"));
    EXPECT_TRUE(testsupport::findByName(*shop->goldList(), "goldRow2"));
    // Large amounts are cut, not rounded: 123,456 is 12.3456万 and shows as 12.34万, where rounding
    // would give 12.35万. A balance of 30 stays as it is.
    EXPECT_EQ(header(Tab::Gold, "gold"), "12.34万");
    EXPECT_EQ(header(Tab::Gold, "diamond"), "30");
    EXPECT_EQ(header(Tab::Gold, "ticket"), "25万");
    EXPECT_EQ(header(Tab::GoldMarket, "gold"), "12.34万");
    // A strip has no button to its own page, so the gold button is missing on the gold page and
    // present on the market page.
    EXPECT_FALSE(testsupport::findByName(*shop->page(Tab::Gold), "goldBtn"));
    EXPECT_TRUE(testsupport::findByName(*shop->page(Tab::GoldMarket), "goldBtn"));

    // Without the ticket switch no strip shows tickets, except the ticket mall's own.
    shop->removeFromParent();
    switches({"GOLD_MARKET"});
    openShop();
    EXPECT_EQ(header(Tab::Gold, "ticket"), "<none>");
    EXPECT_EQ(header(Tab::GoldMarket, "ticket"), "<none>");

    // An empty goods list gives an empty gold page.
    shop->removeFromParent();
    game.quicknewConfig = json::array();
    openShop();
    EXPECT_TRUE(shop->goldList()->innerContainer().children().empty());
}

TEST_F(ShopTest, ExactlyEnoughDiamondsBuyGoldAndTheShopAsksForTheWealthOnce) {
    connectAs();
    enterLobby();
    // The price of row 1 is 60, so this is the smallest balance with which the exchange may be
    // sent.
    giveDiamonds(60);
    openShop();
    buy(1);
    // The waiting view goes up with the press, before any frame runs, and must be gone once the
    // reply is handled.
    auto waiting = std::dynamic_pointer_cast<UILoading>(shop->getChildByTag(TAG::WAITING));
    ASSERT_TRUE(waiting);
    EXPECT_EQ(waiting->localZOrder(), LayerShop::kWaitingDepth);
    ASSERT_TRUE(pumpUntil([&] { return toasted("兑换成功，花费60钻石，获得60000金币"); }));
    EXPECT_FALSE(shop->getChildByTag(TAG::WAITING));
    // 60 - 60 = 0 diamonds and 60,000 + 60,000 = 120,000 gold, in the player record as well as in
    // the strip.
    EXPECT_EQ(game.player["rm"], 0);
    EXPECT_EQ(game.player["vm"], 120'000);
    EXPECT_EQ(header(Tab::Gold, "gold"), "12万");
    EXPECT_EQ(header(Tab::Gold, "diamond"), "0");
    // The exchange is posted as one form field holding JSON. The operator checks the signature of
    // each post, and badSigns counts those that did not match.
    const json params = json::parse(op->seen().exchanges.at(0).formFields().at(0).second);
    EXPECT_EQ(params["user_id"], kOwnUid);
    EXPECT_EQ(params["GoodsID"], "6001");
    EXPECT_EQ(op->seen().badSigns, 0);

    // refurbishVm asks once; the wealth reply refreshes the bar and does not call the shop back.
    ASSERT_TRUE(pumpUntil([&] { return wealthAsks() == 1; }));
    pumpFor(1);
    EXPECT_EQ(wealthAsks(), 1u);
    expectLedger();
}

TEST_F(ShopTest, AnExchangeWhoseConnectionDropsReachesTheOperatorOnceAndTheLedgerIsReadAgain) {
    // The operator moves the goods for every exchange it reads; the second one's connection
    // drops before the answer.
    auto operatorPeer = std::make_shared<test_support::DroppingHttpPeer>([this](int post, const std::string&) -> std::optional<std::string> {
        // The goods move before the decision to answer, so the dropped second exchange has still
        // been carried out on the ledger.
        const test_support::Account after = ledger->with(kUid, [](test_support::Account& a) {
            a.diamonds -= 60;
            a.gold += 60'000;
            return a;
        });
        if (post == 2) return std::nullopt;
        return json{{"status", 1}, {"diamond", "60"}, {"gold", 60'000}, {"diamondafter", after.diamonds},
                    {"goldafter", after.gold}}
            .dump();
    });
    // This peer is not one of the fixture's servers, so it has to be polled along with the frames
    // or it would never answer.
    alsoPoll = [operatorPeer] { operatorPeer->poll(); };
    HTTP_URL_CONFIG["DIAMONDBUY_URL"] = operatorPeer->url("/index.php?m=Diamondbuy&a=buy");
    connectAs();
    enterLobby();
    giveDiamonds(180);
    openShop();
    buy(1);
    ASSERT_TRUE(pumpUntil([&] { return toasted("兑换成功，花费60钻石，获得60000金币"); }));
    // A press is ignored while an exchange is in flight, so the second one has to wait for the
    // first to finish.
    ASSERT_TRUE(pumpUntil([&] { return !LayerShop::exchangeInFlight(); }));
    const std::size_t asked = wealthAsks();
    buy(1);
    ASSERT_TRUE(pumpUntil([&] { return toasted(toastOf("HTTP_RESULT_UNKNOWN_NOTICE")); }));
    ASSERT_TRUE(pumpUntil([&] { return wealthAsks() > asked; }));  // read again, never sent again
    settle();
    pumpFor(0.5);
    // Two presses, two posts: a dropped connection must not lead to a repeat, which would spend
    // the diamonds again. The ledger ends at 180 - 2 × 60 = 60 diamonds and 60,000 + 2 × 60,000 =
    // 180,000 gold.
    EXPECT_EQ(operatorPeer->postsRead(), 2) << "one POST per exchange";
    EXPECT_EQ(ledger->get(kUid).diamonds, 60);
    EXPECT_EQ(ledger->get(kUid).gold, 180'000u);
    expectLedger();
}

TEST_F(ShopTest, RefurbishVmAndUpdateInfoNeverCallEachOtherInALoop) {
    connectAs();
    LayerHall& lobby = enterLobby();
    openShop(2);
    auto vipPage = shop->page(Tab::Vip);
    ASSERT_TRUE(vipPage);
    // A marker on the VIP page. A rebuild throws the page's children away, so the marker losing
    // its parent shows that the page was built again.
    auto stale = engine::Node::create();
    vipPage->addChild(stale);
    // The lobby forwards an account change with data to the shop: one 341, and its answer
    // reaches the player bar only.
    lobby.updateMyInfo(game.player);
    ASSERT_TRUE(pumpUntil([&] { return wealthAsks() == 1; }));
    EXPECT_FALSE(stale->parent());  // the VIP page is built again
    EXPECT_TRUE(shop->vipPage());
    // Two seconds give a loop between the two methods time to show itself as further wealth
    // requests.
    pumpFor(2);
    EXPECT_EQ(wealthAsks(), 1u);
    shop->refurbishVm(1);  // with a state: the labels alone
    pumpFor(1);
    EXPECT_EQ(wealthAsks(), 1u);
}

TEST_F(ShopTest, RepliesOfTheExchangeByStatusAndForm) {
    connectAs();
    enterLobby();
    openShop();
    // Absent figures mean that the record keeps the 500 diamonds and 1,000 gold set before each
    // press. An empty toast is not checked.
    struct Case {
        const char* what;
        TestHttpReply reply;
        std::optional<long long> rm, vm;  // the record afterwards; absent: unchanged
        std::string toast;
        bool reported, asks;
    };
    const std::string notKnown = toastOf("HTTP_RESULT_UNKNOWN_NOTICE");
    // Status 0 and 1 both succeed, as numbers or as text. A refusal is reported and asks for
    // nothing, since no goods moved. A reply that cannot be used leaves the outcome open, so the
    // record stays and the wealth is asked for.
    const Case cases[] = {
        {"status 0", {200, {}, "application/json", R"({"status":0,"diamondafter":40,"goldafter":90000,"diamond":20,"gold":30000})"},
         40, 90'000, "兑换成功，花费20钻石，获得30000金币", false, true},
        {"status 1 with texts", {200, {}, "application/json", R"({"status":"1","diamondafter":"10","goldafter":"150000","diamond":"30","gold":"60000"})"},
         10, 150'000, "兑换成功，花费30钻石，获得60000金币", false, true},
        {"refused", {200, {}, "application/json", R"({"status":-1,"desc":"钻石不足"})"}, {}, {}, "钻石不足", true, false},
        {"no figures", {200, {}, "application/json", R"({"status":1,"gold":"lots"})"}, {}, {}, "", false, true},
        {"not JSON", {200, {}, "text/html", "<html>502</html>"}, {}, {}, "", false, true},
        {"a JSON list", {200, {}, "application/json", "[1,2]"}, {}, {}, "", false, true},
        // The operator may have read it: not known, never "failed".
        {"time-out", {200, {}, "application/json", R"({"status":1})", 30}, {}, {}, notKnown, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game.player["rm"] = 500;
        game.player["vm"] = 1'000;
        // What the operator's books say after the reply, so the wealth answer agrees with it.
        ledger->with(kUid, [&](test_support::Account& a) {
            a.diamonds = c.rm.value_or(500);
            a.gold = static_cast<std::uint64_t>(c.vm.value_or(1'000));
        });
        // Toasts of earlier cases are removed, as the same text could otherwise satisfy a later
        // check.
        game.toastLayer->removeAllChildren();
        const std::size_t asked = wealthAsks(), reports = errorReports().size(), sent = op->seen().exchanges.size();
        op->scriptExchangeReply(c.reply);
        buy(1);
        ASSERT_TRUE(pumpUntil([&] { return !LayerShop::exchangeInFlight(); }));
        EXPECT_FALSE(shop->getChildByTag(TAG::WAITING));
        EXPECT_EQ(op->seen().exchanges.size(), sent + 1);
        // Waits for the one expected ask, then runs on for half a second so that a second ask, or
        // one after a refusal, would be noticed.
        if (c.asks) {
            EXPECT_TRUE(pumpUntil([&] { return wealthAsks() == asked + 1; }));
        }
        pumpFor(0.5);
        EXPECT_EQ(wealthAsks(), asked + (c.asks ? 1 : 0));
        EXPECT_EQ(game.player["rm"], c.rm.value_or(500));
        EXPECT_EQ(game.player["vm"], c.vm.value_or(1'000));
        if (!c.toast.empty()) {
            EXPECT_TRUE(toasted(c.toast));
        }
        if (c.reported) {
            ASSERT_TRUE(pumpUntil([&] { return errorReports().size() == reports + 1; }));
            // The report repeats the posted text behind "info:". That text carries the sign field,
            // but the value of SIGN_KEY() must not appear in it.
            const std::string posted = op->seen().exchanges.back().formFields().at(0).second;
            EXPECT_EQ(errorReports().back(), "info:" + posted);
            EXPECT_NE(posted.find("\"sign\":"), std::string::npos);
            EXPECT_EQ(posted.find(SIGN_KEY()), std::string::npos);
        } else {
            EXPECT_EQ(errorReports().size(), reports);
        }
    }
}

TEST_F(ShopTest, OnePurchaseInFlightAndALateReplyStillSetsThePlayerRecord) {
    connectAs();
    enterLobby();
    giveDiamonds(200);
    // The scripted reply moves nothing on the ledger, so the outcome is entered by hand: 200 - 60
    // = 140 diamonds and 120,000 gold. The client still holds 200 until the reply comes.
    ledger->with(kUid, [](test_support::Account& a) { a.diamonds = 140, a.gold = 120'000; });
    op->scriptExchangeReply({200, {}, "application/json",
                             R"({"status":1,"diamondafter":140,"goldafter":120000,"diamond":60,"gold":60000})"});
    openShop();
    // No frame runs between these presses, so the reply cannot have been handled yet.
    buy(1);
    buy(1);
    buy(2);
    // The shop closes before the reply; a new one cannot send a second exchange meanwhile.
    press(shop, "close");
    EXPECT_FALSE(game.curLayer->layerview);
    // Drops the fixture's pointer to the closed shop, so nothing here keeps it alive. This is not
    // LayerShop::reset(), which would clear the in-flight state the next lines depend on.
    shop.reset();
    auto second = LayerShop::create();
    game.tipLayer->addChild(second, 999);
    // Called on a shop that has sent nothing itself. It is still refused, because the exchange in
    // flight belongs to all shops.
    second->buyGold(game.quicknewConfig[0]);
    ASSERT_TRUE(pumpUntil([&] { return !LayerShop::exchangeInFlight(); }));
    EXPECT_EQ(op->seen().exchanges.size(), 1u);
    EXPECT_EQ(game.player["rm"], 140);
    EXPECT_EQ(game.player["vm"], 120'000);
    ASSERT_TRUE(pumpUntil([&] { return wealthAsks() == 1; }));
    // Free again: the next press is sent.
    second->buyGold(game.quicknewConfig[0]);
    ASSERT_TRUE(pumpUntil([&] { return op->seen().exchanges.size() == 2; }));
}

TEST_F(ShopTest, TooFewDiamondsOfferTheDiamondGoodsForThePrice) {
    enterLobby();
    // One diamond short of row 2, which costs 30.
    game.player["rm"] = 29;
    std::vector<json> orders;
    // Takes the place of the step that would show the payment prompt and keeps each order, so
    // native orders can be counted without a host. The fixture's destructor puts the steps back.
    utils::purchaseEntrySteps().showPayPrompt = [&](engine::NodePtr target, json order, bool, std::optional<int>,
                                                     std::function<void()>) {
        EXPECT_EQ(target, std::static_pointer_cast<engine::Node>(shop));
        orders.push_back(order);
    };
    // A pay window on the shop, the goods of the price preselected; 300 counts as 600.
    openShop();
    buy(2);
    auto windows = testsupport::findAll<LayerPay>(*shop);
    ASSERT_EQ(windows.size(), 1u);
    // Row 2 costs 300, for which there are no diamond goods. It is treated as 600 and so lands on
    // the first goods, 4001.
    EXPECT_EQ(windows[0]->args().selectedPos, 1);
    EXPECT_EQ(windows[0]->args().paySource, Constants::PAYSOURCE::RECHARGE_SHOP);
    EXPECT_EQ(windows[0]->localZOrder(), LayerShop::kWindowDepth);
    EXPECT_TRUE(orders.empty());
    EXPECT_EQ(op->seen().exchanges.size(), 0u);
    windows[0]->removeFromParent();

    // A channel with its own payment, or an older host: a native order for that goods.
    for (const auto& [payThird, host] : {std::pair{"t", "1.0.9"}, std::pair{"f", "1.0.8"}}) {
        game.PayThird = payThird;
        VERSION_HOST = host;
        buy(1);
        ASSERT_FALSE(orders.empty());
        EXPECT_EQ(orders.back()["goodsId"], "4001");
        EXPECT_EQ(orders.back()["source"], Constants::PAYSOURCE::RECHARGE_SHOP);
    }
    EXPECT_EQ(orders.size(), 2u);
    // Each native order logs "goods" and the goods' id. The pay window opened before them logged
    // nothing, so exactly two entries are expected.
    ASSERT_TRUE(pumpUntil([&] { return behaviours() == std::vector<std::string>{"goods4001", "goods4001"}; }));

    // No diamond goods that dear: a toast and nothing else.
    game.quicknewConfig = json::array({quickGoods("6009", 50'000, 5'000, "500万金币")});
    shop->removeFromParent();
    openShop();
    buy(1);
    EXPECT_TRUE(toasted(LayerShop::kNoDiamondGoodsText));
    EXPECT_EQ(orders.size(), 2u);
}

TEST_F(ShopTest, ANativeOrderThatIsPaidClosesTheShop) {
    engine::DesktopNativeHost host(director.scheduler(), engine::Device::shared());
    // The host is a local object and the game keeps a bare pointer to it, so the pointer is
    // cleared again at the end of the test.
    game.nativeHost = &host;
    engine::Device::shared().setPlatform("android");
    // Installs the real purchase steps, so the order goes through to the native host and its
    // callback comes back to the shop.
    utils::installPurchaseEntry();
    game.PayThird = "t";
    enterLobby();
    game.player["rm"] = 0;
    openShop();
    buy(1);
    const auto calls = host.callsTo("com/qx/paysdk/QXPay", "pay");
    ASSERT_EQ(calls.size(), 1u);
    // The order reaches the native side as JSON text in the first argument.
    EXPECT_EQ(json::parse(calls[0].args[0].get<std::string>())["goodsId"], "4001");
    // Status 0 stands for a paid order. The shop is gone after the frame that follows.
    calls[0].callbacks.at(0)(json(R"({"status":0})"));
    frame();
    EXPECT_EQ(shop->parent(), nullptr);
    game.nativeHost = nullptr;
    engine::Device::shared().reset();
}

TEST_F(ShopTest, DiamondButtonsOpenThePayWindowOrTheDiamondListOnTheTipLayer) {
    enterLobby();
    openShop();
    // The source is compared only where a pay window is expected.
    struct Case {
        const char* payThird;
        std::function<void()> press;
        bool window;
        std::string source;
    };
    const Case cases[] = {
        {"f", [&] { testsupport::tap(*shop->diamondButton()); }, true, std::string(Constants::PAYSOURCE::SHOP_DIAMOND)},
        {"t", [&] { testsupport::tap(*shop->diamondButton()); }, false, std::string(Constants::PAYSOURCE::HALL_FIRST)},
        {"t", [&] { press(shop->page(Tab::Gold), "diamondBtn"); }, false, std::string(Constants::PAYSOURCE::HALL_FIRST)},
        // The item page's diamond button opens the pay window whatever PayThird says.
        {"t", [&] {
             testsupport::tap(*shop->tabGroup()->checkBoxAt(4));
             press(shop->page(Tab::ItemMall), "diamondBtn");
         }, true, std::string(Constants::PAYSOURCE::SHOP_DIAMOND)},
    };
    for (const Case& c : cases) {
        game.PayThird = c.payThird;
        c.press();
        auto windows = testsupport::findAll<LayerPay>(*game.tipLayer);
        // Both kinds are searched each time, so a press that opened the wrong one, or both, fails.
        auto lists = testsupport::findAll<LayerThirdDiamond>(*game.tipLayer);
        EXPECT_EQ(windows.size(), c.window ? 1u : 0u);
        EXPECT_EQ(lists.size(), c.window ? 0u : 1u);
        if (c.window && !windows.empty()) {
            EXPECT_EQ(windows[0]->args().selectedPos, 2);
            EXPECT_EQ(windows[0]->args().paySource, c.source);
            EXPECT_EQ(windows[0]->parent(), game.tipLayer.get());
        }
        // Cleared so that the next case counts from none. The first tab is chosen again because
        // the last case leaves it for the item page.
        for (auto& w : windows) w->removeFromParent();
        for (auto& l : lists) l->removeFromParent();
        testsupport::tap(*shop->tabGroup()->checkBoxAt(0));
    }
}

TEST_F(ShopTest, TheLobbyOpensTheShopAndItsBackKeyClosesIt) {
    enterLobby();
    // Here the lobby opens the shop itself and has to store it as its open view, which is how the
    // back key finds it.
    game.curLayer->showShop(2);
    auto shops = testsupport::findAll<LayerShop>(*game.tipLayer);
    ASSERT_EQ(shops.size(), 1u);
    EXPECT_EQ(shops[0]->selectIndex, 2);
    EXPECT_EQ(game.curLayer->layerview, shops[0]);
    EXPECT_TRUE(shops[0]->vipHelpButton()->isVisible());
    testsupport::pressBack();
    frame();
    EXPECT_EQ(shops[0]->parent(), nullptr);
    EXPECT_FALSE(game.curLayer->layerview);
}

// Adds nothing to the fixture and only gives the restart case a suite name of its own.
class ShopRestart : public ShopTest {};

TEST_F(ShopRestart, AnExchangeWhoseReplyIsLostShowsTheLedgerAfterTheNextLogin) {
    // Login replies draw on the same ledger, so the balances after the restart come from the
    // server's books and not from anything the client kept.
    auto logins = test_support::login_script::installReplies(server, {}, ledger);
    logins->script.accounts["acc1"] = "pass1";
    logins->uids["acc1"] = kUid;
    logins->script.reply.daily = test_support::login_script::Daily{};
    connectAs();
    giveDiamonds(60);
    // The operator applies the exchange; the client stops before its reply arrives.
    op->scriptExchangeReply({200, {}, "application/json", R"({"status":1})", 30});
    ledger->with(kUid, [](test_support::Account& a) {
        a.diamonds -= 60;
        a.gold += 60'000;
    });
    enterLobby();
    openShop();
    buy(1);
    ASSERT_TRUE(pumpUntil([&] { return op->seen().exchanges.size() == 1; }));
    // The post has arrived but no answer has, so the client still shows the old 60.
    EXPECT_EQ(game.player["rm"], 60);

    // Plays the restart: the shop, the in-flight state, the HTTP client and the game record are
    // dropped, while the server and its ledger live on.
    shop->removeFromParent();
    LayerShop::reset();
    tq::HTTP::reset();
    resetGame();
    // resetGame() leaves the new game without what the fixture had set up, so the login host and
    // both layers are given again before anything connects.
    game.serverHosts.LOGIN_URL = server.host();
    game.tipLayer = engine::Layer::create();
    game.toastLayer = engine::Layer::create();
    director.runningScene()->addChild(game.tipLayer, 3);
    director.runningScene()->addChild(game.toastLayer, 4);
    connect();
    utils::login(std::string("acc1"), std::string("pass1"));
    ASSERT_TRUE(pumpUntil([&] { return game.player.contains("rm") && game.player["rm"] == 0; }));
    expectLedger();
    EXPECT_EQ(game.player["vm"], 120'000);
}

// Works on the dialog alone, without a lobby, on a plain layer. The callback only counts, so a
// test sees both a missing and a double confirmation.
class ShopDialogTest : public test_support::NetFixture {
protected:
    ShopDialogTest() {
        layer = engine::Layer::create();
        director.runningScene()->addChild(layer);
    }
    std::shared_ptr<LayerShopDialog> open(int code) {
        auto dialog = LayerShopDialog::create("确定要购买吗？", code, [this] { ++confirmed; });
        layer->addChild(dialog);
        frame();
        // Gives the opening animation time to end, so the taps meet a panel at rest.
        clock.advance(0.5);
        frame();
        return dialog;
    }
    engine::NodePtr layer;
    int confirmed = 0;
};

TEST_F(ShopDialogTest, EveryWayOutClosesAFiftiethOfASecondLaterAndOnlyTheOkButtonRunsTheCallback) {
    struct Case {
        int code;
        const char* press;  // a button's name, or "" for a tap outside the panel
        int confirmed;
    };
    // Code 1 builds a dialog with a close button and code 2 one with a cancel button, each beside
    // ok. An empty name stands for a tap outside the panel.
    const Case cases[] = {{1, "ok", 1}, {1, "close", 0}, {1, "", 0}, {2, "ok", 1}, {2, "cancel", 0}, {2, "", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " " + c.press);
        confirmed = 0;
        auto dialog = open(c.code);
        EXPECT_EQ(testsupport::findByName(*dialog, "close") != nullptr, c.code == 1);
        EXPECT_EQ(testsupport::findByName(*dialog, "cancel") != nullptr, c.code == 2);
        EXPECT_TRUE(testsupport::findLabel(*dialog, "确定要购买吗？"));
        if (*c.press) {
            auto button = testsupport::findByName(*dialog, c.press);
            testsupport::tap(*button);
            testsupport::tap(*button);  // a second press while it closes does nothing
        } else {
            testsupport::tap(engine::Vec2{20, 20});
        }
        EXPECT_EQ(confirmed, c.confirmed);
        // The dialog is still there 0.04 s after the press and gone at 0.06 s, so it closes
        // between the two and not at once.
        clock.advance(0.04);
        frame();
        EXPECT_NE(dialog->parent(), nullptr);
        clock.advance(0.02);
        frame();
        EXPECT_EQ(dialog->parent(), nullptr);
        // Checked again after the dialog is gone, so a callback run a second time on closing would
        // be noticed.
        EXPECT_EQ(confirmed, c.confirmed);
    }
}

}  // namespace
