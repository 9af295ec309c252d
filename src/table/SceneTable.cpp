#include "table/SceneTable.h"

#include <engine/Audio.h>

#include "Constants.h"
#include "framework_extend/display.h"
#include "game.h"
#include "table/LayerTable.h"

namespace {

// Overlay nodes of `game` on the card table, in creation order, with their z-orders; the
// table layer sits below them at z-order 1.
constexpr int kTableLayerZ = 1;

}  // namespace

std::shared_ptr<SceneTable> SceneTable::create() { return std::make_shared<SceneTable>(); }

void SceneTable::registerModule() {
    display::registerScene(display::kSceneTable, [](const display::SceneParams&) { return create(); });
}

SceneTable::SceneTable() { setName(kName); }

void SceneTable::onEnter() {
    engine::Scene::onEnter();
    if (entered_) return;
    entered_ = true;
    game.LastScene = game.currentScene;
    game.currentScene = Constants::GAME_STATE::IN_TABLE;
    game.broadLayer = display::addOverlay(*this, 3);
    game.tipLayer = display::addOverlay(*this, 3);
    game.toastLayer = display::addOverlay(*this, 4);
    game.alertLayer = display::addOverlay(*this, 5);
    game.lotteryLayer = display::addOverlay(*this, 2);
    game.animalLayer = display::addOverlay(*this, 2);
    buildLayer(false, false);
}

void SceneTable::reload(bool bNotToRequest, bool reload) {
    engine::Audio::shared().stopAllEffects();
    if (layer_) layer_->removeFromParent();
    buildLayer(bNotToRequest, reload);
}

void SceneTable::buildLayer(bool bNotToRequest, bool reload) {
    layer_ = LayerTable::create(bNotToRequest, reload);
    game.curLayer = layer_;
    addChild(layer_, kTableLayerZ);
}
