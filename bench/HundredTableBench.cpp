// Headless frames of a busy hundred-player table: the banker and four seats, five revealed
// hands with their badges, the open trend chart (40 marks), the open list of 100 players
// without a seat and 200 coins in flight. Reports the median frame ("median_us"). Beside it
// the frame that starts the payout phase of an area holding 200 chips ("frame_us").
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "HeadlessStage.h"
#include "engine/Backend.h"
#include "engine/Director.h"
#include "engine/Clock.h"
#include "engine/Node.h"
#include "framework_extend/display.h"
#include "game.h"
#include "hundredTable/HundredRound.h"
#include "hundredTable/LayerHundredTable.h"
#include "net/NET_BANKERROOM_CONFIG.h"
#include "net/Net.h"

namespace {

using json = nlohmann::json;
namespace ID = NET_BANKERROOM_CONFIG;
using Clock = std::chrono::steady_clock;

// Times single frames of the hundred-player table on a fake clock. Table fills the global game
// state, creates the layer, and then feeds it through Net.dispatchEvent, advancing the clock where
// an animation has to play out. Both benchmarks prepare chips with timing paused, then read the
// steady clock around the work and keep one sample per iteration. The counters come from the
// median of those samples, so a few slow frames barely move them.
struct Table : HeadlessStage {
    std::shared_ptr<engine::Scene> scene;
    std::shared_ptr<LayerHundredTable> layer;

    Table() {
        auto& director = engine::Director::instance();
        game.uid = 10001;
        game.player = {{"uid", 10001}, {"vm", 50'000'000}, {"nickname", "player"}};
        scene = engine::Scene::create();
        director.runWithScene(scene);
        game.tipLayer = display::addOverlay(*scene, 3);
        game.toastLayer = display::addOverlay(*scene, 4);
        layer = LayerHundredTable::create(scene.get());
        scene->addChild(layer, 1);
        game.curLayer = layer;
        clock.advance(0);

        Net.dispatchEvent(ID::BANKERINFOEVENT, {{"uid", 30001}, {"vm", 900'000'000}, {"nickname", "庄家"},
                                                {"avatar", "2"}, {"tableVm", {1, 2, 3, 4}}});
        json seats = json::array();
        for (int chair = 1; chair <= 4; ++chair)
            seats.push_back({{"chairid", chair}, {"vm", 40'000'000}, {"nickname", "座" + std::to_string(chair)},
                             {"avatar", "0"}, {"uid", 30100 + chair}, {"gender", chair % 2}});
        Net.dispatchEvent(ID::GAME_GUESTLIST_EVENT, seats);
        Net.dispatchEvent(ID::GAME_STATUS_EVENT, {{"status", 4}, {"time", 8}});
        json hands = json::array();
        // Each braced list becomes a nested JSON array; the last hand, h = 4, is {5, 0x16, 0x27,
        // 4, 0}.
        for (int h = 0; h < 5; ++h) hands.push_back({1 + h, 0x12 + h, 0x23 + h, h % 6, h % 2});
        Net.dispatchEvent(ID::GAME_SEECARD_EVENT, {{"cards", hands}});
        // 80 steps of 1/30 s let about 2.7 simulated seconds pass.
        for (int f = 0; f < 80; ++f) clock.advance(1.0 / 30);  // the reveal is over; its settlement moved no chip
        json rows = json::array();
        // Ten rows of four values make the 40 marks; row 5 is {1, 1, 0, 2}.
        for (int r = 0; r < 10; ++r) rows.push_back({r % 2, 1, 0, r % 3});
        Net.dispatchEvent(ID::GAME_CHART_EVENT, rows);
        layer->openChart();
        layer->toggleOffsitPlayers();
        json players = json::array();
        for (int i = 0; i < 100; ++i)
            players.push_back({{"gold", 100'000 * i}, {"nickname", "路人" + std::to_string(i)}, {"headerpic", "0"}});
        Net.dispatchEvent(ID::OFFSITPLAYER, {{"count", 100}, {"index", 0}, {"playerDatas", players}});
        clock.advance(1.0 / 30);
    }
    // The layer and scene handles are dropped first, and the director is reset last, while the
    // base class's clock and renderer still exist.
    ~Table() {
        layer = nullptr;
        scene = nullptr;
        Net.reset();
        resetGame();
        engine::Director::instance().reset();
    }
    void coins(int n, int area) {
        // The first argument cycles 1 to 6, so 50 coins use 1 and 2 nine times and the others
        // eight times.
        for (int i = 0; i < n; ++i) layer->addChipVms(1 + i % 6, 80'000, area);
    }
};

// Takes its vector by value, so sorting leaves the caller's samples in order. An even count yields
// the upper of the two middle values: index 300 of 600. An empty vector gives 0.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_HundredTableBusyFrame(benchmark::State& state) {
    Table t;
    std::vector<double> frames;
    int inFlight = 0;
    for (auto _ : state) {
        // Zero at the start, so the first iteration lays the coins; after that a new batch comes
        // each 25 frames.
        if (inFlight == 0) {
            state.PauseTiming();
            t.layer->clearTable();
            t.layer->addBankerCards();
            for (int area = 1; area <= 4; ++area) t.coins(50, area);
            // 25 frames last about 0.83 s, so the batch is replaced before its coins land.
            inFlight = 25;  // frames within the coins' 1 s flight
            state.ResumeTiming();
        }
        const auto t0 = Clock::now();
        t.clock.advance(1.0 / 30);
        frames.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        --inFlight;
    }
    state.counters["median_us"] = median(frames);
    state.counters["nodes_chips"] = static_cast<double>(t.layer->chipLayer->children().size());
}
// 600 iterations make 24 full batches of 25 frames.
BENCHMARK(BM_HundredTableBusyFrame)->Unit(benchmark::kMicrosecond)->Iterations(600);

void BM_HundredTableFrameStartingPayout200Chips(benchmark::State& state) {
    Table t;
    std::vector<double> frames;
    for (auto _ : state) {
        state.PauseTiming();
        // Removes what the previous iteration left, so the payout starts from 200 chips again.
        t.layer->clearTable();
        t.coins(200, 1);
        // 35 frames are about 1.17 s, longer than the 1 s flight.
        for (int f = 0; f < 35; ++f) t.clock.advance(1.0 / 30);  // the bets have landed
        state.ResumeTiming();
        const auto t0 = Clock::now();
        // The sample covers both the payout call and the frame after it, since work started by the
        // call may fall in either.
        HundredRound::payArea(*t.layer, 1);
        t.clock.advance(1.0 / 30);
        frames.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    state.counters["frame_us"] = median(frames);
}
BENCHMARK(BM_HundredTableFrameStartingPayout200Chips)->Unit(benchmark::kMicrosecond)->Iterations(40);

}  // namespace
