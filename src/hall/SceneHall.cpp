/*
 * Brings up the lobby scene and keeps the shared game record pointing at it. The constructor
 * clears payOther and wires the back key; the rest waits for onEnter, which stores the scene's
 * overlays in game before buildLayer creates the main layer and publishes it as curLayer. reload
 * goes through the same buildLayer, so curLayer follows the replacement.
 */
#include "hall/SceneHall.h"

#include <engine/Audio.h>
#include <engine/TouchDispatcher.h>

#include "Constants.h"
#include "framework_extend/display.h"
#include "game.h"
#include "pay/IOSPayment.h"
#include "tq_framework/device.h"

namespace {

constexpr int kMainLayerZ = 1;

// Music plays unless enableBgMusic is the boolean false; a missing setting, or one of another
// type, counts as on.
bool musicOn() {
    const auto it = game.setting.is_object() ? game.setting.find("enableBgMusic") : game.setting.end();
    return it == game.setting.end() || !(it->is_boolean() && !it->get<bool>());
}

}  // namespace

std::shared_ptr<SceneHall> SceneHall::create() { return std::make_shared<SceneHall>(); }

void SceneHall::registerModule() {
    display::registerScene(display::kSceneHall, [](const display::SceneParams&) { return create(); }, kName);
}

SceneHall::SceneHall() {
    setName(kName);
    game.payOther = {};
    backKey_ = engine::KeyListener::create();
    backKey_->onReleased = [this](engine::KeyEvent::Key key) {
        if (key != engine::KeyEvent::Key::Back) return false;
        backList_.dispatch(key);
        return true;
    };
    addKeyListener(backKey_);
}

void SceneHall::onEnter() {
    engine::Scene::onEnter();
    // A second onEnter on the same scene stops here, so overlays and main layer are not made
    // twice.
    if (entered_) return;
    entered_ = true;
    // Read before currentScene is overwritten on the next line; in the other order LastScene would
    // name the lobby itself.
    game.LastScene = game.currentScene.value_or(0);
    game.currentScene = Constants::GAME_STATE::IN_HALL;
    game.broadLayer.reset();
    game.lotteryLayer.reset();
    game.tipLayer = display::addOverlay(*this, 3);
    game.toastLayer = display::addOverlay(*this, 4);
    game.alertLayer = display::addOverlay(*this, 7);
    game.animalLayer = display::addOverlay(*this, 2);
    buildLayer();
    if (device::isIOS()) IOSPayment::rechargeTransactions();
    if (musicOn()) engine::Audio::shared().playMusic(kMusic, true);
}

void SceneHall::onExit() {
    engine::Audio::shared().stopAllEffects();
    engine::Scene::onExit();
}

void SceneHall::reload() {
    if (!layer_ || !layer_->parent()) return;
    layer_->removeFromParent();
    buildLayer();
}

void SceneHall::buildLayer() {
    layer_ = LayerHall::create();
    game.curLayer = layer_;
    addChild(layer_, kMainLayerZ);
}
