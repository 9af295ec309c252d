/*
 * Hosts one main layer at a time and swaps it on request. Construction hooks up the back key and
 * updates the scene record in `game`; the overlays and the table layer wait for the first
 * `onEnter`. Each swap goes through `setLayer`, which keeps `layer_`, `game.curLayer` and the
 * child list in step.
 */
#include "hundredTable/SceneHundredTable.h"

#include <engine/Audio.h>
#include <engine/TouchDispatcher.h>

#include "Constants.h"
#include "framework_extend/display.h"
#include "game.h"
#include "hall/LayerHall.h"

namespace {
constexpr int kMainLayerZ = 1;
}

std::shared_ptr<SceneHundredTable> SceneHundredTable::create() { return std::make_shared<SceneHundredTable>(); }

void SceneHundredTable::registerModule() {
    display::registerScene(
        display::kSceneHundredTable, [](const display::SceneParams&) { return create(); }, kName,
        [](engine::Scene& scene) {
            if (auto* table = dynamic_cast<SceneHundredTable*>(&scene)) table->reload();
        });
}

SceneHundredTable::SceneHundredTable() {
    setName(kName);
    backKey_ = engine::KeyListener::create();
    backKey_->onReleased = [this](engine::KeyEvent::Key key) {
        if (key != engine::KeyEvent::Key::Back) return false;
        backList_.dispatch(key);
        return true;
    };
    addKeyListener(backKey_);
    // Read before the next line overwrites `currentScene`; 0 is stored when no scene was set.
    game.LastScene = game.currentScene.value_or(0);
    game.currentScene = Constants::GAME_STATE::IN_HALL;
}

void SceneHundredTable::onEnter() {
    engine::Scene::onEnter();
    // A repeated enter must not add a second set of overlays or replace the current main layer
    // with a new table.
    if (built_) return;
    built_ = true;
    game.broadLayer.reset();
    game.lotteryLayer.reset();
    game.tipLayer = display::addOverlay(*this, 3);
    game.toastLayer = display::addOverlay(*this, 4);
    game.alertLayer = display::addOverlay(*this, 7);
    game.animalLayer = display::addOverlay(*this, 2);
    // Comes after the overlays, so code run while the table is built already finds them in `game`.
    auto table = LayerHundredTable::create(this);
    tableLayer_ = table;
    setLayer(table);
}

void SceneHundredTable::onExit() {
    engine::Audio::shared().stopAllEffects();
    engine::Scene::onExit();
}

// The weak pointer does not keep a replaced table alive; the result is null once that layer is
// destroyed.
std::shared_ptr<LayerHundredTable> SceneHundredTable::bankerTableLayer() const { return tableLayer_.lock(); }

void SceneHundredTable::reload() {
    if (!layer_ || !layer_->parent()) return;
    setLayer(LayerHall::create());
}

void SceneHundredTable::updateMyInfo() {
    if (layer_) layer_->updateMyInfo();
}

// The old layer leaves the scene before `layer_` lets go of it.
void SceneHundredTable::setLayer(MainLayerPtr layer) {
    if (layer_) layer_->removeFromParent();
    layer_ = std::move(layer);
    game.curLayer = layer_;
    addChild(layer_, kMainLayerZ);
}
