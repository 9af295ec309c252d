/*
 * Checks how DesktopNativeHost stands in for the Android and iOS bridges on a desktop. The
 * platform set on the shared Device decides which bridge has built-in answers; their values come
 * from a host file, from setHostInfo or from defaults, and a script takes precedence over them.
 * Calls are recorded with their arguments, while callbacks are answered later through the
 * scheduler, so a test makes the call, checks that nothing has come yet and then updates the
 * scheduler. Since the Device is shared by the whole process, each test has to leave it reset.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Device.h"
#include "engine/NativeHost.h"
#include "engine/Scheduler.h"

using engine::DesktopNativeHost;
using engine::Device;
using engine::NativeArgs;
using engine::NativeRecord;
using engine::NativeResult;
using nlohmann::json;

namespace {

class NativeHostTest : public ::testing::Test {
protected:
    // The platform is set on a process-wide object, so without this reset the next test would
    // start on the platform this one chose.
    ~NativeHostTest() override { Device::shared().reset(); }

    // The process id in the name keeps test programs running side by side from overwriting each
    // other's file. A second call in one test writes the same path again, so there is one file to
    // remove at the end.
    std::string writeHostFile(const std::string& text) {
        path_ = std::filesystem::temp_directory_path() / ("host_" + std::to_string(::getpid()) + ".json");
        // The unnamed stream is closed at the end of this statement, so the text is on disk before
        // the path is handed out.
        std::ofstream(path_) << text;
        return path_.string();
    }
    void TearDown() override {
        // The path stays empty in tests that wrote no file, and then there is nothing to remove.
        if (!path_.empty()) std::filesystem::remove(path_);
    }

    engine::Scheduler scheduler;
    // Built from the scheduler, which therefore has to be declared above it.
    DesktopNativeHost host{scheduler, Device::shared()};

private:
    std::filesystem::path path_;
};

TEST_F(NativeHostTest, AnswersFromTheHostFileAccordingToThePlatformSetting) {
    ASSERT_TRUE(host.loadHostFile(writeHostFile(R"({
        "channelId": 7, "versionName": "1.1.3",
        "metaData": {"VerType": "w", "LoginThird": "t", "ThirdLoginUrl": "qx"},
        "device": {"imei": "imei-1", "model": "Pixel"},
        "battery": 55
    })")));

    struct Case {
        const char* platform;
        bool ios;  // which bridge is called
        std::string className, method, signature;
        json arg;  // the one argument (Android) or the "key" (iOS); null for none
        bool ok;
        json value;
    };
    // A JNI signature: one String in, a String out. In the same notation "()I" takes nothing and
    // returns an int.
    const std::string str = "(Ljava/lang/String;)Ljava/lang/String;";
    // The last four rows pair a platform with a bridge it does not have: desktop Linux has
    // neither, iOS lacks the Android one and Android the iOS one. The same calls succeed further
    // up on the right platform.
    const std::vector<Case> cases = {
        {"android", false, "common/Bridge", "getChannelId", "()I", nullptr, true, 7},
        {"android", false, "common/Bridge", "getMetaData", str, "VerType", true, "w"},
        {"android", false, "common/Bridge", "getMetaData", str, "LoginThird", true, "t"},
        {"android", false, "common/Bridge", "getMetaData", str, "ThirdLoginUrl", true, "qx"},
        {"android", false, "common/Bridge", "getMetaData", str, "PayThird", true, "f"},  // default kept
        {"android", false, "common/Bridge", "getMetaData", str, "Unknown", true, nullptr},
        {"android", false, "common/Bridge", "getVersionName", "()Ljava/lang/String;", nullptr, true, "1.1.3"},
        {"android", false, "common/Bridge", "getImei", "()Ljava/lang/String;", nullptr, true, "imei-1"},
        {"android", false, "common/Bridge", "getImsi", "()Ljava/lang/String;", nullptr, true, ""},
        {"android", false, "common/BatteryBridge", "getBattery", "()I", nullptr, true, 55},
        {"android", false, "common/Bridge", "setVibrate", "(I)V", 200, true, nullptr},
        {"ios", true, "iOSBridge", "getNativeInfo", "", "ChannelID", true, 7},
        {"ios", true, "iOSBridge", "getNativeInfo", "", "VerType", true, "w"},
        {"ios", true, "iOSBridge", "getNativeInfo", "", "CFBundleShortVersionString", true, "1.1.3"},
        {"linux", false, "common/Bridge", "getChannelId", "()I", nullptr, false, nullptr},
        {"linux", true, "iOSBridge", "getNativeInfo", "", "ChannelID", false, nullptr},
        {"ios", false, "common/Bridge", "getChannelId", "()I", nullptr, false, nullptr},
        {"android", true, "iOSBridge", "getNativeInfo", "", "VerType", false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.platform) + " " + c.className + "." + c.method + " " + c.arg.dump());
        Device::shared().setPlatform(c.platform);
        NativeResult r;
        if (c.ios) {
            // The iOS bridge takes one record of named values, where the Android one takes a list
            // by position plus a signature.
            r = host.callStaticMethod(c.className, c.method, NativeRecord{{"key", c.arg}});
        } else {
            // A null argument means an empty list here, not a list holding one null.
            r = host.callStaticMethod(c.className, c.method, c.arg.is_null() ? NativeArgs{} : NativeArgs{c.arg},
                                      c.signature);
        }
        EXPECT_EQ(r.ok, c.ok);
        // A refused call is judged by its flag alone; its value is not compared.
        if (c.ok) {
            EXPECT_EQ(r.value, c.value);
        }
    }

    // Every call is recorded with the bridge it went through and its arguments.
    ASSERT_EQ(host.calls().size(), cases.size());
    // The indices follow the table: 1 is its second row, the VerType lookup, and 11 is the first
    // iOS row. A row inserted above them shifts both.
    const auto& meta = host.calls()[1];
    EXPECT_EQ(meta.platform, "android");
    EXPECT_EQ(meta.signature, str);
    EXPECT_EQ(meta.args, json::array({"VerType"}));
    const auto& info = host.calls()[11];
    EXPECT_EQ(info.platform, "ios");
    EXPECT_EQ(info.args, (json{{"key", "ChannelID"}}));
    // Rows 1 to 5 of the table, including the lookup of an unknown name, which is recorded like
    // the others.
    EXPECT_EQ(host.callsTo("common/Bridge", "getMetaData").size(), 5u);
}

TEST_F(NativeHostTest, UnreadableHostFileKeepsTheDesktopDefaults) {
    // The first text does not parse; the second is valid JSON but an array, where an object is
    // needed.
    for (const std::string& text : {std::string("{not json"), std::string("[1, 2]")}) {
        EXPECT_FALSE(host.loadHostFile(writeHostFile(text))) << text;
    }
    EXPECT_FALSE(host.loadHostFile("/nonexistent/host.json"));
    // A folder of that name is no host file: the start goes on with the defaults.
    const auto folder = std::filesystem::temp_directory_path() / ("host_dir_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "host.json");
    EXPECT_FALSE(host.loadHostFile((folder / "host.json").string()));
    std::filesystem::remove_all(folder);
    Device::shared().setPlatform("android");
    EXPECT_EQ(host.callStaticMethod("common/Bridge", "getChannelId", {}, "()I").value, 1);
    // The signature differs from the one used in the table above, yet the lookup is answered: the
    // method name and argument are enough here.
    EXPECT_EQ(host.callStaticMethod("common/Bridge", "getMetaData", {"VerType"}, "(S)S").value, "n");
    EXPECT_EQ(host.callStaticMethod("common/Bridge", "getOpenUDID", {}, "()S").value, "10000008767623");

    // A member of the wrong type answers nothing rather than breaking the call.
    host.setHostInfo(json{{"metaData", "oops"}});
    auto r = host.callStaticMethod("common/Bridge", "getMetaData", {"VerType"}, "(S)S");
    // The call itself succeeds and only its value is null, the same answer an unknown name gets.
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.value.is_null());
}

TEST_F(NativeHostTest, CallbackArgumentsAreRecordedAndAnsweredLaterOnTheFrameLoop) {
    Device::shared().setPlatform("android");
    std::vector<json> answers;
    engine::NativeCallback onPay = [&](const json& a) { answers.push_back(a); };
    auto r = host.callStaticMethod("com/qx/paysdk/QXPay", "pay", {R"({"goodsId":3})", onPay},
                                   "(Ljava/lang/String;I)V");
    EXPECT_TRUE(r.ok);
    ASSERT_EQ(host.calls().size(), 1u);
    // A function cannot be stored as JSON, so the recorded arguments hold a mark in its place and
    // the function itself goes into the call's callbacks.
    EXPECT_EQ(host.calls()[0].args, json::array({R"({"goodsId":3})", engine::NativeCall::kCallbackMark}));
    ASSERT_EQ(host.calls()[0].callbacks.size(), 1u);

    host.answerLater(0, R"({"status":1})", 0.5);
    // The answer is due after 0.5: 0.4 is too early, and the next step brings the total to 0.6.
    scheduler.update(0.4);
    EXPECT_TRUE(answers.empty());
    scheduler.update(0.2);
    // The answer arrives as the string it was given as, not parsed into an object.
    EXPECT_EQ(answers, std::vector<json>{R"({"status":1})"});

    // A scripted answer with a later callback, on iOS with a callback in the record.
    Device::shared().setPlatform("ios");
    // The result is what the call returns at once; the record after it goes to the callback 0.2
    // later.
    host.script("iOSBridge", "startAliPayment", NativeResult{true, nullptr}, json{{"resultStatus", "9000"}}, 0.2);
    // An empty optional means the callback has not run, which a plain json could not tell from a
    // null answer.
    std::optional<json> ali;
    host.callStaticMethod("iOSBridge", "startAliPayment",
                          {{"orderInfo", "x"}, {"callbackHandler", [&](const json& a) { ali = a; }}});
    // In a record the mark stands under the callback's own name instead of at a position.
    EXPECT_EQ(host.calls().back().args["callbackHandler"], engine::NativeCall::kCallbackMark);
    EXPECT_FALSE(ali) << "the later answer never comes inside the call";
    scheduler.update(0.25);
    ASSERT_TRUE(ali);
    EXPECT_EQ((*ali)["resultStatus"], "9000");
}

TEST_F(NativeHostTest, ThePickersHandBackThePickedImageOnTheNextFrame) {
    std::vector<json> answers;
    engine::NativeCallback picked = [&](const json& a) { answers.push_back(a); };
    Device::shared().setPlatform("android");
    host.callStaticMethod("common/Bridge", "showPicker", {picked}, "(I)V");
    scheduler.update(0.1);
    EXPECT_TRUE(answers.empty()) << "no picked image: the picker was cancelled";

    host.setHostInfo({{"pickedImage", "/tmp/face.jpg"}});
    // Both Android bridges offer the picker, so two equal answers are expected.
    for (const char* bridge : {"common/Bridge", "common/ActivityBridge"})
        host.callStaticMethod(bridge, "showPicker", {picked}, "(I)V");
    EXPECT_TRUE(answers.empty()) << "never inside the call";
    // A step of zero is enough: the answer waits for the next update, not for time to pass.
    scheduler.update(0);
    ASSERT_EQ(answers.size(), 2u);
    // Android hands back a string with JSON text in it, which has to be parsed; iOS below hands
    // back the object itself.
    EXPECT_EQ(json::parse(answers[0].get<std::string>()), json({{"filepath", "/tmp/face.jpg"}}));
    EXPECT_EQ(answers[1], answers[0]);

    answers.clear();
    Device::shared().setPlatform("ios");
    host.callStaticMethod("iOSBridge", "chooseImage",
                          {{"filePath", "/w/icon7.jpg"}, {"imageSize", 200}, {"callbackHandler", picked}});
    scheduler.update(0);
    // The path is that of the picked image, not the "filePath" sent with the request.
    EXPECT_EQ(answers, std::vector<json>{json({{"result", 1}, {"filePath", "/tmp/face.jpg"}})});

    answers.clear();
    Device::shared().setPlatform("linux");
    host.callStaticMethod("iOSBridge", "chooseImage", {{"callbackHandler", picked}});
    scheduler.update(0);
    EXPECT_TRUE(answers.empty()) << "no picker off the phones";
}

TEST_F(NativeHostTest, ScriptsReplaceBuiltInAnswersOnAnyPlatform) {
    Device::shared().setPlatform("android");
    // A script can also make a call fail that the platform would otherwise answer.
    host.script("common/Bridge", "getChannelId", NativeResult{false, nullptr});
    EXPECT_FALSE(host.callStaticMethod("common/Bridge", "getChannelId", {}, "()I").ok);

    // A script may be a function that sees the call. It gives "12345" only for the expected
    // signature, so the check below also shows that the signature reaches it.
    host.script("common/Bridge", "getDeviceModel", [](const engine::NativeCall& call) {
        return NativeResult{true, call.signature == "()Ljava/lang/String;" ? "12345" : "?"};
    });
    EXPECT_EQ(host.callStaticMethod("common/Bridge", "getDeviceModel", {}, "()Ljava/lang/String;").value, "12345");

    Device::shared().setPlatform("linux");
    // Linux has no iOS bridge, yet the scripted method answers; once the scripts are cleared, the
    // same call is refused again.
    host.script("iOSBridge", "getDeviceName", NativeResult{true, "iPhone of test"});
    EXPECT_EQ(host.callStaticMethod("iOSBridge", "getDeviceName", {}).value, "iPhone of test");

    host.clearScripts();
    EXPECT_FALSE(host.callStaticMethod("iOSBridge", "getDeviceName", {}).ok);
}

TEST_F(NativeHostTest, IosKeyChainKeepsWhatWasStoredAndEmptyKeysAreRefused) {
    Device::shared().setPlatform("ios");
    auto get = [&] { return host.callStaticMethod("iOSBridge", "getDataInKeyChain", {{"key", "UDID_KEY"}}); };
    EXPECT_TRUE(get().ok);
    // A key that was never stored is a successful call with a null value, not a failure.
    EXPECT_TRUE(get().value.is_null());
    EXPECT_TRUE(host.callStaticMethod("iOSBridge", "setDataInKeyChain", {{"key", "UDID_KEY"}, {"value", "abc123"}}).ok);
    EXPECT_EQ(get().value, "abc123");
    // The record has a value but no key to store it under, so the call is refused.
    EXPECT_FALSE(host.callStaticMethod("iOSBridge", "setDataInKeyChain", {{"value", "lost"}}).ok);
}

// Does without the fixture because the host has to be destroyed while the scheduler lives on; the
// inner block ends the host's life with an answer still waiting.
TEST(NativeHostLifetime, AnswersScheduledByAHostThatIsGoneNeverRun) {
    engine::Scheduler scheduler;
    int calls = 0;
    {
        DesktopNativeHost host(scheduler, Device::shared());
        Device::shared().setPlatform("android");
        host.script("com/brisko/wbx/GameActivity", "gameLogin", NativeResult{true, nullptr}, json("{}"), 0.1);
        engine::NativeCallback cb = [&](const json&) { ++calls; };
        host.callStaticMethod("com/brisko/wbx/GameActivity", "gameLogin", {cb}, "(I)V");
    }
    // No fixture destructor does it here, so the shared platform is reset by hand.
    Device::shared().reset();
    // Well past the delay of 0.1, so an answer that outlived its host would run now and raise the
    // count.
    scheduler.update(1.0);
    EXPECT_EQ(calls, 0);
}

}  // namespace
