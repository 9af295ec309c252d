// The start-up updater against an arbitrary version file, new resource index or current
// index, with the update server of sim/ on 127.0.0.1 serving the rest: the update ends (in
// success or failure) within its time, and a failure leaves the installed version in use.
//
// Input: byte 0 picks what the rest is (low 2 bits: the version file; the new index the
// version file names, with its right digest; the current index left by an earlier start),
// then the bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "config.h"
#include "engine/Device.h"
#include "engine/FileUtils.h"
#include "engine/Md5.h"
#include "engine/NativeHost.h"
#include "engine/Network.h"
#include "loader/LoadApp.h"
#include "loader/LoadDevice.h"
#include "loader/loader.h"
#include "sim/TestHttpServer.h"
#include "sim/update/UpdateServer.h"
#include "support/NetPump.h"
#include "tq_framework/net/HTTP.h"

namespace {

using nlohmann::json;
using test_support::TestHttpReply;

struct Served {
    std::mutex lock;
    std::string index;
};

Served& served() {
    static Served s;
    return s;
}

test_support::UpdateServer& updates() {
    static auto* s = new test_support::UpdateServer();  // lives as long as the process
    return *s;
}

test_support::TestHttpServer& indexServer() {
    static auto* s = [] {
        auto* made = new test_support::TestHttpServer();
        made->route("GET", "/index", [](const test_support::RecordedRequest&) {
            std::lock_guard<std::mutex> hold(served().lock);
            return TestHttpReply{200, {}, "text/plain", served().index};
        });
        return made;
    }();
    return *s;
}

void writeFile(const std::string& path, const std::string& bytes) {
    engine::FileUtils::shared().createDirectories(path.substr(0, path.rfind('/') + 1));
    engine::FileUtils::shared().writeFile(path, bytes, false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const int mode = data[0] & 3;
    if (mode == 3) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    engine::FakeClock& clock = fuzz::freshDirector();
    fuzz::logEveryLevel();
    const std::string folder = fuzz::freshWritableFolder();
    engine::FileUtils& files = engine::FileUtils::shared();
    engine::Device::shared().setPlatform("android");
    engine::DesktopNativeHost host(engine::Director::instance().scheduler(), engine::Device::shared());
    host.setHostInfo({{"channelId", 4}});

    test_support::UpdateServer& server = updates();
    const std::map<std::string, std::string> published = {{"res/a.txt", "new a"}, {"res/b.txt", "new b"}};
    server.publish(5, published);
    server.setVersionBody(std::nullopt);
    const std::string packaged = folder + "pkg/";
    writeFile(packaged + "res/a.txt", "old a");
    writeFile(packaged + "resindex.txt", server.indexOf({{"res/a.txt", "old a"}}, 1).dump());
    files.addSearchPath(packaged);
    LoadApp::registerEntrance(std::string(GAME_ENTRANCE), [] { return std::make_shared<int>(1); });
    auto app = std::make_unique<LoadApp>(startupParams(), &host);

    if (mode == 0) {
        server.setVersionBody(bytes);
    } else if (mode == 1) {
        {
            std::lock_guard<std::mutex> hold(served().lock);
            served().index = bytes;
        }
        server.patchVersion({{"indexURL", indexServer().url("/index")}, {"indexSign", engine::md5Hex(bytes)}});
    } else {
        writeFile(startupParams().work_path + loader::kCurrIndex, bytes);
    }

    bool ended = false;
    loader::init();
    loader::update([&ended](const std::string& event, const json&) {
        if (event == "success" || event == "fail") ended = true;
    });
    test_support::PumpOptions options;
    options.realSleepMicros = 50;
    options.realLimitSeconds = 15;
    fuzz::check(test_support::pumpUntil(clock, [&] { return ended || loader_device::openAlert(); }, {}, options));
    loader::currIndex();
    loader::hasNewUpdatePackage();
    loader::getCurrPathByIndex("res/a.txt");
    // What the game reads is the old file or the new one, never anything else.
    const std::string full = files.fullPathForFilename("res/a.txt");
    const auto read = full.empty() ? std::nullopt : files.readFile(full);
    fuzz::check(read && (*read == "old a" || *read == "new a"));

    // The servers live for the whole run: what they recorded is dropped with every input.
    server.http().clearRequests();
    server.clearCounts();
    indexServer().clearRequests();
    loader::reset();
    loader_device::reset();
    app.reset();
    LoadApp::resetEntrances();
    tq::HTTP::reset();
    engine::Device::shared().reset();
    engine::Network::shared().reset();
    files.reset();
    engine::Director::instance().reset();
    return 0;
}
