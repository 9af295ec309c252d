/*
 * Runs the purchase offers against the simulated operator and game server: exchanging diamonds for
 * gold, falling back to diamond goods, the first purchase offer, the payment notice and the lobby
 * openers. A test puts goods into game, adds a popup to the tip layer, taps a button by its name
 * and then pumps until the reply has changed the screen, the player or the server's request count.
 * The ledger is the server's view of the account and game.player the client's, and several tests
 * depend on whether the two agree. Popups, toasts and native calls are read back from the shared
 * layers and the host.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LanguageConfig.h"
#include "Tag.h"
#include "config.h"
#include "config_extend.h"
#include "const.h"
#include "engine/Device.h"
#include "game.h"
#include "net/NET_CONFIG.h"
#include "net/Net.h"
#include "pay/LayerFirstPay.h"
#include "pay/LayerPay.h"
#include "pay/LayerPaySuccess.h"
#include "pay/LayerQuickPay.h"
#include "pay/LayerThirdDiamond.h"
#include "pay/PayFixture.h"
#include "pay/PayTips.h"
#include "sim/scripts/MailScript.h"
#include "sim/scripts/NoticeScript.h"
#include "support/SceneQuery.h"

using nlohmann::json;
using test_support::TestHttpReply;

namespace {

// Builds a row for the diamond exchange: goodsValue becomes the cost in diamonds, while price
// stays in hundredths of a yuan. The default goods "7001" thus cost 60 diamonds or 6 yuan.
json quickGoods(const std::string& id, int price, int cost, const std::string& name) {
    json g = paytest::goodsRecord(id, price, "", name);
    g["goodsValue"] = cost;
    return g;
}

class PurchaseOffersTest : public paytest::PayFixture {
protected:
    // The starting point for the tests is host version 1.0.9 with PayThird "f", under which an
    // offer opens a pay window on iOS. Tests that want a direct order change these values
    // themselves.
    PurchaseOffersTest() {
        wealth = test_support::notice_script::installReplies(server, ledger);
        VERSION_HOST = "1.0.9";
        game.PayThird = "f";
        game.quicknewConfig = json::array({quickGoods("7001", 600, 60, "6万金币")});
        game.tgoodsConfig = json::array({paytest::goodsRecord("5001", 600, "diamond6", "60钻石")});
    }
    // The mark for a running exchange is shared by all LayerQuickPay popups, and the configuration
    // is global, so both would reach into the next test without these resets.
    ~PurchaseOffersTest() override {
        LayerQuickPay::reset();
        resetConfigExtend();
        resetConfig();
    }

    // Moves the fake clock on after adding the popup, so that its opening has had time to run
    // before a test taps on it.
    template <class P>
    std::shared_ptr<P> add(std::shared_ptr<P> popup) {
        game.tipLayer->addChild(popup, 2999);
        clock.advance(0.3);
        return popup;
    }
    bool toastShows(const std::string& text) { return testsupport::findLabel(*game.toastLayer, text) != nullptr; }
    std::vector<engine::NativeCall> paySdkCalls() { return host.callsTo("com/qx/paysdk/QXPay", "pay"); }
    std::vector<std::shared_ptr<LayerPay>> windows() { return testsupport::findAll<LayerPay>(*game.tipLayer); }
    // Sets the server's and the client's figure together. The client compares its own figure with
    // the cost before it sends an exchange, so setting only the ledger would not let a tap
    // through.
    void giveDiamonds(int diamonds) {
        ledger->with(paytest::kUid, [&](test_support::Account& a) { a.diamonds = diamonds; });
        game.player["rm"] = diamonds;
    }

    std::shared_ptr<test_support::notice_script::State> wealth;
};

// The boundary case: 60 diamonds against a cost of 60 must count as enough. The exchange leaves 0
// diamonds and raises the gold by 60000 to 1060000, and the header text has to follow.
TEST_F(PurchaseOffersTest, ExactlyEnoughDiamondsExchangeForGoldAndTheWealthIsAskedAgain) {
    connect();
    giveDiamonds(60);
    int succeeded = 0;
    auto popup = add(LayerQuickPay::create("房间主动充值", nullptr, [&] { ++succeeded; }));
    testsupport::tap(*testsupport::findByName(*popup, "quick1"));
    EXPECT_NE(popup->getChildByTag(TAG::WAITING), nullptr);
    ASSERT_TRUE(pump([&] { return succeeded == 1; }));

    EXPECT_EQ(popup->getChildByTag(TAG::WAITING), nullptr);
    EXPECT_TRUE(toastShows("兑换成功，花费60钻石，获得60000金币"));
    EXPECT_EQ(game.player["rm"], 0);
    EXPECT_EQ(game.player["vm"], 1'060'000);
    EXPECT_EQ(popup->headerText(), "金币：1060000    钻石：0");
    // The wealth request reaches the server separately from the HTTP reply that ran the success
    // callback, so it needs its own pump.
    ASSERT_TRUE(pump([&] { return server.count(NET_CONFIG::MSG_REQ_UPDATE_WEALTH) == 1; }));
    EXPECT_EQ(ledger->get(paytest::kUid).diamonds, 0);
    EXPECT_EQ(op->seen().badSigns, 0);
    // The exchange posts its parameters as one JSON text in the value of the first form field.
    const json params = json::parse(op->seen().exchanges.at(0).formFields().at(0).second);
    EXPECT_EQ(params["user_id"], paytest::kUid);
    EXPECT_EQ(params["GoodsID"], "7001");
}

// The client believes it has 60 diamonds while the ledger holds 10, so the client's own check
// passes and the refusal has to come from the server.
TEST_F(PurchaseOffersTest, ARefusalToastsItsTextAndReportsThePostedRequestWithoutTheKey) {
    connect();
    giveDiamonds(60);
    ledger->with(paytest::kUid, [](test_support::Account& a) { a.diamonds = 10; });  // the server knows better
    auto popup = add(LayerQuickPay::create("房间主动充值"));
    testsupport::tap(*testsupport::findByName(*popup, "quick1"));
    ASSERT_TRUE(pump([&] { return toastShows("钻石不足"); }));
    // The report is a second HTTP request, sent to another server than the exchange, and may
    // arrive after the toast is already showing.
    ASSERT_TRUE(pump([&] {
        for (const auto& post : site->posts())
            if (post.path == "/Logs/geterrlog.php") return true;
        return false;
    }));
    std::string err;
    for (const auto& post : site->posts())
        for (const auto& [name, value] : post.formFields())
            if (name == "err") err = value;
    const std::string posted = op->seen().exchanges.at(0).formFields().at(0).second;
    // The report repeats the posted parameters word for word, signature included, but the key
    // behind the signature must not appear in it.
    EXPECT_EQ(err, "info:" + posted);
    EXPECT_NE(err.find("\"sign\":"), std::string::npos);
    EXPECT_EQ(err.find(SIGN_KEY()), std::string::npos);
    EXPECT_EQ(game.player["rm"], 60);  // a refusal changes nothing
    EXPECT_EQ(server.count(NET_CONFIG::MSG_REQ_UPDATE_WEALTH), 0u);
}

// Covers the outcomes in which the client cannot tell whether the diamonds were spent. Each must
// end the running exchange and ask the game server for the true wealth instead of guessing the new
// figures.
TEST_F(PurchaseOffersTest, OneExchangeAtATimeAndATimeOutOrUnreadableReplyAsksForTheWealth) {
    connect();
    giveDiamonds(200);
    op->scriptExchangeReply({200, {}, "application/json", R"({"status":1})", 30});
    auto popup = add(LayerQuickPay::create("房间主动充值"));
    auto button = testsupport::findByName(*popup, "quick1");
    testsupport::tap(*button);
    // Neither this second tap nor the one on a second popup may send anything, because the guard
    // covers all quick pay popups and not just the button tapped. The single recorded exchange
    // below proves it.
    testsupport::tap(*button);
    auto second = add(LayerQuickPay::create("房间主动充值"));
    testsupport::tap(*testsupport::findByName(*second, "quick1"));
    // The client gives up waiting before the scripted reply arrives, although that reply would
    // have reported success. It can only say that the result is unknown.
    ASSERT_TRUE(pump([&] { return toastShows(std::string(Language::get("HTTP_RESULT_UNKNOWN_NOTICE"))); }));
    EXPECT_LT(clock.now(), 100.0);
    EXPECT_EQ(op->seen().exchanges.size(), 1u);
    ASSERT_TRUE(pump([&] { return server.count(NET_CONFIG::MSG_REQ_UPDATE_WEALTH) == 1; }));
    services.release();
    content.release();

    // A reply with status 200 is still unreadable if its body is not JSON, and is treated like the
    // time-out. That it is sent at all shows the first exchange no longer blocks the button.
    op->scriptExchangeReply({200, {}, "text/html", "<html>502</html>"});
    testsupport::tap(*button);
    ASSERT_TRUE(pump([&] { return server.count(NET_CONFIG::MSG_REQ_UPDATE_WEALTH) == 2; }));
    EXPECT_EQ(op->seen().exchanges.size(), 2u);
    // An object without the figures after the exchange is no more readable.
    op->scriptExchangeReply({200, {}, "application/json", R"({"status":1,"gold":"lots"})"});
    // Puts the client's figure back to 200 so that the tap leads to an exchange and not to the
    // offer of diamond goods.
    game.player["rm"] = 200;
    testsupport::tap(*button);
    ASSERT_TRUE(pump([&] { return server.count(NET_CONFIG::MSG_REQ_UPDATE_WEALTH) == 3; }));
    EXPECT_EQ(op->seen().exchanges.size(), 3u);
    EXPECT_FALSE(LayerQuickPay::exchangeInFlight());
}

// With too few diamonds the popup looks for diamond goods that cover the price, here 500. It takes
// the first row that is not cheaper, not the nearest one: among 400, 700 and 900 it picks 700,
// although 400 is closer.
TEST_F(PurchaseOffersTest, TooFewDiamondsOfferTheDiamondGoodsForThePrice) {
    game.quicknewConfig = json::array({quickGoods("7002", 500, 50, "5万金币")});
    struct Case {
        json diamondGoods;
        // Position in the list counted from 1, so 2 means the second row.
        int selected;  // 0: none
    };
    const std::vector<Case> cases = {
        {json::array({paytest::goodsRecord("1", 400, "", "a"), paytest::goodsRecord("2", 600, "", "b"),
                      paytest::goodsRecord("3", 800, "", "c")}), 2},
        {json::array({paytest::goodsRecord("1", 400, "", "a"), paytest::goodsRecord("2", 700, "", "b"),
                      paytest::goodsRecord("3", 900, "", "c")}), 2},
        {json::array({paytest::goodsRecord("1", 300, "", "a")}), 0},
        {json::array(), 0},
    };
    for (const Case& c : cases) {
        // The toasts and windows of the previous case would otherwise satisfy, or spoil, the
        // checks of this one.
        game.tipLayer->removeAllChildren();
        game.toastLayer->removeAllChildren();
        game.tgoodsConfig = c.diamondGoods;
        auto popup = add(LayerQuickPay::create("房间主动充值"));
        testsupport::tap(*testsupport::findByName(*popup, "quick1"));
        // With no row dear enough, or no rows at all, the player gets a toast and keeps the popup.
        // When a row matches, the pay window replaces the popup and takes over its source text.
        if (c.selected == 0) {
            EXPECT_TRUE(toastShows("无匹配的支付方式"));
            EXPECT_TRUE(windows().empty());
            EXPECT_NE(popup->parent(), nullptr);
            continue;
        }
        ASSERT_EQ(windows().size(), 1u);
        EXPECT_EQ(windows()[0]->selectedPosition(), c.selected);
        EXPECT_EQ(windows()[0]->args().paySource, "房间主动充值");
        EXPECT_EQ(popup->parent(), nullptr);
    }

    // Without the pay windows a direct order goes out and the popup stays.
    engine::Device::shared().setPlatform("android");
    game.PayThird = "t";
    // The same rows as in the first case, so 500 again skips the row at 400 and chooses goods "2"
    // at 600. This time the order goes straight to the payment SDK.
    game.tgoodsConfig = cases[0].diamondGoods;
    auto popup = add(LayerQuickPay::create("大转盘抽奖主动充值"));
    testsupport::tap(*testsupport::findByName(*popup, "quick1"));
    ASSERT_EQ(paySdkCalls().size(), 1u);
    const json order = json::parse(paySdkCalls()[0].args[0].get<std::string>());
    EXPECT_EQ(order["goodsId"], "2");
    EXPECT_EQ(order["source"], "大转盘抽奖主动充值");
    EXPECT_FALSE(order.contains("code"));
    EXPECT_NE(popup->parent(), nullptr);
}

// Both lists are given ten rows, more than either shows: the quick popup stops at 6 and the
// diamond list at 8. Shorter lists show what they have, and an empty list or a value that is not a
// list shows nothing.
TEST_F(PurchaseOffersTest, ListsShowAtMostTheirCountAndTheDiamondListOrdersDirectly) {
    game.quicknewConfig = json::array();
    game.tgoodsConfig = json::array();
    for (int i = 1; i <= 10; ++i) {
        game.quicknewConfig.push_back(quickGoods(std::to_string(7000 + i), 600, 60, "q"));
        game.tgoodsConfig.push_back(paytest::goodsRecord(std::to_string(5000 + i), 600 * i, "", "d"));
    }
    EXPECT_EQ(add(LayerQuickPay::create(""))->goodsShown(), 6);
    auto list = add(LayerThirdDiamond::create("大厅主动发起"));
    EXPECT_EQ(list->goodsShown(), 8);
    EXPECT_EQ(testsupport::findByName(*list, "diamond2")->name(), "diamond2");
    EXPECT_TRUE(testsupport::findLabel(*list, "12元 购买") == nullptr);
    // Keeps the first three rows only, which is below the limit of 8.
    game.tgoodsConfig.erase(game.tgoodsConfig.begin() + 3, game.tgoodsConfig.end());
    EXPECT_EQ(add(LayerThirdDiamond::create(""))->goodsShown(), 3);
    game.tgoodsConfig = json::array();
    EXPECT_EQ(add(LayerThirdDiamond::create(""))->goodsShown(), 0);
    game.quicknewConfig = json{{"not", "a list"}};
    EXPECT_EQ(add(LayerQuickPay::create(""))->goodsShown(), 0);

    // Leaves this list as the only popup to receive the tap. game.tgoodsConfig is empty by now, so
    // the order for "5002" also proves that the popup works from the goods it was created with.
    game.tipLayer->removeAllChildren();
    game.tipLayer->addChild(list);
    engine::Device::shared().setPlatform("android");
    testsupport::tap(*testsupport::findByName(*list, "diamond2"));
    ASSERT_EQ(paySdkCalls().size(), 1u);
    const json order = json::parse(paySdkCalls()[0].args[0].get<std::string>());
    EXPECT_EQ(order["goodsId"], "5002");
    EXPECT_EQ(order["source"], "大厅主动发起");
    EXPECT_NE(list->parent(), nullptr);
}

// The offer's button has two outcomes: a pay window holding just this one item, or a direct order
// to the payment SDK. The offer closes itself in both.
TEST_F(PurchaseOffersTest, FirstPurchaseOfferShowsItsCellsAndOpensTheWindowOrOrders) {
    game.firstGoodsConfig = {{"goodsId", "1001"}, {"price", 100}, {"goodsValue", 1}, {"vm", 30000},
                             {"giveDiamond", 10}, {"ticket", 5}, {"isfirstpay", 1}, {"goodsName", "首充礼包"},
                             {"goodsName2", "1元首充礼包"}, {"describe", "first1"}};
    // Opening the offer must clear this leftover table level.
    game.tableLevel = 2;
    auto offer = add(LayerFirstPay::create("大厅主动发起"));
    EXPECT_FALSE(game.tableLevel.has_value());
    EXPECT_EQ(offer->cellTexts(), (std::vector<std::string>{"3万金币", "10钻石", "VIP1", "5奖券"}));
    EXPECT_TRUE(testsupport::findLabel(*offer, "1元即可获得") != nullptr);
    CHANNEL_CONFIGS["TICKET_MARKET"] = false;
    // Gold is written in units of ten thousand with a decimal where needed: 30000 reads "3万金币" and
    // 25000 reads "2.5万金币". With TICKET_MARKET off the ticket cell disappears, although the goods
    // still carry 5 tickets.
    game.firstGoodsConfig["vm"] = 25000;
    auto second = add(LayerFirstPay::create(""));
    EXPECT_EQ(second->cellTexts(), (std::vector<std::string>{"2.5万金币", "10钻石", "VIP1"}));
    // Takes the newer offer away so that it does not lie over the first one when that one's button
    // is tapped.
    second->removeFromParent();

    testsupport::tap(*testsupport::findByName(*offer, "obtain"));
    EXPECT_EQ(offer->parent(), nullptr);
    ASSERT_EQ(windows().size(), 1u);
    EXPECT_EQ(windows()[0]->args().windowCode, 2);
    // The window gets its own source text, not the "大厅主动发起" the offer was created with.
    EXPECT_EQ(windows()[0]->args().paySource, "主动点击活动商品");
    EXPECT_EQ(windows()[0]->args().goodsList.size(), 1u);
    EXPECT_EQ(windows()[0]->tabs()[0]->titleText(), "首充礼包");

    engine::Device::shared().setPlatform("android");
    // Two separate reasons for a direct order on Android: host version 1.0.8 even with PayThird
    // "f", and PayThird "t" even with version 1.2.0.
    for (const auto& [version, payThird] : {std::pair{"1.0.8", "f"}, std::pair{"1.2.0", "t"}}) {
        VERSION_HOST = version;
        game.PayThird = payThird;
        auto direct = add(LayerFirstPay::create("大厅主动发起"));
        testsupport::tap(*testsupport::findByName(*direct, "obtain"));
        EXPECT_EQ(direct->parent(), nullptr);
    }
    ASSERT_EQ(paySdkCalls().size(), 2u);
    EXPECT_EQ(json::parse(paySdkCalls()[1].args[0].get<std::string>())["goodsId"], "1001");
    // This is still the window from the iOS tap; the direct orders opened none.
    EXPECT_EQ(windows().size(), 1u);
}

// The tip line alternates text and colour, separated by "#". A colour needs exactly six hex digits
// in either case; "GG0000", "12345" and "1234567" all fall back to white, as does a last text
// without a colour. Empty texts give no piece, so "###" yields nothing.
TEST(PayTips, PiecesTakeTheirColoursAndTheBackslashNStartsTheSecondLine) {
    using pay::TipPiece;
    // Flattens a piece to "text|r,g,b|line" so that a failure prints in readable form.
    auto texts = [](const std::vector<TipPiece>& pieces) {
        std::vector<std::string> out;
        for (const auto& p : pieces)
            out.push_back(p.text + "|" + std::to_string(p.colour.r) + "," + std::to_string(p.colour.g) + "," +
                          std::to_string(p.colour.b) + "|" + std::to_string(p.line));
        return out;
    };
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"第一段#FF0000#\\n第二段#00FF00", {"第一段|255,0,0|1", "第二段|0,255,0|2"}},
        {"金币不足时#FFFFFF#充值6元#FFD200#立得#FFFFFF",
         {"金币不足时|255,255,255|1", "充值6元|255,210,0|1", "立得|255,255,255|1"}},
        {"无颜色", {"无颜色|255,255,255|1"}},
        {"a#ff0000#b", {"a|255,0,0|1", "b|255,255,255|1"}},  // odd count: the last text in white
        {"a#GG0000#b#12345#c#1234567", {"a|255,255,255|1", "b|255,255,255|1", "c|255,255,255|1"}},
        {"\\nx#0000FF#y#00FF00", {"x|0,0,255|2", "y|0,255,0|2"}},
        {"", {}},
        {"###", {}},
    };
    for (const auto& [tips, expected] : cases) EXPECT_EQ(texts(pay::parseTipLine(tips)), expected) << tips;
}

// Follows the parsed pieces to their labels: the second line starts again at x 0 and sits 25 below
// the first, whatever the width of the first line.
TEST_F(PurchaseOffersTest, TheTipLineLaysOutTwoLinesOnThePopup) {
    game.configBase = {{"quickpaytips", "第一段#FF0000#\\n第二段#00FF00"}};
    auto popup = add(LayerQuickPay::create(""));
    auto tips = testsupport::findByName(*popup, "tips");
    ASSERT_NE(tips, nullptr);
    ASSERT_EQ(tips->childCount(), 2u);
    const auto first = std::dynamic_pointer_cast<engine::Label>(tips->children()[0]);
    const auto second = std::dynamic_pointer_cast<engine::Label>(tips->children()[1]);
    EXPECT_EQ(first->string(), "第一段");
    EXPECT_EQ(first->color(), (engine::Color3B{255, 0, 0}));
    EXPECT_EQ(second->string(), "第二段");
    EXPECT_EQ(second->color(), (engine::Color3B{0, 255, 0}));
    EXPECT_FLOAT_EQ(second->position().x, 0);
    EXPECT_FLOAT_EQ(second->position().y, first->position().y - 25);
}

// Follows the notice from the server's mail through copying the contact to confirming, which is
// what moves lastMailId on and clears the new mail flag.
TEST_F(PurchaseOffersTest, ThePaymentNoticeIsTitledByMailTypeCopiesTheContactAndMarksTheMailSeen) {
    for (const auto& [type, title] : {std::pair{2, "充值通知"}, std::pair{3, "充值通知"}, std::pair{7, "通知"}})
        EXPECT_EQ(LayerPaySuccess::create("x", type)->title(), title);

    // The server's pay mail opens it on the alert overlay.
    connect();
    // Starts with an empty mail list, so the notice has to come from the message sent next.
    game.mailInfo = json::array();
    server.send(NET_CONFIG::MSG_NOTIFY_ADD_EMAIL, test_support::mail_script::newMailBody(2, "您已成功充值6元"));
    ASSERT_TRUE(pump([&] { return game.alertLayer->getChildByTag(TAG::PAY_SUCCESS_POP_VIEW) != nullptr; }));
    auto notice = std::dynamic_pointer_cast<LayerPaySuccess>(game.alertLayer->getChildByTag(TAG::PAY_SUCCESS_POP_VIEW));
    ASSERT_NE(notice, nullptr);
    clock.advance(0.3);
    EXPECT_TRUE(testsupport::findLabel(*notice, "您已成功充值6元") != nullptr);
    EXPECT_TRUE(testsupport::findLabel(*notice, "客服QQ:4001357924") != nullptr);
    EXPECT_TRUE(game.notifyAddEmail);

    // The copy mark's area: 80 to 130 right of the centre, 90 to 120 below it.
    testsupport::tap(engine::Vec2{400 + 105, 240 - 105});
    EXPECT_TRUE(toastShows("复制成功"));
    const auto copies = host.callsTo("iOSBridge", "copyToPasteBoard");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].args["content"], "4001357924");
    // Removes the first toast, or the check after the next tap would find it and fail. That tap is
    // 140 right of the centre, just past the edge at 130.
    game.toastLayer->removeAllChildren();
    testsupport::tap(engine::Vec2{400 + 140, 240 - 105});
    EXPECT_FALSE(toastShows("复制成功"));

    // The list starts with its highest id, 88, and confirming must record that one, not the 80
    // after it.
    game.mailInfo = json::array({{{"id", 88}}, {{"id", 80}}});
    testsupport::tap(*testsupport::findByName(*notice, "confirm"));
    EXPECT_EQ(notice->parent(), nullptr);
    EXPECT_EQ(game.lastMailId, 88);
    EXPECT_FALSE(game.notifyAddEmail);
    // With no mail the mark stays as it was.
    game.mailInfo = json::array();
    auto other = LayerPaySuccess::show("y", 7);
    // With an empty list there is no id to take, so lastMailId must keep 88 and not fall back to
    // some default.
    other->confirm();
    EXPECT_EQ(game.lastMailId, 88);
}

}  // namespace

#include "pay/PayOpeners.h"

namespace {

// With PayThird "f" the diamond opener gives the pay window, with "t" the diamond list. The window
// starts on position 2, the 3000 goods added here, and not on the first row.
TEST_F(PurchaseOffersTest, TheLobbyOpenersPickTheScreenByThePaymentMode) {
    game.tgoodsConfig.push_back(paytest::goodsRecord("5002", 3000, "diamond30", "300钻石"));
    auto window = std::dynamic_pointer_cast<LayerPay>(pay::openDiamondPay("大厅主动发起"));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->selectedPosition(), 2);
    EXPECT_EQ(window->localZOrder(), 999);
    game.PayThird = "t";
    EXPECT_NE(std::dynamic_pointer_cast<LayerThirdDiamond>(pay::openDiamondPay("大厅主动发起")), nullptr);

    auto offer = pay::openFirstPay("大厅主动发起");
    EXPECT_EQ(offer->tag(), TAG::PLAYER_INFO_VIEW);
    EXPECT_EQ(pay::openQuickPay("房间主动充值")->localZOrder(), 2999);
    // Without a tip layer there is nowhere to put a popup, so the opener returns null and the
    // caller has to expect that.
    game.tipLayer = nullptr;
    EXPECT_EQ(pay::openFirstPay(""), nullptr);
}

}  // namespace
