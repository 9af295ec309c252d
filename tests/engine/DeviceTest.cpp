/*
 * Checks that the shared Device and Network objects answer from their settings and that reset
 * brings back the desktop defaults. Both are process-wide, as is FileUtils, so values set here
 * would reach later tests without the resets.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/Device.h"
#include "engine/FileUtils.h"
#include "engine/Network.h"

using engine::Device;
using engine::Network;
using engine::NetworkType;

TEST(DeviceAndNetwork, SettingsDriveTheQueriesAndResetRestoresTheDesktop) {
    Device& device = Device::shared();
    device.setPlatform("ios");
    EXPECT_TRUE(device.isIOS());
    EXPECT_FALSE(device.isAndroid());
    device.setPlatform("android");
    EXPECT_TRUE(device.isAndroid());
    device.setModel("Pixel 7");
    device.reset();
    EXPECT_EQ(device.platform(), "linux");
    EXPECT_EQ(device.model(), "desktop");
    EXPECT_EQ(device.language().size(), 2u);

    // The writable path is FileUtils' folder, whose override is the setting.
    const auto folder = std::filesystem::temp_directory_path() / ("device_" + std::to_string(::getpid()));
    engine::FileUtils::shared().setWritablePathOverride(folder.string());
    EXPECT_EQ(device.writablePath(), engine::FileUtils::shared().writablePath());
    // rfind with position 0 can match at the very start alone, so this reads as "begins with the
    // folder".
    EXPECT_EQ(device.writablePath().rfind(folder.string(), 0), 0u);
    // The override is dropped before its folder is deleted, so FileUtils does not keep pointing at
    // a removed path.
    engine::FileUtils::shared().reset();
    std::filesystem::remove_all(folder);

    Network& network = Network::shared();
    struct Case {
        NetworkType type;
        int code;
        bool reachable, wifi, mobile;
    };
    // Reachable means any type but None; WiFi and mobile exclude each other.
    for (const Case& c : {Case{NetworkType::None, 0, false, false, false}, Case{NetworkType::WiFi, 1, true, true, false},
                          Case{NetworkType::Mobile2G, 2, true, false, true},
                          Case{NetworkType::Mobile4G, 4, true, false, true}}) {
        network.setType(c.type);
        EXPECT_EQ(network.typeCode(), c.code);
        EXPECT_EQ(network.isInternetReachable(), c.reachable) << c.code;
        EXPECT_EQ(network.isWiFi(), c.wifi) << c.code;
        EXPECT_EQ(network.isMobile(), c.mobile) << c.code;
    }
    network.reset();
    EXPECT_EQ(network.type(), NetworkType::WiFi);
}
