// One headless frame of a busy scene: 2,000 nodes (sprites, labels, plain containers) with
// 500 running actions, scheduler tick, action steps and a full visit through the renderer;
// beside it the ideal the frame is measured against: the same tree as 2,001 plain structs
// in one array, its 500 animations as linear tweens advanced in one loop, then a recursive
// transform and opacity pass. The frame benchmark reports its own ratio to the ideal
// ("x_ideal"), timed in the same process; run with --benchmark_repetitions=N for medians.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "engine/Actions.h"
#include "engine/Backend.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/Node.h"
#include "engine/Sprite.h"

namespace {

using namespace engine;

constexpr int kGroups = 100, kPerGroup = 19, kNodes = 2000, kActions = 500;
constexpr double kFrame = 1.0 / 30.0;

// --- the ideal --------------------------------------------------------------------------
// The same scene and the same animation as plain data: children contiguous in one array,
// each tween a step of a linear interpolation, the rotation's cosine and sine worked out
// only when it changes, then one recursive pass for world transforms and opacities.

struct FlatNode {
    float x = 0, y = 0, rotation = 0, cosR = 1, sinR = 0, scale = 1;
    float anchorX = 0, anchorY = 0;  // in points
    std::uint8_t opacity = 255;
    int firstChild = 0, childCount = 0;
    float wa = 1, wb = 0, wc = 0, wd = 1, wtx = 0, wty = 0;  // world transform
    std::uint8_t worldOpacity = 255;
};

// A looping run of three linear steps (move, turn, move back) or a fade.
struct Tween {
    int node;
    bool fade;
    float fromX = 0, fromRotation = 0, fromOpacity = 255, toOpacity = 255;
    double elapsed = 0;
};

struct FlatScene {
    std::vector<FlatNode> nodes;
    std::vector<Tween> tweens;
};

void setRotation(FlatNode& n, float degrees) {
    if (degrees == n.rotation) return;
    n.rotation = degrees;
    const float rad = -degrees * std::numbers::pi_v<float> / 180;
    n.cosR = std::cos(rad);
    n.sinR = std::sin(rad);
}

FlatScene makeFlatScene() {
    FlatScene s;
    s.nodes.resize(1 + kNodes);
    s.nodes[0].firstChild = 1;
    s.nodes[0].childCount = kGroups;
    int next = 1 + kGroups;
    for (int g = 0; g < kGroups; ++g) {
        FlatNode& group = s.nodes[1 + g];
        group.x = static_cast<float>(g % 10) * 80;
        group.y = static_cast<float>(g / 10) * 48;
        const int children = std::min(kPerGroup, kNodes - kGroups - g * kPerGroup);
        group.firstChild = next;
        group.childCount = children;
        for (int i = 0; i < children; ++i) {
            FlatNode& child = s.nodes[next + i];
            child.x = static_cast<float>(i) * 3;
            child.y = static_cast<float>(i % 4) * 10;
            child.anchorX = child.anchorY = 10;
            setRotation(child, static_cast<float>(i));
            if (static_cast<int>(s.tweens.size()) < kActions && i % 4 == 0)
                s.tweens.push_back({next + i, false, child.x, child.rotation});
        }
        if (static_cast<int>(s.tweens.size()) < kActions)
            s.tweens.push_back({1 + g, true, 0, 0, 255, static_cast<float>(100 + g)});
        next += children;
    }
    return s;
}

void visitFlat(FlatScene& s, int index, const FlatNode& parent) {
    FlatNode& n = s.nodes[index];
    const float a = n.cosR * n.scale, b = n.sinR * n.scale, c = -n.sinR * n.scale, d = n.cosR * n.scale;
    const float tx = n.x - (a * n.anchorX + c * n.anchorY), ty = n.y - (b * n.anchorX + d * n.anchorY);
    n.wa = parent.wa * a + parent.wc * b;
    n.wb = parent.wb * a + parent.wd * b;
    n.wc = parent.wa * c + parent.wc * d;
    n.wd = parent.wb * c + parent.wd * d;
    n.wtx = parent.wa * tx + parent.wc * ty + parent.wtx;
    n.wty = parent.wb * tx + parent.wd * ty + parent.wty;
    n.worldOpacity = static_cast<std::uint8_t>(n.opacity * parent.worldOpacity / 255);
    for (int i = 0; i < n.childCount; ++i) visitFlat(s, n.firstChild + i, n);
}

void idealFrame(FlatScene& s) {
    for (Tween& t : s.tweens) {
        FlatNode& n = s.nodes[t.node];
        if (t.fade) {
            t.elapsed = std::min(1.0, t.elapsed + kFrame);
            n.opacity = static_cast<std::uint8_t>(t.fromOpacity + (t.toOpacity - t.fromOpacity) * t.elapsed);
            if (t.elapsed >= 1.0) {  // the next round fades from where this one ended
                t.elapsed = 0;
                t.fromOpacity = t.toOpacity;
            }
            continue;
        }
        t.elapsed += kFrame;
        if (t.elapsed >= 1.5) t.elapsed -= 1.5;
        const float step = static_cast<float>(std::fmod(t.elapsed, 0.5) / 0.5);
        if (t.elapsed < 0.5) {
            n.x = t.fromX + 5 * step;
        } else if (t.elapsed < 1.0) {
            setRotation(n, t.fromRotation + 90 * step);
        } else {
            n.x = t.fromX + 5 - 5 * step;
        }
    }
    const FlatNode identity;
    visitFlat(s, 0, identity);
}

// Median microseconds of one ideal frame over a few short rounds.
double idealFrameMicros() {
    FlatScene s = makeFlatScene();
    constexpr int kRounds = 9, kFramesPerRound = 200;
    std::vector<double> rounds;
    for (int r = 0; r < kRounds; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int f = 0; f < kFramesPerRound; ++f) {
            idealFrame(s);
            benchmark::DoNotOptimize(s.nodes.back().wtx);
        }
        const auto t1 = std::chrono::steady_clock::now();
        rounds.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count() / kFramesPerRound);
    }
    std::nth_element(rounds.begin(), rounds.begin() + kRounds / 2, rounds.end());
    return rounds[kRounds / 2];
}

void BM_IdealFlatArrayFrame(benchmark::State& state) {
    FlatScene s = makeFlatScene();
    for (auto _ : state) {
        idealFrame(s);
        benchmark::DoNotOptimize(s.nodes.back().wtx);
    }
    state.counters["nodes"] = static_cast<double>(s.nodes.size());
    state.counters["actions"] = static_cast<double>(s.tweens.size());
}
BENCHMARK(BM_IdealFlatArrayFrame)->Unit(benchmark::kMicrosecond);

// --- the engine -------------------------------------------------------------------------

void BM_HeadlessFrame2000Nodes500Actions(benchmark::State& state) {
    auto& director = Director::instance();
    director.reset();
    FakeClock clock;
    director.setClock(clock);
    RenderSettings settings;
    settings.width = 800;
    settings.height = 480;
    auto renderer = makeHeadlessRenderer(settings);
    director.setRenderer(renderer.get());

    auto scene = Scene::create();
    director.runWithScene(scene);
    int nodes = 0, actions = 0;
    // 100 groups of 19 children under a container: 2,000 nodes with the containers.
    for (int g = 0; g < kGroups && nodes < kNodes; ++g) {
        auto group = Node::create();
        group->setPosition(static_cast<float>(g % 10) * 80, static_cast<float>(g / 10) * 48);
        scene->addChild(group, g % 3);
        ++nodes;
        for (int i = 0; i < kPerGroup && nodes < kNodes; ++i, ++nodes) {
            NodePtr child;
            if (i % 5 == 0) {
                child = Label::create("12345", "", 14);
            } else {
                child = Sprite::create("bench/missing_" + std::to_string(i % 4) + ".png", {20, 20});
            }
            child->setPosition(static_cast<float>(i) * 3, static_cast<float>(i % 4) * 10);
            child->setRotation(static_cast<float>(i));
            group->addChild(child, i % 4 - 1);
            if (actions < kActions && i % 4 == 0) {
                child->runAction(RepeatForever::create(Sequence::create(
                    {MoveBy::create(0.5, {5, 0}), RotateBy::create(0.5, 90), MoveBy::create(0.5, {-5, 0})})));
                ++actions;
            }
        }
        if (actions < kActions) {
            group->runAction(RepeatForever::create(FadeTo::create(1.0, static_cast<std::uint8_t>(100 + g))));
            ++actions;
        }
    }
    clock.advance(0);  // textures and text rendered once before timing

    const double idealBefore = idealFrameMicros();
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) clock.advance(director.animationInterval());
    const auto t1 = std::chrono::steady_clock::now();
    const double ideal = std::min(idealBefore, idealFrameMicros());
    const double frame =
        std::chrono::duration<double, std::micro>(t1 - t0).count() / static_cast<double>(state.iterations());

    state.counters["nodes"] = nodes + 1;
    state.counters["actions"] = static_cast<double>(director.actionManager().numberOfRunningActions());
    state.counters["ideal_us"] = ideal;
    state.counters["x_ideal"] = frame / ideal;
    director.reset();
}
BENCHMARK(BM_HeadlessFrame2000Nodes500Actions)->Unit(benchmark::kMicrosecond);

}  // namespace
