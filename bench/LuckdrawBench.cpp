// Headless frames of the lucky wheel while it turns: the twelve prizes of the face, the glow
// ring, the diamond button's light and three winners in the panel. The turn starts again when
// it ends, so every measured frame is one of a turning wheel. Reports the median frame
// ("median_us"); it should stay under 500.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "HeadlessStage.h"
#include "Http_url_config.h"
#include "engine/Backend.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/Node.h"
#include "entertainment/LayerLuckdraw.h"
#include "framework_extend/display.h"
#include "game.h"
#include "net/Net.h"

namespace {

using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

struct Wheel : HeadlessStage {
    std::shared_ptr<engine::Scene> scene;
    std::shared_ptr<LayerLuckdraw> layer;

    Wheel() {
        auto& director = engine::Director::instance();
        // Nobody listens there: the winners fetch fails at once and the cached list stays.
        HTTP_URL_CONFIG["LUCKDRAW_URL"] = "http://127.0.0.1:9/index.php?m=Show&a=choujiang";
        game.uid = 10001;
        game.player = {{"uid", 10001}, {"vm", 5'000'000}, {"rm", 50}, {"ticket", 3}, {"lotterydrownum", 0}};
        game.setting = {{"enableBgMusic", false}};
        game.drawVersion = 2;
        for (int id = 13; id <= 24; ++id)
            game.drawConfig[std::to_string(id)] = {{"id", id}, {"type", 1 + id % 5}, {"value", id * 1000},
                                                   {"name", std::to_string(id) + "千金币"}, {"version", 2}};
        game.luckdrawResponse = json::array();
        for (int i = 0; i < 3; ++i)
            game.luckdrawResponse.push_back({{"user_id", 30001 + i}, {"headerpic", "0"},
                                             {"nickname", "幸运玩家" + std::to_string(i)}, {"wingold", 100'000 * (i + 1)}});
        scene = engine::Scene::create();
        director.runWithScene(scene);
        game.tipLayer = display::addOverlay(*scene, 3);
        game.toastLayer = display::addOverlay(*scene, 4);
        layer = LayerLuckdraw::create();
        game.tipLayer->addChild(layer, 99);
        clock.advance(1.0 / 30);
    }
    ~Wheel() {
        layer = nullptr;
        scene = nullptr;
        Net.reset();
        resetGame();
        engine::Director::instance().reset();
    }
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_LuckdrawTurningFrame(benchmark::State& state) {
    Wheel w;
    std::vector<double> frames;
    int prize = 13, turns = 0;
    for (auto _ : state) {
        if (!w.layer->inRolling()) {
            state.PauseTiming();
            w.layer->removeChildByName("prizePopup");
            w.layer->luckdraw(prize, 1, false, {});
            prize = prize == 24 ? 13 : prize + 1;
            ++turns;
            state.ResumeTiming();
        }
        const auto t0 = Clock::now();
        w.clock.advance(1.0 / 30);
        frames.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    state.counters["median_us"] = median(frames);
    state.counters["turns"] = turns;
}
BENCHMARK(BM_LuckdrawTurningFrame)->Unit(benchmark::kMicrosecond)->Iterations(600);

}  // namespace
