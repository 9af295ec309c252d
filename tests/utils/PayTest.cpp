/*
 * Drives pay, pay2 and showPayPrompt against a recording native host and checks where an order
 * goes and what its result sets off. For pay and pay2 the host version, PayThird and the platform
 * decide whether a payment window opens or the order is placed directly. A test then feeds the
 * host's answer back through answerLastPay, and the outcome shows in game.payOther, in counters
 * raised by the request's steps, and in dialogs or toasts in the scene. Direct orders share a time
 * limit kept in tableQuickTime, so tests that place several in a row must clear it in between.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "MainLayer.h"
#include "config.h"
#include "dialog/DialogControlBack.h"
#include "engine/Device.h"
#include "engine/NativeHost.h"
#include "game.h"
#include "pay/LayerPay.h"
#include "support/EngineTest.h"
#include "support/SceneQuery.h"
#include "utils/Pay.h"
#include "utils/PlayerValues.h"
#include "utils/PurchaseEntry.h"

using engine::Device;
using engine::NativeCall;
using nlohmann::json;

namespace {

// The texts are built from the id, so a wrong item shows in every text of the order: id 14 gives
// "gold_14" as its description, which expectedOrder repeats.
json goods(int id, int price, int room, int display, int firstPay) {
    return {{"goodsId", id},
            {"price", price},
            {"roomid", room},
            {"bmalldisplay", display},
            {"isfirstpay", firstPay},
            {"goodsName2", "金币" + std::to_string(id)},
            {"remarkDesc", "多送" + std::to_string(id)},
            {"remark", "热卖"},
            {"describe", "gold_" + std::to_string(id)}};
}

// payOther holds true (a direct order waits) or false (its result came).
bool holdsOrder(bool waiting) {
    // payOther is a variant that can also hold a payment window or nothing. In both cases get_if
    // gives null and the answer is false, whatever was asked, so holdsOrder(false) is not the
    // opposite of holdsOrder(true).
    const bool* flag = std::get_if<bool>(&game.payOther);
    return flag && *flag == waiting;
}

// Stands in for the lobby and counts the calls to removeFirstNode instead of passing them on to
// MainLayer.
class RecordingLayer : public MainLayer {
public:
    void removeFirstNode() override { ++firstNodeRemoved; }
    int firstNodeRemoved = 0;
};

class PayTest : public testsupport::EngineTest {
protected:
    // The resets come first because the code under test works on globals; the entry steps, the
    // host and the hooks are installed on the clean state after them. Tests can then change single
    // values, such as the gold or the level, without building the rest.
    void SetUp() override {
        resetGame();
        resetConfig();
        utils::resetPay();
        utils::resetValueHooks();
        utils::installPurchaseEntry();
        game.nativeHost = &host;
        Device::shared().setPlatform("android");

        scene = engine::Scene::create();
        director.runWithScene(scene);
        frame();
        game.tipLayer = engine::Layer::create();
        scene->addChild(game.tipLayer, 10);
        parent = engine::Layer::create();
        scene->addChild(parent);

        game.uid = 77;
        game.player = {{"uid", 77}, {"nickname", "小明"}, {"vipType", 3}, {"vm", 50000}};
        // These lower limits decide the failure cases below: 500 gold is short of both rooms, 5000
        // only of room 2, and 30000 of neither.
        game.rooms[1] = {{"tableLevel", 1}, {"lowerLimit", 1000}};
        game.rooms[2] = {{"tableLevel", 2}, {"lowerLimit", 20000}};
        // Only goods 12 and 14 appear in the payment window. The list also holds 13, marked as a
        // first purchase, and 15, with its display flag off, so that a window showing too much is
        // noticed.
        game.mallConfig = json::array({goods(11, 200, 1, 1, 0), goods(12, 1000, 1, 1, 0), goods(13, 600, 2, 1, 1),
                                       goods(14, 3000, 2, 1, 0), goods(15, 5000, 3, 0, 0)});
        // Relief requests are only counted and their callback is never run, so nothing that would
        // follow a granted relief happens in these tests.
        utils::valueHooks().reqBroke = [this](utils::BrokeCallback) { ++reliefRequests; };
    }
    void TearDown() override {
        utils::resetPay();
        utils::resetValueHooks();
        utils::resetPurchaseEntrySteps();
        resetConfig();
        resetGame();
        Device::shared().reset();
    }

    // Passing nullptr gives JSON null as the goods, which makes pay look for goods by level. The
    // level itself stays unset unless a test fills it in.
    utils::PayRequest request(json chosen = goods(14, 3000, 2, 1, 0)) {
        utils::PayRequest r;
        r.goods = std::move(chosen);
        r.parent = parent;
        r.source = "TABLE_LESS";
        r.closeStep = [this] { ++closed; };
        r.failStep = [this] { ++failed; };
        return r;
    }

    // The order of goods 14 as the host receives it.
    static json expectedOrder() {
        // Some fields change their name on the way: goodsName2 becomes tradeName and describe
        // becomes desc. The uid, nickname and vipType come from the player set in SetUp, not from
        // the goods. The room and the two flags of the goods are not sent.
        return {{"gameId", 102},      {"goodsId", 14},         {"price", 3000},       {"uid", 77},
                {"channel", 1},       {"userData", ""},        {"tradeName", "金币14"}, {"remarkDesc", "多送14"},
                {"remark", "热卖"},   {"desc", "gold_14"},     {"source", "TABLE_LESS"},
                {"nickname", "小明"}, {"vipType", 3}};
    }

    std::vector<NativeCall> payCalls() const { return host.callsTo("com/qx/paysdk/QXPay", "pay"); }
    // Answers the newest order and moves the clock by 0.1 s so that the answer is delivered. That
    // time counts towards the limit between two direct orders.
    void answerLastPay(const std::string& answer) {
        // Walks backwards over all host calls, not over payCalls, because answerLater needs the
        // index in the full list. The test comes before the decrement, so the unsigned index stops
        // at 0: with two calls it takes 1, then 0.
        for (std::size_t i = host.calls().size(); i-- > 0;) {
            if (host.calls()[i].method == "pay") {
                host.answerLater(i, answer);
                clock.advance(0.1);
                return;
            }
        }
        ADD_FAILURE() << "no order was sent";
    }
    bool toastShows(const std::string& text) { return testsupport::findLabel(*scene, text) != nullptr; }

    // Runs on the director's scheduler, which is why answers arrive only when a test advances the
    // clock.
    engine::DesktopNativeHost host{director.scheduler(), Device::shared()};
    std::shared_ptr<engine::Scene> scene;
    engine::NodePtr parent;
    int closed = 0, failed = 0, reliefRequests = 0;
};

TEST_F(PayTest, EntryOpensAPayWindowOrPlacesANativeOrder) {
    enum class Expect { GoodsListWindow, SingleGoodsWindow, AndroidOrder, IOSOrder, NothingSent };
    struct Case {
        const char* hostVersion;
        const char* payThird;
        const char* platform;
        bool pay2;
        Expect expect;
    };
    // A window needs a version of at least "1.0.9" as text and PayThird "f"; the platform does not
    // matter then, as the linux row shows. In "1.0.10" the fifth character '1' sorts before '9',
    // so that version orders directly. Otherwise the platform picks the route, and pay and pay2
    // differ only in the kind of window.
    const std::vector<Case> cases = {
        {"1.0.9", "f", "android", false, Expect::GoodsListWindow},
        {"1.0.9", "f", "android", true, Expect::SingleGoodsWindow},
        {"1.1.0", "f", "ios", true, Expect::SingleGoodsWindow},
        {"2.2", "f", "linux", false, Expect::GoodsListWindow},
        {"1.0.10", "f", "android", false, Expect::AndroidOrder},  // text comparison: lower than 1.0.9
        {"1.0.8", "f", "android", true, Expect::AndroidOrder},
        {"1.1.0", "t", "android", false, Expect::AndroidOrder},  // the channel's own payment
        {"1.0.8", "f", "ios", false, Expect::IOSOrder},
        {"1.0.8", "f", "linux", true, Expect::NothingSent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.hostVersion) + " " + c.payThird + " " + c.platform + (c.pay2 ? " pay2" : " pay"));
        host.clearCalls();
        game.tipLayer->removeAllChildren();
        game.payOther = std::monostate{};
        // The previous row may have placed a direct order at the same clock time; without the
        // reset this row's order would be refused as too early.
        utils::tableQuickTime.reset();
        VERSION_HOST = c.hostVersion;
        game.PayThird = c.payThird;
        Device::shared().setPlatform(c.platform);
        std::vector<json> iosOrders;
        // Orders for iOS go through this hook and not through the host. It is set anew for each
        // row because it refers to that row's own vector.
        utils::payHooks().startPayment = [&](const json& order, utils::PayResultStep) { iosOrders.push_back(order); };

        if (c.pay2)
            utils::pay2(request());
        else
            utils::pay(request());

        const bool window = c.expect == Expect::GoodsListWindow || c.expect == Expect::SingleGoodsWindow;
        if (window) {
            auto* held = std::get_if<engine::NodePtr>(&game.payOther);
            ASSERT_TRUE(held && *held);
            auto layer = std::dynamic_pointer_cast<LayerPay>(*held);
            ASSERT_TRUE(layer);
            // LayerPay2 is also a LayerPay, so the cast above succeeds for both windows and only
            // this one tells them apart.
            EXPECT_EQ(std::dynamic_pointer_cast<LayerPay2>(layer) != nullptr, c.expect == Expect::SingleGoodsWindow);
            EXPECT_EQ(layer->parent(), game.tipLayer.get());
            EXPECT_EQ(layer->localZOrder(), 999);
            json ids = json::array();
            for (const json& g : layer->args().goodsList) ids.push_back(g["goodsId"]);
            EXPECT_EQ(ids, json::array({12, 14}));
            // Positions count from 1: the requested goods 14 stand second in the list of 12 and
            // 14.
            EXPECT_EQ(layer->args().selectedPos, 2);
            EXPECT_EQ(layer->args().windowCode, 1);
            EXPECT_EQ(layer->args().paySource, "TABLE_LESS");
            ASSERT_TRUE(layer->args().closeStep);
            // Run by hand to show that the window carries the caller's own step; the counter is
            // then cleared for the next row.
            layer->args().closeStep();
            EXPECT_EQ(closed, 1);
            closed = 0;
            EXPECT_TRUE(host.calls().empty());
            EXPECT_TRUE(iosOrders.empty());
            // Opening a window does not start the time limit; only a direct order does.
            EXPECT_FALSE(utils::tableQuickTime.has_value());
            continue;
        }

        // Holds even on linux, where no order leaves the app: the order is marked as waiting and
        // its goods id is kept before the platform matters.
        EXPECT_TRUE(holdsOrder(true));
        EXPECT_EQ(game.goodsId, "14");
        EXPECT_TRUE(game.tipLayer->children().empty());
        const auto sent = payCalls();
        if (c.expect == Expect::AndroidOrder) {
            ASSERT_EQ(sent.size(), 1u);
            // In JNI notation this is a method taking a string and an int and returning nothing:
            // the order as JSON text, then the callback, for which the host records a mark.
            EXPECT_EQ(sent[0].signature, "(Ljava/lang/String;I)V");
            ASSERT_EQ(sent[0].args.size(), 2u);
            EXPECT_EQ(json::parse(sent[0].args[0].get<std::string>()), expectedOrder());
            EXPECT_EQ(sent[0].args[1], NativeCall::kCallbackMark);
        } else {
            EXPECT_TRUE(sent.empty());
        }
        if (c.expect == Expect::IOSOrder) {
            ASSERT_EQ(iosOrders.size(), 1u);
            EXPECT_EQ(iosOrders[0], expectedOrder());
        } else {
            EXPECT_TRUE(iosOrders.empty());
        }
    }
}

// The limit is shared by pay and pay2. The refused try at 2.8 s does not start it again, or the
// order at 3 s would be refused as well; exactly 3 s is already enough.
TEST_F(PayTest, ASecondDirectOrderWithinThreeSecondsIsRefused) {
    VERSION_HOST = "1.0.8";
    utils::pay(request());
    ASSERT_EQ(payCalls().size(), 1u);
    answerLastPay(R"({"status":1})");
    EXPECT_TRUE(holdsOrder(false));

    clock.advance(2.7);  // 2.8 s after the first order
    utils::pay2(request());
    EXPECT_EQ(payCalls().size(), 1u);
    EXPECT_TRUE(toastShows("订单提交过于频繁，稍后重试。"));
    // The answered order had left false in payOther; the refusal replaces it with the empty state.
    EXPECT_FALSE(isSet(game.payOther));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(game.payOther));  // the gold checks are not blocked

    clock.advance(0.2);  // 3 s
    utils::pay(request());
    EXPECT_EQ(payCalls().size(), 2u);
    EXPECT_TRUE(holdsOrder(true));
}

TEST_F(PayTest, WithoutGoodsTheLevelChoosesThemUnlessAPurchaseIsOpen) {
    VERSION_HOST = "1.0.8";

    // A payment window is open: nothing at all, not even a toast.
    game.payOther = engine::NodePtr(engine::Layer::create());
    // Returns before anything is recorded: the held window stays, and the time limit does not
    // start.
    utils::pay(request(nullptr));
    EXPECT_TRUE(host.calls().empty());
    EXPECT_TRUE(testsupport::labelTexts(*scene).empty());

    // No goods for the level.
    game.payOther = false;
    // No goods in the mall list belong to room 7. The false set above stands for a finished order
    // and does not block a new one.
    auto r = request(nullptr);
    r.level = 7;
    utils::pay(r);
    EXPECT_TRUE(toastShows("无匹配的支付配置。"));
    EXPECT_TRUE(host.calls().empty());
    EXPECT_FALSE(isSet(game.payOther));

    // Level 1 by default: the first mall goods of room 1.
    utils::pay(request(nullptr));
    // The clock has not moved since the try at level 7, so a try that finds no goods does not
    // start the time limit either.
    ASSERT_EQ(payCalls().size(), 1u);
    EXPECT_EQ(json::parse(payCalls()[0].args[0].get<std::string>())["goodsId"], 11);
}

TEST_F(PayTest, TheHostsAnswerDecidesWhatFollowsADirectOrder) {
    struct Case {
        const char* answer;
        bool paid;
        bool orderInProgress;
    };
    // Only the numbers 0, 1, 45 and 46 count as paid. The border for an order in progress lies
    // between -100, a plain failure, and -101. A status given as text, or an answer that is not
    // JSON, is a failure too and must not throw.
    const std::vector<Case> cases = {
        {R"({"status":0})", true, false},   {R"({"status":1})", true, false},  {R"({"status":45})", true, false},
        {R"({"status":46})", true, false},  {R"({"status":-101})", false, true},
        {R"({"status":-100})", false, false}, {R"({"status":2})", false, false},
        {R"({"status":"1"})", false, false}, {"cancel", false, false},
    };
    VERSION_HOST = "1.0.8";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        failed = 0;
        // Removes the dialog of the -101 row, which would otherwise be counted again in the rows
        // after it.
        parent->removeAllChildren();
        utils::tableQuickTime.reset();
        utils::pay(request());
        answerLastPay(c.answer);

        EXPECT_TRUE(holdsOrder(false));
        EXPECT_EQ(parent->parent(), scene.get());  // an order of pay never closes its parent
        // The condition groups as (paid || orderInProgress) ? 0 : 1, so the failure step is
        // expected once, and only for a plain failure.
        EXPECT_EQ(failed, c.paid || c.orderInProgress ? 0 : 1);
        auto dialogs = testsupport::findAll<DialogControlBack>(*parent);
        ASSERT_EQ(dialogs.size(), c.orderInProgress ? 1u : 0u);
        if (c.orderInProgress) {
            EXPECT_EQ(dialogs[0]->localZOrder(), 1999);
            EXPECT_EQ(dialogs[0]->textLabel()->string(), "已有订单正在处理中..");
            EXPECT_EQ(dialogs[0]->cancelButton(), nullptr);
        }
    }
}

TEST_F(PayTest, TheOrderInProgressDialogAsksForReliefOnlyOnATapOutside) {
    VERSION_HOST = "1.0.8";
    // With no gold the player qualifies for relief, so the count of 0 after the OK button comes
    // from the button and not from a full purse.
    game.player["vm"] = 0;
    utils::pay(request());
    answerLastPay(R"({"status":-101})");
    auto dialog = testsupport::findAll<DialogControlBack>(*parent).at(0);
    testsupport::tap(*dialog->okButton());
    frame();
    EXPECT_TRUE(dialog->isClosed());
    EXPECT_EQ(reliefRequests, 0);

    utils::tableQuickTime.reset();
    utils::pay(request());
    // -102 is treated like -101, as an order in progress.
    answerLastPay(R"({"status":-102})");
    dialog = testsupport::findAll<DialogControlBack>(*parent).at(0);
    // A point near the corner of the screen, outside the dialog's box.
    testsupport::tap(engine::Vec2{20, 20});
    frame();
    EXPECT_TRUE(dialog->isClosed());
    EXPECT_EQ(reliefRequests, 1);
    EXPECT_EQ(failed, 0);
}

TEST_F(PayTest, APaidOrderMarksTheFirstPurchaseAndClosesTheScreenThatPlacedIt) {
    auto lobby = std::make_shared<RecordingLayer>();
    game.curLayer = lobby;
    // The configured id is text while the order below gives the number 13, so the two must match
    // across types. game.goodsId holds the id as text as well.
    game.firstGoodsConfig = {{"goodsId", "13"}};
    game.player["firstGoods"] = 0;

    // From a payment window: the window closes.
    auto window = engine::Layer::create();
    game.tipLayer->addChild(window);
    utils::showPayPrompt(window, {{"goodsId", 13}, {"price", 600}, {"code", 1}});
    ASSERT_EQ(payCalls().size(), 1u);
    const json sent = json::parse(payCalls()[0].args[0].get<std::string>());
    EXPECT_EQ(sent["code"], 1);
    EXPECT_EQ(sent["nickname"], "小明");
    EXPECT_EQ(sent["vipType"], 3);
    EXPECT_EQ(game.goodsId, "13");
    answerLastPay(R"({"status":0})");
    EXPECT_EQ(game.player["firstGoods"], 1);
    EXPECT_EQ(lobby->firstNodeRemoved, 1);
    EXPECT_EQ(window->parent(), nullptr);

    // Other goods outside the lobby: the first-purchase mark stays, and a main layer without
    // the first-purchase node is not a problem.
    game.player["firstGoods"] = 0;
    game.curLayer = std::make_shared<MainLayer>();
    auto shop = engine::Layer::create();
    game.tipLayer->addChild(shop);
    // Placed only 0.1 s after the first order and still accepted: showPayPrompt is not bound by
    // the limit that holds for pay and pay2.
    utils::showPayPrompt(shop, {{"goodsId", 14}});
    answerLastPay(R"({"status":46})");
    EXPECT_EQ(game.player["firstGoods"], 0);
    EXPECT_EQ(shop->parent(), nullptr);

    // A failed order leaves the screen open.
    auto offer = engine::Layer::create();
    game.tipLayer->addChild(offer);
    utils::showPayPrompt(offer, {{"goodsId", 14}});
    answerLastPay(R"({"status":3})");
    EXPECT_EQ(offer->parent(), game.tipLayer.get());
}

// Each row checks all three outcomes, so an offer of relief or of the other window also proves
// that the failure step did not run.
TEST_F(PayTest, AFailedDirectOrderOffersReliefOrLessToContinueBeforeTheFailureStep) {
    enum class Expect { Nothing, Relief, LessToContinue, FailStep };
    struct Case {
        const char* what;
        std::optional<int> level;       // given to pay
        std::optional<int> tableLevel;  // of game
        std::int64_t gold;
        bool inPlaying;
        int pullBa;
        Expect expect;
    };
    // The first two rows have no gold at all and would otherwise bring relief; a running hand or
    // the slot machine suppresses every offer and the failure step too. When pay gets no level,
    // the table's level is used, and with neither of them only the failure step is left, even at
    // 500 gold.
    const std::vector<Case> cases = {
        {"in a running hand", 1, 1, 0, true, 0, Expect::Nothing},
        {"in the slot machine", 1, 1, 0, false, 1, Expect::Nothing},
        {"broke at level 1", 1, 1, 500, false, 0, Expect::Relief},
        {"broke, level from the table", std::nullopt, 1, 500, false, 0, Expect::Relief},
        {"short of level 2", 2, 2, 5000, false, 0, Expect::LessToContinue},
        {"short of room 1 without a table level", 2, std::nullopt, 500, false, 0, Expect::LessToContinue},
        {"enough gold", 2, 2, 30000, false, 0, Expect::FailStep},
        {"no level at all", std::nullopt, std::nullopt, 500, false, 0, Expect::FailStep},
    };
    VERSION_HOST = "1.0.8";
    game.currentScene = 2;  // at a card table
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        failed = reliefRequests = 0;
        game.tipLayer->removeAllChildren();
        // Emptying the tip layer does not clear this pointer, and the check at the end of the row
        // reads the pointer, so a window from the row before would be taken for a new one.
        game.lessToContinueLayer = nullptr;
        game.brokenTip = nullptr;
        utils::tableQuickTime.reset();
        game.tableLevel = c.tableLevel;
        game.player["vm"] = c.gold;
        game.myInplaying = c.inPlaying;
        game.pullBa = c.pullBa;

        auto r = request();
        r.level = c.level;
        utils::pay(r);
        // An ordinary failure: -1 lies above the range that means an order in progress.
        answerLastPay(R"({"status":-1})");

        EXPECT_EQ(reliefRequests, c.expect == Expect::Relief ? 1 : 0);
        EXPECT_EQ(game.lessToContinueLayer != nullptr, c.expect == Expect::LessToContinue);
        EXPECT_EQ(failed, c.expect == Expect::FailStep ? 1 : 0);
    }
}

}  // namespace
