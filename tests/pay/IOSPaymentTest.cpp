/*
 * Drives the iOS payment code from the order the pay window builds to the gold on the player's
 * account, with an operator server, an app store and a host bridge simulated around it. Alipay and
 * WeChat Pay orders are signed and posted to the operator, whose answer is passed to the host. App
 * Store purchases produce a transaction that is held locally, uploaded as a receipt, and let go or
 * kept depending on the reply; held ones go up again at lobby entry. Replies are scripted before
 * the action that uses them, and pump() runs the simulation until an outcome shows.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config.h"
#include "const.h"
#include "engine/Base64.h"
#include "engine/Md5.h"
#include "game.h"
#include "hall/SceneHall.h"
#include "net/Net.h"
#include "pay/AliPayment.h"
#include "pay/IOSPayment.h"
#include "pay/PayAlert.h"
#include "pay/PayFixture.h"
#include "LanguageConfig.h"
#include "support/SceneQuery.h"
#include "tq_framework/IAPWrapper.h"
#include "tq_framework/net/HTTP.h"

using nlohmann::json;
using test_support::TestHttpReply;

namespace {

std::string field(const test_support::RecordedRequest& r, const std::string& name) {
    for (const auto& [key, value] : r.formFields())
        if (key == name) return value;
    return {};
}

TestHttpReply body(std::string text, int status = 200, double delay = 0) {
    TestHttpReply reply;
    reply.status = status;
    reply.body = std::move(text);
    reply.delaySeconds = delay;
    return reply;
}

class IOSPaymentTest : public paytest::PayFixture {
protected:
    // The channel id is a global of the whole process and ends up in the signed parameters, so it
    // is 4 for these tests and goes back to 1 for the ones that follow.
    IOSPaymentTest() { GAME_CHANNEL_ID = 4; }
    ~IOSPaymentTest() override { GAME_CHANNEL_ID = 1; }

    // A pay order as the pay window builds it.
    static json windowOrder(int code, const std::string& goodsId = "2001", const std::string& desc = "gold6") {
        // price is in fen (600 is 6 yuan). desc carries the store's product id, and code chooses
        // the method: 1 Alipay, 2 WeChat Pay, 6 the App Store.
        return {{"gameId", 102}, {"goodsId", goodsId}, {"price", 600}, {"uid", paytest::kUid}, {"channel", 4},
                {"userData", ""}, {"tradeName", "6万金币"}, {"remarkDesc", ""}, {"remark", ""},
                {"source", "商城充值"}, {"desc", desc}, {"code", code}};
    }
    bool toastShows(const std::string& text) { return testsupport::findLabel(*game.toastLayer, text) != nullptr; }
    std::vector<engine::NativeCall> hostCalls(const std::string& method) { return host.callsTo("iOSBridge", method); }
    // Buys the product on the store and waits for its receipt upload to be answered.
    std::string buyAndUpload(const std::string& product = "gold6") {
        // The count is taken before the purchase and awaited first, because uploadsInFlight() is
        // also 0 before the upload has begun. Waiting on that alone could return too early.
        const std::size_t before = op->seen().receipts.size();
        const std::string id = buyOnStore(product);
        EXPECT_TRUE(pump([&] { return op->seen().receipts.size() > before; }));
        EXPECT_TRUE(pump([&] { return IOSPayment::uploadsInFlight() == 0; }));
        frame();
        return id;
    }
};

TEST_F(IOSPaymentTest, AlipayOrderIsSignedByteForByteAndItsDataGoesToTheHostWithTheCallback) {
    IOSPayment::startPayment(windowOrder(1));
    ASSERT_TRUE(pump([&] { return !hostCalls("startAliPayment").empty(); }));

    // The signature is the MD5 of the fields in alphabetical order as name=value pairs, values
    // percent-encoded, empty ones kept (userData=), with the key appended last. The JSON that is
    // sent has the same fields plus sign, but source as plain UTF-8. Order code 1 has become
    // payment 101.
    const std::string signedText =
        "channelId=4&desc=gold6&gameId=102&goodsId=2001&payment=101&psub=0&source=%E5%95%86%E5%9F%8E%E5%85%85%E5%80%BC"
        "&uid=5001&userData=&version=kvt_1_1&key=Pq8Rt3Vx6Zb1Nd4Hs7";
    const std::string expected = R"({"channelId":4,"desc":"gold6","gameId":102,"goodsId":"2001","payment":101,)"
                                 R"("psub":0,"sign":")" + engine::md5Hex(signedText) +
                                 R"(","source":"商城充值","uid":5001,"userData":"","version":"kvt_1_1"})";
    ASSERT_EQ(op->seen().orders.size(), 1u);
    EXPECT_EQ(field(op->seen().orders[0], "params"), expected);
    EXPECT_EQ(op->seen().badSigns, 0);

    const engine::NativeCall call = hostCalls("startAliPayment").at(0);
    EXPECT_EQ(call.args["orderId"], "T1");
    EXPECT_EQ(call.args["goodsId"], "2001");
    EXPECT_EQ(call.args["callbackHandler"], engine::NativeCall::kCallbackMark);
    ASSERT_EQ(call.callbacks.size(), 1u);

    // The channel's answer, as a text status, is the cancellation alert.
    call.callbacks[0](json{{"resultStatus", "6001"}});
    EXPECT_EQ(alertTexts(), std::vector<std::string>{"温馨提示 / 支付已取消！"});

    // WeChat Pay takes the same road with its own flag and shows nothing for its result.
    IOSPayment::startPayment(windowOrder(2));
    ASSERT_TRUE(pump([&] { return !hostCalls("startWeChatPayment").empty(); }));
    EXPECT_EQ(json::parse(field(op->seen().orders.at(1), "params"))["payment"], 110);
    hostCalls("startWeChatPayment").at(0).callbacks.at(0)(json{{"errCode", -2}});
    EXPECT_EQ(alertTexts().size(), 1u);
}

TEST_F(IOSPaymentTest, AlipayResultsShowTheirTextsAndUnreadableOnesShowNoSuccess) {
    // The status is understood as a number, as digits in a text, and inside a whole answer given
    // as JSON text. The unlisted code 1234 and the text "abc" end in the not-known message, so an
    // unclear result is shown neither as paid nor as failed.
    const std::vector<std::pair<json, std::string>> cases = {
        {{{"resultStatus", 9000}}, "恭喜您，支付成功！"},
        {{{"resultStatus", "8000"}}, "正在处理中！"},
        {{{"resultStatus", 4000}}, "支付失败！"},
        {{{"resultStatus", 6002}}, "支付失败，网络错误！"},
        {{{"resultStatus", 1234}}, "支付结果未知，请稍后查看到账情况。"},
        {{{"resultStatus", "abc"}}, "支付结果未知，请稍后查看到账情况。"},
        {std::string(R"({"resultStatus":"9000"})"), "恭喜您，支付成功！"},
    };
    for (const auto& [answer, text] : cases) {
        closeAlerts();
        AliPayment::onResult(answer);
        EXPECT_EQ(alertTexts(), std::vector<std::string>{"温馨提示 / " + text}) << answer.dump();
    }
    // No resultStatus, or no record at all: only the console hears of it.
    for (const json& answer : {json{{"memo", "x"}}, json("not json"), json(nullptr), json::array()}) {
        closeAlerts();
        AliPayment::onResult(answer);
        EXPECT_TRUE(alertTexts().empty()) << answer.dump();
    }
}

TEST_F(IOSPaymentTest, RefusedUnreadableAndUnansweredOrdersToastTheirCode) {
    struct Case {
        int code;
        TestHttpReply reply;
        std::string toast;
    };
    // Where the answer gives a status, it ends the toast, even status 1 if its data is no record;
    // without a readable status the code stays empty. HTTP errors show a code of the client's own,
    // 10000 in the Alipay case and 10001 in the WeChat Pay case.
    const std::vector<Case> cases = {
        {1, body(R"({"status":0})"), "请求失败，请稍后再试！code: 0"},
        {2, body(R"({"status":-3,"desc":"x"})"), "请求失败，请稍后再试！code: -3"},
        {1, body("<html>busy</html>"), "请求失败，请稍后再试！code: "},
        {1, body(R"({"data":{"a":1}})"), "请求失败，请稍后再试！code: "},
        {1, body(R"({"status":1,"data":"not a record"})"), "请求失败，请稍后再试！code: 1"},
        {1, body("", 500), "请求失败，请稍后再试！code: 10000"},
        {2, body("", 502), "请求失败，请稍后再试！code: 10001"},
        // An answer that never came within the time-out: the order may stand, so not known.
        {1, body(R"({"status":1,"data":{}})", 200, 30), std::string(Language::get("HTTP_RESULT_UNKNOWN_NOTICE"))},
        {2, body(R"({"status":1,"data":{}})", 200, 30), std::string(Language::get("HTTP_RESULT_UNKNOWN_NOTICE"))},
    };
    for (const Case& c : cases) {
        // Neighbouring cases share a text, so a toast left from the one before would pass the next
        // check at once.
        game.toastLayer->removeAllChildren();
        op->scriptPaymentReply(c.reply);
        const std::size_t before = op->seen().orders.size();
        IOSPayment::startPayment(windowOrder(c.code));
        // A held-back reply runs into the 20 s time-out on the fake clock.
        EXPECT_TRUE(pump([&] { return toastShows(c.toast); })) << c.toast;
        // One post for each case also shows that a failure or time-out ends the block on repeated
        // taps; otherwise the next case would send nothing.
        EXPECT_EQ(op->seen().orders.size(), before + 1);
    }
    services.release();
    // The two status-1 answers that missed the time-out must not open a host payment afterwards.
    EXPECT_TRUE(hostCalls("startAliPayment").empty());
    EXPECT_TRUE(hostCalls("startWeChatPayment").empty());
}

TEST_F(IOSPaymentTest, ARepeatedTapWhileAnOrderIsOnItsWayPostsNothingAndTheNextTapOrdersAgain) {
    op->scriptPaymentReply(body(R"({"status":0})"));
    IOSPayment::startPayment(windowOrder(1));
    IOSPayment::startPayment(windowOrder(1));
    ASSERT_TRUE(pump([&] { return toastShows("请求失败，请稍后再试！code: 0"); }));
    EXPECT_EQ(op->seen().orders.size(), 1u);

    // The refusal was scripted for one reply, so this order gets the operator's normal answer and
    // reaches the host.
    IOSPayment::startPayment(windowOrder(1));
    ASSERT_TRUE(pump([&] { return hostCalls("startAliPayment").size() == 1; }));
    EXPECT_EQ(op->seen().orders.size(), 2u);
}

TEST_F(IOSPaymentTest, AppStoreBuysTheGoodsProductElseTheFirstProductAndOtherMethodsSendNothing) {
    // No product id of its own: the first product of the list is bought, without an alert.
    IOSPayment::startPayment(windowOrder(6, "7001", ""));
    ASSERT_TRUE(pump([&] { return store->pendingPurchases().size() == 1; }));
    EXPECT_EQ(store->transaction(store->pendingPurchases()[0])["productIdentifier"], "gold6");
    EXPECT_TRUE(alertTexts().empty());

    // gold30 may be bought although gold6 is still pending; what is blocked below is the same
    // order again.
    IOSPayment::startPayment(windowOrder(6, "2002", "gold30"));
    ASSERT_TRUE(pump([&] { return store->pendingPurchases().size() == 2; }));
    EXPECT_EQ(store->transaction(store->pendingPurchases()[1])["productIdentifier"], "gold30");
    // A second tap while that purchase is under way buys nothing more.
    IOSPayment::startPayment(windowOrder(6, "2002", "gold30"));
    pumpFor(0.2);
    EXPECT_EQ(store->pendingPurchases().size(), 2u);

    // With no product list either, nothing is bought and the player is told.
    const auto products = IOS_IAP_PRODUCTS;
    // The list is a global, so the copy is put back before the checks and the orders further down
    // find it as it was. frame() comes first to let this order run against the empty list.
    IOS_IAP_PRODUCTS.clear();
    IOSPayment::startPayment(windowOrder(6, "7002", ""));
    frame();
    IOS_IAP_PRODUCTS = products;
    EXPECT_EQ(store->pendingPurchases().size(), 2u);
    EXPECT_EQ(alertTexts(), std::vector<std::string>{"温馨提示 / 该商品暂时不能购买，请稍后再试！"});
    closeAlerts();

    store->setCanMakePurchases(false);
    IOSPayment::startPayment(windowOrder(6, "2001", "gold6"));
    EXPECT_EQ(alertTexts(), std::vector<std::string>{"温馨提示 / IOS内购抽风了暂时不能使用，请稍后再试！"});

    // Codes 3, 4 and 5 and an order with no code at all start neither a post nor a purchase; the
    // count stays at the two from above.
    for (const json& order : {windowOrder(3), windowOrder(4), windowOrder(5), json{{"goodsId", "2001"}}})
        IOSPayment::startPayment(order);
    pumpFor(0.3);
    EXPECT_TRUE(op->seen().orders.empty());
    EXPECT_EQ(store->pendingPurchases().size(), 2u);
}

TEST_F(IOSPaymentTest, ReceiptRepliesDecideWhetherTheTransactionStaysHeld) {
    struct Case {
        TestHttpReply reply;
        std::vector<std::string> alerts;
        bool held;
    };
    const std::string done = "支付成功 / 恭喜您，订单已成功!";
    const std::string late = "支付成功 / 恭喜您，订单已成功，系统到账可能有2-5分钟的延时，请耐心等待!";
    const std::string failed = "支付未成功 / 抱歉，您没有支付成功!";
    const std::string notKnown = "温馨提示 / 网络中断，结果未知，正在查询最新数据";
    // Status 0, 1 and 7 settle a transaction, and 0 and 1 also tell the player. With -1, no
    // whole-number status, an HTTP error or a time-out it stays held, because the receipt may not
    // have been credited and must go up again. "0x1" and "1.5" are not cut to 0 or 1, which would
    // settle it.
    const std::vector<Case> cases = {
        {body(R"({"status":-1})"), {}, true},
        {body(R"({"status":0})"), {done}, false},
        {body(R"({"status":1})"), {late}, false},
        {body(R"({"status":7})"), {}, false},
        {body("ok, thanks"), {}, true},
        {body(R"({"status":"0"})"), {done}, false},  // the status as digits reads as the number
        {body(R"({"status":"1"})"), {late}, false},
        {body(R"({"status":"-1"})"), {}, true},
        {body(R"({"status":"7"})"), {}, false},
        {body(R"({"status":"0x1"})"), {}, true},
        {body(R"({"status":"1.5"})"), {}, true},
        {body(R"({"status":1.5})"), {}, true},
        {body(R"({"desc":"no status"})"), {}, true},
        {body("", 500), {failed}, true},
        {body(R"({"status":0})", 200, 30), {notKnown}, true},  // the 20 s time-out: it may have arrived
    };
    for (const Case& c : cases) {
        closeAlerts();
        // getAllTransactions() gives a reference to the live record, so this drops what earlier
        // cases left and held() counts this case's purchase alone.
        game.IAPPayment->getAllTransactions() = json::object();
        op->scriptReceiptReply(c.reply);
        const std::string id = buyAndUpload();
        EXPECT_EQ(alertTexts(), c.alerts) << c.reply.body;
        EXPECT_EQ(held(), c.held ? 1u : 0u) << c.reply.body;
        EXPECT_FALSE(payBusy::shown());
    }
    services.release();

    // What went up: the signed params and the whole transaction as the ticket.
    const auto receipt = op->seen().receipts.back();
    const json params = json::parse(field(receipt, "params"));
    EXPECT_EQ(params["uid"], paytest::kUid);
    EXPECT_EQ(params["channel_id"], 4);
    EXPECT_EQ(params["gameId"], 102);
    // The signature covers the parameters without itself, so it is taken out before signing again.
    json unsignedParams = params;
    unsignedParams.erase("sign");
    EXPECT_EQ(params["sign"], test_support::operator_script::paySign(unsignedParams, PAY_SIGN_KEY()));
    // The ticket is Base64 of the transaction's JSON. One that does not decode becomes JSON null
    // and fails the lookups below.
    const json ticket = json::parse(engine::base64Decode(field(receipt, "ticket")).value_or("null"));
    EXPECT_EQ(ticket["transactionIdentifier"], params["transactionIdentifier"]);
    EXPECT_EQ(ticket["productIdentifier"], "gold6");
    EXPECT_EQ(ticket["state"], "purchased");
}

TEST_F(IOSPaymentTest, ACreditedReceiptReachesThePlayerThroughTheGameServer) {
    // The purchase is credited through the operator but reported over the game connection, so that
    // has to be open first.
    connect();
    std::vector<std::pair<std::string, int>> notices;
    Net.mailHooks.showPayNotice = [&](const std::string& content, int type) { notices.emplace_back(content, type); };

    buyAndUpload();
    ASSERT_TRUE(pump([&] { return !notices.empty(); }));
    EXPECT_EQ(held(), 0u);
    EXPECT_EQ(alertTexts(), std::vector<std::string>{"支付成功 / 恭喜您，订单已成功!"});
    const test_support::Account account = ledger->get(paytest::kUid);
    EXPECT_EQ(account.gold, 1'060'000u);
    // The account counts the money paid in fen, 600 for gold6. The same gold in vm below shows
    // that the client was told.
    EXPECT_EQ(account.totalPaid, 600u);
    EXPECT_EQ(game.player["vm"], 1'060'000);
    EXPECT_EQ(notices[0].second, 2);
    EXPECT_EQ(notices[0].first, "充值成功！您购买的商品2001已到账，感谢您的支持。");
}

TEST_F(IOSPaymentTest, AnAlipayOrderThatTheChannelPaysAndAConsoleCreditReachThePlayer) {
    connect();
    int notices = 0;
    Net.mailHooks.showPayNotice = [&](const std::string&, int) { ++notices; };
    IOSPayment::startPayment(windowOrder(1));
    ASSERT_TRUE(pump([&] { return !hostCalls("startAliPayment").empty(); }));
    EXPECT_TRUE(op->completeOrder("T1"));
    // An order pays out once: T1 is already complete and T7 was not issued here, so both are
    // refused and add no notice.
    EXPECT_FALSE(op->completeOrder("T1"));
    EXPECT_FALSE(op->completeOrder("T7"));
    ASSERT_TRUE(pump([&] { return notices == 1; }));
    EXPECT_EQ(game.player["vm"], 1'060'000);

    EXPECT_TRUE(op->credit(paytest::kUid, "2002"));
    EXPECT_FALSE(op->credit(paytest::kUid, "9999"));
    ASSERT_TRUE(pump([&] { return notices == 2; }));
    // 2002 adds 330,000 to the 1,060,000 reached with the Alipay order. It costs 3000 fen, which
    // with the 600 before makes the 3600 below.
    EXPECT_EQ(game.player["vm"], 1'390'000);
    EXPECT_EQ(ledger->get(paytest::kUid).vipLevel, 1);  // 3600 fen paid passes level 1 at 1000
    // The game server tells the level reached (615), so the player's VIP level follows.
    EXPECT_TRUE(pump([&] { return game.player.value("vipType", 0) == 1; }));
}

TEST_F(IOSPaymentTest, HeldReceiptsAreResentAtLobbyEntryOnceEachAndCreditedOnce) {
    // Three purchases whose uploads fail stay held.
    for (int i = 0; i < 3; ++i) {
        // A scripted failure serves one upload, so it is set again for each purchase. The 500
        // leaves the transaction held.
        op->scriptReceiptReply(body("", 500));
        buyAndUpload(i == 2 ? "gold30" : "gold6");
    }
    ASSERT_EQ(held(), 3u);
    closeAlerts();

    // One upload each; a second lobby entry while they are on their way sends nothing more.
    for (int i = 0; i < 3; ++i) op->scriptReceiptReply(body(R"({"status":0})"));
    IOSPayment::rechargeTransactions();
    IOSPayment::rechargeTransactions();
    // The store reporting one of them again meanwhile sends nothing and leaves no busy mark.
    IOSPayment::onTransactionPurchased(json{{"transaction", game.IAPPayment->getAllTransactions().begin().value()}});
    EXPECT_FALSE(payBusy::shown());
    ASSERT_TRUE(pump([&] { return IOSPayment::uploadsInFlight() == 0; }));
    // Three failed uploads plus one resend for each held transaction make 6; a doubled resend
    // would give more.
    EXPECT_EQ(op->seen().receipts.size(), 6u);
    EXPECT_EQ(alertTexts().size(), 3u);
    EXPECT_EQ(held(), 0u);

    IOSPayment::rechargeTransactions();
    pumpFor(0.2);
    EXPECT_EQ(op->seen().receipts.size(), 6u);
}

TEST_F(IOSPaymentTest, EnteringTheLobbyOnIOSUploadsTheHeldReceipts) {
    op->scriptReceiptReply(body("", 500));
    buyAndUpload();
    ASSERT_EQ(held(), 1u);
    // Running the lobby scene is enough to start the resend; rechargeTransactions() is not called
    // by hand here.
    director.runWithScene(SceneHall::create());
    ASSERT_TRUE(pump([&] { return op->seen().receipts.size() == 2 && IOSPayment::uploadsInFlight() == 0; }));
    EXPECT_EQ(held(), 0u);
    EXPECT_EQ(op->seen().credited, std::vector<std::string>{"2001"});
}

TEST_F(IOSPaymentTest, AReceiptHeldOverARestartIsUploadedAtTheNextLobbyEntryAndCreditedOnce) {
    // The 30 s reply keeps the upload open: the operator has the receipt, but the client has not
    // heard so when the run ends.
    op->scriptReceiptReply(body(R"({"status":0})", 200, 30));
    const std::string id = buyOnStore("gold6");
    ASSERT_TRUE(pump([&] { return op->seen().receipts.size() == 1; }));

    // The app ends before the reply; the next run holds the transaction from the cache.
    tq::HTTP::reset();
    makeWrapper();
    ASSERT_EQ(held(), 1u);
    ASSERT_TRUE(game.IAPPayment->getAllTransactions().contains(id));
    // A copy, taken now because the successful upload below removes the entry.
    const json record = game.IAPPayment->getAllTransactions()[id];
    IOSPayment::rechargeTransactions();
    ASSERT_TRUE(pump([&] { return op->seen().receipts.size() == 2 && IOSPayment::uploadsInFlight() == 0; }));
    EXPECT_EQ(held(), 0u);
    services.release();

    // The same transaction sent once more (another device, an old cache) is not credited again.
    game.IAPPayment->saveTransaction(record);
    IOSPayment::rechargeTransactions();
    ASSERT_TRUE(pump([&] { return op->seen().receipts.size() == 3 && IOSPayment::uploadsInFlight() == 0; }));
    EXPECT_EQ(held(), 0u);
    // Three uploads of one transaction, one credit: the operator goes by the transaction and not
    // by the number of receipts.
    EXPECT_EQ(op->seen().credited, std::vector<std::string>{"2001"});
    EXPECT_EQ(ledger->get(paytest::kUid).gold, 1'060'000u);
}

// A receipt server that writes its status as digits: the purchase is credited once, the player
// sees the success, and neither a lobby entry nor a restart sends the receipt again.
TEST_F(IOSPaymentTest, AReceiptAnsweredWithATextStatusIsSettledOnceAndLeavesNothingHeld) {
    op->answerReceiptStatusAsText(true);
    buyAndUpload();
    EXPECT_EQ(alertTexts(), std::vector<std::string>{"支付成功 / 恭喜您，订单已成功!"});
    EXPECT_EQ(held(), 0u);
    // Two ways to a resend are tried, the lobby scene and a new wrapper that reads the cache
    // again. The single receipt below covers both.
    director.runWithScene(SceneHall::create());
    pumpFor(0.5);
    makeWrapper();
    IOSPayment::rechargeTransactions();
    pumpFor(0.5);
    EXPECT_EQ(held(), 0u);
    EXPECT_EQ(op->seen().receipts.size(), 1u);
    EXPECT_EQ(op->seen().credited, std::vector<std::string>{"2001"});
    EXPECT_EQ(ledger->get(paytest::kUid).gold, 1'060'000u);
}

TEST_F(IOSPaymentTest, StoreFailuresAlertAndAreUploadedAtTheNextLobbyEntry) {
    game.IAPPayment->purchaseProduct("gold6");
    ASSERT_TRUE(pump([&] { return store->pendingPurchases().size() == 1; }));
    // Error code 2 and the store's text both appear in the alert. The failed transaction is held
    // as well and goes up once at the next entry, where the operator's answer settles it.
    store->failPurchase(store->pendingPurchases()[0], 2, "用户取消");
    ASSERT_TRUE(pump([&] { return !alertTexts().empty(); }));
    EXPECT_EQ(alertTexts(), std::vector<std::string>{"购买失败 / 原因： 用户取消，请稍候再试，错误码：2"});
    EXPECT_EQ(held(), 1u);

    IOSPayment::rechargeTransactions();
    ASSERT_TRUE(pump([&] { return op->seen().receipts.size() == 1 && IOSPayment::uploadsInFlight() == 0; }));
    EXPECT_EQ(held(), 0u);  // the operator answers 7 for a transaction that was not purchased
    EXPECT_TRUE(op->seen().credited.empty());

    // Events without a transaction, and transactions without an identifier, do nothing.
    IOSPayment::onTransactionPurchased(json::object());
    IOSPayment::onTransactionFailed(json{{"transaction", "x"}});
    IOSPayment::sendTransactionToAuthServer(json{{"state", "purchased"}});
    IOSPayment::sendTransactionToAuthServer(json{{"transactionIdentifier", 12}});
    pumpFor(0.2);
    EXPECT_EQ(op->seen().receipts.size(), 1u);
    EXPECT_FALSE(payBusy::shown());
}

}  // namespace
