#pragma once
// What the fuzz targets share: the log captured (and dropped) instead of written, a scratch
// writable folder emptied for every input, and the director on a fake clock with a running
// scene, made afresh for every input as the test fixtures do.

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Log.h"
#include "engine/Node.h"

namespace fuzz {

inline void check(bool condition) {
    if (!condition) std::abort();
}

// Every log line is still formatted (so the code that builds it runs), then thrown away.
inline void quietLog() {
    static std::string sink;
    engine::log::setLevel(engine::log::Level::Debug);
    engine::log::setCapture(&sink);
    sink.clear();
}

// A folder of this process, empty at every call; the writable folder points at it. In memory
// where the machine has /dev/shm, since every stored file is synced to disk.
inline const std::string& freshWritableFolder() {
    static const std::string path = [] {
        std::error_code ec;
        const std::filesystem::path base =
            std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : std::filesystem::temp_directory_path();
        return (base / ("client-fuzz-" + std::to_string(::getpid()))).string() + "/";
    }();
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    std::filesystem::create_directories(path, ec);
    engine::FileUtils::shared().setWritablePathOverride(path);
    return path;
}

// The director reset onto a fake clock with an empty running scene.
inline engine::FakeClock& freshDirector() {
    static engine::FakeClock clock;
    engine::Director& director = engine::Director::instance();
    director.reset();
    director.setClock(clock);
    director.setFrameSize(director.designSize());
    director.runWithScene(engine::Scene::create());
    director.frame();
    return clock;
}

}  // namespace fuzz
