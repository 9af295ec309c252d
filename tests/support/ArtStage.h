#pragma once

// An off-screen window over the plain art set for tests that draw a screen and keep its
// picture: the art set, a director on the fake clock, a writable folder of their own and the
// screen, made and dropped in that order.

#include <string>

#include "engine/Node.h"
#include "support/ArtSet.h"
#include "support/EngineTest.h"
#include "support/GameLayers.h"
#include "support/NetFixture.h"
#include "support/OffscreenScreen.h"
#include "support/PngImage.h"

namespace test_support {

struct ArtStage {
    ScopedArtSet images{artSetFolder()};
    testsupport::ScopedDirector env{false};
    ScopedWritableFolder folder;
    OffscreenScreen screen{env.director, {artSetFolder()}};

    // Runs a scene of one plain colour with the game's popup layers on it, its first frame drawn.
    void runBackdrop(engine::Color4B colour) {
        auto scene = engine::Scene::create();
        scene->addChild(engine::LayerColor::create(colour));
        addGameLayers(*scene);
        env.director.runWithScene(scene);
        env.director.frame();
    }

    // Draws a frame, writes it as build/test-output/<area>/<file> and reads it back (not
    // loaded when the frame could not be drawn or written).
    PngImage save(const std::string& area, const std::string& file) {
        const std::string path = testOutputDir(area) + "/" + file;
        if (!screen.drawAndSave(path)) return {};
        return loadPng(path);
    }
};

}  // namespace test_support
