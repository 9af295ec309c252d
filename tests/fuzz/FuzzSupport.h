#pragma once
// What the fuzz targets share: every log level on, a scratch writable folder emptied for every
// input, and the director on a fake clock with a running scene, made afresh for every input as
// the test fixtures do.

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

// Every log line is formatted, so the code that builds it runs too (scripts/fuzz closes the
// targets' stderr; libFuzzer and the sanitizers still report to the log).
inline void logEveryLevel() { engine::log::setLevel(engine::log::Level::Debug); }

inline std::string folderOf(int pid) {
    std::error_code ec;
    const std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : std::filesystem::temp_directory_path();
    return (base / ("client-fuzz-" + std::to_string(pid))).string() + "/";
}

// A folder of this process, empty at every call; the writable folder points at it. In memory
// where the machine has /dev/shm, since every stored file is synced to disk.
inline const std::string& freshWritableFolder() {
    static const std::string path = [] {
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(folderOf(::getpid()), ignored);
        });
        return folderOf(::getpid());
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
