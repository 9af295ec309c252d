// One headless frame of a busy scene: 2,000 nodes (sprites, labels, plain containers) with
// 500 running actions, scheduler tick, action steps and a full visit through the renderer.
#include <benchmark/benchmark.h>

#include "engine/Actions.h"
#include "engine/Backend.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/Node.h"
#include "engine/Sprite.h"

namespace {

using namespace engine;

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
    for (int g = 0; g < 100 && nodes < 2000; ++g) {
        auto group = Node::create();
        group->setPosition(static_cast<float>(g % 10) * 80, static_cast<float>(g / 10) * 48);
        scene->addChild(group, g % 3);
        ++nodes;
        for (int i = 0; i < 19 && nodes < 2000; ++i, ++nodes) {
            NodePtr child;
            if (i % 5 == 0) {
                child = Label::create("12345", "", 14);
            } else {
                child = Sprite::create("bench/missing_" + std::to_string(i % 4) + ".png", {20, 20});
            }
            child->setPosition(static_cast<float>(i) * 3, static_cast<float>(i % 4) * 10);
            child->setRotation(static_cast<float>(i));
            group->addChild(child, i % 4 - 1);
            if (actions < 500 && i % 4 == 0) {
                child->runAction(RepeatForever::create(Sequence::create(
                    {MoveBy::create(0.5, {5, 0}), RotateBy::create(0.5, 90), MoveBy::create(0.5, {-5, 0})})));
                ++actions;
            }
        }
        if (actions < 500) {
            group->runAction(RepeatForever::create(FadeTo::create(1.0, static_cast<std::uint8_t>(100 + g))));
            ++actions;
        }
    }
    clock.advance(0);  // textures and text rendered once before timing
    for (auto _ : state) clock.advance(director.animationInterval());
    state.counters["nodes"] = nodes + 1;
    state.counters["actions"] = static_cast<double>(director.actionManager().numberOfRunningActions());
    director.reset();
}
BENCHMARK(BM_HeadlessFrame2000Nodes500Actions)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
