/*
 * Checks how native, bridge and device calls reach the platform, with a desktop host that records
 * calls and plays back answers. A test sets the platform and the host's info or scripts, makes the
 * call, then compares the recorded class, method, arguments and signature, or the value handed
 * back. Game, device, platform and log capture are shared across the process, so the fixture sets
 * them before each test and clears them afterwards.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/Device.h"
#include "engine/FileUtils.h"
#include "engine/Log.h"
#include "engine/NativeHost.h"
#include "framework_extend/native.h"
#include "game.h"
#include "support/EngineTest.h"

using engine::Device;
using engine::NativeArgs;
using engine::NativeRecord;
using engine::NativeResult;
using nlohmann::json;

namespace {

class NativeTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        resetGame();
        device::reset();
        // Set after resetGame, so the reset cannot undo it.
        game.nativeHost = &host;
        Device::shared().setPlatform("android");
        engine::log::setCapture(&console);
    }
    void TearDown() override {
        // The log holds a pointer to console, a member of this fixture, so it is detached while
        // that string still exists.
        engine::log::setCapture(nullptr);
        resetGame();
        device::reset();
        Device::shared().reset();
    }

    // Returns the latest recorded call after noting a failure if there was not exactly one. ASSERT
    // cannot be used in a function that returns a value, so an empty static call stands in and the
    // caller's own checks can go on.
    const engine::NativeCall& onlyCall() {
        EXPECT_EQ(host.calls().size(), 1u);
        static const engine::NativeCall none;
        return host.calls().empty() ? none : host.calls().back();
    }

    engine::DesktopNativeHost host{director.scheduler(), Device::shared()};
    std::string console;
};

TEST_F(NativeTest, AndroidCallsFollowTheClassAndSignatureConvention) {
    // The first fields are what the caller passes; those starting with host are what the host must
    // have recorded.
    struct Case {
        const char* what;
        std::string className, method;
        native::Arguments args;
        std::vector<std::string> order;
        std::string signature;
        std::string hostClass;
        json hostArgs;
        std::string hostSignature;
    };
    // The JNI descriptor of a Java string. In the short form a plain S stands for it, so "(S)S"
    // arrives as "(Ljava/lang/String;)Ljava/lang/String;".
    const std::string str = "Ljava/lang/String;";
    // The rows fix three rules. A class name without a slash gets "common/" in front. S is spelled
    // out only while the signature names no class: "(SSSI)V" gains three string descriptors, but
    // "(Ljava/lang/Object;S)V" keeps its S, which in JNI means a short. A record is laid out by
    // its order list: with {"a", "b"} and only b = 2 present, the host sees [null, 2].
    const std::vector<Case> cases = {
        {"short class name gets the host package", "Bridge", "getMetaData", NativeArgs{"VerType"}, {}, "(S)S",
         "common/Bridge", json::array({"VerType"}), "(" + str + ")" + str},
        {"full class path unchanged", "common/ActivityBridge", "pickImage", {}, {}, "()V", "common/ActivityBridge",
         json::array(), "()V"},
        {"every S of a short signature spelled out", "Bridge", "sendSMS", NativeArgs{"10086", "hi", "", 0}, {},
         "(SSSI)V", "common/Bridge", json::array({"10086", "hi", "", 0}), "(" + str + str + str + "I)V"},
        {"a signature naming a class is used as written", "Bridge", "copy", NativeArgs{"x"}, {},
         "(Ljava/lang/String;)V", "common/Bridge", json::array({"x"}), "(Ljava/lang/String;)V"},
        {"an S beside a named class stays", "Bridge", "mixed", NativeArgs{"a", 1}, {}, "(Ljava/lang/Object;S)V",
         "common/Bridge", json::array({"a", 1}), "(Ljava/lang/Object;S)V"},
        {"no signature: the platform derives one", "Bridge", "vibrator", NativeArgs{200}, {}, "", "common/Bridge",
         json::array({200}), ""},
        {"a record goes in the order of its order list", "Bridge", "sendSMS",
         NativeRecord{{"isMask", 0}, {"content", "hi"}, {"num", "10086"}, {"maskNumber", ""}},
         {"num", "content", "maskNumber", "isMask"}, "(SSSI)V", "common/Bridge", json::array({"10086", "hi", "", 0}),
         "(" + str + str + str + "I)V"},
        {"a name the record lacks passes null", "Bridge", "pair", NativeRecord{{"b", 2}}, {"a", "b"}, "(II)V",
         "common/Bridge", json::array({nullptr, 2}), "(II)V"},
        {"a record without an order list passes its values", "Bridge", "one", NativeRecord{{"only", "v"}}, {},
         "(S)V", "common/Bridge", json::array({"v"}), "(" + str + ")V"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the calls of earlier rows would pile up and onlyCall would fail from the
        // second row on.
        host.clearCalls();
        auto result = native::callStaticMethod(c.className, c.method, c.args, c.order, c.signature);
        ASSERT_TRUE(result.has_value());
        const engine::NativeCall& call = onlyCall();
        EXPECT_EQ(call.platform, "android");
        EXPECT_EQ(call.className, c.hostClass);
        EXPECT_EQ(call.method, c.method);
        EXPECT_EQ(call.args, c.hostArgs);
        EXPECT_EQ(call.signature, c.hostSignature);
    }
}

TEST_F(NativeTest, AndroidCallAnswersTheHostsResultAndFailsWithoutAHost) {
    // With no script in place, the host answers getChannelId from this info.
    host.setHostInfo({{"channelId", 7}});
    auto answered = native::callStaticMethod("Bridge", "getChannelId", {}, {}, "()I");
    ASSERT_TRUE(answered);
    EXPECT_TRUE(answered->ok);
    EXPECT_EQ(answered->value, 7);

    // The info still says 7, so this also shows that a script wins over it.
    host.script("common/Bridge", "getChannelId", NativeResult{false, nullptr});
    EXPECT_FALSE(native::callStaticMethod("Bridge", "getChannelId", {}, {}, "()I")->ok);

    // On Android a missing host gives a result whose ok is false, not an empty optional; the empty
    // one is kept for other platforms.
    game.nativeHost = nullptr;
    auto none = native::callStaticMethod("Bridge", "getChannelId", {}, {}, "()I");
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->ok);
}

TEST_F(NativeTest, OffAndroidACallPrintsItsLineAndReachesNoHost) {
    for (const char* platform : {"ios", "linux"}) {
        SCOPED_TRACE(platform);
        Device::shared().setPlatform(platform);
        console.clear();
        host.clearCalls();

        EXPECT_FALSE(native::callStaticMethod("Bridge", "getChannelId", {}, {}, "()I").has_value());
        // The line carries the class name as the caller wrote it, without "common/". Searching for
        // the text leaves room for whatever the log puts around it.
        EXPECT_NE(console.find(std::string("Bridge:getChannelId not support this platform: ") + platform),
                  std::string::npos)
            << console;

        // The bridge table and exitApp are empty here: no line, no call.
        console.clear();
        // Unlike callStaticMethod, these must stay silent off Android, so both the host's calls
        // and the console are checked.
        bridge::registerEventHandler("SEND_SMS", [](const std::string&) {});
        bridge::unregisterEventHandler("SEND_SMS");
        bridge::exitApp();
        native::exitApp(1);
        EXPECT_TRUE(host.calls().empty());
        EXPECT_EQ(console.find("not support"), std::string::npos);
    }
}

TEST_F(NativeTest, ExitAppPassesAWholeNumberAndTheAppVersionIsKnownOffIOS) {
    // Only numbers get through, cut down to a whole number: 1.9 becomes 1, not 2. Text, null and
    // true all become 0, even "1".
    const std::vector<std::pair<json, int>> flags = {{1.9, 1}, {0, 0}, {"1", 0}, {nullptr, 0}, {true, 0}};
    for (const auto& [given, passed] : flags) {
        SCOPED_TRACE(given.dump());
        host.clearCalls();
        native::exitApp(given);
        const engine::NativeCall& call = onlyCall();
        EXPECT_EQ(call.className, "common/Bridge");
        EXPECT_EQ(call.method, "exitApp");
        // The signature declares a boolean (Z) while the argument travels as a whole number.
        EXPECT_EQ(call.signature, "(Z)V");
        EXPECT_EQ(call.args, json::array({passed}));
    }

    EXPECT_EQ(native::getAppVersion(), "1.0.0");
    Device::shared().setPlatform("linux");
    EXPECT_EQ(native::getAppVersion(), "1.0.0");
    Device::shared().setPlatform("ios");
    EXPECT_EQ(native::getAppVersion(), std::nullopt);
}

TEST_F(NativeTest, DeviceQueriesTellAFailedCallFromAnAnswerWithoutAValue) {
    using Query = std::function<json()>;
    // Turns an optional into json so one table can hold text and numbers. "<nothing>" marks an
    // empty optional and keeps it apart from an empty string or 0.
    auto text = [](std::optional<std::string> v) { return v ? json(*v) : json("<nothing>"); };
    auto number = [](std::optional<int> v) { return v ? json(*v) : json("<nothing>"); };
    struct Case {
        const char* what;
        std::string method;  // the host method scripted on common/Bridge
        NativeResult answer;
        Query query;
        json expected;
    };
    // A failed call, a call that worked but brought no value, and one that brought an empty
    // string: each query may treat these three differently.
    const NativeResult failed{false, nullptr};
    const NativeResult noValue{true, nullptr};
    const NativeResult empty{true, ""};
    // A failed channel query gives 0, while a missing value gives nothing. Empty metadata and an
    // empty IMSI count as nothing, but an empty IMEI or MAC address is passed on. The model falls
    // back to the product name when the answer fails, is empty or consists of digits alone, so
    // "2201117" becomes "dipper".
    const std::vector<Case> cases = {
        {"channel of a failed call", "getChannelId", failed, [&] { return number(device::getChannelId()); }, 0},
        {"channel answered without a value", "getChannelId", noValue, [&] { return number(device::getChannelId()); },
         "<nothing>"},
        {"channel answered", "getChannelId", {true, 12}, [&] { return number(device::getChannelId()); }, 12},
        {"metadata empty", "getMetaData", empty, [&] { return text(device::getMetaData("VerType")); }, "<nothing>"},
        {"metadata failed", "getMetaData", failed, [&] { return text(device::getMetaData("VerType")); },
         "<nothing>"},
        {"metadata", "getMetaData", {true, "w"}, [&] { return text(device::getMetaData("VerType")); }, "w"},
        {"imsi empty", "getImsi", empty, [&] { return text(device::getImsi()); }, "<nothing>"},
        {"imei empty stays", "getImei", empty, [&] { return text(device::getImei()); }, ""},
        {"imei failed", "getImei", failed, [&] { return text(device::getImei()); }, "<nothing>"},
        {"mac empty stays", "getMacAddr", empty, [&] { return text(device::getMacAddr()); }, ""},
        {"version name", "getVersionName", {true, "1.1.2"}, [&] { return text(device::getAppVersion()); }, "1.1.2"},
        {"open udid", "getOpenUDID", {true, "u-1"}, [&] { return text(device::getOpenUDID()); }, "u-1"},
        {"model", "getDeviceModel", {true, "MI 8"}, [&] { return text(device::getDeviceModel()); }, "MI 8"},
        {"model of digits only", "getDeviceModel", {true, "2201117"}, [&] { return text(device::getDeviceModel()); },
         "dipper"},
        {"model empty", "getDeviceModel", empty, [&] { return text(device::getDeviceModel()); }, "dipper"},
        {"model failed", "getDeviceModel", failed, [&] { return text(device::getDeviceModel()); }, "dipper"},
    };
    // The product name is the model's fallback. It must outlast clearScripts in the loop, because
    // the last three rows rely on it.
    host.setHostInfo({{"device", {{"product", "dipper"}}}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the previous row's script so that one answer cannot leak into the next query.
        host.clearScripts();
        host.script("common/Bridge", c.method, c.answer);
        EXPECT_EQ(c.query(), c.expected);
    }

    host.clearScripts();
    host.clearCalls();
    // No script is left here, so the level comes from the host info. The battery is asked for on
    // its own class, not on common/Bridge.
    host.setHostInfo({{"battery", 55}});
    EXPECT_EQ(device::getBattery(), 55);
    EXPECT_EQ(onlyCall().className, "common/BatteryBridge");
    EXPECT_EQ(onlyCall().signature, "()I");

    // Off Android every query is a failed call.
    Device::shared().setPlatform("ios");
    // The same 0 and empty optional that a failed host call gives on Android.
    EXPECT_EQ(device::getChannelId(), 0);
    EXPECT_EQ(device::getImei(), std::nullopt);
}

TEST_F(NativeTest, OperatorComesFromTheImsi) {
    // The operator is recognised by a digit group that may stand anywhere in the IMSI: "99946001"
    // contains 46001 and gives 2, though it does not begin with it. 46003 gives 3. An absent,
    // empty or unrecognised IMSI gives 1, the same answer as 46000 and 46002.
    const std::vector<std::pair<json, int>> cases = {
        {nullptr, 1}, {"", 1}, {"460001234", 1}, {"460021234", 1},
        {"460011234", 2}, {"460031234", 3}, {"310260001", 1}, {"99946001", 2},
    };
    for (const auto& [imsi, isp] : cases) {
        SCOPED_TRACE(imsi.dump());
        // Each row scripts the same method again, and the newest script is the one that counts.
        host.script("common/Bridge", "getImsi", NativeResult{true, imsi});
        EXPECT_EQ(device::getISP(), isp);
    }
}

TEST_F(NativeTest, SendSmsReportsTheHostsEventOnceAndRemovesItsHandler) {
    std::vector<bool> reports;
    // The return value tells only that the message was handed over; whether it was sent arrives
    // later through the callback.
    EXPECT_TRUE(device::sendSMS("10086", "cx", [&](bool sent) { reports.push_back(sent); }));

    const auto registered = host.callsTo("common/Bridge", "registerEventHandler");
    ASSERT_EQ(registered.size(), 1u);
    EXPECT_EQ(registered[0].signature, "(Ljava/lang/String;I)V");
    // A function cannot be stored as json, so the recorded arguments show a mark in its place.
    EXPECT_EQ(registered[0].args, json::array({"SEND_SMS", engine::NativeCall::kCallbackMark}));
    const auto sent = host.callsTo("common/Bridge", "sendSMS");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].signature, "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;I)V");
    // The caller gives only number and text; the empty string and the 0 are filled in by sendSMS.
    EXPECT_EQ(sent[0].args, json::array({"10086", "cx", "", 0}));
    // The handler has to stay registered until the event comes, or the report would be lost.
    EXPECT_TRUE(host.callsTo("common/Bridge", "unregisterEventHandler").empty());

    // Two events are queued, the second 0.1 seconds after the first. Advancing by 0.5 covers both,
    // yet only "fail" may be reported, because the first event also takes the handler away.
    host.answerLater(0, "fail");
    host.answerLater(0, "success", 0.1);
    clock.advance(0.5);
    EXPECT_EQ(reports, std::vector<bool>({false}));
    const auto removed = host.callsTo("common/Bridge", "unregisterEventHandler");
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].args, json::array({"SEND_SMS"}));
    EXPECT_EQ(removed[0].signature, "(Ljava/lang/String;)V");

    // When the host fails the sendSMS call itself, the answer is false at once, here without a
    // callback to tell.
    host.script("common/Bridge", "sendSMS", NativeResult{false, nullptr});
    EXPECT_FALSE(device::sendSMS("10086", "cx", nullptr));
}

TEST_F(NativeTest, FoldersAndIdentityByPlatform) {
    // The folder that the queries below fall back to.
    const std::string writable = engine::FileUtils::shared().writablePath();

    host.setHostInfo({{"device", {{"externalStorage", "/storage/emulated/0"}, {"deviceId", "udid-7"}}}});
    // The app's own folder is added to the storage root, with a closing slash.
    EXPECT_EQ(device::ExternalStorageDirectory(), "/storage/emulated/0/tirnel/");
    EXPECT_EQ(device::getDeviceID(), "udid-7");
    // An empty root must not turn into "/tirnel/" at the top of the file system, so the writable
    // folder is used, as it is when the call fails.
    host.setHostInfo({{"device", {{"externalStorage", ""}}}});
    EXPECT_EQ(device::ExternalStorageDirectory(), writable);
    host.script("common/Bridge", "getExternalStorageDirectory", NativeResult{false, nullptr});
    EXPECT_EQ(device::ExternalStorageDirectory(), writable);

    // Off Android the storage, documents and cache folders are all the writable folder.
    Device::shared().setPlatform("linux");
    EXPECT_EQ(device::ExternalStorageDirectory(), writable);
    EXPECT_EQ(device::documentsPath(), writable);
    EXPECT_EQ(device::cachePath(), writable);
    EXPECT_EQ(device::id(), "10000008767623");
    Device::shared().setPlatform("android");
    EXPECT_EQ(device::id(), "10000008767623");  // kept from the first time it was asked
}

}  // namespace
