// The shop's item mall against the operator's VIP card sale on the shared ledger: the card
// rows, the purchase and the VIP notice that follows it, shortfalls, and replies that go wrong.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "Constants.h"
#include "Http_url_config.h"
#include "LanguageConfig.h"
#include "Tag.h"
#include "config.h"
#include "const.h"
#include "dialog/LayerVipDialog.h"
#include "engine/Label.h"
#include "engine/Sprite.h"
#include "hall/HallFixture.h"
#include "hall/LayerMyBank.h"
#include "hall/LayerShop.h"
#include "hall/ShopItemPage.h"
#include "hall/ShopVipPage.h"
#include "net/NET_CONFIG.h"
#include "pay/LayerPay.h"
#include "sim/Ledger.h"
#include "sim/TestHttpServer.h"
#include "sim/operator/MallScript.h"
#include "sim/operator/OperatorHttp.h"
#include "sim/scripts/NoticeScript.h"
#include "support/NetPump.h"
#include "tq_framework/net/HTTP.h"
#include "utils/GameConfig.h"

namespace {

using namespace hall_test;
using nlohmann::json;
using test_support::TestHttpReply;
using Tab = LayerShop::Tab;

constexpr std::int32_t kUid = static_cast<std::int32_t>(kOwnUid);
constexpr std::int64_t kPoints = 3'000;  // the month card's 30 points, in fen

// Level L needs L x 10 yuan, on the client's table and on the operator's.
json clientVipTable() {
    json rows = json::array();
    for (int level = 0; level <= 18; ++level) rows.push_back({{"viplevel", level}, {"paycount", level * 1000}});
    return rows;
}
json operatorVipTable() {
    json rows = json::array();
    for (int level = 0; level <= 18; ++level) rows.push_back({{"v", level}, {"p", level * 1000}});
    return rows;
}
json cards() {
    return json::array({{{"id", 1}, {"names", "周卡"}, {"gold", 12}, {"meno", "7天VIP周卡"}, {"nums", 7}, {"pay", 1200}, {"pic", ""}},
                        {{"id", 4}, {"names", "月卡"}, {"gold", 30}, {"meno", "30天VIP月卡"}, {"nums", 30}, {"pay", 3000}, {"pic", ""}}});
}
TestHttpReply body(const std::string& text, double delay = 0, int status = 200) {
    TestHttpReply reply{status, {}, "application/json", text};
    reply.delaySeconds = delay;
    return reply;
}

class ItemMallTest : public HallFixture {
protected:
    ItemMallTest() {
        game.svip = cards();
        game.vip = clientVipTable();
        game.tgoodsConfig = json::array({{{"goodsId", 1}, {"price", 1200}}, {{"goodsId", 2}, {"price", 3000}}});
        VERSION_HOST = "1.0.9";
        game.PayThird = "f";
        site = test_support::operator_http::install({pictures, services, content}, ledger);
        mall = test_support::mall_script::install(*site, content);
        mall->sellCards(game.svip, operatorVipTable());
        wealth = test_support::notice_script::installReplies(server, ledger);
        HTTP_URL_CONFIG["SVIP_DUIHUAN_URL"] = content.url("/index.php?m=Duihuan&a=svip");
        HTTP_URL_CONFIG["ERROR_URL"] = pictures.url("/Logs/geterrlog.php");
        switches({"TOOLS_MARKET"});
        LayerShop::reset();
    }
    ~ItemMallTest() override {
        LayerShop::reset();
        tq::HTTP::reset();
        pictures.release();
        services.release();
        content.release();
    }
    void connectWith(std::int64_t diamonds) {
        connect();
        ledger->signIn(server.connectionsAccepted(), kUid);
        setBalances(diamonds, diamonds);
        enterLobby();
    }
    // The player record and the operator's books, each from scratch.
    void setBalances(std::int64_t here, std::int64_t there) {
        ledger->with(kUid, [&](test_support::Account& a) {
            a.diamonds = there;
            a.totalPaid = 0;
            a.vipLevel = 0;
        });
        game.player["rm"] = here;
        game.player["totalPay"] = 0;
        game.player["vipType"] = 0;
    }
    void openMall() {
        shop = LayerShop::create(3);  // the item mall is tab 3 with neither market on
        game.tipLayer->addChild(shop, 999);
        frame();
    }
    engine::NodePtr row(int n) const { return testsupport::findByName(*shop->page(Tab::ItemMall), "itemRow" + std::to_string(n)); }
    std::string rowText(int n, const std::string& field) const {
        auto r = row(n);
        auto l = r ? std::dynamic_pointer_cast<engine::Label>(testsupport::findByName(*r, field)) : nullptr;
        return l ? l->string() : "<none>";
    }
    void pressBuy(int n) { testsupport::tap(*testsupport::findByName(*row(n), "buy")); }
    // Pumps, handing the operator's queued VIP notices to the client only when `notices`.
    bool pumpUntil(const std::function<bool()>& done, bool notices = true) {
        return NetFixture::pumpUntil([&] {
            if (notices) mall->deliver(server);
            return done();
        });
    }
    // Frames at 20 ms of real time each, so a reply held back 1 s of real time stays inside
    // the client's 6 s time-out on the fake clock.
    bool slowPumpUntil(const std::function<bool()>& done) {
        return test_support::pumpUntil(
            clock, done, [&] { server.poll(), mall->deliver(server); }, {.realSleepMicros = 20'000});
    }
    bool noticeShown() const { return !testsupport::findAll<LayerVipDialog>(*game.tipLayer).empty(); }
    void closeNotices() {
        for (auto& d : testsupport::findAll<LayerVipDialog>(*game.tipLayer)) d->removeFromParent();
    }
    std::string progress() const {
        auto page = shop->vipPage();
        auto l = page ? std::dynamic_pointer_cast<engine::Label>(testsupport::findByName(*page, "progress")) : nullptr;
        return l ? l->string() : "<none>";
    }
    bool toasted(const std::string& text) const { return testsupport::findLabel(*game.toastLayer, text) != nullptr; }
    std::string text(const char* key) const { return std::string(Language::get(key)); }
    std::size_t wealthAsks() const { return server.count(NET_CONFIG::MSG_REQ_UPDATE_WEALTH); }
    std::vector<std::string> errorReports() const {
        std::vector<std::string> out;
        for (const auto& post : site->posts())
            if (post.path == "/Logs/geterrlog.php")
                for (const auto& [name, value] : post.formFields())
                    if (name == "err") out.push_back(value);
        return out;
    }

    test_support::TestHttpServer pictures, services, content;
    std::shared_ptr<test_support::Ledger> ledger = std::make_shared<test_support::Ledger>();
    std::shared_ptr<test_support::operator_http::State> site;
    std::shared_ptr<test_support::mall_script::State> mall;
    std::shared_ptr<test_support::notice_script::State> wealth;
    std::shared_ptr<LayerShop> shop;
};

TEST_F(ItemMallTest, CardsAreRowsInConfigurationOrderAndAPageWithoutCardsStaysEmpty) {
    connectWith(0);
    openMall();
    EXPECT_EQ(rowText(1, "meno"), "7天VIP周卡");
    EXPECT_EQ(rowText(1, "cost"), "7个");
    EXPECT_EQ(rowText(2, "meno"), "30天VIP月卡");
    EXPECT_GT(row(1)->position().y, row(2)->position().y);
    EXPECT_FALSE(row(3));
    EXPECT_TRUE(shop->page(Tab::ItemMall)->getChildByName("header"));

    game.svip = json::array();
    shop->selectTab(3);
    EXPECT_TRUE(shop->page(Tab::ItemMall)->getChildByName("header"));
    EXPECT_FALSE(row(1));
    // A configuration without VIP cards: no strip, no rows.
    const std::string path = folder.path() + "config.txt";
    std::ofstream(path) << R"({"gift":[]})";
    ASSERT_TRUE(utils::readConfig(path));
    shop->selectTab(3);
    EXPECT_TRUE(shop->page(Tab::ItemMall)->children().empty());
}

// The reply sets diamonds and level at once and the VIP page follows; the game server's VIP
// notice for the same card, before or after the reply, adds nothing more to the paid total.
TEST_F(ItemMallTest, ACardMovesExactlyItsAmountsAndItsPointsCountOnceWhicheverComesFirst) {
    connectWith(50);
    openMall();
    const std::string done = "购买成功：月卡";
    for (const bool noticeFirst : {false, true}) {
        SCOPED_TRACE(noticeFirst ? "notice first" : "reply first");
        setBalances(50, 50);
        game.toastLayer->removeAllChildren();
        closeNotices();
        const std::size_t sent = mall->cardRequests().size();
        // The reply is the operator's own, held back 1 s so the notice can overtake it.
        if (noticeFirst)
            mall->scriptCardReply(body(json{{"status", 1}, {"desc", done}, {"diamond_after", 20}, {"vip", "3"}, {"vippoint", kPoints}}.dump(), 1));
        pressBuy(2);
        EXPECT_TRUE(ShopItemPage::purchaseInFlight());
        EXPECT_TRUE(shop->getChildByTag(TAG::WAITING));
        shop->itemPage()->pressBuy(game.svip[1]);  // a second press sends nothing while the first is out
        if (noticeFirst) {
            ASSERT_TRUE(slowPumpUntil([&] { return noticeShown(); }));
            EXPECT_TRUE(ShopItemPage::purchaseInFlight());
            EXPECT_EQ(game.player["totalPay"], kPoints);
            ASSERT_TRUE(slowPumpUntil([&] { return !ShopItemPage::purchaseInFlight(); }));
        }
        ASSERT_TRUE(pumpUntil([&] { return !ShopItemPage::purchaseInFlight(); }, false));
        EXPECT_FALSE(shop->getChildByTag(TAG::WAITING));
        EXPECT_TRUE(toasted(done));
        EXPECT_EQ(game.player["rm"], 20);
        EXPECT_EQ(game.player["vipType"], 3);  // "vip" came as the text "3"
        EXPECT_EQ(game.player["totalPay"], kPoints);
        EXPECT_EQ(progress(), "30/40");
        if (!noticeFirst) { ASSERT_TRUE(pumpUntil([&] { return noticeShown(); })); }
        pumpFor(0.3);
        EXPECT_EQ(game.player["totalPay"], kPoints);
        EXPECT_EQ(game.player["vipType"], 3);
        EXPECT_EQ(mall->cardRequests().size(), sent + 1);
        const test_support::Account a = ledger->get(kUid);
        EXPECT_EQ(a.diamonds, 20);
        EXPECT_EQ(a.totalPaid, static_cast<std::uint64_t>(kPoints));
        EXPECT_EQ(a.vipLevel, 3);
    }
    // A notice that belongs to no purchase (a payment) still counts.
    deliverAndSettle(NET_CONFIG::MSG_NOTIFY_UPDATE_VIP, test_support::notice_script::vipChangeBody(3, 0, 0, 500));
    EXPECT_EQ(game.player["totalPay"], kPoints + 500);
}

// Notices are told apart by the card they carry, never by their amount: once a card's own
// notice is lost (the game server restarted before sending it), a payment notice of the same
// amount still counts, and a later notice for that card is not counted a second time.
TEST_F(ItemMallTest, AVipNoticeOfTheSameAmountAsAPurchaseIsNotSwallowed) {
    connectWith(50);
    openMall();
    pressBuy(2);
    ASSERT_TRUE(pumpUntil([&] { return !ShopItemPage::purchaseInFlight(); }, false));
    EXPECT_EQ(game.player["totalPay"], kPoints);
    EXPECT_EQ(mall->pendingNotices(), 1u);
    mall->dropNotices();

    deliverAndSettle(NET_CONFIG::MSG_NOTIFY_UPDATE_VIP, test_support::notice_script::vipChangeBody(6, 0, 0, kPoints));
    EXPECT_EQ(game.player["totalPay"], 2 * kPoints);
    EXPECT_EQ(game.player["vipType"], 6);
    EXPECT_EQ(progress(), "60/70");
    // The card's notice arriving late after all is that purchase's and adds nothing.
    deliverAndSettle(NET_CONFIG::MSG_NOTIFY_UPDATE_VIP, test_support::notice_script::vipChangeBody(6, 4, 1, 0));
    EXPECT_EQ(game.player["totalPay"], 2 * kPoints);
    // Another card's notice is nobody's purchase and counts.
    deliverAndSettle(NET_CONFIG::MSG_NOTIFY_UPDATE_VIP, test_support::notice_script::vipChangeBody(6, 1, 1, 0));
    EXPECT_EQ(game.player["totalPay"], 2 * kPoints + 1'200);
    const test_support::Account a = ledger->get(kUid);
    EXPECT_EQ(a.diamonds, 20);
    EXPECT_EQ(a.totalPaid, static_cast<std::uint64_t>(kPoints));
}

// A VIP notice for a card this client does not know shows no dialog, yet the level it carries
// reaches the lobby's player bar and the VIP page.
TEST_F(ItemMallTest, AVipNoticeForAnUnknownCardStillRefreshesTheLevelEverywhere) {
    connectWith(0);
    openMall();
    deliverAndSettle(NET_CONFIG::MSG_NOTIFY_UPDATE_VIP, test_support::notice_script::vipChangeBody(4, 99, 1, 0));
    EXPECT_FALSE(noticeShown());
    EXPECT_EQ(game.player["vipType"], 4);
    EXPECT_EQ(game.player["totalPay"], 0);
    auto* lobby = dynamic_cast<LayerHall*>(game.curLayer.get());
    ASSERT_TRUE(lobby);
    auto icon = std::dynamic_pointer_cast<engine::Sprite>(lobby->vipicon);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->source(), "texture/vip/VIP4.png");
    EXPECT_EQ(progress(), "0/50");
}

// One level for every screen: after a card purchase with the bank open under the shop, the
// lobby's bar, the bank and the VIP page all show the level the reply brought.
TEST_F(ItemMallTest, ACardPurchaseRaisesTheLevelOnEveryOpenScreen) {
    connectWith(50);
    auto bank = LayerMyBank::create();
    game.tipLayer->addChild(bank, LayerMyBank::kPopupDepth);
    frame();
    const auto levelLine = [](engine::Node& screen) {
        auto l = std::dynamic_pointer_cast<engine::Label>(testsupport::findByName(screen, "levelLine"));
        return l ? l->string() : "<none>";
    };
    const std::string before = levelLine(*bank);
    openMall();
    pressBuy(2);
    ASSERT_TRUE(pumpUntil([&] { return !ShopItemPage::purchaseInFlight(); }, false));
    ASSERT_EQ(game.player["vipType"], 3);

    auto fresh = LayerMyBank::create();
    EXPECT_NE(levelLine(*fresh), before);
    EXPECT_EQ(levelLine(*bank), levelLine(*fresh));
    auto* lobby = dynamic_cast<LayerHall*>(game.curLayer.get());
    ASSERT_TRUE(lobby);
    EXPECT_EQ(std::dynamic_pointer_cast<engine::Sprite>(lobby->vipicon)->source(), "texture/vip/VIP3.png");
    auto title = std::dynamic_pointer_cast<engine::Label>(testsupport::findByName(*shop->vipPage(), "level"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->string(), Language::format("SHOP_VIP_NOTICE1", 3));

    // A later VIP notice moves them all together again.
    ASSERT_TRUE(pumpUntil([&] { return noticeShown(); }));
    deliverAndSettle(NET_CONFIG::MSG_NOTIFY_UPDATE_VIP, test_support::notice_script::vipChangeBody(5, 0, 0, 2'000));
    EXPECT_EQ(levelLine(*bank), levelLine(*LayerMyBank::create()));
    EXPECT_EQ(std::dynamic_pointer_cast<engine::Label>(testsupport::findByName(*shop->vipPage(), "level"))->string(),
              Language::format("SHOP_VIP_NOTICE1", 5));
    EXPECT_EQ(std::dynamic_pointer_cast<engine::Sprite>(lobby->vipicon)->source(), "texture/vip/VIP5.png");
    EXPECT_EQ(ledger->get(kUid).vipLevel, 3);
}

TEST_F(ItemMallTest, TooFewDiamondsOfferTheCardsMoneyPriceAndExactlyEnoughBuys) {
    connectWith(29);
    openMall();
    pressBuy(2);
    EXPECT_TRUE(toasted(text("JBJY_GOLDSELL_NOTICE11")));
    auto windows = testsupport::findAll<LayerPay>(*shop);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0]->args().selectedPos, 2);  // the diamond goods of 30 yuan
    EXPECT_EQ(windows[0]->args().paySource, Constants::PAYSOURCE::SHOP_DIAMONDS_LESS);
    EXPECT_FALSE(ShopItemPage::purchaseInFlight());
    pumpFor(0.3);
    EXPECT_TRUE(mall->cardRequests().empty());

    windows[0]->removeFromParent();
    setBalances(30, 30);
    pressBuy(2);
    ASSERT_TRUE(pumpUntil([&] { return !ShopItemPage::purchaseInFlight(); }));
    EXPECT_EQ(game.player["rm"], 0);
    EXPECT_EQ(ledger->get(kUid).diamonds, 0);
}

// The sale list comes from the configuration: an entry there that is no record costs nothing
// (so any balance covers it) and names no card, so nothing is sent for it.
TEST_F(ItemMallTest, AnEntryThatIsNoRecordIsNotSold) {
    connectWith(50);
    openMall();
    for (const json& entry : {json(7), json("月卡"), json::array({1, 4}), json()}) {
        SCOPED_TRACE(entry.dump());
        EXPECT_NO_THROW(shop->itemPage()->pressBuy(entry));
        EXPECT_FALSE(ShopItemPage::purchaseInFlight());
        EXPECT_FALSE(shop->getChildByTag(TAG::WAITING));
    }
    pumpFor(0.3);
    EXPECT_TRUE(mall->cardRequests().empty());
    EXPECT_EQ(ledger->get(kUid).diamonds, 50);
}

// Nothing is guessed: a refusal toasts and reports; a failure, a time-out or an unreadable
// reply asks the game server for the wealth, whose figures are the operator's.
TEST_F(ItemMallTest, RefusalsFailuresAndOddRepliesChangeNothingLocally) {
    connectWith(50);
    openMall();
    struct Case {
        const char* what;
        std::optional<TestHttpReply> reply;  // none: the operator's own answer
        std::int64_t diamondsThere;           // on the operator's books before the purchase
        std::string toast;                    // empty: none
        bool reported, asksWealth;
    };
    const Case cases[] = {
        {"refused", std::nullopt, 10, "钻石不足", true, false},
        {"time-out", body(R"({"status":1})", 7), 50, text("HTTP_RESULT_UNKNOWN_NOTICE"), false, true},
        {"status 500", body("{}", 0, 500), 50, text("HTTP_CONNECT_ERROR_NOTICE"), false, true},
        {"not JSON", body("<html>"), 50, "", false, true},
        {"a list", body("[1]"), 50, "", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setBalances(50, c.diamondsThere);
        game.toastLayer->removeAllChildren();
        if (c.reply) mall->scriptCardReply(*c.reply);
        const std::size_t asks = wealthAsks(), reports = errorReports().size();
        pressBuy(2);
        ASSERT_TRUE(pumpUntil([&] { return !ShopItemPage::purchaseInFlight(); }, false));
        EXPECT_FALSE(shop->getChildByTag(TAG::WAITING));
        EXPECT_EQ(game.player["vipType"], 0);
        EXPECT_EQ(game.player["totalPay"], 0);
        if (!c.toast.empty()) { EXPECT_TRUE(toasted(c.toast)); }
        if (c.reported) {
            ASSERT_TRUE(NetFixture::pumpUntil([&] { return errorReports().size() == reports + 1; }));
            const std::string posted = mall->cardRequests().back().formFields().at(0).second;
            EXPECT_EQ(errorReports().back(), "info:" + posted);
            EXPECT_EQ(posted.find(SIGN_KEY()), std::string::npos);
        }
        if (c.asksWealth) {
            ASSERT_TRUE(NetFixture::pumpUntil([&] { return wealthAsks() == asks + 1; }));
            // The operator made the purchase: its diamonds come with the wealth, its points
            // with the VIP notice, once.
            ASSERT_TRUE(pumpUntil([&] { return game.player["rm"] == 20 && noticeShown(); }));
            pumpFor(0.3);
            EXPECT_EQ(game.player["totalPay"], kPoints);
            EXPECT_EQ(game.player["vipType"], 3);
            closeNotices();
        } else {
            pumpFor(0.3);
            EXPECT_EQ(wealthAsks(), asks);
            EXPECT_EQ(game.player["rm"], 50);
        }
    }
}

}  // namespace
