/*
 * Drives the SDK bridge against a desktop native host that records the calls made through it, then
 * compares the records with what each platform expects. Events run the other way: a test takes the
 * callback recorded with registerScriptHandler and invokes it as the host would. Answers are
 * scripted on the host before the bridge call that reads them. The platform and the log capture
 * are shared process state, so the fixture sets them up and puts them back around each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "SDKNdCom.h"
#include "engine/Device.h"
#include "engine/Log.h"
#include "support/EngineTest.h"

namespace {

using engine::Device;
using nlohmann::json;

class SDKNdComTest : public testsupport::EngineTest {
protected:
    SDKNdComTest() {
        // The members are built before this body runs, so the bridge exists before the platform is
        // set and has to look it up at call time.
        Device::shared().setPlatform("android");
        engine::log::setCapture(&console);
    }
    ~SDKNdComTest() override {
        // console is destroyed before sdk and host, so the capture has to let go of it here, ahead
        // of anything they might log on the way down.
        engine::log::setCapture(nullptr);
        Device::shared().reset();
    }
    // back() on an empty list is undefined, so the tests assert the number of calls before they
    // use this.
    const engine::NativeCall& lastCall() const { return host.calls().back(); }

    engine::DesktopNativeHost host{director.scheduler(), Device::shared()};
    SDKNdCom sdk{host};
    std::string console;
};

TEST_F(SDKNdComTest, AndroidCallsGoToTheCommonPackageWithArgumentsInSignatureOrder) {
    struct Case {
        const char* what;
        std::function<void(SDKNdCom&)> call;
        std::string className, method;
        json args;
        std::string signature;
    };
    const std::string str = "Ljava/lang/String;";
    // Arguments may be reordered or converted: pay91en gets "ann", "6.00", 12, "金币", 3 and the
    // host sees "金币" first, while logout(true) arrives as the integer 1.
    const std::vector<Case> cases = {
        {"plain", [](SDKNdCom& s) { s.enterPlatform(); }, "common/SDKNdCom", "enterPlatform", json::array(), "()V"},
        {"logout", [](SDKNdCom& s) { s.logout(true); }, "common/SDKNdCom", "logout", {1}, "(I)V"},
        {"avatar", [](SDKNdCom& s) { s.getAvatar("u9", [](const json&) {}); }, "common/SDKNdCom", "getAvatar",
         {"u9", engine::NativeCall::kCallbackMark, "middle", ""}, "(" + str + "I" + str + str + ")V"},
        {"pay91en", [](SDKNdCom& s) { s.pay91en("ann", "6.00", 12, "金币", 3); }, "common/PandaSDKBridge", "pay",
         {"金币", "ann", "6.00", 12, 3}, "(" + str + str + str + "II)V"},
        {"payAsync defaults",
         [](SDKNdCom& s) {
             // The record holds one price and no further text, so the expected arguments repeat
             // 1.5 for the second float and end with an empty string.
             s.payAsync({{"orderId", "o1"}, {"productId", "p"}, {"productName", "n"}, {"productCount", 2},
                         {"productPrice", 1.5}});
         },
         "common/SDKNdCom", "payAsync", {"o1", "p", "n", 2, 1.5, 1.5, ""}, "(" + str + str + str + "IFF" + str + ")V"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.clearCalls();
        c.call(sdk);
        ASSERT_EQ(host.calls().size(), 1u);
        EXPECT_EQ(lastCall().platform, "android");
        EXPECT_EQ(lastCall().className, c.className);
        EXPECT_EQ(lastCall().method, c.method);
        EXPECT_EQ(lastCall().args, c.args);
        EXPECT_EQ(lastCall().signature, c.signature);
    }

    // A payment without its required fields never reaches the host; Android has no tool bar.
    host.clearCalls();
    // productName, productCount and productPrice are absent. The refusal comes back as a value
    // under "error", not as an exception.
    EXPECT_EQ(sdk.payAsync({{"orderId", "o1"}, {"productId", "p"}}), (json{{"error", SDKNdCom::kPayArgumentsMissing}}));
    EXPECT_FALSE(sdk.showToolBar());
    EXPECT_TRUE(host.calls().empty());
}

TEST_F(SDKNdComTest, HostEventsReachEveryCallbackUntilCleanup) {
    ASSERT_TRUE(sdk.init(1001, "appkey"));
    const auto inits = host.callsTo("common/SDKNdCom", "init");
    ASSERT_EQ(inits.size(), 1u);
    EXPECT_EQ(inits[0].args, (json{1001, "appkey"}));
    const auto listeners = host.callsTo("common/SDKNdCom", "registerScriptHandler");
    // init registers one native listener, and the bridge spreads its events over the named
    // callbacks added below.
    ASSERT_EQ(listeners.size(), 1u);
    ASSERT_EQ(listeners[0].callbacks.size(), 1u);

    std::vector<std::string> seen;
    sdk.addCallback("a", [&](const json& e) { seen.push_back("a:" + e.get<std::string>()); });
    sdk.addCallback("b", [&](const json& e) { seen.push_back("b:" + e.get<std::string>()); });
    listeners[0].callbacks[0]("login");
    sdk.removeCallback("a");
    listeners[0].callbacks[0]("pay");
    sdk.cleanup();
    // "b" is still registered when cleanup runs, so this event shows that cleanup itself silences
    // the callbacks, even if the host keeps calling.
    listeners[0].callbacks[0]("late");
    EXPECT_EQ(seen, (std::vector<std::string>{"a:login", "b:login", "b:pay"}));
    EXPECT_EQ(host.callsTo("common/SDKNdCom", "unregisterScriptHandler").size(), 1u);
}

TEST_F(SDKNdComTest, AnEventAfterTheBridgeIsGoneReachesNobody) {
    int seen = 0;
    {
        // The fixture's own bridge is never initialised here, so the single listener found below
        // belongs to this one.
        SDKNdCom gone{host};
        ASSERT_TRUE(gone.init(1001, "appkey"));
        gone.addCallback("a", [&](const json&) { ++seen; });
    }
    const auto listeners = host.callsTo("common/SDKNdCom", "registerScriptHandler");
    ASSERT_EQ(listeners.size(), 1u);
    ASSERT_EQ(listeners[0].callbacks.size(), 1u);
    listeners[0].callbacks[0]("login");  // the host still holds the listener
    EXPECT_EQ(seen, 0);
}

TEST_F(SDKNdComTest, AnswersAreReadAndRefusalsLogged) {
    for (const auto& [answer, state] : std::vector<std::pair<json, std::string>>{
             {0, "SDKNDCOM_NOT_LOGINED"}, {1, "SDKNDCOM_GUEST_LOGINED"}, {2, "SDKNDCOM_LOGINED"}}) {
        host.script("common/SDKNdCom", "getCurrentLoginState", engine::NativeResult{true, answer});
        EXPECT_EQ(sdk.getCurrentLoginState(), state);
    }
    // The host answers with JSON text, and the bridge hands back the parsed object.
    host.script("common/SDKNdCom", "getUserinfo", engine::NativeResult{true, R"({"uin":"9","nickName":"ann"})"});
    EXPECT_EQ(sdk.getUserinfo(), (json{{"uin", "9"}, {"nickName", "ann"}}));

    // A refused call yields nullopt, which stays distinct from a real "false", and the error code
    // goes to the log.
    host.script("common/SDKNdCom", "isLogined", engine::NativeResult{false, "E42"});
    EXPECT_EQ(sdk.isLogined(), std::nullopt);
    EXPECT_NE(console.find("SDKNdCom.isLogined() - call API failure, error code: E42"), std::string::npos);

    // On iOS the same operation names its arguments in one record.
    Device::shared().setPlatform("ios");
    host.clearCalls();
    EXPECT_TRUE(sdk.share("来玩", "a.png"));
    ASSERT_EQ(host.calls().size(), 1u);
    // The same bridge object now uses the class name without "common/" and sends a keyed object
    // where Android gets an array.
    EXPECT_EQ(lastCall().className, "SDKNdCom");
    EXPECT_EQ(lastCall().args, (json{{"message", "来玩"}, {"image", "a.png"}}));
}

}  // namespace
