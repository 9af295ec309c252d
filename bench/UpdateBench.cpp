// The start-up updater against the update server on loopback, on a fake clock that is moved on
// as fast as the work allows: the time measured is the updater's own (HTTP, digests, files).
//   BM_StartToLoginScene  headless start of an Android phone up to the login scene's first frame
//                         (nothing newer on the server; logged out elsewhere before)
//   BM_UpdateBytes        a whole update of N files of K KiB; "s_per_MiB" should stay level;
//                         "cpu_s_per_MiB" is the frame loop's own processor time, without the
//                         waits for the server, the scheduler and the one file-system flush;
//                         "commit_s" is the wall time per update from the last file to the end
//                         (the flush, the new current index, the old folder removed), a cost per
//                         update that grows with whatever else the file system has to write
//   BM_AllPackaged        an index of 5000 files that all equal the packaged ones
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "Http_url_config.h"
#include "MyApp.h"
#include "config.h"
#include "engine/Clock.h"
#include "engine/Device.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/NativeHost.h"
#include "engine/Network.h"
#include "engine/Md5.h"
#include "framework_extend/display.h"
#include "framework_extend/init.h"
#include "game.h"
#include "init.h"
#include "loader/LoadApp.h"
#include "loader/LoaderFile.h"
#include "loader/loader.h"
#include "main_entry.h"
#include "net/Net.h"
#include "sim/update/UpdateServer.h"
#include "startupdate/SceneSplash.h"
#include "support/StartupHttp.h"
#include "tq_framework/net/HTTP.h"
#include "utils/UserSettings.h"

namespace {

using Files = std::map<std::string, std::string>;
namespace stdfs = std::filesystem;

struct Bench {
    Bench() : folder(stdfs::temp_directory_path() / ("update-bench-" + std::to_string(::getpid()))) {
        stdfs::remove_all(folder);
        stdfs::create_directories(folder / "pkg");
        director.setClock(clock);
        engine::Device::shared().setPlatform("android");
        fresh();
    }
    ~Bench() {
        app.reset();
        loader::reset();
        tq::HTTP::reset();
        director.reset();
        engine::Device::shared().reset();
        engine::FileUtils::shared().reset();
        stdfs::remove_all(folder);
    }
    std::string pkg() const { return (folder / "pkg").string() + "/"; }
    void fresh() {
        app.reset();
        loader::reset();
        engine::FileUtils& files = engine::FileUtils::shared();
        files.reset();
        files.setWritablePathOverride(folder.string());
        files.addSearchPath(pkg());
        stdfs::remove_all(folder / ".data");
        // The removal goes to disk now, so the flush of the next update carries its own writes only.
        files.flushFileSystem(folder.string());
    }
    void install(const Files& packaged) {
        for (const auto& [path, bytes] : packaged) loader_file::mkdir(loader_file::pathinfo(pkg() + path).dirname, true),
            loader_file::writeFile(pkg() + path, bytes);
        loader_file::writeFile(pkg() + "resindex.txt", server.indexOf(packaged, 1).dump());
    }
    // Runs one update to its end, moving the clock on a frame at a time.
    std::string update() {
        if (!app) app = std::make_unique<LoadApp>(startupParams(), &host);
        std::string outcome;
        loader::init();
        loader::update([&](const std::string& event, const nlohmann::json& value) {
            if (event == "success" || event == "fail") outcome = value.get<std::string>();
            if (event == "state" && value == "downFilesEnd") filesEnded = std::chrono::steady_clock::now();
        });
        while (outcome.empty()) step();
        return outcome;
    }
    // While transfers run, fake time creeps so that their time-outs stay far away.
    void step() {
        if (tq::HTTP::client().activeCount() > 0) {
            clock.advance(0.001);
            std::this_thread::yield();
        } else {
            clock.advance(1.0 / 30);
        }
    }

    stdfs::path folder;
    engine::FakeClock clock;
    engine::Director& director = engine::Director::instance();
    engine::DesktopNativeHost host{director.scheduler(), engine::Device::shared()};
    test_support::UpdateServer server;
    std::unique_ptr<LoadApp> app;
    std::chrono::steady_clock::time_point filesEnded;
};

double threadCpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

Files filesOf(int count, std::size_t size) {
    Files files;
    for (int i = 0; i < count; ++i) {
        std::string bytes(size, static_cast<char>('a' + i % 26));
        bytes.replace(0, std::to_string(i).size(), std::to_string(i));
        files["res/" + std::to_string(i % 10) + "/f" + std::to_string(i) + ".bin"] = bytes;
    }
    return files;
}

void BM_UpdateBytes(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::size_t size = static_cast<std::size_t>(state.range(1)) * 1024;
    Bench b;
    b.install({{"res/keep.txt", "packaged"}});
    b.server.publish(2, filesOf(count, size));
    double seconds = 0, cpuSeconds = 0, commitSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        b.fresh();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = threadCpuSeconds();
        const std::string outcome = b.update();
        const auto end = std::chrono::steady_clock::now();
        seconds += std::chrono::duration<double>(end - start).count();
        commitSeconds += std::chrono::duration<double>(end - b.filesEnded).count();
        cpuSeconds += threadCpuSeconds() - cpuStart;
        if (outcome != "updateSuccess") {
            state.SkipWithError(outcome.c_str());
            break;
        }
    }
    const double mib = static_cast<double>(count) * static_cast<double>(size) / (1024.0 * 1024.0);
    state.counters["s_per_MiB"] = seconds / static_cast<double>(state.iterations()) / mib;
    state.counters["cpu_s_per_MiB"] = cpuSeconds / static_cast<double>(state.iterations()) / mib;
    state.counters["commit_s"] = commitSeconds / static_cast<double>(state.iterations());
}
BENCHMARK(BM_UpdateBytes)->Args({100, 64})->Args({1000, 64})->Args({100, 640})->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_AllPackaged(benchmark::State& state) {
    Bench b;
    const Files packaged = filesOf(5000, 16);
    b.install(packaged);
    b.server.publish(2, packaged);
    for (auto _ : state) {
        state.PauseTiming();
        b.fresh();
        state.ResumeTiming();
        if (b.update() != "updateSuccess") {
            state.SkipWithError("update failed");
            break;
        }
    }
}
BENCHMARK(BM_AllPackaged)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_StartToLoginScene(benchmark::State& state) {
    Bench b;
    b.install({{"res/keep.txt", "packaged"}});
    b.server.publish(1, {{"res/keep.txt", "packaged"}});
    // The channel switches and the version check answered on loopback.
    test_support::StartupHttp startup;
    for (auto _ : state) {
        state.PauseTiming();
        b.fresh();
        init::reset();
        entry::reset();
        LoadApp::resetEntrances();
        framework_extend::reset();
        display::resetScenes();
        Net.reset();
        resetGame();
        resetConfig();
        resetHttpUrls();
        b.director.reset();
        b.director.setClock(b.clock);
        // Logged out elsewhere last time: the start ends in the login scene.
        utils::userDefault().set("setting.loginOtherPlace", true);
        state.ResumeTiming();

        auto loader = entry::run({b.pkg()}, &b.host);
        bool pointed = false;
        while (!b.director.runningScene() || b.director.runningScene()->name() != "SceneLogin") {
            // The game loads its endpoint sets as it starts after the update.
            if (!pointed && loader->application()) {
                startup.pointEndpointSets();
                pointed = true;
            }
            b.step();
            if (b.clock.now() > 600) break;
        }
        b.clock.advance(1.0 / 30);  // its first frame
        if (!b.director.runningScene() || b.director.runningScene()->name() != "SceneLogin") {
            state.SkipWithError("no login scene");
            break;
        }
        state.PauseTiming();
        loader.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartToLoginScene)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace
