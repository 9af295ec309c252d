// The gold market's offer list as it grows to 200 offers, 20 a page: the time to take one
// page's reply (read, append, draw) with the earlier pages already in the list ("page_us",
// the slowest of the ten pages; under 5 ms), and the median headless frame of the market tab
// with all 200 offers loaded while the list scrolls ("frame_us"; under 1 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "HeadlessStage.h"
#include "Http_url_config.h"
#include "config_extend.h"
#include "engine/Backend.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "framework_extend/display.h"
#include "game.h"
#include "hall/LayerShop.h"
#include "hall/ShopMarketPage.h"
#include "net/Net.h"

namespace {

using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr int kPages = 10;

// A reply of 20 offers of five sellers, as the operator sends a page.
engine::HttpResponse offerPage(int page) {
    json offers = json::array();
    for (int i = 0; i < 20; ++i) {
        const int n = (page - 1) * 20 + i;
        offers.push_back({{"user_id", 30001 + n % 5},
                          {"nickname", "金币商人" + std::to_string(n % 5 + 1)},
                          {"gold", std::to_string(100'000 * (n % 10 + 1))},
                          {"diamond", 1 + (n * 7) % 60},
                          {"msg", "1:" + std::to_string(10'000 + n)},
                          {"ordercode", "JB" + std::to_string(100'000 + n)}});
    }
    engine::HttpResponse event;
    event.outcome = engine::HttpResponse::Outcome::Completed;
    event.status = 200;
    event.body = json{{"msg", offers}}.dump();
    return event;
}

struct Market : HeadlessStage {
    std::shared_ptr<engine::Scene> scene;
    std::shared_ptr<LayerShop> shop;

    Market() {
        auto& director = engine::Director::instance();
        // The list's own requests (page 1 at the selection, the next page as row 18 shows)
        // meet a closed port on this machine; the pages come from the benchmark.
        HTTP_URL_CONFIG["JINBI_INTER_URL"] = "http://127.0.0.1:1/index.php?m=Jinbiinter&a=record";
        CHANNEL_CONFIGS = {{"GOLD_MARKET", true}};
        game.uid = 10001;
        game.player = {{"uid", 10001}, {"vm", 5'000'000}, {"rm", 100}, {"nickname", "player"}};
        scene = engine::Scene::create();
        director.runWithScene(scene);
        game.tipLayer = display::addOverlay(*scene, 3);
        game.toastLayer = display::addOverlay(*scene, 4);
        shop = LayerShop::create(3);
        game.tipLayer->addChild(shop, 999);
        clock.advance(1.0 / 30);
    }
    ~Market() {
        shop = nullptr;
        scene = nullptr;
        Net.reset();
        resetGame();
        resetHttpUrls();
        engine::Director::instance().reset();
    }
    // Takes page p's reply as the list's request would, then lets the list settle (the 0.1 s
    // scroll to the new page).
    double takePage(int page) {
        const engine::HttpResponse event = offerPage(page);
        const auto t0 = Clock::now();
        shop->marketPage()->takeOfferPage(page, page == 1, event);
        const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
        for (int f = 0; f < 5; ++f) clock.advance(1.0 / 30);
        return us;
    }
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_ShopMarketAppendPage(benchmark::State& state) {
    std::vector<double> slowest;
    std::size_t offers = 0;
    for (auto _ : state) {
        state.PauseTiming();  // the pages are timed one by one
        {
            Market m;
            double worst = 0;
            for (int p = 1; p <= kPages; ++p) worst = std::max(worst, m.takePage(p));
            slowest.push_back(worst);
            offers = m.shop->jbjyData.size();
        }
        state.ResumeTiming();
    }
    state.counters["page_us"] = median(slowest);
    state.counters["offers"] = static_cast<double>(offers);
}
BENCHMARK(BM_ShopMarketAppendPage)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ShopMarketFrame200Offers(benchmark::State& state) {
    Market m;
    for (int p = 1; p <= kPages; ++p) m.takePage(p);
    m.shop->jbjyDataIsSelect = false;  // the 200 are all there are
    auto list = m.shop->marketPage()->offerList();
    std::vector<double> frames;
    std::size_t row = 0;
    for (auto _ : state) {
        row = (row + 3) % 200;  // the list moves as a finger would drag it
        list->jumpToItem(row);
        const auto t0 = Clock::now();
        m.clock.advance(1.0 / 30);
        frames.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    state.counters["frame_us"] = median(frames);
    state.counters["offers"] = static_cast<double>(m.shop->jbjyData.size());
}
BENCHMARK(BM_ShopMarketFrame200Offers)->Unit(benchmark::kMicrosecond)->Iterations(600);

}  // namespace
