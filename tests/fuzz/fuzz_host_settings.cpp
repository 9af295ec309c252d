// The files the desktop build reads at start from the writable folder, against arbitrary
// contents: host.json (the desktop native host), then the host's answers as the start-up and
// the device queries read them on Android and on iOS; and settings.json, then what is built
// from the settings (the endpoint sets, the store keys).
//
// Input: byte 0 the file (bit 0: settings.json), then its contents.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "Http_url_config.h"
#include "Settings.h"
#include "config.h"
#include "engine/Device.h"
#include "engine/NativeHost.h"
#include "framework_extend/native.h"
#include "game.h"
#include "init.h"
#include "libs/GameState.h"
#include "main_entry.h"
#include "tq_framework/LocalStorage.h"

namespace {

void readHost(const std::string& path) {
    engine::Device& device = engine::Device::shared();
    engine::DesktopNativeHost host(engine::Director::instance().scheduler(), device);
    const bool read = host.loadHostFile(path);
    fuzz::check(host.hostInfo().is_object());
    (void)read;
    game.nativeHost = &host;
    for (const char* platform : {"android", "ios"}) {
        device.setPlatform(platform);
        (void)init::platformValues(&host, 1, "1.0.0");
        init::applyPlatformRules(&host);
        (void)device::getChannelId();
        (void)device::getBattery();
        (void)device::getImei();
        (void)device::getImsi();
        (void)device::getISP();
        (void)device::getMacAddr();
        (void)device::getDeviceModel();
        (void)device::getAppVersion();
        (void)device::getMetaData("VerType");
        (void)device::getOpenUDID();
        (void)device::getDeviceID();
        (void)device::getDeviceName();
        (void)device::id();
        device::reset();
    }
    game.nativeHost = nullptr;
    resetHttpUrls();
}

void readSettings() {
    entry::readSettings();
    (void)loadHttpUrls();
    (void)selectHttpUrls("n");
    (void)tq::LocalStorage::defaultKey();
    (void)GameState::storeSecret();
    resetHttpUrls();
    Settings::reset();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    fuzz::logEveryLevel();
    fuzz::freshDirector();
    const bool settings = data[0] & 1;
    const std::string path =
        fuzz::freshWritableFolder() + (settings ? "settings.json" : engine::DesktopNativeHost::kHostFileName);
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    const int channel = GAME_CHANNEL_ID;
    const std::string version = VERSION_HOST;
    const int port = PORT;
    resetGame();
    if (settings) {
        readSettings();
    } else {
        readHost(path);
    }
    GAME_CHANNEL_ID = channel;
    VERSION_HOST = version;
    PORT = port;
    resetGame();
    engine::Device::shared().reset();
    engine::Director::instance().reset();
    return 0;
}
