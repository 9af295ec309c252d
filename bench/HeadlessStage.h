#pragma once
// Where every frame benchmark starts: a fresh director on a fake clock, drawing into an
// 800 × 480 headless renderer, with the game state and the protocol client reset. A
// benchmark's fixture derives from it and builds its screen in its own constructor.

#include <memory>

#include "engine/Backend.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "game.h"
#include "net/Net.h"

struct HeadlessStage {
    engine::FakeClock clock;
    std::unique_ptr<engine::Renderer> renderer;

    HeadlessStage() {
        auto& director = engine::Director::instance();
        director.reset();
        director.setClock(clock);
        engine::RenderSettings settings;
        settings.width = 800;
        settings.height = 480;
        renderer = engine::makeHeadlessRenderer(settings);
        director.setRenderer(renderer.get());
        resetGame();
        Net.reset();
    }
};
