#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <engine/Device.h>
#include <engine/Log.h>
#include <engine/Md5.h>
#include <engine/NativeHost.h>
#include <engine/Scheduler.h>

#include "game.h"
#include "tq_framework/device.h"

namespace {

using engine::Device;
using engine::NativeResult;
using nlohmann::json;

constexpr const char* kAndroid = "com/corvat/sdk/tools/UtilTools";
constexpr const char* kIOS = "iOSBridge";

// Checks the shape only: 32 lower-case hex digits. For a random id nothing more can be asserted.
bool isMd5(const std::string& s) {
    return s.size() == 32 && s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

class DeviceTest : public ::testing::Test {
protected:
    // The pointer is set after the reset, so nothing the reset does to game can undo it. The host
    // member already exists when this body runs.
    DeviceTest() {
        resetGame();
        game.nativeHost = &host;
    }
    // This body runs before the members are destroyed, so host is still alive during the reset.
    // The capture points at a string local to a test body and must not stay set for the next test.
    ~DeviceTest() override {
        engine::log::setCapture(nullptr);
        resetGame();
        Device::shared().reset();
    }
    // Every host call of the queries fails unless a case answers it.
    void failAll() {
        // A later script for the same method replaces the failing one, so a test calls this first
        // and then scripts the answers it wants.
        for (const char* m : {"getIMSI", "getIMEI", "getMacAddress", "getDeviceModel", "getSystemVersion",
                              "getVersionBuild", "getSDCardPath", "vibrator", "installAPK"})
            host.script(kAndroid, m, NativeResult{false, nullptr});
        for (const char* m : {"getDeviceID", "getDeviceName", "getDeviceVersion", "deviveVibrate"})
            host.script(kIOS, m, NativeResult{false, nullptr});
    }

    // Declared before host, which is built from it: members are constructed in this order and
    // destroyed in reverse.
    engine::Scheduler scheduler;
    engine::DesktopNativeHost host{scheduler, Device::shared()};
};

TEST_F(DeviceTest, PlatformFlagsIgnoreCase) {
    struct Case {
        const char* platform;
        bool ios, android;
    };
    for (const Case& c : std::vector<Case>{{"ios", true, false}, {"IOS", true, false}, {"Android", false, true},
                                           {"linux", false, false}}) {
        Device::shared().setPlatform(c.platform);
        EXPECT_EQ(device::isIOS(), c.ios) << c.platform;
        EXPECT_EQ(device::isAndroid(), c.android) << c.platform;
    }
}

TEST_F(DeviceTest, TextQueriesGiveTheHostsAnswerOrTheirFallBack) {
    struct Case {
        const char* what;
        const char* platform;
        const char* method;  // the one host method that answers (successfully); nullptr: every call fails
        json answer;
        std::string name, systemVersion;
        // No value and an empty string are different results: a missing IMEI is std::nullopt on
        // Android but an empty string on iOS and desktop. In the same way the build falls back to
        // 0 on Android and to no value elsewhere.
        std::optional<std::string> imei, sdCard;
        std::optional<int> build;
    };
    // The model is the name that iOS falls back to. The desktop row still expects "player" with
    // the same model set.
    Device::shared().setModel("iPhone");
    const std::vector<Case> cases = {
        {"android, host fails", "android", nullptr, nullptr, "Android", "android_unknown", std::nullopt, std::nullopt, 0},
        {"android model", "android", "getDeviceModel", "MI 9", "MI 9", "android_unknown", std::nullopt,
         std::nullopt, 0},
        {"android empty model", "android", "getDeviceModel", "", "", "android_unknown", std::nullopt,
         std::nullopt, 0},
        {"android system version", "android", "getSystemVersion", "9", "Android", "9", std::nullopt,
         std::nullopt, 0},
        {"android imei", "android", "getIMEI", "86000", "Android", "android_unknown", "86000", std::nullopt,
         0},
        {"android empty imei", "android", "getIMEI", "", "Android", "android_unknown", std::nullopt,
         std::nullopt, 0},
        {"android sd card", "android", "getSDCardPath", "/sdcard", "Android", "android_unknown",
         std::nullopt, "/sdcard", 0},
        {"android build", "android", "getVersionBuild", 37, "Android", "android_unknown", std::nullopt,
         std::nullopt, 37},
        {"ios, host fails", "ios", nullptr, nullptr, "iPhone", "ios_unknown", "", std::nullopt, std::nullopt},
        {"ios name", "ios", "getDeviceName", "Li's iPhone", "Li's iPhone", "ios_unknown", "", std::nullopt,
         std::nullopt},
        {"ios version", "ios", "getDeviceVersion", "12.1", "iPhone", "12.1", "", std::nullopt, std::nullopt},
        {"desktop", "linux", nullptr, nullptr, "player", "sys_unknown", "", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Device::shared().setPlatform(c.platform);
        host.clearScripts();
        failAll();
        if (c.method)
            host.script(std::string(c.platform) == "ios" ? kIOS : kAndroid, c.method, NativeResult{true, c.answer});
        host.clearCalls();

        EXPECT_EQ(device::getName(), c.name);
        EXPECT_EQ(device::getSystemVersion(), c.systemVersion);
        EXPECT_EQ(device::getIMEI(), c.imei);
        EXPECT_EQ(device::getSDCardPath(), c.sdCard);
        EXPECT_EQ(device::getVersionBuild(), c.build);
        // No row scripts a successful getIMSI, so this is its fall-back on all three platforms.
        EXPECT_EQ(device::getIMSI(), "");
        for (const auto& call : host.calls())
            EXPECT_TRUE(call.className == kAndroid || call.className == kIOS) << call.className;
    }
}

// On Android the id comes from the IMSI, then the MAC address, then a random value in MD5 form. On
// iOS the host's device id is hashed.
TEST_F(DeviceTest, IdIsTheImsiOrMacOnAndroidAndAHashElsewhere) {
    Device::shared().setPlatform("android");
    failAll();
    host.script(kAndroid, "getIMSI", NativeResult{true, "460011234"});
    host.script(kAndroid, "getMacAddress", NativeResult{true, "aa:bb"});
    EXPECT_EQ(device::getId(), "460011234");  // not hashed
    // A successful but empty answer counts as no IMSI, so the MAC address scripted above is used.
    host.script(kAndroid, "getIMSI", NativeResult{true, ""});
    EXPECT_EQ(device::getId(), "aa:bb");
    host.script(kAndroid, "getMacAddress", NativeResult{false, nullptr});
    const std::string random = device::getId();
    EXPECT_TRUE(isMd5(random));
    // The random id is not remembered: a second call gives another one, so a caller that needs a
    // stable id has to keep the first.
    EXPECT_NE(device::getId(), random);

    Device::shared().setPlatform("ios");
    host.script(kIOS, "getDeviceID", NativeResult{true, "UDID-1"});
    EXPECT_EQ(device::getId(), engine::md5Hex("UDID-1"));
    host.script(kIOS, "getDeviceID", NativeResult{false, nullptr});
    EXPECT_TRUE(isMd5(device::getId()));

    Device::shared().setPlatform("linux");
    EXPECT_TRUE(isMd5(device::getId()));
}

TEST_F(DeviceTest, VibrateAndInstallReachTheHostOnlyOnTheirPlatforms) {
    Device::shared().setPlatform("android");
    failAll();
    host.script(kAndroid, "vibrator", NativeResult{false, "no vibrator"});
    // The result is the error, not a success flag: the host's answer on failure, std::nullopt on
    // success.
    EXPECT_EQ(device::vibrateOnce(), "no vibrator");
    host.script(kAndroid, "vibrator", NativeResult{true, nullptr});
    EXPECT_EQ(device::vibrateOnce(), std::nullopt);
    ASSERT_EQ(host.callsTo(kAndroid, "vibrator").size(), 2u);
    EXPECT_EQ(host.callsTo(kAndroid, "vibrator")[0].signature, "()V");

    host.script(kAndroid, "installAPK", NativeResult{true, "started"});
    EXPECT_EQ(device::installAPK("/tmp/a.apk"), std::make_pair(true, json("started")));
    ASSERT_EQ(host.callsTo(kAndroid, "installAPK").size(), 1u);
    EXPECT_EQ(host.callsTo(kAndroid, "installAPK")[0].args, json::array({"/tmp/a.apk"}));
    // In JNI notation this is a method that takes one String and returns void.
    EXPECT_EQ(host.callsTo(kAndroid, "installAPK")[0].signature, "(Ljava/lang/String;)V");

    Device::shared().setPlatform("ios");
    EXPECT_TRUE(device::vibrateOnce().has_value()) << "a failed call is an error";
    EXPECT_EQ(host.callsTo(kIOS, "deviveVibrate").size(), 1u);

    Device::shared().setPlatform("linux");
    // Drops the Android and iOS calls made so far, so that the empty list at the end speaks for
    // the desktop platform alone.
    host.clearCalls();
    std::string console;
    engine::log::setCapture(&console);
    EXPECT_EQ(device::vibrateOnce(), std::nullopt);
    EXPECT_EQ(device::installAPK("/tmp/a.apk"), std::nullopt);
    EXPECT_NE(console.find("Don't support this platform! /tmp/a.apk"), std::string::npos);
    EXPECT_TRUE(host.calls().empty());
}

}  // namespace
