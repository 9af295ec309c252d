// Entry point of the desktop client.
//
//   client [--data-dir FOLDER] [--headless | --screenshot out.png] [--frames N]
//
// --data-dir keeps the client's files (user defaults, account store, caches, host.json,
// settings.json) in FOLDER instead of the user's data folder.

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/DesktopApp.h"
#include "engine/Device.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/NativeHost.h"
#include "engine/Resources.h"
#include "game.h"
#include "loader/LoadApp.h"
#include "main_entry.h"
#include "Settings.h"
#include "startupdate/DesktopInstallBridge.h"
#include "tq_framework/net/HTTP.h"

namespace {

constexpr double kStoreWriteDelay = 1.0;  // seconds
constexpr const char* kClientUsage = "       client --data-dir FOLDER ... keeps the client's files in FOLDER\n";

// Takes the client's own options out of argv; the rest go to the desktop app.
bool takeClientOptions(int argc, char** argv, std::vector<char*>& rest, std::string& dataDir, std::string& error) {
    rest.push_back(argv[0]);
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--data-dir") {
            if (i + 1 >= argc || !*argv[i + 1]) {
                error = "--data-dir needs a folder";
                return false;
            }
            dataDir = argv[++i];
        } else {
            rest.push_back(argv[i]);
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> rest;
    std::string dataDir, error;
    std::optional<engine::AppOptions> options;
    if (takeClientOptions(argc, argv, rest, dataDir, error))
        options = engine::parseAppOptions(static_cast<int>(rest.size()), rest.data(), error);
    if (!options) {
        std::fprintf(stderr, "client: %s\n%s%s", error.c_str(), engine::kAppUsage, kClientUsage);
        return 2;
    }

    engine::FileUtils& files = engine::FileUtils::shared();
    files.setAppName("threecard");
    if (!dataDir.empty()) files.setWritablePathOverride(dataDir);
    options->render.searchRoots.push_back(CLIENT_RES_DIR);
    // Our own drawn images (tools/art), for every picture the packages do not bring.
    options->render.searchRoots.push_back(CLIENT_ART_DIR);
    files.addSearchPath(CLIENT_ART_DIR);
    // Atlas and particle descriptions are read through the search paths and packages too.
    engine::resources::setReader([&files](const std::string& path) -> std::optional<std::string> {
        const std::string full = files.fullPathForFilename(path);
        if (full.empty()) return std::nullopt;
        return files.readFile(full);
    });

    engine::Director& director = engine::Director::instance();
    // The stores' writes of a frame (the first seconds write a dozen of them) are written
    // together a moment later; a crash loses at most that moment.
    files.setWriteBehind(&director.scheduler(), kStoreWriteDelay);
    engine::DesktopNativeHost host(director.scheduler(), engine::Device::shared());
    host.loadHostFile(files.writablePath() + engine::DesktopNativeHost::kHostFileName);
    game.nativeHost = &host;
    // The phone this desktop run plays (DEVICE_PLATFORM: "linux", "android" or "ios"), known
    // before anything asks the device; the installer download is the desktop's own.
    entry::readSettings();
    engine::Device::shared().setPlatform(Settings::get("DEVICE_PLATFORM", "linux"));
    startupdate::installDesktopInstallBridge(host);

    std::unique_ptr<LoadApp> loader;
    bool started = true;
    int code = engine::runDesktopApp(*options, [&](engine::Director& d) {
        d.setIdleWork([](double seconds) { return tq::HTTP::serveFor(seconds); });
        // The game is entered when the update has ended, which may be frames later.
        LoadApp::setGameEnteredObserver([&started, &d](bool made) {
            started = made;
            if (!made) d.end();  // the error is in the log; there is nothing to show
        });
        loader = entry::run({CLIENT_RES_DIR}, &host);
        if (!loader || !loader->valid()) {
            started = false;
            d.end();
        }
    });
    loader.reset();
    // The screens go now, while the protocol client whose listeners they drop still lives (the
    // process's statics end in an order of their own).
    engine::Director::instance().reset();
    resetGame();
    files.setWriteBehind(nullptr, 0);  // writes what the teardown wrote
    game.nativeHost = nullptr;
    if (code == 0 && !started) code = 1;
    return code;
}
