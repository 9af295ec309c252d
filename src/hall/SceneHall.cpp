#include "hall/SceneHall.h"

#include "Constants.h"
#include "framework_extend/display.h"
#include "game.h"

namespace {

constexpr int kMainLayerZ = 1;

engine::NodePtr addOverlay(engine::Scene& scene, int z) {
    engine::NodePtr node = engine::Node::create();
    scene.addChild(node, z);
    return node;
}

}  // namespace

std::shared_ptr<LayerHall> LayerHall::create() { return std::make_shared<LayerHall>(); }

std::shared_ptr<SceneHall> SceneHall::create() { return std::make_shared<SceneHall>(); }

void SceneHall::registerModule() {
    display::registerScene(display::kSceneHall, [](const display::SceneParams&) { return create(); });
}

SceneHall::SceneHall() { setName(kName); }

void SceneHall::onEnter() {
    engine::Scene::onEnter();
    if (entered_) return;
    entered_ = true;
    game.LastScene = game.currentScene;
    game.currentScene = Constants::GAME_STATE::IN_HALL;
    game.broadLayer = addOverlay(*this, 3);
    game.tipLayer = addOverlay(*this, 3);
    game.toastLayer = addOverlay(*this, 4);
    game.alertLayer = addOverlay(*this, 5);
    game.animalLayer = addOverlay(*this, 2);
    buildLayer();
}

void SceneHall::reload() {
    if (layer_) layer_->removeFromParent();
    buildLayer();
}

void SceneHall::buildLayer() {
    layer_ = LayerHall::create();
    game.curLayer = layer_;
    addChild(layer_, kMainLayerZ);
}
