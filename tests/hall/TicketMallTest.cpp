// The shop's ticket mall against the operator's ticket exchange on the shared ledger: the
// card layout, the lucky-wheel offer when tickets are short, the exchange and its replies.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "Http_url_config.h"
#include "LanguageConfig.h"
#include "Tag.h"
#include "dialog/LayerJJMarketHistory.h"
#include "dialog/LayerShopDialog.h"
#include "engine/Label.h"
#include "engine/Sprite.h"
#include "entertainment/LayerLuckdraw.h"
#include "hall/HallFixture.h"
#include "hall/LayerShop.h"
#include "net/NET_CONFIG.h"
#include "sim/Ledger.h"
#include "sim/TestHttpServer.h"
#include "sim/operator/MallScript.h"
#include "sim/operator/OperatorHttp.h"
#include "sim/scripts/NoticeScript.h"
#include "tq_framework/net/HTTP.h"
#include "utils/Avatar.h"
#include "utils/Format.h"
#include "utils/GameConfig.h"

namespace {

using namespace hall_test;
using nlohmann::json;
using test_support::TestHttpReply;
using Tab = LayerShop::Tab;

// Runs the ticket mall from the tap on a card to the balance afterwards. The fixture has local
// HTTP servers for pictures, services and content and lets the operator's site and the wealth
// replies work on one ledger, so an exchange sent over HTTP can be compared with what the client
// shows. A test calls connectWith first, which signs the player in and enters the lobby, then
// openMall, and then works on the cards and dialogs. Replies arrive while the test pumps, so
// results are waited for with pumpUntil.
constexpr std::int32_t kUid = static_cast<std::int32_t>(kOwnUid);

// Goods i costs i x 10 tickets, so card 3 costs 30 and card 8 costs 80.
json ticketGoods(int count) {
    json goods = json::array();
    for (int i = 1; i <= count; ++i)
        goods.push_back({{"id", i}, {"names", "奖品" + std::to_string(i)}, {"nums", i * 10}, {"pic", ""}});
    return goods;
}

class TicketMallTest : public HallFixture {
protected:
    TicketMallTest() {
        game.jiangquan = ticketGoods(8);
        site = test_support::operator_http::install({pictures, services, content}, ledger);
        // The mall is given the goods list set above, so that list has to exist first; ids and
        // prices then agree on both sides.
        mall = test_support::mall_script::install(*site, content, game.jiangquan);
        wealth = test_support::notice_script::installReplies(server, ledger);
        HTTP_URL_CONFIG["JIANGQUAN_DUIHUAN_URL"] = content.url("/index.php?m=Duihuan&a=dh");
        HTTP_URL_CONFIG["JIANGQUAN_HISTORY"] = content.url("/index.php?m=Show&a=jiangquan_record&user_id=");
        switches({"TICKET_MARKET"});
        // Part of the shop's state belongs to the class, such as the exchange in flight, so it is
        // reset here and in the destructor.
        LayerShop::reset();
    }
    ~TicketMallTest() override {
        LayerShop::reset();
        // The client is reset before the servers are released; as members, they are destroyed
        // after this body.
        tq::HTTP::reset();
        pictures.release();
        services.release();
        content.release();
    }
    // The connection must exist before signIn, which is given the number of connections accepted
    // so far. Ledger and player record start with equal balances, so a later difference comes from
    // the exchange.
    void connectWith(std::int64_t tickets) {
        connect();
        ledger->signIn(server.connectionsAccepted(), kUid);
        ledger->with(kUid, [&](test_support::Account& a) {
            a.tickets = tickets;
            a.gold = 70'000;
        });
        game.player["ticket"] = tickets;
        game.player["vm"] = 70'000;
        enterLobby();
    }
    void openMall() {
        shop = LayerShop::create(3);  // the ticket mall is tab 3 without the gold market
        game.tipLayer->addChild(shop, 999);
        frame();
    }
    engine::NodePtr card(int n) const { return testsupport::findByName(*shop->page(Tab::TicketMall), "ticketCard" + std::to_string(n)); }
    // Null when the shop has no dialog; with several, the last one found counts as the current
    // one.
    std::shared_ptr<LayerShopDialog> shopDialog() const {
        auto all = testsupport::findAll<LayerShopDialog>(*shop);
        return all.empty() ? nullptr : all.back();
    }
    // Waits for the dialog to pop up before the tap, and a little after it. A missing dialog ends
    // this helper, not the calling test.
    void confirmDialog() {
        auto d = shopDialog();
        ASSERT_TRUE(d);
        clock.advance(0.5);
        testsupport::tap(*testsupport::findByName(*d, "ok"));
        clock.advance(0.1);
    }
    std::string dialogTip() const {
        auto d = shopDialog();
        auto tip = d ? std::dynamic_pointer_cast<engine::Label>(testsupport::findByName(*d, "tip")) : nullptr;
        return tip ? tip->string() : "<none>";
    }
    std::size_t wealthAsks() const { return server.count(NET_CONFIG::MSG_REQ_UPDATE_WEALTH); }

    test_support::TestHttpServer pictures, services, content;
    std::shared_ptr<test_support::Ledger> ledger = std::make_shared<test_support::Ledger>();
    std::shared_ptr<test_support::operator_http::State> site;
    std::shared_ptr<test_support::mall_script::State> mall;
    std::shared_ptr<test_support::notice_script::State> wealth;
    std::shared_ptr<LayerShop> shop;
};

TEST_F(TicketMallTest, AGoodsPictureReplacesItsPlaceholderOnceDownloadedAndAFailedOneLeavesIt) {
    pictures.route("GET", "/mall/prize1.png", TestHttpReply{200, {}, "image/png", "prize one"});
    game.jiangquan[0]["pic"] = pictures.url("/mall/prize1.png");
    game.jiangquan[1]["pic"] = pictures.url("/mall/gone.png");  // answered 404
    connectWith(0);
    openMall();
    auto picture = [&](int n) {
        return std::dynamic_pointer_cast<engine::Sprite>(testsupport::findByName(*card(n), "picture"));
    };
    ASSERT_TRUE(picture(1) && picture(2));
    EXPECT_EQ(picture(1)->source(), utils::MALL_PLACEHOLDER);
    ASSERT_TRUE(pumpUntil([&] { return picture(1)->source() != utils::MALL_PLACEHOLDER; }));
    EXPECT_NE(picture(1)->source().find("jjmarket/prize1.png"), std::string::npos) << picture(1)->source();
    // The placeholder also shows before any download, so the test first waits until the server has
    // seen the request, then pumps on for the 404 to be handled.
    ASSERT_TRUE(pumpUntil([&] {
        for (const auto& r : pictures.requests())
            if (r.path == "/mall/gone.png") return true;
        return false;
    }));
    pumpFor(0.2);
    EXPECT_EQ(picture(2)->source(), utils::MALL_PLACEHOLDER);
}

TEST_F(TicketMallTest, EightGoodsLieFiveOnTheFirstRowAndThreeOnTheSecond) {
    connectWith(0);
    openMall();
    for (int n = 1; n <= 8; ++n) ASSERT_TRUE(card(n)) << n;
    EXPECT_FALSE(card(9));
    for (int n = 2; n <= 5; ++n) EXPECT_FLOAT_EQ(card(n)->position().y, card(1)->position().y);
    for (int n = 6; n <= 8; ++n) {
        EXPECT_LT(card(n)->position().y, card(1)->position().y);
        // Five to a row: card 6 lies under card 1, card 8 under card 3.
        EXPECT_FLOAT_EQ(card(n)->position().x, card(n - 5)->position().x);
    }
    // The records button opens the records dialog on the shop.
    auto records = testsupport::findByName(*shop->page(Tab::TicketMall), "records");
    ASSERT_TRUE(records);
    testsupport::tap(*records);
    EXPECT_EQ(testsupport::findAll<LayerJJMarketHistory>(*shop).size(), 1u);

    // A configuration without ticket goods: an empty page, no strip, no cards; an empty list
    // still has its strip.
    for (const json& config : {json{{"jiangquan", json::array()}}, json{{"gift", json::array()}}}) {
        SCOPED_TRACE(config.dump());
        const std::string path = folder.path() + "config.txt";
        std::ofstream(path) << config.dump();
        ASSERT_TRUE(utils::readConfig(path));
        shop->selectTab(3);
        // The first configuration has the jiangquan key, with an empty list, so the page must not
        // be empty; the second lacks the key, so it must be.
        EXPECT_EQ(shop->page(Tab::TicketMall)->children().empty(), !config.contains("jiangquan"));
        EXPECT_FALSE(card(1));
    }
}

TEST_F(TicketMallTest, ExactlyEnoughTicketsExchangeAndOneFewerOffersTheWheel) {
    connectWith(30);
    openMall();
    testsupport::tap(*card(3));  // 30 tickets
    EXPECT_EQ(dialogTip(), Language::format("JJMARKET_NOTICE2", "30", "奖品3"));
    confirmDialog();
    ASSERT_TRUE(pumpUntil([&] { return dialogTip() == "兑换成功：奖品3"; }));
    // 30 - 30 = 0 on the ledger and in the player record; the gold stays as it was.
    EXPECT_EQ(ledger->get(kUid).tickets, 0);
    EXPECT_EQ(game.player["ticket"], 0);
    EXPECT_EQ(game.player["vm"], 70'000);
    auto strip = shop->page(Tab::TicketMall)->getChildByName("header");
    EXPECT_EQ(std::dynamic_pointer_cast<engine::Label>(strip->getChildByName("ticket"))->string(), utils::transNumber(0, 2));
    confirmDialog();

    // 0 tickets against 10: the lucky wheel opens on tipLayer and the shop closes; nothing is sent.
    testsupport::tap(*card(1));
    EXPECT_EQ(dialogTip(), Language::get("JJMARKET_NOTICE1"));
    confirmDialog();
    frame();
    auto wheels = testsupport::findAll<LayerLuckdraw>(*game.tipLayer);
    ASSERT_EQ(wheels.size(), 1u);
    EXPECT_EQ(wheels[0]->tag(), LayerShop::kLuckdrawTag);
    EXPECT_EQ(wheels[0]->localZOrder(), LayerShop::kLuckdrawDepth);
    // The test's own pointer keeps the closed shop alive, so its parent can still be asked for.
    EXPECT_FALSE(shop->parent());
    EXPECT_EQ(mall->exchangeRequests().size(), 1u);
}

TEST_F(TicketMallTest, RefusalsAndFailuresChangeNothingLocallyAndOneExchangeIsInFlight) {
    connectWith(100);
    openMall();
    TestHttpReply refused{200, {}, "application/json", R"({"status":-1,"desc":"库存不足"})"};
    TestHttpReply broken{200, {}, "application/json", "{}"};
    // Headers arrive but the body is cut off, so the client cannot tell whether the exchange went
    // through.
    broken.breakAfterHeaders = true;
    // Both balances of 1 differ from the 100 tickets and 70,000 gold at the start, so a late reply
    // that was applied would show below.
    TestHttpReply late{200, {}, "application/json", R"({"status":1,"desc":"x","gold_after":1,"ticket_after":1})"};
    late.delaySeconds = 1.5;
    struct Case {
        const char* name;
        TestHttpReply reply;
        bool asksWealth;
    };
    for (const Case& c : {Case{"refused", refused, false}, Case{"broken", broken, true}, Case{"time-out", late, true}}) {
        SCOPED_TRACE(c.name);
        mall->scriptExchangeReply(c.reply);
        const std::size_t sent = mall->exchangeRequests().size();
        const std::size_t asks = wealthAsks();
        testsupport::tap(*card(2));
        confirmDialog();
        if (std::string(c.name) == "time-out") {
            EXPECT_TRUE(LayerShop::ticketExchangeInFlight());
            shop->pressTicketGoods(game.jiangquan[1]);
            confirmDialog();  // a second exchange while the first is on its way sends nothing
            pumpFor(7);
        }
        ASSERT_TRUE(pumpUntil([&] { return !LayerShop::ticketExchangeInFlight(); }));
        pumpFor(0.3);
        EXPECT_EQ(mall->exchangeRequests().size(), sent + 1);
        EXPECT_FALSE(shop->getChildByTag(TAG::WAITING));
        // A refusal is a definite answer and its text is shown. After a broken or late reply the
        // client asks the server for the balance once instead.
        if (c.asksWealth) EXPECT_TRUE(pumpUntil([&] { return wealthAsks() == asks + 1; }));
        else EXPECT_EQ(dialogTip(), "库存不足");
        EXPECT_EQ(game.player["ticket"], 100);
        EXPECT_EQ(game.player["vm"], 70'000);
        // shopDialog takes the last dialog found, so leftovers could be read in the next case.
        for (auto& d : testsupport::findAll<LayerShopDialog>(*shop)) d->removeFromParent();
    }
    EXPECT_EQ(ledger->get(kUid).tickets, 100);
}

}  // namespace
