#include "hall/SceneHall.h"

#include <algorithm>

#include "Constants.h"
#include "TableGlobalFun.h"
#include "framework_extend/display.h"
#include "game.h"
#include "hall/HallUpdate.h"
#include "net/Net.h"
#include "pay/IOSPayment.h"
#include "tq_framework/device.h"
#include "utils/PlayerValues.h"

namespace {

constexpr int kMainLayerZ = 1;

}  // namespace

std::shared_ptr<LayerHall> LayerHall::create() {
    auto layer = std::make_shared<LayerHall>();
    HallUpdate::onLayerBuilt(*layer);
    return layer;
}

void LayerHall::addUpdateAnim() { HallUpdate::addUpdateAnim(*this); }

void LayerHall::entryTable(std::optional<int> tableLevel, std::optional<long long> tableId) {
    enterTable(tableLevel, tableId);
}

void LayerHall::enterTable(std::optional<int> tableLevel, std::optional<long long> tableId) {
    const int allowed = std::max(1, utils::getCanEntryLevel());
    const int level = tableLevel.value_or(allowed);
    game.tableLevel = level;
    if (TableGlobalFun::checkVmEnough(game.tipLayer, level)) {
        game.tableLevel = allowed;
        return;
    }
    Net.enterTableHandle(level, game.sessionId, tableId.value_or(0));
}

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
    game.broadLayer = display::addOverlay(*this, 3);
    game.tipLayer = display::addOverlay(*this, 3);
    game.toastLayer = display::addOverlay(*this, 4);
    game.alertLayer = display::addOverlay(*this, 5);
    game.animalLayer = display::addOverlay(*this, 2);
    buildLayer();
    if (device::isIOS()) IOSPayment::rechargeTransactions();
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
