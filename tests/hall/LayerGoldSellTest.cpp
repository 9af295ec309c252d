// The gold market's sell dialog against the operator's market on the shared ledger: the sale
// amounts, price editing, the checks in order, the signed request, and each reply.

#include <gtest/gtest.h>

#include <string>

#include "Http_url_config.h"
#include "LanguageConfig.h"
#include "Tag.h"
#include "const.h"
#include "dialog/LayerGoldSell.h"
#include "engine/Label.h"
#include "engine/Md5.h"
#include "engine/UrlEncode.h"
#include "hall/HallFixture.h"
#include "hall/LayerShop.h"
#include "net/NET_CONFIG.h"
#include "sim/Ledger.h"
#include "sim/TestHttpServer.h"
#include "sim/operator/MarketScript.h"
#include "sim/operator/OperatorHttp.h"
#include "sim/scripts/NoticeScript.h"
#include "tq_framework/net/HTTP.h"
#include "utils/Format.h"

namespace {

using namespace hall_test;
using nlohmann::json;
using test_support::TestHttpReply;

// The ledger calls take this 32-bit form of the own uid, while the signed text and the JSON fields
// are compared with kOwnUid itself.
constexpr std::int32_t kUid = static_cast<std::int32_t>(kOwnUid);

// Levels 0..8; levels 1, 3, 4, 5, 6, 7 and 8 may sell, level L sells L million gold.
json vipTable() {
    // A row's index is its level, because the rows are pushed in order from 0. Levels 0 and 2
    // carry flag 0, so from level 3 on a level and its place among the sale options differ, and an
    // index mistaken for a level shows up.
    json rows = json::array();
    for (int level = 0; level <= 8; ++level)
        rows.push_back({{"paycount", level * 1000}, {"maxsellflag", level == 0 || level == 2 ? 0 : 1},
                        {"maxsellgold", level * 1'000'000}});
    return rows;
}

class GoldSellTest : public HallFixture {
protected:
    GoldSellTest() {
        // The operator site comes first because the market is installed on it and shares its
        // content server. The two shop addresses are then pointed at that same server, so they
        // have to be set before a dialog sends anything. The dialog keeps static state between
        // tests, hence the reset at both ends of the fixture.
        site = test_support::operator_http::install({pictures, services, content}, ledger);
        market = test_support::market_script::install(*site, content, {.tax = 5});
        wealth = test_support::notice_script::installReplies(server, ledger);
        HTTP_URL_CONFIG["JIBIN_DH_URL"] = content.url("/index.php?m=Jinbi&a=dh");
        HTTP_URL_CONFIG["JINBI_INTER_URL"] = content.url("/index.php?m=Jinbiinter&a=record");
        game.vip = vipTable();
        game.configBase = {{"goldmall_tax", 5}, {"goldmall_sell_max", 100000}, {"goldmall_sell_min", 10000}};
        LayerGoldSell::reset();
    }
    // The dialog's static state and the HTTP layer are reset while the three servers, which are
    // members, still exist. The servers are released only after that.
    ~GoldSellTest() override {
        LayerGoldSell::reset();
        tq::HTTP::reset();
        pictures.release();
        services.release();
        content.release();
    }
    // The gold is written twice, to the ledger the server side answers from and to the player
    // record the dialog checks. signIn is given the count of accepted connections, so connect()
    // has to run before it.
    void connectAs(std::uint64_t gold, int vip) {
        connect();
        ledger->signIn(server.connectionsAccepted(), kUid);
        ledger->with(kUid, [&](test_support::Account& a) { a.gold = gold; });
        game.player["vm"] = gold;
        game.player["vipType"] = vip;
    }
    // The callback collects what each completed sale reports, so a non-empty `sold` is the tests'
    // sign that a sale went through. The fixture keeps its own pointer to the dialog, which
    // therefore can still be examined after it has closed.
    std::shared_ptr<LayerGoldSell> open() {
        enterLobby();
        dialog = LayerGoldSell::create([this](std::int64_t goldneed) { sold.push_back(goldneed); });
        game.tipLayer->addChild(dialog, 99);
        frame();
        return dialog;
    }
    // Runs the three handlers of one edit in the order a field calls them, so zs changes by the
    // same path as when a player types.
    void price(std::int64_t diamonds) {
        dialog->priceBegan();
        dialog->priceChanged(std::to_string(diamonds));
        dialog->priceEnded();
    }
    bool toasted(const std::string& text) const { return testsupport::findLabel(*game.toastLayer, text) != nullptr; }
    void clearToasts() { game.toastLayer->removeAllChildren(); }
    std::string toastOf(const char* key) const { return std::string(Language::get(key)); }
    // A closed dialog is still held by the fixture, so having a parent, not being non-null, is
    // what tells open from closed.
    bool open_() const { return dialog->parent() != nullptr; }
    // This is a running total. Tests take it before an action and compare it with the value
    // afterwards.
    std::size_t wealthAsks() const { return server.count(NET_CONFIG::MSG_REQ_UPDATE_WEALTH); }
    std::size_t sales() const { return market->seen().sales.size(); }

    test_support::TestHttpServer pictures, services, content;
    std::shared_ptr<test_support::Ledger> ledger = std::make_shared<test_support::Ledger>();
    std::shared_ptr<test_support::operator_http::State> site;
    std::shared_ptr<test_support::market_script::State> market;
    std::shared_ptr<test_support::notice_script::State> wealth;
    std::shared_ptr<LayerGoldSell> dialog;
    // The amounts include the fee: selling 1000000 gold at 5 % adds 1050000 here.
    std::vector<std::int64_t> sold;
};

TEST_F(GoldSellTest, TheOptionsAreTheFirstSixLevelsFlaggedForSaleAndThePriceStartsAtOne) {
    open();
    const auto& options = dialog->options();
    ASSERT_EQ(options.size(), 7u);  // all flagged levels are read; six are offered
    EXPECT_EQ(options[0].vipLevel, 1);
    EXPECT_EQ(options[1].vipLevel, 3);
    // Option 2 is level 3, since level 2 is not flagged. Its 3000000 gold reads as 300万, one 万
    // being 10000.
    EXPECT_EQ(options[1].gold, 3'000'000);
    EXPECT_EQ(options[1].value, "300万");
    EXPECT_TRUE(testsupport::findByName(*dialog, "option6"));
    EXPECT_FALSE(testsupport::findByName(*dialog, "option7"));
    EXPECT_EQ(dialog->zs, 1);
    // selectIndex and choose() count from 1 while options() counts from 0: choose(2) below shows
    // the amount of options[1].
    EXPECT_EQ(dialog->selectIndex, 1);
    auto fee = std::dynamic_pointer_cast<engine::Label>(testsupport::findByName(*dialog, "fee"));
    ASSERT_TRUE(fee);
    EXPECT_EQ(fee->string(), "每次出售系统将收取5%的手续费");

    // The drop button opens the panel over the price row; choosing folds it again.
    dialog->openOptions();
    EXPECT_FALSE(testsupport::findByName(*dialog, "priceRow")->isVisible());
    EXPECT_TRUE(testsupport::findByName(*dialog, "fold")->isVisible());
    dialog->choose(2);
    EXPECT_EQ(dialog->selectIndex, 2);
    EXPECT_FALSE(dialog->optionsOpen());
    EXPECT_TRUE(testsupport::findByName(*dialog, "priceRow")->isVisible());
    auto amount = std::dynamic_pointer_cast<engine::Label>(testsupport::findByName(*dialog, "amount"));
    EXPECT_EQ(amount->string(), "300万");

    // Without a level flagged for sale, "确定" says so and sends nothing.
    dialog->removeFromParent();
    // The only row has flag 0, which leaves the new dialog without an option. It gets no callback,
    // as no sale can follow.
    game.vip = json::array({{{"maxsellflag", 0}}});
    dialog = LayerGoldSell::create(nullptr);
    game.tipLayer->addChild(dialog, 99);
    dialog->confirm();
    EXPECT_TRUE(toasted(LayerGoldSell::kNothingToSellText));
}

TEST_F(GoldSellTest, PriceTextsReadAsWholeNumbers) {
    struct Case {
        std::string text;
        std::optional<std::int64_t> price;
    };
    // Halves round up, so 2.5 gives 3 and 0.5 gives 1, while 2.49 gives 2. Text that is not wholly
    // a number counts as 0, even "9 " with its trailing blank. An empty result marks a refused
    // price: a negative one, where -0.4 is refused although it would round to 0, or one too large
    // for 64 bits.
    const Case cases[] = {{"12", 12},  {"abc", 0}, {"2.5", 3},      {"2.49", 2}, {"0.5", 1},  {"0", 0},
                          {"1e3", 1000}, {"-3", std::nullopt}, {"-0.4", std::nullopt}, {"1e99", std::nullopt}, {"9 ", 0}};
    for (const Case& c : cases) EXPECT_EQ(LayerGoldSell::readPrice(c.text), c.price) << c.text;

    open();
    auto label = std::dynamic_pointer_cast<engine::Label>(testsupport::findByName(*dialog, "priceLabel"));
    // The label and the field take turns: the label hides while the field is edited and returns
    // with the accepted price at the end.
    dialog->priceBegan();
    EXPECT_FALSE(label->isVisible());
    EXPECT_EQ(dialog->priceField()->text(), "1");
    dialog->priceChanged("7");
    EXPECT_EQ(dialog->zs, 7);
    dialog->priceChanged("-2");  // toasts and puts the price back
    EXPECT_TRUE(toasted(toastOf("JBJY_GOLDSELL_NOTICE2")));
    EXPECT_EQ(dialog->zs, 7);
    EXPECT_EQ(dialog->priceField()->text(), "7");
    dialog->priceChanged("");  // ignored
    EXPECT_EQ(dialog->zs, 7);
    dialog->priceEnded();
    EXPECT_EQ(dialog->priceField()->text(), "");
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->string(), "7");
    // A price of 0 shows an empty field when editing begins.
    price(0);
    // The field opened with "1" for a price of 1 above; a price of 0 is the case where nothing is
    // filled in.
    dialog->priceBegan();
    EXPECT_EQ(dialog->priceField()->text(), "");
}

TEST_F(GoldSellTest, TheChecksRunInOrderAndEachLeavesTheDialogAsItIs) {
    // Option 1: level 1, 1000000 gold; with 5 % the seller needs 1050000.
    struct Case {
        int vip;
        std::uint64_t gold;
        std::int64_t diamonds;
        std::string toast;  // empty: sent
    };
    // Apart from the value under test each row is acceptable, so its toast points at one check.
    // Gold of 1049999 is one short of the amount with its fee. The price of 0 has no
    // gold-per-diamond figure, and its own toast is expected instead of one of the price band's.
    const Case cases[] = {
        {0, 2'000'000, 10, Language::format("JBJY_GOLDSELL_NOTICE3", 1)},
        {1, 2'000'000, 0, toastOf("JBJY_GOLDSELL_NOTICE4")},
        {1, 1'049'999, 10, toastOf("JBJY_GOLDSELL_NOTICE5")},
        {1, 2'000'000, 9, toastOf("JBJY_GOLDSELL_NOTICE61")},   // 111111 per diamond: too cheap
        {1, 2'000'000, 101, toastOf("JBJY_GOLDSELL_NOTICE6")},  // 9900 per diamond: too dear
        {1, 1'050'000, 100, ""},                                 // exactly the band's low end
    };
    // The zeros are only a start, as each case sets its own values. One dialog serves all the
    // cases, which also shows that level and gold are read when "确定" is pressed and not when the
    // dialog opens.
    connectAs(0, 0);
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.toast);
        clearToasts();
        game.player["vipType"] = c.vip;
        game.player["vm"] = c.gold;
        // The ledger gets the same gold as the player record, so the server side has the same
        // balance the dialog judged by.
        ledger->with(kUid, [&](test_support::Account& a) { a.gold = c.gold; });
        price(c.diamonds);
        const std::size_t before = sales();
        dialog->confirm();
        if (!c.toast.empty()) {
            EXPECT_TRUE(toasted(c.toast));
            EXPECT_TRUE(open_());
            EXPECT_EQ(dialog->zs, c.diamonds);
            // A request sent by mistake needs time to arrive; without this wait the unchanged
            // count would prove nothing.
            pumpFor(0.2);
            EXPECT_EQ(sales(), before);
        }
    }
    // Only the last case sells. The seller pays 1000000 plus 50000 and is left with 0, while the
    // market's book lists the 1000000 without the fee.
    ASSERT_TRUE(pumpUntil([&] { return !sold.empty(); }));
    EXPECT_EQ(sold, std::vector<std::int64_t>{1'050'000});
    EXPECT_FALSE(open_());
    EXPECT_EQ(game.player["vm"], 0);
    EXPECT_EQ(ledger->get(kUid).gold, 0u);
    ASSERT_EQ(market->book().size(), 1u);
    EXPECT_EQ(market->book()[0].gold, 1'000'000);
    EXPECT_EQ(market->book()[0].diamonds, 100);
}

TEST_F(GoldSellTest, TheOfferIsSignedWithTheSecondFormExactly) {
    connectAs(5'000'000, 3);
    open();
    // 1000000 gold for 20 diamonds is 50000 each, well inside the band of 10000 to 100000.
    price(20);
    dialog->confirm();
    ASSERT_TRUE(pumpUntil([&] { return !sold.empty(); }));
    const auto sale = market->seen().sales.at(0);
    EXPECT_EQ(market->seen().badSigns, 0);
    json params;
    // The offer travels as JSON text inside the single form field "params", so it is parsed before
    // its members can be compared.
    for (const auto& [name, value] : sale.formFields())
        if (name == "params") params = json::parse(value);
    ASSERT_TRUE(params.is_object());
    // The signed text joins the fields in alphabetical order and puts the key last. Another order
    // or another spelling of a number gives a different digest.
    const std::string text = "diamond=20&gold=1000000&user_id=" + std::to_string(kOwnUid) + "&key=" + SIGN_KEY();
    EXPECT_EQ(params["sign"], engine::md5Hex(text));
    EXPECT_EQ(params["gold"], 1'000'000);
    EXPECT_EQ(params["diamond"], 20);
    EXPECT_EQ(params["user_id"], kOwnUid);
    // The ledger moved exactly the amount and its fee, and the player record follows it.
    EXPECT_EQ(ledger->get(kUid).gold, 5'000'000u - 1'050'000u);
    EXPECT_EQ(game.player["vm"], 5'000'000 - 1'050'000);
}

TEST_F(GoldSellTest, RefusalsFailuresAndTimeOutsLeaveTheDialogOpen) {
    struct Case {
        const char* name;
        TestHttpReply reply;
        std::string toast;
        bool asksWealth;
    };
    TestHttpReply refused{200, {}, "application/json", R"({"status":-1,"desc":"今日出售次数已满"})"};
    TestHttpReply serverError{500, {}, "text/plain", "oops"};
    TestHttpReply unreadable{200, {}, "text/plain", "<html>"};
    // The late body reports success with goldafter 1. Were it still applied after the time-out,
    // the player's gold would become 1 and `sold` would not be empty.
    TestHttpReply late{200, {}, "application/json", R"({"status":1,"goldafter":1,"goldneed":1})"};
    late.delaySeconds = 1.5;
    // A refusal is a definite answer, so the gold is not asked for again. In the other cases the
    // client cannot tell whether the sale took place, and it asks the server for the wealth. The
    // empty toast of "unreadable" means that no text is checked, not that none appears.
    const Case cases[] = {
        {"refused", refused, "今日出售次数已满", false},
        {"500", serverError, LayerGoldSell::kFailedText, true},
        {"unreadable", unreadable, "", true},
        {"time-out", late, LayerGoldSell::kFailedText, true},
    };
    connectAs(5'000'000, 3);
    open();
    price(20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearToasts();
        market->scriptSellReply(c.reply);
        const std::size_t asks = wealthAsks();
        const std::size_t before = sales();
        dialog->confirm();
        EXPECT_TRUE(LayerGoldSell::inFlight());
        dialog->confirm();  // a second press while pending sends nothing
        if (std::string(c.name) == "time-out") pumpFor(LayerGoldSell::kTimeout + 1);
        ASSERT_TRUE(pumpUntil([&] { return !LayerGoldSell::inFlight(); }));
        // The extra wait lets a second request, or a reply arriving late, show itself before the
        // counts are compared.
        pumpFor(0.3);
        EXPECT_EQ(sales(), before + 1);
        EXPECT_TRUE(open_());
        EXPECT_FALSE(dialog->getChildByTag(TAG::WAITING));
        if (!c.toast.empty()) { EXPECT_TRUE(toasted(c.toast)); }
        if (c.asksWealth) { EXPECT_TRUE(pumpUntil([&] { return wealthAsks() == asks + 1; })); }
        EXPECT_EQ(game.player["vm"], 5'000'000);
        EXPECT_TRUE(sold.empty());
    }
    EXPECT_EQ(ledger->get(kUid).gold, 5'000'000u);
}

TEST_F(GoldSellTest, TheMarketsSellButtonOpensTheDialogAndASaleRefreshesTheShop) {
    // The switch is set before the shop is created, so that the gold market page is there to be
    // looked up.
    switches({"GOLD_MARKET"});
    connectAs(3'000'000, 1);
    enterLobby();
    auto shop = LayerShop::create(3);
    game.tipLayer->addChild(shop, 999);
    frame();
    auto sell = testsupport::findByName(*shop->page(LayerShop::Tab::GoldMarket), "sell");
    ASSERT_TRUE(sell);
    testsupport::tap(*sell);
    // Opened this way the dialog is a child of the shop, so its depth counts among the shop's
    // children and not those of the tip layer.
    auto dialogs = testsupport::findAll<LayerGoldSell>(*shop);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0]->localZOrder(), LayerShop::kSellDepth);
    dialogs[0]->priceBegan();
    dialogs[0]->priceChanged("50");
    dialogs[0]->priceEnded();
    const std::size_t asks = wealthAsks();
    // 1000000 gold for 50 diamonds is 20000 each, within the band. The `dialogs` list keeps the
    // dialog alive, so its missing parent can be checked after the sale.
    dialogs[0]->confirm();
    ASSERT_TRUE(pumpUntil([&] { return toasted(Language::format("JBJY_GOLDSELL_NOTICE7", utils::transNumber(1'050'000, 2))); }));
    EXPECT_FALSE(dialogs[0]->parent());
    ASSERT_TRUE(pumpUntil([&] { return wealthAsks() == asks + 1; }));
    // Gives the answer to the wealth request time to arrive, so the header is compared after the
    // refresh and not only after the sale's own reply.
    pumpFor(0.5);
    EXPECT_EQ(ledger->get(kUid).gold, 3'000'000u - 1'050'000u);
    EXPECT_EQ(game.player["vm"], 3'000'000 - 1'050'000);
    auto strip = shop->page(LayerShop::Tab::GoldMarket)->getChildByName("header");
    auto gold = std::dynamic_pointer_cast<engine::Label>(strip->getChildByName("gold"));
    EXPECT_EQ(gold->string(), utils::transNumber(3'000'000 - 1'050'000, 2));
}

}  // namespace
