/*
 * Puts the card table on screen as a scene and ties it to the shared `game` object. The first
 * entry records the scene change, creates the overlays and then builds the table layer, which is
 * kept both here and in `game.curLayer`. A reload swaps only that layer, and the remaining calls
 * are passed on to it while it exists.
 */
#include "table/SceneTable.h"

#include <engine/Audio.h>
#include <engine/Director.h>

#include "Constants.h"
#include "framework_extend/display.h"
#include "game.h"
#include "table/LayerTable.h"
#include "table/SceneTableCalls.h"

namespace {

constexpr int kTableLayerZ = 1;

bool musicOn() {
    // Only a stored boolean false turns the music off; a value of another type counts as on.
    const auto it = game.setting.is_object() ? game.setting.find("enableBgMusic") : game.setting.end();
    // A missing setting counts as on, as its default.
    return it == game.setting.end() || !(it->is_boolean() && !it->get<bool>());
}

}  // namespace

std::shared_ptr<SceneTable> SceneTable::create() { return std::make_shared<SceneTable>(); }

void SceneTable::registerModule() {
    display::registerScene(
        display::kSceneTable, [](const display::SceneParams&) { return create(); }, kName,
        [](engine::Scene& scene) {
            if (auto* table = dynamic_cast<SceneTable*>(&scene)) table->reload(true);
        });
}

SceneTable::SceneTable() {
    setName(kName);
    game.payOther = {};
}

void SceneTable::onEnter() {
    engine::Scene::onEnter();
    // A second entry of the same scene object must not stack another set of overlays and a second
    // table layer.
    if (entered_) return;
    entered_ = true;
    // LastScene has to be copied before the next line overwrites currentScene.
    game.LastScene = game.currentScene;
    game.currentScene = Constants::GAME_STATE::IN_TABLE;
    // Overlay nodes of `game`, in this order; the table layer sits at z-order 1 below them.
    game.broadLayer = display::addOverlay(*this, 3);
    game.tipLayer = display::addOverlay(*this, 3);
    game.toastLayer = display::addOverlay(*this, 4);
    game.alertLayer = display::addOverlay(*this, 5);
    game.lotteryLayer = display::addOverlay(*this, 2);
    game.animalLayer = display::addOverlay(*this, 2);
    buildLayer(false, false);
    if (musicOn()) engine::Audio::shared().playMusic(kMusic, true);
}

void SceneTable::onExit() {
    engine::Audio::shared().stopAllEffects();
    engine::Scene::onExit();  // the table layer lets go as it leaves with the scene
    game.tableLevel.reset();
}

void SceneTable::reload(bool bNotToRequest, bool reload) {
    engine::Audio::shared().stopAllEffects();
    dropLayer();
    buildLayer(bNotToRequest, reload);
}

// `game.curLayer` is not touched here; in a reload, buildLayer follows at once and points it to
// the new layer.
void SceneTable::dropLayer() {
    if (!layer_) return;
    layer_->removeAllChildren();
    layer_->removeFromParent();
    layer_.reset();
}

void SceneTable::buildLayer(bool bNotToRequest, bool reload) {
    layer_ = LayerTable::create(bNotToRequest, reload);
    // Set before addChild, so code that runs while the layer is being added already finds it in
    // `game`.
    game.curLayer = layer_;
    addChild(layer_, kTableLayerZ);
}

void SceneTable::updateMyInfo() {
    if (layer_) layer_->updateMyInfo();
}

void SceneTable::updatePlayerBtnImg(int location) {
    if (layer_) layer_->updatePlayerBtnImg(location);
}

namespace table {

void redrawSeatPicture(int location) {
    if (auto* scene = dynamic_cast<SceneTable*>(engine::Director::instance().runningScene().get()))
        scene->updatePlayerBtnImg(location);
}

}  // namespace table

void SceneTable::reEntry() {
    if (layer_) layer_->reEntry();
}

void SceneTable::clean() { dropLayer(); }
