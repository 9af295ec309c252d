// The horn dialog's record list: the dialog made and its list of twenty broadcasts built
// (labels wrapped to the list width, rows, lines), headless. Run with
// --benchmark_repetitions=N for medians.
#include <benchmark/benchmark.h>

#include <memory>

#include "HeadlessStage.h"
#include "GlobalFunction.h"
#include "broadcast/LayerBroadRecord.h"
#include "engine/Backend.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "game.h"
#include "net/Net.h"

namespace {

// Times LayerBroadRecord from its creation to a finished list. One stage serves the whole run,
// with the player and config data set in the global game state beforehand. Each iteration puts the
// same twenty records into that state before the dialog is created.
struct HornBench : HeadlessStage {
    HornBench() {
        auto& director = engine::Director::instance();
        director.runWithScene(engine::Scene::create());
        game.uid = 10001;
        game.player = {{"uid", 10001}, {"vm", 100'000}, {"nickname", "me"}};
        game.configBase = {{"horngold", 10000}};
    }
    // This body runs before the base class's clock and renderer are destroyed, so the director is
    // reset while both still exist.
    ~HornBench() {
        engine::Director::instance().reset();
        resetGame();
        GlobalFunction::reset();
        Net.reset();
    }
};

nlohmann::json twentyHorns() {
    nlohmann::json record = nlohmann::json::array();
    // Types cycle 1 to 4 and each third record gets the longer text: record 6 has type 3 and the
    // long message.
    for (int i = 0; i < 20; ++i)
        record.push_back({{"type", 1 + i % 4}, {"nickname", "玩家" + std::to_string(i)},
                          {"msg", i % 3 ? "今晚八点比赛，大家一起来" : "刚摇出一个豹子！恭喜发财，红包拿来，谁来陪我打一局"},
                          {"uid", 20000 + i}});
    return record;
}

void BM_HornListOfTwenty(benchmark::State& state) {
    HornBench bench;
    const nlohmann::json record = twentyHorns();
    for (auto _ : state) {
        // Copied afresh so that iterations start from equal data; the copy is part of the measured
        // time.
        game.broadRecord = record;
        auto dialog = LayerBroadRecord::create(1);
        dialog->buildList();
        benchmark::DoNotOptimize(dialog->rows().size());
    }
}
BENCHMARK(BM_HornListOfTwenty)->Unit(benchmark::kMillisecond);

}  // namespace
