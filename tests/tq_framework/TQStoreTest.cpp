/*
 * Checks that a purchase is handed to the phone's native side in the form each platform expects,
 * and that the goods list is filtered for one game. A desktop host stands in for the native side:
 * it records the calls, gives scripted results and keeps the callbacks so a test can run them. The
 * fixture hooks this host into the global game object, and the platform is chosen per test through
 * the shared device. The filter works on plain JSON and needs none of this.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <engine/Device.h>
#include <engine/NativeHost.h>
#include <engine/Scheduler.h>

#include "game.h"
#include "tq_framework/TQStore.h"

namespace {

using engine::Device;
using engine::NativeCall;
using engine::NativeResult;
using nlohmann::json;
namespace store = tq::TQStore;

constexpr const char* kSdk = "com/corvat/sdk/SDKManager";

class TQStoreTest : public ::testing::Test {
protected:
    TQStoreTest() {
        resetGame();
        // The global object holds only a pointer to the fixture's host, so it must be reset before
        // the host is destroyed. The destructor body does that, as it runs ahead of the members'
        // own destruction.
        game.nativeHost = &host;
    }
    ~TQStoreTest() override {
        resetGame();
        Device::shared().reset();
    }
    // The callback writes to this fixture's list and must not be run after the test has ended.
    engine::NativeCallback remember() {
        return [this](const json& answer) { answers.push_back(answer); };
    }

    engine::Scheduler scheduler;
    engine::DesktopNativeHost host{scheduler, Device::shared()};
    std::vector<json> answers;
    const json params{{"goodsId", "g1"}, {"price", 6}};
};

TEST_F(TQStoreTest, AndroidHandsThePlayerThenTheOrderToTheSdk) {
    Device::shared().setPlatform("android");
    // The scripted result is what startPayment() must hand back: ok with the value 1.
    host.script(kSdk, "sendSDKComnd", NativeResult{true, 1});
    const auto result = store::startPayment("{\"uid\":7}", params, remember());
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->ok);
    EXPECT_EQ(result->value, 1);

    // The player must come first and the order second, so the calls are checked by position.
    ASSERT_EQ(host.calls().size(), 2u);
    const NativeCall& player = host.calls()[0];
    EXPECT_EQ(player.className, kSdk);
    EXPECT_EQ(player.method, "setMyPlayerBean");
    EXPECT_EQ(player.args, json::array({"{\"uid\":7}"}));
    const NativeCall& order = host.calls()[1];
    EXPECT_EQ(order.method, "sendSDKComnd");
    // In JNI notation this is a method that takes a string and an int and returns an int. The int
    // is the place of the callback.
    EXPECT_EQ(order.signature, "(Ljava/lang/String;I)I");
    ASSERT_EQ(order.args.size(), 2u);
    // The order travels as JSON text. It is parsed before comparing, so the order of the keys does
    // not matter.
    EXPECT_EQ(json::parse(order.args[0].get<std::string>()),
              (json{{"goodsId", "g1"}, {"price", 6}, {"comndType", store::SDKCOMND_TYPE_BUYGOODS}}));
    EXPECT_EQ(order.args[1], NativeCall::kCallbackMark);
    EXPECT_FALSE(params.contains("comndType")) << "the caller's parameters are left alone";

    ASSERT_EQ(order.callbacks.size(), 1u);
    // Runs the recorded callback as the SDK would, to show that the answer reaches the caller's
    // function.
    order.callbacks[0](json("paid"));
    EXPECT_EQ(answers, std::vector<json>{"paid"});
}

TEST_F(TQStoreTest, IOSBuysThroughIAPManager) {
    Device::shared().setPlatform("ios");
    store::startPayment("player", params, remember());
    // One call is enough here, since the player, the order and the callback travel together as
    // named arguments. The order is passed without an added command type.
    ASSERT_EQ(host.calls().size(), 1u);
    const NativeCall& buy = host.calls()[0];
    EXPECT_EQ(buy.className, "IAPManager");
    EXPECT_EQ(buy.method, "buy");
    EXPECT_EQ(buy.args["playerinfo"], "player");
    EXPECT_EQ(buy.args["callBack"], NativeCall::kCallbackMark);
    EXPECT_EQ(json::parse(buy.args["payInfo"].get<std::string>()), params);
    ASSERT_EQ(buy.callbacks.size(), 1u);
}

TEST_F(TQStoreTest, AnOrderWithATextThatIsNotUtf8IsStillSent) {
    const json odd{{"goodsId", "g1"}, {"name", "\xB0\xA1"}};
    for (const char* platform : {"android", "ios"}) {
        Device::shared().setPlatform(platform);
        ASSERT_NO_THROW(store::startPayment("player", odd, remember())) << platform;
    }
    // Android makes two calls and iOS one on the same host, so the orders are at index 1 and index
    // 2.
    ASSERT_EQ(host.calls().size(), 3u);
    EXPECT_EQ(json::parse(host.calls()[1].args[0].get<std::string>())["goodsId"], "g1");
    EXPECT_EQ(json::parse(host.calls()[2].args["payInfo"].get<std::string>())["goodsId"], "g1");
}

TEST_F(TQStoreTest, NothingIsSentElsewhereOrWithoutTheOrderAndCallback) {
    Device::shared().setPlatform("linux");
    EXPECT_EQ(store::startPayment("player", params, remember()), std::nullopt);
    Device::shared().setPlatform("android");
    // An empty callback and, in the next call, a null order are refused before anything is sent,
    // the player included.
    EXPECT_EQ(store::startPayment("player", params, {}), std::nullopt);
    EXPECT_EQ(store::startPayment("player", json(), remember()), std::nullopt);
    EXPECT_TRUE(host.calls().empty());
}

// An item is kept if its show value is a number other than 0, also when written as text, and its
// game is 0 or a list holding the wanted id. For game 7, item 2 matches through "3,7", while item
// 5 with "17,70" does not.
TEST(TQStoreFilterGoods, KeepsShownItemsOfTheGameInOrder) {
    const json items = json::array({
        {{"id", 1}, {"show", 1}, {"game", 0}},
        {{"id", 2}, {"show", "2"}, {"game", "3,7"}},
        {{"id", 3}, {"show", 0}, {"game", 0}},      // hidden
        {{"id", 4}, {"show", 1}, {"game", "0"}},
        {{"id", 5}, {"show", 1}, {"game", "17,70"}},  // ids, not digits, must match
        {{"id", 6}, {"show", "x"}, {"game", 0}},    // show not a number
        {{"id", 7}, {"show", 1}},                   // no game
        {{"id", 8}, {"show", 1}, {"game", 7}},
    });
    auto ids = [](const json& kept) {
        std::vector<int> out;
        for (const auto& item : kept) out.push_back(item["id"]);
        return out;
    };
    struct Case {
        json gameId;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {7, {1, 2, 4, 8}},
        {"7", {1, 2, 4, 8}},
        {7.0, {1, 2, 4, 8}},  // a whole number read as a fraction
        {5, {1, 4}},
        {3, {1, 2, 4}},
    };
    for (const Case& c : cases) EXPECT_EQ(ids(store::filterGoods(c.gameId, items)), c.expected) << c.gameId;
    // A missing list gives an empty array, so callers can loop over the result.
    EXPECT_EQ(store::filterGoods(7, json()), json::array());
}

}  // namespace
