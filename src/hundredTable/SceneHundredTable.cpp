#include "hundredTable/SceneHundredTable.h"

#include "Constants.h"
#include "framework_extend/display.h"
#include "game.h"
#include "hall/SceneHall.h"

std::shared_ptr<LayerHundredTable> LayerHundredTable::create() { return std::make_shared<LayerHundredTable>(); }

std::shared_ptr<SceneHundredTable> SceneHundredTable::create() { return std::make_shared<SceneHundredTable>(); }

void SceneHundredTable::registerModule() {
    display::registerScene(display::kSceneHundredTable, [](const display::SceneParams&) { return create(); });
}

SceneHundredTable::SceneHundredTable() {
    setName(kName);
    game.currentScene = Constants::GAME_STATE::IN_HALL;
    setLayer(LayerHundredTable::create());
}

void SceneHundredTable::reload() { setLayer(LayerHall::create()); }

void SceneHundredTable::setLayer(MainLayerPtr layer) {
    if (layer_) layer_->removeFromParent();
    layer_ = std::move(layer);
    game.curLayer = layer_;
    addChild(layer_);
}
