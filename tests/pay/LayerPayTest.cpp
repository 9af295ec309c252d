/*
 * Opens the pay window over a fixed goods list, taps its tabs and buttons, and checks what it
 * shows and what it sends out. LayerPayTest adds the goods, the channel and the open helper to
 * PayFixture, which brings the clock, the servers, the store and the native host. The platform
 * decides the path of a press: iOS, the fixture's default, orders on the payment server or buys on
 * the store, Android hands the order to the pay SDK, and the desktop shows a notice. Server
 * replies are scripted before the press, while SDK answers are played by hand through the recorded
 * callback.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MainLayer.h"
#include "config.h"
#include "config_extend.h"
#include "dialog/DialogControlBack.h"
#include "engine/Device.h"
#include "game.h"
#include "pay/LayerPay.h"
#include "pay/PayAlert.h"
#include "pay/PayFixture.h"
#include "LanguageConfig.h"
#include "Http_url_config.h"
#include "net/NET_CONFIG.h"
#include "support/DroppingHttpPeer.h"
#include "support/NetPump.h"
#include "support/SceneQuery.h"
#include "utils/Pay.h"
#include "utils/PlayerValues.h"

using nlohmann::json;
using test_support::TestHttpReply;

namespace {

// Prices are in hundredths of a yuan: 600 shows as 6元. The two remark fields become the second and
// third detail lines of the window, and "gold_" + id lands in "describe", the product id that iOS
// buys on the store.
json goods(const std::string& id, int price, const std::string& name, int firstPay = 0) {
    json g = paytest::goodsRecord(id, price, "gold_" + id, name);
    g["isfirstpay"] = firstPay;
    g["remarkDesc"] = "多送" + id;
    g["remark"] = "限时";
    return g;
}

// Counts the calls by which a paid first-purchase pack takes its node off the main layer, so a
// test can tell how many answers were treated as paid.
class FirstNodeLayer : public MainLayer {
public:
    void removeFirstNode() override { ++removed; }
    int removed = 0;
};

class LayerPayTest : public paytest::PayFixture {
protected:
    LayerPayTest() {
        GAME_CHANNEL_ID = 4;
        // With "f" the window offers the separate payment methods; the test of a channel's own
        // payment switches to "t" and gets a single button.
        game.PayThird = "f";
        // Tests address these goods by place, so the order matters. The prices sit on the edges
        // under test: 600 against 1000 and 30000 against 30001 for the phone bill, 50000 for the
        // discount badge, 650 for a price with a fraction. 1003 and 1001 both cost 1000 and differ
        // in isfirstpay.
        list = json::array({goods("1003", 1000, "10万金币"), goods("1002", 600, "6万金币"),
                            goods("1009", 30000, "300万金币"), goods("1010", 30001, "奇数价"),
                            goods("1007", 50000, "500万金币"), goods("1001", 1000, "首充礼包", 1),
                            goods("1011", 650, "6.5元礼包")});
    }
    // The channel id is a global, so it goes back to 1 here, before the base destructor runs its
    // own resets.
    ~LayerPayTest() override {
        GAME_CHANNEL_ID = 1;
        resetConfigExtend();
    }

    // The arguments are the goods, the preselected place counted from 1, the tab style (1 for
    // prices with badges, 2 for names), the source text sent with an order, and the close
    // callback. W chooses between LayerPay with its tabs and LayerPay2, which shows one goods
    // without any.
    template <class W = LayerPay>
    std::shared_ptr<W> open(PayWindowArgs args) {
        auto window = W::create(std::move(args));
        game.tipLayer->addChild(window, 999);
        clock.advance(0.3);  // past the pop-in
        return window;
    }
    static std::vector<std::string> tabTitles(const LayerPay& window) {
        std::vector<std::string> out;
        for (const auto& tab : window.tabs()) out.push_back(tab->titleText());
        return out;
    }
    // The cast serves findByName, which is handed a mutable node; the tab itself is not changed.
    static bool hasBadge(const engine::Button& tab, const std::string& name) {
        return testsupport::findByName(const_cast<engine::Button&>(tab), name) != nullptr;
    }

    json list;
};

TEST_F(LayerPayTest, MethodButtonsFollowTheSwitchesAndThePhoneBillPriceBand) {
    auto window = open({list, 1, 1, "商城充值", nullptr});
    struct Case {
        int tab;
        std::vector<int> methods;
    };
    // Tabs are numbered from 1 here and methods by their ids. Method 5, the phone bill, is offered
    // at 1000 and at 30000 but not at 30001, so the upper bound is inclusive.
    const std::vector<Case> cases = {
        {1, {1, 2, 3, 4, 5, 6}},  // 1000
        {2, {1, 2, 3, 4, 6}},     // 600: no phone bill, the in-app button moves up to place 5
        {3, {1, 2, 3, 4, 5, 6}},  // 30000
        {4, {1, 2, 3, 4, 6}},     // 30001
    };
    for (const Case& c : cases) {
        testsupport::tap(*window->tabs()[c.tab - 1]);
        EXPECT_EQ(window->shownMethods(), c.methods) << "tab " << c.tab;
        ASSERT_EQ(window->methodButtons().size(), c.methods.size());
        for (std::size_t k = 0; k < c.methods.size(); ++k) {
            const auto& button = window->methodButtons()[k];
            EXPECT_EQ(button->name(), "method" + std::to_string(c.methods[k]));
            // Three to a row, the top row first.
            const auto& first = window->methodButtons()[0]->position();
            // Place k sits in row k / 3 and column k % 3: place 4, for example, is 80 below the
            // top row and shares its x with place 1.
            EXPECT_FLOAT_EQ(button->position().y, k < 3 ? first.y : first.y - 80) << k;
            EXPECT_FLOAT_EQ(button->position().x, window->methodButtons()[k % 3]->position().x);
        }
    }
    // The last case left the 30001 goods selected, so index 4 holds method 6 and not the phone
    // bill.
    EXPECT_EQ(window->methodButtons()[4]->titleText(), "苹果支付");

    CHANNEL_CONFIGS["ALIPAY_FLAG"] = false;
    CHANNEL_CONFIGS["IOSPAY_FLAG"] = false;
    // The switches are read again when a tab is tapped, so the tap is what makes the change
    // visible. Without methods 1 and 6 the 1000 goods keeps 2 to 5.
    testsupport::tap(*window->tabs()[0]);
    EXPECT_EQ(window->shownMethods(), (std::vector<int>{2, 3, 4, 5}));
    for (const char* flag : {"WECHAT_FLAG", "UNION_PAY", "CREDIT_PAY", "HUAFEI_PAY"}) CHANNEL_CONFIGS[flag] = false;
    // The same tab is tapped again on purpose: choosing goods that are already selected must still
    // rebuild the buttons.
    testsupport::tap(*window->tabs()[0]);
    EXPECT_TRUE(window->methodButtons().empty());
}

TEST_F(LayerPayTest, TabsShowPricesWithBadgesOrNamesAndTheSelectionFillsTheDetails) {
    auto window = open({list, 2, 1, "商城充值", nullptr});
    // Whole yuan lose their decimals and the rest keep what they need: 30001 gives 300.01元 and 650
    // gives 6.5元.
    EXPECT_EQ(tabTitles(*window),
              (std::vector<std::string>{"10元", "6元", "300元", "300.01元", "500元", "10元", "6.5元"}));
    const auto& tabs = window->tabs();
    // The hot badge goes to the ordinary goods at 1000 and the discount badge to the one at 50000.
    // The first-purchase pack has the hot price too, yet must stay bare.
    EXPECT_TRUE(hasBadge(*tabs[0], "hot"));
    EXPECT_FALSE(hasBadge(*tabs[5], "hot"));  // the first-purchase pack at 1000
    EXPECT_TRUE(hasBadge(*tabs[4], "discount"));
    for (int i : {1, 2, 3, 6}) EXPECT_FALSE(hasBadge(*tabs[i], "hot") || hasBadge(*tabs[i], "discount")) << i;
    // The dark title marks the selected tab. Place 2 was preselected, which is index 1.
    EXPECT_EQ(tabs[1]->titleLabel()->color(), (engine::Color3B{140, 20, 20}));
    EXPECT_EQ(tabs[0]->titleLabel()->color(), (engine::Color3B{255, 255, 255}));
    EXPECT_EQ(window->detailLines(), (std::vector<std::string>{"购买商品:6万金币", "多送1002", "限时"}));

    testsupport::tap(*tabs[4]);
    EXPECT_EQ(window->selectedPosition(), 5);
    EXPECT_EQ(tabs[4]->titleLabel()->color(), (engine::Color3B{140, 20, 20}));
    EXPECT_EQ(tabs[1]->titleLabel()->color(), (engine::Color3B{255, 255, 255}));
    EXPECT_EQ(window->detailLines()[0], "购买商品:500万金币");

    auto named = open({list, 1, 2, "主动点击活动商品", nullptr});
    EXPECT_EQ(tabTitles(*named)[0], "10万金币");
    for (const auto& tab : named->tabs()) EXPECT_FALSE(hasBadge(*tab, "hot") || hasBadge(*tab, "discount"));

    // A long list opens scrolled towards the preselected goods.
    json ten = json::array();
    for (int i = 0; i < 10; ++i) ten.push_back(goods(std::to_string(2000 + i), 600 + i * 100, "g"));
    // Seven rows fit, so ten goods can scroll by 10 - 7 = 3 rows at most, and place 5 already
    // reaches that limit.
    EXPECT_EQ(open({ten, 5, 1, "", nullptr})->listOffsetRows(), 3);
    EXPECT_EQ(open({ten, 2, 1, "", nullptr})->listOffsetRows(), 2);
    EXPECT_EQ(open({ten, 1, 1, "", nullptr})->listOffsetRows(), 0);
    EXPECT_EQ(open({list, 5, 1, "", nullptr})->listOffsetRows(), 0);  // seven fit
}

TEST_F(LayerPayTest, AChannelsOwnPaymentShowsOneBuyNowButtonPayingWithMethodOne) {
    engine::Device::shared().setPlatform("android");
    game.PayThird = "t";
    auto window = open({list, 1, 1, "商城充值", nullptr});
    for (int tab : {1, 2}) {
        testsupport::tap(*window->tabs()[tab - 1]);
        ASSERT_EQ(window->methodButtons().size(), 1u);
        EXPECT_EQ(window->methodButtons()[0]->name(), "buynow");
        testsupport::tap(*window->methodButtons()[0]);
        // The SDK's answer frees the buttons; without it the tap in the next round would order
        // nothing. Status 3 is not a paid one, so the window stays for the second tab.
        host.callsTo("com/qx/paysdk/QXPay", "pay").back().callbacks.at(0)(json("{\"status\":3}"));
    }
    const auto calls = host.callsTo("com/qx/paysdk/QXPay", "pay");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(json::parse(calls[0].args[0].get<std::string>())["code"], 1);
    EXPECT_EQ(json::parse(calls[1].args[0].get<std::string>())["goodsId"], "1002");
    // The second goods costs 600 and the first 1000, yet both orders carry code 1: the single
    // button does not depend on the price.
    EXPECT_EQ(json::parse(calls[1].args[0].get<std::string>())["code"], 1);
}

TEST_F(LayerPayTest, ClosingRunsTheCallbackWhileTheWindowStandsThenClearsThePendingPurchase) {
    std::shared_ptr<LayerPay> window;
    bool stoodWhenCalled = false;
    // The callback captures the window variable by reference because it is written before the
    // window exists. By the time of the close the variable is filled, and a parent that is still
    // set proves the callback ran before the removal.
    window = open<LayerPay2>({list, 1, 1, "房间金币不足", [&] { stoodWhenCalled = window->parent() != nullptr; }});
    // Stands in for a purchase left pending, which the close has to clear.
    game.payOther = std::static_pointer_cast<engine::Node>(window);
    testsupport::tap(*testsupport::findByName(*window, "close"));
    EXPECT_TRUE(stoodWhenCalled);
    EXPECT_EQ(window->parent(), nullptr);
    EXPECT_FALSE(isSet(game.payOther));
}

TEST_F(LayerPayTest, AndroidOrderGoesToThePaySdkByteForByteAndItsAnswerDecides) {
    engine::Device::shared().setPlatform("android");
    auto layer = std::make_shared<FirstNodeLayer>();
    game.curLayer = layer;
    game.firstGoodsConfig = goods("1001", 1000, "首充礼包", 1);
    game.rooms[1] = {{"tableLevel", 1}, {"lowerLimit", 5000}};
    int reliefs = 0;
    // Counts the relief requests and leaves their callback uncalled, so nothing further follows
    // from them.
    utils::valueHooks().reqBroke = [&](utils::BrokeCallback) { ++reliefs; };

    auto window = open({list, 1, 1, "商城充值", nullptr});
    testsupport::tap(*testsupport::findByName(*window, "method2"));
    auto calls = host.callsTo("com/qx/paysdk/QXPay", "pay");
    ASSERT_EQ(calls.size(), 1u);
    // The whole string is compared, so a renamed key, a changed type or another key order fails
    // the test. The keys run alphabetically, the order in which a default nlohmann object is
    // dumped.
    EXPECT_EQ(calls[0].args[0].get<std::string>(),
              R"({"channel":4,"code":2,"desc":"gold_1003","gameId":102,"goodsId":"1003","nickname":"小明",)"
              R"("price":1000,"remark":"限时","remarkDesc":"多送1003","source":"商城充值","tradeName":"10万金币",)"
              R"("uid":5001,"userData":"","vipType":0})");

    struct Case {
        int status;
        bool closes;
        const char* dialog;
    };
    // Statuses 0, 1, 45 and 46 count as paid and close the window. -101 keeps it open under a
    // dialog, and 7 keeps it open without one.
    const std::vector<Case> cases = {{0, true, nullptr},  {1, true, nullptr},  {45, true, nullptr},
                                     {46, true, nullptr}, {-101, false, "已有订单正在处理中.."}, {7, false, nullptr}};
    for (const Case& c : cases) {
        // Each status gets a fresh window, since a paid one is gone afterwards. The order of the
        // window opened above is never answered, and that must not hold back the buttons of these.
        window = open({list, 6, 2, "主动点击活动商品", nullptr});  // the first-purchase pack
        testsupport::tap(*window->methodButtons()[0]);
        calls = host.callsTo("com/qx/paysdk/QXPay", "pay");
        calls.back().callbacks.at(0)(json("{\"status\":" + std::to_string(c.status) + "}"));
        frame();
        EXPECT_EQ(window->parent() == nullptr, c.closes) << c.status;
        if (c.dialog) {
            auto dialogs = testsupport::findAll<DialogControlBack>(*window);
            ASSERT_EQ(dialogs.size(), 1u);
            EXPECT_EQ(dialogs[0]->textLabel()->string(), c.dialog);
        }
        // Takes away the windows that -101 and 7 left standing.
        window->removeFromParent();
    }
    // One removal for each of the four paid statuses; the two others must not touch the
    // first-purchase node.
    EXPECT_EQ(layer->removed, 4);
    EXPECT_EQ(game.player["firstGoods"], 1);
    // Gold below room 1 with no table level: the relief flow. The gold here is 1000.
    EXPECT_EQ(reliefs, 0);
    // Room 1 asks for 5000 and the player holds 1000, so with table level 1 an unpaid answer asks
    // for relief once and leaves the window open.
    game.tableLevel = 1;
    window = open({list, 1, 1, "商城充值", nullptr});
    testsupport::tap(*window->methodButtons()[0]);
    host.callsTo("com/qx/paysdk/QXPay", "pay").back().callbacks.at(0)(json("{\"status\":3}"));
    EXPECT_EQ(reliefs, 1);
    EXPECT_NE(window->parent(), nullptr);
}

TEST_F(LayerPayTest, OnAndroidTheButtonsWaitForThePaySdksAnswerSoTwoTapsPlaceOneOrder) {
    engine::Device::shared().setPlatform("android");
    auto window = open({list, 1, 1, "商城充值", nullptr});
    testsupport::tap(*testsupport::findByName(*window, "method1"));
    testsupport::tap(*testsupport::findByName(*window, "method1"));
    // A different method must be held back as well: the wait covers the window's whole set of
    // buttons, not just the one pressed.
    testsupport::tap(*testsupport::findByName(*window, "method2"));
    EXPECT_EQ(host.callsTo("com/qx/paysdk/QXPay", "pay").size(), 1u);
    for (const auto& button : window->methodButtons()) EXPECT_FALSE(button->isEnabled()) << button->name();
    // Another goods while the order waits: its buttons wait too.
    testsupport::tap(*window->tabs()[1]);
    // Guards the loop below, which would pass without checking anything if the tab had no buttons.
    ASSERT_FALSE(window->methodButtons().empty());
    for (const auto& button : window->methodButtons()) EXPECT_FALSE(button->isEnabled()) << button->name();
    testsupport::tap(*window->methodButtons()[0]);
    EXPECT_EQ(host.callsTo("com/qx/paysdk/QXPay", "pay").size(), 1u);

    // The answer (not paid: the window stays) gives the buttons back.
    host.callsTo("com/qx/paysdk/QXPay", "pay").back().callbacks.at(0)(json("{\"status\":7}"));
    frame();
    ASSERT_NE(window->parent(), nullptr);
    for (const auto& button : window->methodButtons()) EXPECT_TRUE(button->isEnabled()) << button->name();
    testsupport::tap(*window->methodButtons()[0]);
    EXPECT_EQ(host.callsTo("com/qx/paysdk/QXPay", "pay").size(), 2u);
}

TEST_F(LayerPayTest, OnIOSTheWindowOrdersThroughThePaymentModuleAndStaysOpen) {
    // Gives the goods a product that is in the store's catalogue; the "gold_1003" it starts with
    // is not.
    list[0]["describe"] = "gold30";
    op->scriptPaymentReply({200, {}, "application/json", R"({"status":1,"data":{"orderId":"T9"}})"});
    auto window = open<LayerPay2>({list, 1, 1, "房间金币不足", nullptr});
    // With no tabs to show the price, the single-goods window puts it behind the name: 1000
    // becomes (10元).
    EXPECT_EQ(window->detailLines(), (std::vector<std::string>{"购买商品:10万金币 (10元)", "多送1003", "限时"}));
    EXPECT_TRUE(window->tabs().empty());
    testsupport::tap(*testsupport::findByName(*window, "method1"));
    // The native Alipay call comes after the payment server's reply, so its arrival shows that the
    // order went out and was answered.
    ASSERT_TRUE(pump([&] { return !host.callsTo("iOSBridge", "startAliPayment").empty(); }));
    EXPECT_EQ(json::parse(test_support::RecordedRequest(op->seen().orders.at(0)).formFields().at(0).second)["goodsId"],
              "1003");
    // Method 6 goes to the store and posts no order. The purchase stays pending there, as nothing
    // here completes it.
    testsupport::tap(*testsupport::findByName(*window, "method6"));
    ASSERT_TRUE(pump([&] { return store->pendingPurchases().size() == 1; }));
    EXPECT_EQ(store->transaction(store->pendingPurchases()[0])["productIdentifier"], "gold30");
    EXPECT_NE(window->parent(), nullptr);
    // The click log of each press.
    ASSERT_TRUE(pump([&] { return site->posts().size() >= 2; }));
    EXPECT_NE(site->posts()[0].body.find("goods1003"), std::string::npos);
}

// Alipay on iOS: the order waits on the payment server. The waiting state shows from the
// press on, a second press meanwhile posts nothing, and the channel is started once.
TEST_F(LayerPayTest, OnIOSASecondPressWhileTheOrderWaitsShowsTheWaitAndOrdersOnce) {
    TestHttpReply slow{200, {}, "application/json", R"({"status":1,"data":{"orderId":"T9"}})"};
    // Holds the reply back long enough for the second press to fall inside the wait.
    slow.delaySeconds = 0.4;
    op->scriptPaymentReply(slow);
    auto window = open({list, 1, 1, "商城充值", nullptr});
    auto alipay = testsupport::findByName(*window, "method1");
    ASSERT_TRUE(alipay);
    testsupport::tap(*alipay);
    frame();
    EXPECT_TRUE(payBusy::shown());
    testsupport::tap(*alipay);
    frame();
    EXPECT_TRUE(payBusy::shown());
    // Called directly and not through pump, which passes no sleep setting: 20'000 microseconds
    // give the delayed reply 20 ms of real time to arrive.
    ASSERT_TRUE(test_support::pumpUntil(
        clock, [&] { return !host.callsTo("iOSBridge", "startAliPayment").empty(); },
        [&] { server.poll(); }, {.realSleepMicros = 20'000}));
    EXPECT_FALSE(payBusy::shown());
    // Leaves time for a second order to show up, so that the counts below can catch one.
    pumpFor(0.3);
    EXPECT_EQ(op->seen().orders.size(), 1u);
    EXPECT_EQ(host.callsTo("iOSBridge", "startAliPayment").size(), 1u);
    EXPECT_NE(window->parent(), nullptr);

    // A refused order clears the wait too, and the next press orders again.
    op->scriptPaymentReply({200, {}, "application/json", R"({"status":-3})"});
    testsupport::tap(*alipay);
    EXPECT_TRUE(payBusy::shown());
    ASSERT_TRUE(pump([&] { return !payBusy::shown(); }));
    EXPECT_EQ(op->seen().orders.size(), 2u);
    EXPECT_TRUE(testsupport::findLabel(*game.toastLayer, "请求失败，请稍后再试！code: -3"));
}

// An order whose connection drops after the payment server read it may stand there: the player
// is told the result is not known, the figures are read again, and nothing is posted twice.
TEST_F(LayerPayTest, AnOrderWhoseAnswerIsLostIsNotKnownAndReadAgainNeverSentAgain) {
    // Having no reply to give makes the peer drop the connection once it has read the request.
    test_support::DroppingHttpPeer payments([](int, const std::string&) -> std::optional<std::string> {
        return std::nullopt;
    });
    // Replaces the address the fixture set, so the order goes to the dropping peer and not to the
    // scripted operator.
    HTTP_URL_CONFIG["PAYMENT_URL"] = payments.url("/index.php?m=Pay&a=payment_api");
    connect();
    auto window = open({list, 1, 1, "商城充值", nullptr});
    auto alipay = testsupport::findByName(*window, "method1");
    ASSERT_TRUE(alipay);
    // Connecting may already have asked for the figures, so the later check looks for growth over
    // this count.
    const std::size_t asked = server.count(NET_CONFIG::MSG_REQ_UPDATE_WEALTH);
    testsupport::tap(*alipay);
    const std::string notKnown(Language::get("HTTP_RESULT_UNKNOWN_NOTICE"));
    // Both ends need polling here: the peer has to read the order, and the game server has to
    // receive the request for the figures. The fixture's pump does not know the peer.
    ASSERT_TRUE(test_support::pumpUntil(
        clock, [&] { return testsupport::findLabel(*game.toastLayer, notKnown) != nullptr; },
        [&] {
            payments.poll();
            server.poll();
        },
        {.realSleepMicros = 2'000}));
    EXPECT_FALSE(payBusy::shown());
    ASSERT_TRUE(pump([&] { return server.count(NET_CONFIG::MSG_REQ_UPDATE_WEALTH) > asked; }));
    // A further second and one more poll let a repeated post be read, which would raise the count
    // above 1.
    pumpFor(1);
    payments.poll();
    EXPECT_EQ(payments.postsRead(), 1);
    EXPECT_TRUE(host.callsTo("iOSBridge", "startAliPayment").empty());
    EXPECT_FALSE(testsupport::findLabel(*game.toastLayer, "请求失败，请稍后再试！code: -1"));
}

// A goods without a product id of its own buys the first product of the list on the App Store,
// and that product is what the receipt credits.
TEST_F(LayerPayTest, OnIOSAGoodsWithoutAProductIdBuysTheFirstProduct) {
    connect();
    list[0]["describe"] = "";
    auto window = open({list, 1, 1, "商城充值", nullptr});
    testsupport::tap(*testsupport::findByName(*window, "method6"));
    ASSERT_TRUE(pump([&] { return store->pendingPurchases().size() == 1; }));
    EXPECT_TRUE(alertTexts().empty());
    const std::string id = store->pendingPurchases()[0];
    // The pressed goods is 1003, but gold6 belongs to row 2001 in the fixture's config. The
    // receipt therefore credits 2001 and its 60'000 gold, which takes the ledger to 1'060'000.
    EXPECT_EQ(store->transaction(id)["productIdentifier"], "gold6");
    store->completePurchase(id);
    // Waits for both ends: the server has seen the receipt, and the wrapper no longer holds the
    // transaction.
    ASSERT_TRUE(pump([&] { return held() == 0 && !op->seen().receipts.empty(); }));
    EXPECT_EQ(op->seen().credited, std::vector<std::string>{"2001"});
    EXPECT_EQ(ledger->get(paytest::kUid).gold, 1'060'000u);
}

// The desktop host has no payment: a method button says so and names the console line that
// credits the goods, orders nothing, and the window stays open for another press.
TEST_F(LayerPayTest, OnTheDesktopAMethodButtonTellsHowAPurchaseIsCredited) {
    engine::Device::shared().setPlatform("linux");
    // A copy taken before any press, compared with the ledger at the end.
    const auto before = ledger->get(paytest::kUid);
    auto window = open({list, 1, 1, "商城充值", nullptr});
    // Checks the one open notice, confirms it, and reports whether it went away. A gtest ASSERT
    // cannot be used in a lambda that returns bool, so the early return guards dialogs[0].
    const auto notice = [&](const std::string& goodsId) {
        auto dialogs = testsupport::findAll<DialogControlBack>(*window);
        EXPECT_EQ(dialogs.size(), 1u);
        if (dialogs.size() != 1) return false;
        EXPECT_EQ(dialogs[0]->textLabel()->string(), "本机不能支付。开发服务器上充值请在控制台输入：\necho \"credit " +
                                                         goodsId + "\" > build/devserver.console");
        pumpFor(0.3);  // the dialog has grown
        testsupport::tap(*dialogs[0]->okButton());
        frame();
        return testsupport::findAll<DialogControlBack>(*window).empty();
    };
    // The second press shows that the desktop path leaves no wait behind that would block the
    // button.
    for (int press = 0; press < 2; ++press) {
        testsupport::tap(*testsupport::findByName(*window, "method1"));
        frame();
        EXPECT_TRUE(notice("1003")) << "press " << press;
        EXPECT_NE(window->parent(), nullptr);
    }
    testsupport::tap(*window->tabs().at(1));
    testsupport::tap(*testsupport::findByName(*window, "method2"));
    frame();
    EXPECT_TRUE(notice("1002"));
    pumpFor(0.3);
    EXPECT_TRUE(op->seen().orders.empty());
    EXPECT_TRUE(host.callsTo("com/qx/paysdk/QXPay", "pay").empty());
    EXPECT_EQ(ledger->get(paytest::kUid).gold, before.gold);
    EXPECT_EQ(ledger->get(paytest::kUid).totalPaid, before.totalPaid);
}

TEST_F(LayerPayTest, AnEmptyListOrAPositionPastItLeavesAWindowThatOnlyCloses) {
    auto empty = open({json::array(), 3, 1, "", nullptr});
    EXPECT_TRUE(empty->methodButtons().empty());
    EXPECT_TRUE(empty->tabs().empty());
    EXPECT_EQ(empty->detailLines()[0], "购买商品:");
    // Place 42 lies past the seven goods, and the selection falls back to place 1.
    auto past = open<LayerPay2>({list, 42, 1, "", nullptr});
    EXPECT_EQ(past->selectedPosition(), 1);
    // An object and not an array: it must be treated as a list without goods, and the close button
    // must still work.
    auto notAList = open({json{{"goodsId", 1}}, 1, 1, "", nullptr});
    EXPECT_TRUE(notAList->tabs().empty());
    testsupport::tap(*testsupport::findByName(*notAList, "close"));
    EXPECT_EQ(notAList->parent(), nullptr);
}

}  // namespace
