#include "login/SceneLogin.h"

#include "game.h"

namespace {

constexpr int kMainLayerZ = 1;

engine::NodePtr addOverlay(engine::Scene& scene, int z) {
    engine::NodePtr node = engine::Node::create();
    scene.addChild(node, z);
    return node;
}

}  // namespace

std::shared_ptr<LayerLogin> LayerLogin::create() { return std::make_shared<LayerLogin>(); }

std::shared_ptr<SceneLogin> SceneLogin::create(const display::SceneParams& params) {
    return std::make_shared<SceneLogin>(params);
}

void SceneLogin::registerModule() {
    display::registerScene(display::kSceneLogin, [](const display::SceneParams& params) { return create(params); });
}

SceneLogin::SceneLogin(const display::SceneParams& params) {
    setName(kName);
    if (params.is_object() && params.contains("text") && params["text"].is_string()) {
        text_ = params["text"].get<std::string>();
    }
    game.LastScene = game.currentScene;
    game.currentScene = 0;
    layer_ = LayerLogin::create();
    game.curLayer = layer_;
    addChild(layer_, kMainLayerZ);
}

void SceneLogin::onEnter() {
    engine::Scene::onEnter();
    if (entered_) return;
    entered_ = true;
    game.broadLayer = addOverlay(*this, 3);
    game.tipLayer = addOverlay(*this, 3);
    game.toastLayer = addOverlay(*this, 4);
    game.alertLayer = addOverlay(*this, 5);
    game.animalLayer = addOverlay(*this, 2);
}
