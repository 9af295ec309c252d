#pragma once
// The client's three popup layers (tips, alerts, toasts) made afresh on a test's scene, at the
// depths the scenes give them.

#include "engine/Node.h"
#include "game.h"

namespace test_support {

inline void addGameLayers(engine::Node& scene) {
    game.tipLayer = engine::Layer::create();
    game.alertLayer = engine::Layer::create();
    game.toastLayer = engine::Layer::create();
    scene.addChild(game.tipLayer, 3);
    scene.addChild(game.alertLayer, 4);
    scene.addChild(game.toastLayer, 5);
}

}  // namespace test_support
