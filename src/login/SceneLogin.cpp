/*
 * Builds the login form in the constructor, so `game` points at it before the scene is entered,
 * and leaves the overlay nodes to the first onEnter().
 */
#include "login/SceneLogin.h"

#include "framework_extend/display.h"
#include "game.h"

namespace {

constexpr int kMainLayerZ = 1;

}  // namespace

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
    // Must come before the next line, which overwrites the scene number being remembered.
    game.LastScene = game.currentScene;
    game.currentScene = 0;
    layer_ = LayerLogin::create();
    game.curLayer = layer_;
    addChild(layer_, kMainLayerZ);
}

void SceneLogin::onEnter() {
    engine::Scene::onEnter();
    // A scene can be entered more than once; a second pass would add another set of overlays.
    if (entered_) return;
    entered_ = true;
    game.broadLayer.reset();
    game.animalLayer.reset();
    game.lotteryLayer.reset();
    game.tipLayer = display::addOverlay(*this, 2);
    game.alertLayer = display::addOverlay(*this, 3);
    game.toastLayer = display::addOverlay(*this, 4);
}
