// Headless frames of the card table in play: five seats mid-hand (15 cards, 60 chips in
// flight, both turn rings, operation tips and the all-in overlay), and the settlement of an
// own win (200 chips flying to the winner, the win label, the chest and its coins). Each
// scene is set up again, untimed, once its flights have landed, so every timed frame has
// them in the air. Run with --benchmark_repetitions=N for medians.
#include <benchmark/benchmark.h>

#include <memory>

#include "HeadlessStage.h"
#include "engine/Backend.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "framework_extend/display.h"
#include "game.h"
#include "hall/SceneHall.h"
#include "net/Net.h"
#include "table/LayerTable.h"
#include "table/SceneTable.h"
#include "table/TableChips.h"

namespace {

constexpr int kFramesPerSetUp = 10;  // well inside a chip's flight

struct TableBench : HeadlessStage {
    TableBench() {
        auto& director = engine::Director::instance();
        director.runWithScene(engine::Scene::create());
        display::resetScenes();
        SceneTable::registerModule();
        SceneHall::registerModule();
        game.uid = 10001;
        game.player = {{"uid", 10001}, {"vm", 100'000}, {"nickname", "me"}};
        game.rooms[1] = {{"tableLevel", 1}, {"guo_di", 100}, {"vmSteps", {50, 100, 200, 300, 500}}, {"minRound", 2},
                         {"maxRound", 19}, {"gameState", 1}, {"tableVm", 6000}, {"curRound", 3}};
        game.tableLevel = 1;
        game.gameState = 1;
        game.myRoomPos = 0;
        nlohmann::json users = nlohmann::json::array();
        for (int seat = 0; seat < 5; ++seat)
            users.push_back({{"uid", seat == 0 ? 10001 : 100 + seat}, {"pos", seat},
                             {"gameState", seat == 3 ? 8 : 4}, {"vm", 50'000}, {"gamingVm", 300},
                             {"nickname", "玩家"}});
        game.roomUsers = users;
        display::switchScene(display::kSceneTable);
        director.frame();
        clock.advance(0);
    }
    ~TableBench() {
        engine::Director::instance().reset();
        resetGame();
        Net.reset();
        display::resetScenes();
    }
    LayerTable& table() { return *dynamic_cast<LayerTable*>(game.curLayer.get()); }
};

void midHand(LayerTable& t) {
    if (t.chipNode) t.chipNode->removeAllChildren();
    for (int i = 0; i < 60; ++i) t.addAChip(1 + i % 5, 100);
    t.actorLocation = 5;
    t.onPlayerTurn(5);
    t.actorLocation = 2;
    t.onPlayerTurn(2);
    if (t.myProgress) t.myProgress->setVisible(true);
    for (int location = 1; location <= 4; ++location) t.showOperateTip(location, "followVm");
    t.showAllIn(4);
}

void settlement(LayerTable& t) {
    t.cleanTable();
    t.isClean = false;
    if (t.chipNode) t.chipNode->removeAllChildren();
    for (int i = 0; i < 200; ++i) t.addAChip(LayerTable::INVALID, 100);
    t.lastWinLocationPos = game.playerPositions[5];
    t.playerWin(5, 20'000);
}

void runFrames(benchmark::State& state, void (*setUp)(LayerTable&)) {
    TableBench bench;
    LayerTable& t = bench.table();
    auto& director = engine::Director::instance();
    setUp(t);
    int frames = 0;
    for (auto _ : state) {
        if (++frames % kFramesPerSetUp == 0) {
            state.PauseTiming();
            setUp(t);
            state.ResumeTiming();
        }
        bench.clock.advance(director.animationInterval());
    }
    state.counters["chips"] = t.chipNode ? static_cast<double>(t.chipNode->childCount()) : 0;
    state.counters["actions"] = static_cast<double>(director.actionManager().numberOfRunningActions());
}

void BM_TableFrameFiveSeatsMidHand(benchmark::State& state) { runFrames(state, midHand); }
BENCHMARK(BM_TableFrameFiveSeatsMidHand)->Unit(benchmark::kMicrosecond);

void BM_TableFrameSettlement200Chips(benchmark::State& state) { runFrames(state, settlement); }
BENCHMARK(BM_TableFrameSettlement200Chips)->Unit(benchmark::kMicrosecond);

}  // namespace
