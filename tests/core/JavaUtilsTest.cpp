/*
 * Runs the functions in utils against a desktop host that records each native call, and checks the
 * class, method, arguments and, for Android, the signature. The platform set on the shared Device
 * and the game.LoginThird flag decide whether a call is made, so each test sets them before it
 * calls anything. Answers travel the other way: a test scripts a result or queues one for later,
 * and the test clock then delivers the queued ones to the callbacks. The Device and game are
 * global and are reset around every test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "JavaUtils.h"
#include "engine/Device.h"
#include "engine/Log.h"
#include "engine/NativeHost.h"
#include "game.h"
#include "support/EngineTest.h"

using engine::Device;
using engine::NativeCall;
using engine::NativeResult;
using nlohmann::json;

namespace {

// Stands in expected argument lists wherever a callback is passed, so that a call carrying a
// function can still be compared as plain JSON.
constexpr const char* kCallback = NativeCall::kCallbackMark;
// JNI descriptor of a Java String. Signatures are built from it: "(" + kString + "III)V" is a
// method taking a String and three ints and returning nothing.
const std::string kString = "Ljava/lang/String;";

class JavaUtilsTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        resetGame();
        // Installed after the reset, so that the reset cannot undo it.
        game.nativeHost = &host;
        engine::log::setCapture(&console);
    }
    void TearDown() override {
        // The log writes into a member of this fixture, so it must let go of the string before the
        // fixture is destroyed.
        engine::log::setCapture(nullptr);
        resetGame();
        Device::shared().reset();
    }

    // Runs on the director's scheduler, which is why advancing the test clock delivers the answers
    // queued with answerLater.
    engine::DesktopNativeHost host{director.scheduler(), Device::shared()};
    std::string console;
};

// One expected host call. The call is kept as a function so that it runs only after the platform
// and the login flag are set, not while the table is being built.
struct HostCallCase {
    const char* what;
    std::function<void()> call;
    std::string className, method;
    json args;
    std::string signature;  // Android only
};

// The text and the comment differ on purpose for the checks: the SMS row expects the first, the
// WeChat rows the second, so mixing them up fails.
const json kShareRecord = {{"title", "炸金花"}, {"url", "http://x/y"}, {"text", "来玩"}, {"comment", "好玩"},
                           {"siteName", "site"}, {"imageUrl", ""}, {"imagePath", ""}, {"platformCode", 4}};

TEST_F(JavaUtilsTest, AndroidCallsReachTheHostAsListed) {
    // Android arguments are positional, so each expected value is a JSON array in the order of the
    // signature. showJavaToast("hi", 2) is expected as "hi", 2, 0, 0: the two values the caller
    // left out arrive as zeros, which fills the String and three ints of its signature.
    const std::vector<HostCallCase> cases = {
        {"topay", [] { utils::topay(R"({"goodsId":3})", nullptr); }, "com/qx/paysdk/QXPay", "pay",
         json::array({R"({"goodsId":3})", kCallback}), "(Ljava/lang/String;I)V"},
        {"openHelp", [] { utils::openHelp(); }, "com/qx/paysdk/QXPay", "openHelp", json::array(), "()V"},
        {"share", [] { utils::share(kShareRecord); }, "common/ShareSDKUtil", "share",
         json::array({kShareRecord.dump(), kCallback}), "(Ljava/lang/String;I)V"},
        {"threeLogin", [] { utils::threeLogin(nullptr); }, "com/brisko/wbx/GameActivity", "gameLogin",
         json::array({kCallback}), "(I)V"},
        {"androidPrint", [] { utils::androidPrint("line"); }, "com/brisko/wbx/GameActivity", "androidPrint",
         json::array({"line"}), "(Ljava/lang/String;)V"},
        {"copyByJava", [] { utils::copyByJava("QQ 800"); }, "common/Bridge", "copy", json::array({"QQ 800"}),
         "(Ljava/lang/String;)V"},
        {"copyByJava without text", [] { utils::copyByJava(); }, "common/Bridge", "copy", json::array({""}),
         "(Ljava/lang/String;)V"},
        {"showJavaToast", [] { utils::showJavaToast("hi", 2); }, "common/Bridge", "showJavaToast",
         json::array({"hi", 2, 0, 0}), "(" + kString + "III)V"},
        {"getDataTotalSize", [] { utils::getDataTotalSize(); }, "common/Bridge", "getDataTotalSize", json::array(),
         "()I"},
        {"getSdAvailableSize", [] { utils::getSdAvailableSize(); }, "common/Bridge", "getSdAvailableSize",
         json::array(), "()I"},
        {"setVibrate", [] { utils::setVibrate(); }, "common/Bridge", "setVibrate", json::array({200}), "(I)V"},
        {"getLocalIpAddress", [] { utils::getLocalIpAddress(); }, "common/Bridge", "getLocalIpAddress",
         json::array(), "()" + kString},
        {"getIpAddress", [] { utils::getIpAddress(); }, "common/Bridge", "getIpAddress", json::array(),
         "()" + kString},
    };
    // These calls need game.LoginThird to be "t", so they are kept apart and run after the flag is
    // set. threeLogin is in the first list because it reaches the host without that.
    const std::vector<HostCallCase> channelCases = {
        {"threeExit", [] { utils::threeExit(nullptr); }, "com/brisko/wbx/GameActivity", "gameExit",
         json::array({kCallback}), "(I)V"},
        {"pullUserData", [] { utils::pullUserData(R"({"user_id":5})"); }, "com/brisko/wbx/GameActivity", "gameUser",
         json::array({R"({"user_id":5})"}), "(Ljava/lang/String;)V"},
        {"bindingReLogin", [] { utils::bindingReLogin(nullptr); }, "com/brisko/wbx/GameActivity", "reLogin",
         json::array({kCallback}), "(I)V"},
    };
    Device::shared().setPlatform("android");
    auto run = [&](const std::vector<HostCallCase>& list) {
        for (const HostCallCase& c : list) {
            SCOPED_TRACE(c.what);
            host.clearCalls();
            c.call();
            // Guards the index below. Inside the lambda a failed ASSERT leaves only the lambda, so
            // the rest of that list is skipped while the test itself goes on.
            ASSERT_EQ(host.calls().size(), 1u);
            const NativeCall& call = host.calls()[0];
            EXPECT_EQ(call.platform, "android");
            EXPECT_EQ(call.className, c.className);
            EXPECT_EQ(call.method, c.method);
            EXPECT_EQ(call.args, c.args);
            EXPECT_EQ(call.signature, c.signature);
        }
    };
    run(cases);
    game.LoginThird = "t";
    run(channelCases);

    // Without the channel login only threeExit reaches the host, through the host's log.
    game.LoginThird = "f";
    for (const HostCallCase& c : channelCases) {
        SCOPED_TRACE(c.what);
        host.clearCalls();
        c.call();
        // An empty record passes too, so this holds both for functions that call nothing and for
        // the one that only logs.
        for (const NativeCall& call : host.calls()) EXPECT_EQ(call.method, "androidPrint");
    }
}

TEST_F(JavaUtilsTest, IOSCallsReachTheBridgeWithNamedArguments) {
    // Returns a function owning its own copy of the record, because the local one is gone by the
    // time the table row runs.
    auto shareCode = [](int code) {
        json record = kShareRecord;
        record["platformCode"] = code;
        return [record] { utils::share(record); };
    };
    // Derived from kShareRecord: tagName comes from siteName, description from comment, and the
    // empty imagePath is replaced by the logo. Codes 4 and 5 send the same link and differ only in
    // inScene, 0 for the chat and 1 for the moments.
    const json link = {{"url", "http://x/y"}, {"tagName", "site"}, {"title", "炸金花"},
                       {"description", "好玩"}, {"imagePath", "res/splash/logo.png"}};
    json chat = link, moments = link;
    chat["inScene"] = 0;
    moments["inScene"] = 1;
    const std::vector<HostCallCase> cases = {
        {"copy", [] { utils::copyByJava("QQ 800"); }, "iOSBridge", "copyToPasteBoard", {{"content", "QQ 800"}}, ""},
        {"copy without text", [] { utils::copyByJava(); }, "iOSBridge", "copyToPasteBoard", {{"content", ""}}, ""},
        {"share to WeChat chat", shareCode(4), "iOSBridge", "sendLinkURLToWeChat", chat, ""},
        {"share to WeChat moments", shareCode(5), "iOSBridge", "sendLinkURLToWeChat", moments, ""},
        {"share by SMS", shareCode(6), "iOSBridge", "sendSMS",
         {{"to", ""}, {"content", "来玩"}, {"callbackHandler", kCallback}}, ""},
    };
    Device::shared().setPlatform("ios");
    for (const HostCallCase& c : cases) {
        SCOPED_TRACE(c.what);
        host.clearCalls();
        c.call();
        ASSERT_EQ(host.calls().size(), 1u);
        const NativeCall& call = host.calls()[0];
        EXPECT_EQ(call.platform, "ios");
        EXPECT_EQ(call.className, c.className);
        EXPECT_EQ(call.method, c.method);
        EXPECT_EQ(call.args, c.args);
    }

    // QQ, QQ zone and Weibo are not shared on iOS; nor are the Android-only calls made.
    host.clearCalls();
    for (int code : {1, 2, 3}) shareCode(code)();
    utils::topay("{}", nullptr);
    utils::openHelp();
    utils::androidPrint("x");
    utils::setVibrate();
    EXPECT_EQ(utils::getDataTotalSize(), 0);
    EXPECT_TRUE(host.calls().empty());

    // A failed bridge result has to show up in the log, which the fixture captures in console.
    host.script("iOSBridge", "sendLinkURLToWeChat", NativeResult{false, nullptr});
    shareCode(4)();
    EXPECT_NE(console.find("sendLinkURLToWeChat with session fail"), std::string::npos);
}

TEST_F(JavaUtilsTest, OffThePlatformNothingReachesTheHostAndWaitingCallersAreAnsweredAtOnce) {
    for (const char* platform : {"linux", "ios"}) {
        SCOPED_TRACE(platform);
        Device::shared().setPlatform(platform);
        host.clearCalls();
        game.LoginThird = "t";  // only Android has a channel login

        // Every answer is stored, not just the last, so a callback that runs twice fails the
        // comparison as surely as one that never runs.
        std::vector<std::optional<std::string>> login, exit;
        bool paid = false;
        utils::threeLogin([&](const std::optional<std::string>& a) { login.push_back(a); });
        utils::threeExit([&](const std::optional<std::string>& a) { exit.push_back(a); });
        utils::topay("{}", [&](const std::optional<std::string>&) { paid = true; });
        utils::pullUserData("{}");
        utils::bindingReLogin(nullptr);
        utils::showJavaToast("x");
        EXPECT_EQ(utils::getLocalIpAddress(), "");
        // Gives any scheduled answer time to arrive before the checks, so that a late payment
        // answer or a second login answer would be noticed.
        clock.advance(1);

        EXPECT_EQ(login, std::vector<std::optional<std::string>>{std::nullopt});
        EXPECT_EQ(exit, std::vector<std::optional<std::string>>{std::nullopt});
        EXPECT_FALSE(paid);
        EXPECT_TRUE(host.calls().empty());
        EXPECT_EQ(console.find("not support"), std::string::npos);
    }
}

TEST_F(JavaUtilsTest, ThreeExitWithoutTheChannelLoginLogsOnTheHostAndAnswersAtOnce) {
    Device::shared().setPlatform("android");
    std::vector<std::optional<std::string>> answers;
    utils::threeExit([&](const std::optional<std::string>& a) { answers.push_back(a); });

    // The clock has not moved since the call, so the answer must have been given inside threeExit
    // itself.
    EXPECT_EQ(answers, std::vector<std::optional<std::string>>{std::nullopt});
    ASSERT_EQ(host.calls().size(), 1u);
    EXPECT_EQ(host.calls()[0].method, "androidPrint");
    EXPECT_EQ(host.calls()[0].args, json::array({"threeExit为空"}));
}

TEST_F(JavaUtilsTest, HostAnswersArriveLaterAsTexts) {
    Device::shared().setPlatform("android");
    game.LoginThird = "t";
    std::vector<std::optional<std::string>> pay, login, exit;
    utils::topay(R"({"goodsId":3})", [&](const std::optional<std::string>& a) { pay.push_back(a); });
    utils::threeLogin([&](const std::optional<std::string>& a) { login.push_back(a); });
    utils::threeExit([&](const std::optional<std::string>& a) { exit.push_back(a); });
    EXPECT_TRUE(pay.empty() && login.empty() && exit.empty());

    // The first argument is the position of the call in the host's record: topay is 0, threeLogin
    // 1 and threeExit 2. Reordering the calls above would send the answers to the wrong callbacks.
    // Each is due after 0.5 s, within the one second advanced below.
    host.answerLater(0, R"({"status":0})", 0.5);
    host.answerLater(1, R"({"externid":"e1"})", 0.5);
    host.answerLater(2, "true", 0.5);
    clock.advance(1);
    EXPECT_EQ(pay, std::vector<std::optional<std::string>>{R"({"status":0})"});
    EXPECT_EQ(login, std::vector<std::optional<std::string>>{R"({"externid":"e1"})"});
    EXPECT_EQ(exit, std::vector<std::optional<std::string>>{"true"});
}

TEST_F(JavaUtilsTest, WholeNumberAndTextQueriesFallBackWhenTheHostGivesNothing) {
    Device::shared().setPlatform("android");
    EXPECT_EQ(utils::getDataTotalSize(), 0);  // answered without a value
    EXPECT_EQ(utils::getIpAddress(), "");
    host.script("common/Bridge", "getDataTotalSize", NativeResult{true, 4096});
    host.script("common/Bridge", "getIpAddress", NativeResult{true, "10.0.0.2"});
    // A failed result that still carries a value: the 77 must be ignored and the query must return
    // 0.
    host.script("common/Bridge", "getSdAvailableSize", NativeResult{false, 77});
    EXPECT_EQ(utils::getDataTotalSize(), 4096);
    EXPECT_EQ(utils::getIpAddress(), "10.0.0.2");
    EXPECT_EQ(utils::getSdAvailableSize(), 0);
}

}  // namespace
