// The shop's gold market against the operator's market book on the shared ledger: the offer
// list and its paging, the range filter, buying, the own offers with their states and the
// take-off, the replies that go wrong, and a restart after a buy whose reply was lost.

#include <gtest/gtest.h>

#include <string>

#include "Http_url_config.h"
#include "LanguageConfig.h"
#include "Tag.h"
#include "dialog/LayerChoiceMode.h"
#include "dialog/LayerShopDialog.h"
#include "engine/Label.h"
#include "framework_extend/StringHelpers.h"
#include "hall/HallFixture.h"
#include "hall/LayerShop.h"
#include "hall/ShopMarketPage.h"
#include "net/NET_CONFIG.h"
#include "pay/LayerPay.h"
#include "sim/Ledger.h"
#include "sim/TestHttpServer.h"
#include "sim/operator/MarketScript.h"
#include "sim/operator/OperatorHttp.h"
#include "sim/scripts/LoginScript.h"
#include "sim/scripts/NoticeScript.h"
#include "tq_framework/net/HTTP.h"
#include "utils/Login.h"
#include "utils/Format.h"

namespace {

using namespace hall_test;
using nlohmann::json;
using test_support::TestHttpReply;
using test_support::market_script::Endpoint;
using Tab = LayerShop::Tab;

// The ledger and the market book take the uid as a 32-bit number, so the own uid is narrowed once
// here.
constexpr std::int32_t kUid = static_cast<std::int32_t>(kOwnUid);
// The seller's account, different from the player's, so that its offers count as someone else's.
constexpr std::int32_t kBot = 20001;

// The content type says JSON even for bodies such as "<html>" or "oops", so the bad-reply cases
// differ only in body and status.
TestHttpReply body(const std::string& text, int status = 200) {
    TestHttpReply reply;
    reply.status = status;
    reply.contentType = "application/json";
    reply.body = text;
    return reply;
}

// The client, the game server's wealth replies and the operator's market all work on one ledger,
// so a purchase made by the market can be compared with what the client shows. A test usually
// lists offers, calls connectWith, then openMarket, and from there counts the requests recorded in
// market->seen().
class GoldMarketTest : public HallFixture {
protected:
    GoldMarketTest() {
        // The site comes first because the market script is installed onto it. The addresses below
        // all point at `content`, the server the market was given.
        site = test_support::operator_http::install({pictures, services, content}, ledger);
        market = test_support::market_script::install(*site, content, {.tax = 5});
        wealth = test_support::notice_script::installReplies(server, ledger);
        HTTP_URL_CONFIG["JINBI_INTER_URL"] = content.url("/index.php?m=Jinbiinter&a=record");
        HTTP_URL_CONFIG["MYRECORD_URL"] = content.url("/index.php?m=Jinbiinter&a=myrecord&user_id=");
        HTTP_URL_CONFIG["JINBI_BUY_URL"] = content.url("/index.php?m=Jinbibuy&a=buy");
        HTTP_URL_CONFIG["MY_JINBI_OFF_URL"] = content.url("/index.php?m=Jinbioff&a=off");
        switches({"GOLD_MARKET"});
        game.tgoodsConfig = json::array({{{"goodsId", 1}, {"price", 600}}, {{"goodsId", 2}, {"price", 1000}}});
        // The shop keeps state that outlives a single layer, such as the in-flight flags read
        // through static calls, so it is cleared before and after each test.
        LayerShop::reset();
    }
    ~GoldMarketTest() override {
        LayerShop::reset();
        // The client's HTTP side is dropped before the servers it talks to are released.
        tq::HTTP::reset();
        pictures.release();
        services.release();
        content.release();
    }
    // Offer i holds 100,000 times i gold, all at the same price in diamonds, so rows can be told
    // apart by their gold.
    void botOffers(int count, std::int64_t diamonds = 5) {
        for (int i = 1; i <= count; ++i) market->addBotOffer(kBot, "卖家机器人" + std::to_string(i), 100'000 * i, diamonds);
    }
    // Gives the ledger and the client the same balances, so both sides agree at the start. A test
    // that wants them to differ changes the ledger afterwards.
    void connectWith(std::int64_t diamonds, std::uint64_t gold = 70'000) {
        connect();
        // Ties the uid to the connection just accepted, which is why connect() must come first.
        ledger->signIn(server.connectionsAccepted(), kUid);
        ledger->with(kUid, [&](test_support::Account& a) {
            a.diamonds = diamonds;
            a.gold = gold;
        });
        game.player["rm"] = diamonds;
        game.player["vm"] = gold;
        enterLobby();
    }
    // `lists` is the number of list requests since the start of the test, not since this call. The
    // wait asks for exactly that number and for the overlay to be gone, so the rows are ready when
    // it returns.
    void openMarket(std::size_t lists = 1) {
        // Tab 3 is the gold market, and opening the shop on it sends the first list request.
        // Replies for that request must be scripted before this call.
        shop = LayerShop::create(3);
        game.tipLayer->addChild(shop, 999);
        frame();
        ASSERT_TRUE(pumpUntil([&] { return market->seen().lists.size() == lists && !waiting(); }));
        settle();
    }
    void settle() { pumpFor(0.3); }
    std::shared_ptr<ShopMarketPage> page() const { return shop->marketPage(); }
    // Looks at the shop's own overlay, and is false when no shop is open.
    bool waiting() const { return shop && shop->getChildByTag(TAG::WAITING) != nullptr; }
    std::string query(const test_support::RecordedRequest& r, const std::string& name) const {
        for (const auto& [field, value] : r.query)
            if (field == name) return value;
        return "<none>";
    }
    // Needs at least one list request, as it reads the last one recorded.
    std::string lastList(const std::string& name) const { return query(market->seen().lists.back(), name); }
    // When several dialogs are found the last one is taken; no dialog gives an empty pointer.
    std::shared_ptr<LayerShopDialog> shopDialog() const {
        auto all = testsupport::findAll<LayerShopDialog>(*shop);
        return all.empty() ? nullptr : all.back();
    }
    std::string dialogTip() const {
        auto d = shopDialog();
        auto tip = d ? std::dynamic_pointer_cast<engine::Label>(testsupport::findByName(*d, "tip")) : nullptr;
        return tip ? tip->string() : "<none>";
    }
    // The half second lets the dialog finish popping up before the tap. The short step and the
    // frame after it let the press take effect before the caller looks at the result.
    void confirmDialog() {
        auto d = shopDialog();
        ASSERT_TRUE(d);
        clock.advance(0.5);
        testsupport::tap(*testsupport::findByName(*d, "ok"));
        clock.advance(0.1);
        frame();
    }
    // Row names count from 1, so "offer1" is shop->jbjyData[0] and "own3" is the third own offer.
    engine::NodePtr row(const std::string& name) const { return testsupport::findByName(*shop, name); }
    std::string rowText(const std::string& rowName, const std::string& field) const {
        auto r = row(rowName);
        auto l = r ? std::dynamic_pointer_cast<engine::Label>(testsupport::findByName(*r, field)) : nullptr;
        return l ? l->string() : "<none>";
    }
    void tapIn(const std::string& rowName, const std::string& name) {
        auto r = row(rowName);
        ASSERT_TRUE(r) << rowName;
        testsupport::tap(*testsupport::findByName(*r, name));
    }
    bool toasted(const std::string& text) const { return testsupport::findLabel(*game.toastLayer, text) != nullptr; }
    std::string text(const char* key) const { return std::string(Language::get(key)); }
    // A running total: tests note it before a step and compare against that figure plus one.
    std::size_t wealthAsks() const { return server.count(NET_CONFIG::MSG_REQ_UPDATE_WEALTH); }

    // Declared ahead of the script states, so the servers are destroyed after them.
    test_support::TestHttpServer pictures, services, content;
    std::shared_ptr<test_support::Ledger> ledger = std::make_shared<test_support::Ledger>();
    std::shared_ptr<test_support::operator_http::State> site;
    std::shared_ptr<test_support::market_script::State> market;
    std::shared_ptr<test_support::notice_script::State> wealth;
    std::shared_ptr<LayerShop> shop;
};

// With 20 offers to a page, 45 offers come as 20, 20 and 5, so the list grows to 20, 40 and 45.
// The next page is asked for when the third row from the end shows: row 18 of 20, row 38 of 40.
TEST_F(GoldMarketTest, PagesAreAskedAsTheirTriggerRowShowsAndAShortPageEndsThePaging) {
    botOffers(45);
    connectWith(100);
    openMarket();
    EXPECT_EQ(lastList("page"), "1");
    EXPECT_EQ(lastList("num"), "20");
    // The range in use before anything is picked.
    EXPECT_EQ(lastList("type"), "1");
    EXPECT_EQ(shop->jbjyData.size(), 20u);
    EXPECT_TRUE(shop->jbjyDataIsSelect);
    auto list = page()->offerList();
    EXPECT_EQ(list->itemCount(), 20u);

    // jumpToItem and visibleIndices count from 0, the rows in these comments from 1: index 17 is
    // row 18.
    list->jumpToItem(12);  // row 17 shows, not yet 18
    frame();
    const auto shown = list->visibleIndices();  // a copy: one list for begin and end
    // How many rows fit depends on the layout, so the check for "nothing asked yet" holds only if
    // row 18 is really out of view.
    if (std::find(shown.begin(), shown.end(), 17) == shown.end()) {
        EXPECT_EQ(market->seen().lists.size(), 1u);
    }
    list->jumpToItem(17);  // row 18
    frame();
    // Waits for the rows and not for the request, which is recorded before its reply has been
    // taken in.
    ASSERT_TRUE(pumpUntil([&] { return shop->jbjyData.size() == 40u; }));
    settle();
    EXPECT_FALSE(waiting());
    EXPECT_EQ(lastList("page"), "2");
    EXPECT_EQ(shop->index, 2);
    settle();
    // The new page's first rows stand a few rows below the top: row 16 first.
    EXPECT_EQ(list->visibleIndices().front(), 15u);

    list->jumpToItem(37);  // row 38 asks page 3: 5 offers, short, so the paging ends there
    frame();
    ASSERT_TRUE(pumpUntil([&] { return shop->jbjyData.size() == 45u; }));
    EXPECT_EQ(lastList("page"), "3");
    EXPECT_FALSE(shop->jbjyDataIsSelect);
    settle();
    // The last row would be past any trigger, but with the paging ended the count of requests
    // stays at three.
    list->jumpToItem(44);
    frame();
    settle();
    EXPECT_EQ(market->seen().lists.size(), 3u);

    // An afresh request starts again at page 1 and opens the paging again.
    page()->getJBData(1, true);
    ASSERT_TRUE(pumpUntil([&] { return market->seen().lists.size() == 4u && !waiting(); }));
    EXPECT_EQ(lastList("page"), "1");
    // The 45 rows are replaced by the first page, not added to.
    EXPECT_EQ(shop->jbjyData.size(), 20u);
    EXPECT_TRUE(shop->jbjyDataIsSelect);
    EXPECT_EQ(shop->index, 1);
}

// The edge of the rule: 19 is one short of a full page, so the first reply already ends the
// paging. Row 18 still raises the page counter to 2, but the closed paging keeps the request from
// going out.
TEST_F(GoldMarketTest, APageOfNineteenAsksNoSecondPage) {
    botOffers(19);
    connectWith(100);
    openMarket();
    EXPECT_FALSE(shop->jbjyDataIsSelect);
    page()->offerList()->jumpToItem(18);
    frame();
    settle();
    EXPECT_EQ(market->seen().lists.size(), 1u);
    EXPECT_EQ(shop->index, 2);  // counted, but nothing asked
    EXPECT_FALSE(testsupport::findByName(*page()->offerView(), "empty", true));
}

TEST_F(GoldMarketTest, AnEmptyBookShowsTheEmptyTextAndOffersShowTheirColumns) {
    connectWith(100);
    openMarket();
    // An empty book brings a toast as well as the text in the view.
    EXPECT_TRUE(toasted(text("HTTP_REQUEST_NOTICE")));
    EXPECT_TRUE(testsupport::findByName(*page()->offerView(), "empty", true));
    EXPECT_EQ(page()->offerList()->itemCount(), 0u);

    // The price column follows from these figures: 1,500,000 gold for 8 diamonds is 187,500 gold
    // for one, shown as "1:187500".
    market->addBotOffer(kBot, "一个很长很长的名字啊", 1'500'000, 8);
    testsupport::tap(*testsupport::findByName(*page()->offerView(), "search"));
    ASSERT_TRUE(pumpUntil([&] { return shop->jbjyData.size() == 1u && !waiting(); }));
    EXPECT_FALSE(testsupport::findByName(*page()->offerView(), "empty", true));
    EXPECT_EQ(rowText("offer1", "gold"), utils::transNumber(1'500'000, 2));
    EXPECT_EQ(rowText("offer1", "diamond"), "8");
    EXPECT_EQ(rowText("offer1", "msg"), "1:187500");
    // The expected text is made with the same shortening helper, so this pins the limits 12 and 10
    // that the row uses, not the way the helper cuts.
    EXPECT_EQ(rowText("offer1", "seller"), "卖家:" + stringex::getShortName(std::string("一个很长很长的名字啊"), 12, 10));
}

TEST_F(GoldMarketTest, ThePickerSetsTheRangeTheSearchSendsAndTheLabelShowsTheRangeInUse) {
    connectWith(100);
    openMarket();
    testsupport::tap(*testsupport::findByName(*page()->offerView(), "filterDrop"));
    auto pickers = testsupport::findAll<LayerChoiceMode>(*shop);
    ASSERT_EQ(pickers.size(), 1u);
    EXPECT_EQ(pickers[0]->localZOrder(), ShopMarketPage::kPickerDepth);
    // Every range of the table must be offered by its text, so a range added there is checked
    // without touching the test.
    for (const auto& range : SHOP_JBJY_CONTENT)
        EXPECT_TRUE(testsupport::findLabel(*pickers[0], std::string(range.info))) << range.info;
    clock.advance(0.5);  // the panel has popped up
    frame();
    testsupport::tap(*testsupport::findByName(*pickers[0], "choice3"));
    // The choice takes the picker off the shop; the list found above still holds the node, so it
    // can be asked for its parent.
    EXPECT_FALSE(pickers[0]->parent());
    EXPECT_EQ(shop->choiceIndex, 3);
    // Looks the label up on each call, because selecting a tab builds the views anew and an old
    // label would show nothing new.
    auto filter = [&] {
        return std::dynamic_pointer_cast<engine::Label>(testsupport::findByName(*page()->offerView(), "filterLabel"))->string();
    };
    EXPECT_EQ(filter(), "10-50钻石");
    EXPECT_EQ(market->seen().lists.size(), 1u);  // choosing asks nothing

    // One offer on either side of the lower bound: 5 diamonds lies outside 10-50 and 30 inside, so
    // only the second may come back.
    market->addBotOffer(kBot, "a", 1'000'000, 5);
    market->addBotOffer(kBot, "b", 1'000'000, 30);
    testsupport::tap(*testsupport::findByName(*page()->offerView(), "search"));
    ASSERT_TRUE(pumpUntil([&] { return market->seen().lists.size() == 2u && !waiting(); }));
    EXPECT_EQ(lastList("type"), "3");
    ASSERT_EQ(shop->jbjyData.size(), 1u);
    EXPECT_EQ(shop->jbjyData[0]["diamond"], 30);

    // The tab selected again builds the views afresh: the label keeps the range in use.
    shop->selectTab(1);
    // Leaving for tab 1 and coming back sends a list request of its own, the third, and it must
    // still carry range 3.
    shop->selectTab(3);
    ASSERT_TRUE(pumpUntil([&] { return market->seen().lists.size() == 3u && !waiting(); }));
    EXPECT_EQ(filter(), "10-50钻石");
    EXPECT_EQ(lastList("type"), "3");
}

// Three ways a tap on "buy" must end before any request: two own offers, which cost 1 diamond and
// so are affordable, and a foreign one at 5 diamonds against the 3 held.
TEST_F(GoldMarketTest, OwnOffersAndShortfallsSendNothing) {
    connectWith(3);
    market->addBotOffer(kBot, "bot", 1'000'000, 5);
    shop = nullptr;
    // The own offer arrives with the uid as text, the bot's as a number: both are compared alike.
    market->scriptReply(Endpoint::List,
                        body(json{{"msg", json::array({{{"user_id", std::to_string(kUid)}, {"nickname", "我"}, {"gold", 500000},
                                                        {"diamond", 1}, {"msg", "m"}, {"ordercode", "A1"}},
                                                       {{"user_id", kUid}, {"nickname", "我"}, {"gold", 500000},
                                                        {"diamond", 1}, {"msg", "m"}, {"ordercode", "A2"}},
                                                       {{"user_id", kBot}, {"nickname", "bot"}, {"gold", "1000000"},
                                                        {"diamond", 5}, {"msg", "m"}, {"ordercode", "JB100001"}}})}}
                                 .dump()));
    openMarket();
    for (const char* own : {"offer1", "offer2"}) {
        // Cleared for each row, otherwise the first row's toast would satisfy the check for the
        // second.
        game.toastLayer->removeAllChildren();
        tapIn(own, "buy");
        EXPECT_TRUE(toasted(text("JBJY_GOLDSELL_NOTICE8"))) << own;
        EXPECT_FALSE(shopDialog());
    }
    // 3 diamonds against 5: the toast and the diamond goods of 10 yuan, whatever the price.
    tapIn("offer3", "buy");
    EXPECT_TRUE(toasted(text("JBJY_GOLDSELL_NOTICE11")));
    auto windows = testsupport::findAll<LayerPay>(*shop);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_FALSE(shopDialog());
    settle();
    // Covers all three taps, after time has passed for a late request to show up.
    EXPECT_TRUE(market->seen().buys.empty());
}

// The figures to follow: the player pays 5 of 12 diamonds and keeps 7, and 70,000 gold grows by
// 100,000 to 170,000.
TEST_F(GoldMarketTest, ABuyMovesExactlyItsAmountsOnTheLedgerAndOneIsInFlight) {
    botOffers(1, 5);
    connectWith(12, 70'000);
    // Read after the offer is listed, so what is compared later is the sale alone: the seller
    // gains the 5 diamonds and its gold balance does not move.
    const std::uint64_t botGold = ledger->get(kBot).gold;
    const std::int64_t botDiamonds = ledger->get(kBot).diamonds;
    openMarket();
    tapIn("offer1", "buy");
    EXPECT_EQ(dialogTip(), Language::format("JBJY_GOLDSELL_NOTICE9", "5", utils::transNumber(100'000, 2)));
    auto first = shopDialog();
    clock.advance(0.5);
    testsupport::tap(*testsupport::findByName(*first, "ok"));
    // A second confirmation while the purchase is on its way sends nothing more.
    EXPECT_TRUE(ShopMarketPage::buyInFlight());
    // Called directly, past the dialog, to show that the page itself refuses a second purchase
    // while one is in flight.
    page()->buy(shop->jbjyData[0]);
    clock.advance(0.1);
    frame();
    // Noted before the reply is waited for, so the wealth request that follows the success counts
    // as one more.
    const std::size_t asks = wealthAsks();
    // The success text replaces the question in the dialog, so it marks the moment the reply has
    // been dealt with.
    ASSERT_TRUE(pumpUntil([&] { return dialogTip() == Language::format("JBJY_GOLDSELL_NOTICE15", "5", utils::transNumber(100'000, 2)); }));
    EXPECT_EQ(market->seen().buys.size(), 1u);
    EXPECT_FALSE(waiting());
    EXPECT_EQ(ledger->get(kUid).diamonds, 7);
    EXPECT_EQ(ledger->get(kUid).gold, 170'000u);
    EXPECT_EQ(ledger->get(kBot).diamonds, botDiamonds + 5);
    EXPECT_EQ(ledger->get(kBot).gold, botGold);
    // The client's own figures must match the ledger as soon as the success dialog stands.
    EXPECT_EQ(game.player["rm"], 7);
    EXPECT_EQ(game.player["vm"], 170'000);
    ASSERT_TRUE(pumpUntil([&] { return wealthAsks() == asks + 1; }));  // refurbishVm's 341
    // The success dialog's "确定" asks page 1 afresh: the sold offer is gone.
    const std::size_t lists = market->seen().lists.size();
    confirmDialog();
    ASSERT_TRUE(pumpUntil([&] { return market->seen().lists.size() == lists + 1 && !waiting(); }));
    EXPECT_EQ(lastList("page"), "1");
    EXPECT_TRUE(shop->jbjyData.empty());

    (void)first;
}

// The operator refuses a buy the client thought it could pay (its books hold fewer
// diamonds), then one that another buyer took first: each time its text shows in a notice
// dialog, the shop stays open and nothing moves on either side.
TEST_F(GoldMarketTest, ARefusedBuyShowsTheOperatorsTextInADialogAndMovesNothing) {
    botOffers(2, 5);
    connectWith(12, 70'000);
    // Only the ledger is lowered; the client still believes in 12 diamonds, passes its own check
    // and sends the buy, which the operator then refuses.
    ledger->with(kUid, [](test_support::Account& a) { a.diamonds = 3; });
    openMarket();
    struct Case {
        const char* row;
        const char* desc;
    };
    // The first refusal is the market script's own, as 3 diamonds do not pay for 5. The second is
    // scripted, because with the same 3 diamonds the script would refuse for the diamonds again.
    for (const Case& c : {Case{"offer2", "钻石不足"}, Case{"offer1", "该商品已下架或已售出"}}) {
        SCOPED_TRACE(c.desc);
        if (std::string(c.row) == "offer1")  // someone else was quicker
            market->scriptReply(Endpoint::Buy, body(json{{"status", -1}, {"desc", c.desc}}.dump()));
        const std::size_t asks = wealthAsks();
        tapIn(c.row, "buy");
        confirmDialog();
        // Both conditions are needed: the flag says that the reply is in, the text that the
        // refusal has taken the place of the question.
        ASSERT_TRUE(pumpUntil([&] { return !ShopMarketPage::buyInFlight() && dialogTip() == c.desc; }));
        EXPECT_TRUE(shop->parent());
        EXPECT_FALSE(waiting());
        // The client keeps its own figures after a refusal. It neither takes the price off nor
        // asks for the wealth, so its 12 stays beside the ledger's 3.
        EXPECT_EQ(game.player["rm"], 12);
        EXPECT_EQ(game.player["vm"], 70'000);
        // The dialog is the notice form: its "确定" only closes it, no list is asked again.
        const std::size_t lists = market->seen().lists.size();
        confirmDialog();
        pumpFor(0.3);
        EXPECT_FALSE(shopDialog());
        EXPECT_EQ(market->seen().lists.size(), lists);
        EXPECT_EQ(wealthAsks(), asks);
    }
    EXPECT_EQ(ledger->get(kUid).gold, 70'000u);
    EXPECT_EQ(ledger->get(kUid).diamonds, 3);
}

// An unanswered buy may or may not have gone through, so the client leaves its balances alone and
// asks the server for them; the wealth reply then brings 7 diamonds and 170,000 gold.
TEST_F(GoldMarketTest, ABuyWhoseReplyNeverComesChangesNothingHereAndTheWealthBringsTheOperatorsFigures) {
    botOffers(1, 5);
    connectWith(12, 70'000);
    openMarket();
    tapIn("offer1", "buy");
    // With the text "apply" the market script carries out the purchase, as the ledger shows below,
    // while its answer is held back.
    TestHttpReply late = body("apply");
    late.delaySeconds = 1.5;
    market->scriptReply(Endpoint::Buy, late);
    const std::size_t asks = wealthAsks();
    confirmDialog();
    // Long enough for the client to give up waiting, after which the flag and the overlay must
    // both be gone.
    pumpFor(6.5);
    EXPECT_FALSE(ShopMarketPage::buyInFlight());
    EXPECT_FALSE(waiting());
    EXPECT_TRUE(toasted(text("HTTP_RESULT_UNKNOWN_NOTICE")));  // not "failed": it went through
    EXPECT_EQ(ledger->get(kUid).diamonds, 7);  // the operator made the purchase
    ASSERT_TRUE(pumpUntil([&] { return wealthAsks() == asks + 1; }));
    ASSERT_TRUE(pumpUntil([&] { return game.player["rm"] == 7; }));
    EXPECT_EQ(game.player["vm"], 170'000);

    // Unreadable replies and offers without an ordercode: nothing guessed, nothing sent.
    market->scriptReply(Endpoint::Buy, body("<html>"));
    market->addBotOffer(kBot, "bot", 100'000, 1);
    testsupport::tap(*testsupport::findByName(*page()->offerView(), "refresh"));
    // The offer bought above has left the book, so only the new one is listed.
    ASSERT_TRUE(pumpUntil([&] { return shop->jbjyData.size() == 1u && !waiting(); }));
    tapIn("offer1", "buy");
    confirmDialog();
    ASSERT_TRUE(pumpUntil([&] { return wealthAsks() == asks + 2; }));
    const std::size_t buys = market->seen().buys.size();
    // Passed straight to the page because the order code is empty; the request count must stay and
    // the toast give the reason.
    page()->buy(json{{"user_id", kBot}, {"gold", 1}, {"diamond", 1}, {"ordercode", ""}});
    settle();
    EXPECT_EQ(market->seen().buys.size(), buys);
    EXPECT_TRUE(toasted(ShopMarketPage::kNoOrderText));
}

TEST_F(GoldMarketTest, OwnOffersShowTheirStatesAndAnOpenOneComesOffWithItsGold) {
    connectWith(0, 2'000'000);
    // Sold, taken off and open offers of the player.
    const std::string sold = market->addBotOffer(kUid, "我", 100'000, 2);
    const std::string gone = market->addBotOffer(kUid, "我", 200'000, 3);
    const std::string open = market->addBotOffer(kUid, "我", 300'000, 4);
    ledger->with(kBot, [](test_support::Account& a) { a.diamonds = 10; });
    (void)sold;
    (void)gone;
    (void)open;
    // The book has all three offers open, so the first reply is scripted to show one of each
    // state: 2 is sold, 3 taken off and 1 open. One state and one gold figure come as text, and
    // must read like numbers.
    market->scriptReply(Endpoint::Mine,
                        body(json{{"msg", json::array({{{"status", 2}, {"buyer_nick", "买家甲"}, {"gold", 100000}, {"diamond", 2},
                                                        {"msg", "1:50000"}, {"ordercode", sold}},
                                                       {{"status", "3"}, {"buyer_nick", ""}, {"gold", "200000"}, {"diamond", 3},
                                                        {"msg", "x"}, {"ordercode", gone}},
                                                       {{"status", 1}, {"buyer_nick", ""}, {"gold", 300000}, {"diamond", 4},
                                                        {"msg", "y"}, {"ordercode", open}}})}}
                                 .dump()));
    openMarket();
    testsupport::tap(*testsupport::findByName(*page()->offerView(), "mine"));
    EXPECT_FALSE(page()->offerView()->isVisible());
    EXPECT_TRUE(page()->ownView()->isVisible());
    ASSERT_TRUE(pumpUntil([&] { return shop->myjbjydata.size() == 3u && !waiting(); }));
    EXPECT_EQ(rowText("own1", "buyer"), "买家甲");
    EXPECT_EQ(rowText("own1", "state"), "已售出");
    // Without a buyer the column depends on the state: a closed offer reads 未成交, an open one 进行中.
    EXPECT_EQ(rowText("own2", "buyer"), "未成交");
    EXPECT_EQ(rowText("own2", "state"), "已下架");
    EXPECT_EQ(rowText("own2", "gold"), utils::transNumber(200'000, 2));
    EXPECT_EQ(rowText("own3", "buyer"), "进行中...");
    // Only the open offer carries the take-off button.
    EXPECT_TRUE(testsupport::findByName(*row("own3"), "takeOff"));
    EXPECT_FALSE(testsupport::findByName(*row("own1"), "takeOff"));

    tapIn("own3", "takeOff");
    EXPECT_EQ(dialogTip(), text("JBJY_GOLDSELL_NOTICE13"));
    // Read after the offers were listed, so the difference afterwards is exactly the 300,000 gold
    // of the third offer coming back.
    const std::uint64_t before = ledger->get(kUid).gold;
    confirmDialog();
    ASSERT_TRUE(pumpUntil([&] { return toasted("下架成功"); }));
    EXPECT_EQ(ledger->get(kUid).gold, before + 300'000);
    EXPECT_EQ(game.player["vm"], static_cast<std::int64_t>(before + 300'000));
    // Loaded again: the book's own state now, the offer taken off.
    ASSERT_TRUE(pumpUntil([&] { return market->seen().mine.size() == 2u && !waiting(); }));
    ASSERT_EQ(shop->myjbjydata.size(), 3u);
    EXPECT_EQ(rowText("own3", "state"), "已下架");

    // A second take-off of the same offer is refused by the operator with its text.
    page()->pressTakeOff(json{{"ordercode", open}});
    confirmDialog();
    ASSERT_TRUE(pumpUntil([&] { return toasted("该商品不能下架"); }));
    // The gold came back once; the refused second attempt adds nothing.
    EXPECT_EQ(ledger->get(kUid).gold, before + 300'000);

    testsupport::tap(*testsupport::findByName(*page()->ownView(), "back"));
    EXPECT_TRUE(page()->offerView()->isVisible());
}

TEST_F(GoldMarketTest, OwnOffersAreAskedThreeTimesThenTheOverlayGoesWithAToast) {
    connectWith(0);
    openMarket();
    // One failing reply for each expected try: the first request and two repeats. The fail counter
    // ends at 2.
    for (int i = 0; i < 3; ++i) market->scriptReply(Endpoint::Mine, body("oops", 500));
    testsupport::tap(*testsupport::findByName(*page()->offerView(), "mine"));
    ASSERT_TRUE(pumpUntil([&] { return market->seen().mine.size() == 3u && !waiting(); }));
    settle();
    // Checked again after some time, to show that no fourth request follows by itself.
    EXPECT_EQ(market->seen().mine.size(), 3u);
    EXPECT_EQ(shop->failTime, 2);
    EXPECT_TRUE(toasted(text("HTTP_CONNECT_ERROR_NOTICE")));
    // "-1": no offers, no rows.
    testsupport::tap(*testsupport::findByName(*page()->ownView(), "ownRefresh"));
    // A press on refresh still asks after the tries have run out, so giving up does not block the
    // page.
    ASSERT_TRUE(pumpUntil([&] { return market->seen().mine.size() == 4u && !waiting(); }));
    EXPECT_EQ(page()->ownList()->itemCount(), 0u);
    // A "msg" that is no list: no rows either.
    market->scriptReply(Endpoint::Mine, body(R"({"msg":{"status":1,"ordercode":"Z"}})"));
    testsupport::tap(*testsupport::findByName(*page()->ownView(), "ownRefresh"));
    ASSERT_TRUE(pumpUntil([&] { return market->seen().mine.size() == 5u && !waiting(); }));
    EXPECT_EQ(page()->ownList()->itemCount(), 0u);
    // An offer without an ordercode is never taken off.
    page()->pressTakeOff(json{{"status", 1}, {"ordercode", ""}});
    confirmDialog();
    settle();
    EXPECT_TRUE(market->seen().takeOffs.empty());
    EXPECT_FALSE(ShopMarketPage::takeOffInFlight());
    EXPECT_TRUE(toasted(ShopMarketPage::kNoOrderText));
}

TEST_F(GoldMarketTest, BadListBodiesLeaveTheListAsItWasAndOddFiguresReadAsNumbersOrZero) {
    botOffers(2);
    connectWith(100);
    openMarket();
    ASSERT_EQ(shop->jbjyData.size(), 2u);
    struct Case {
        const char* body;
        int status;
    };
    // Four ways to fail: "msg" is a text, the top level is a list, the body is empty, and the
    // status is 500. Each must show the toast, drop the overlay and leave the two rows in place.
    for (const Case& c : {Case{R"({"msg":"nope"})", 200}, Case{"[1,2]", 200}, Case{"", 200}, Case{"{}", 500}}) {
        // Without this the toast of the case before would end the wait at once.
        game.toastLayer->removeAllChildren();
        market->scriptReply(Endpoint::List, body(c.body, c.status));
        testsupport::tap(*testsupport::findByName(*page()->offerView(), "refresh"));
        ASSERT_TRUE(pumpUntil([&] { return toasted(text("HTTP_CONNECT_ERROR_NOTICE")); })) << c.body;
        EXPECT_FALSE(waiting()) << c.body;
        EXPECT_EQ(shop->jbjyData.size(), 2u) << c.body;
    }
    // Entries are judged one by one. The bare 5 is no offer and is left out, so three rows remain,
    // while odd fields keep their row: a null nickname, a "msg" that is a number, and a third
    // entry with no order code.
    market->scriptReply(Endpoint::List,
                        body(R"({"msg":[{"user_id":1,"gold":"abc","diamond":1,"ordercode":"X"},
                                         {"user_id":1,"gold":"1e3","diamond":1,"ordercode":"Y"},
                                         {"user_id":1,"gold":"2500000","diamond":"7","nickname":null,"msg":3}, 5]})"));
    testsupport::tap(*testsupport::findByName(*page()->offerView(), "refresh"));
    ASSERT_TRUE(pumpUntil([&] { return shop->jbjyData.size() == 3u && !waiting(); }));
    // A text that is no number counts as 0 and does not cost the offer its row.
    EXPECT_EQ(rowText("offer1", "gold"), utils::transNumber(0, 2));
    EXPECT_EQ(rowText("offer2", "gold"), utils::transNumber(0, 2)) << "an exponent is no whole number of gold";
    EXPECT_EQ(rowText("offer3", "gold"), utils::transNumber(2'500'000, 2));
    EXPECT_EQ(rowText("offer3", "diamond"), "7");
    EXPECT_EQ(rowText("offer3", "msg"), "3");
}

// Adds nothing to the fixture but a suite name, under which the restart test can be run by itself.
class GoldMarketRestart : public GoldMarketTest {};

// The purchase is on the ledger when the client's run ends, so the next login has to show it: 7
// diamonds and 170,000 gold instead of the 12 and 70,000 the first run still held.
TEST_F(GoldMarketRestart, ABuyTheOperatorAppliedWhoseReplyNeverCameShowsInTheNextLoginsBalances) {
    // The login script works on the same ledger, so the balances it hands out are those the market
    // has changed.
    auto logins = test_support::login_script::installReplies(server, {}, ledger);
    logins->script.accounts["acc1"] = "pass1";
    // Ties the account to the uid that made the purchase; another uid would bring another
    // account's balances.
    logins->uids["acc1"] = kUid;
    logins->script.reply.daily = test_support::login_script::Daily{};
    botOffers(1, 5);
    connectWith(12, 70'000);
    openMarket();
    // The operator makes the purchase; its answer is held past the client's run.
    TestHttpReply held = body("apply");
    held.delaySeconds = 30;
    market->scriptReply(Endpoint::Buy, held);
    tapIn("offer1", "buy");
    confirmDialog();
    // Waits until the operator has recorded the buy, not for its reply, which is still held.
    ASSERT_TRUE(pumpUntil([&] { return market->seen().buys.size() == 1u; }));
    settle();
    // The two sides now differ on purpose: the ledger has the purchase, the client has a request
    // in flight and its old figures.
    EXPECT_TRUE(ShopMarketPage::buyInFlight());
    EXPECT_EQ(ledger->get(kUid).diamonds, 7);
    EXPECT_EQ(ledger->get(kUid).gold, 170'000u);
    EXPECT_EQ(game.player["rm"], 12);
    EXPECT_EQ(game.player["vm"], 70'000);

    // A restart: a fresh run state, a new connection and the login on the same ledger.
    shop->removeFromParent();
    shop = nullptr;
    LayerShop::reset();
    tq::HTTP::reset();
    // Clears the run state; the host and both layers are then set again, as the login needs a
    // server address and somewhere to put its overlays and toasts.
    resetGame();
    game.serverHosts.LOGIN_URL = server.host();
    game.tipLayer = engine::Layer::create();
    game.toastLayer = engine::Layer::create();
    director.runningScene()->addChild(game.tipLayer, 3);
    director.runningScene()->addChild(game.toastLayer, 4);
    // A second connection to the same server, as a newly started client would make.
    connect();
    utils::login(std::string("acc1"), std::string("pass1"));
    // The first figures the client holds are the login's: no wealth update stands in for them.
    ASSERT_TRUE(pumpUntil([&] { return game.player.contains("rm") && game.player.contains("vm"); }));
    EXPECT_EQ(logins->logins, 1);
    // Compared with the ledger first and then with plain numbers, so that a ledger that had lost
    // the purchase could not pass by agreeing with the client.
    EXPECT_EQ(game.player["rm"], ledger->get(kUid).diamonds);
    EXPECT_EQ(game.player["vm"], ledger->get(kUid).gold);
    EXPECT_EQ(game.player["rm"], 7);
    EXPECT_EQ(game.player["vm"], 170'000);
}

}  // namespace
