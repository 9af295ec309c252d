#include "table/LayerTable.h"

#include "game.h"
#include "net/Net.h"
#include "table/TableUtils.h"

namespace {
constexpr double kAutoReadyDelay = 1.0;
}

std::shared_ptr<LayerTable> LayerTable::create(bool bNotToRequest, bool reload) {
    (void)bNotToRequest;
    (void)reload;
    return std::make_shared<LayerTable>();
}

LayerTable::LayerTable() {
    // Hand notices held back before this table existed belong to a table view that is gone.
    Net.recvBuffQue.clear();
    game.tableInfo = nullptr;
    if (game.tableLevel) {
        auto room = game.rooms.find(*game.tableLevel);
        if (room != game.rooms.end()) game.tableInfo = room->second;
    }
}

void LayerTable::onEnter() {
    MainLayer::onEnter();
    // Between hands the table presses ready by itself.
    if (!readyScheduled_ && game.gameState != 1) {
        readyScheduled_ = true;
        scheduleOnce([this] { onReadyClick(); }, kAutoReadyDelay);
    }
}

void LayerTable::updatePlayerNetState(int location, bool add) {
    TableUtils::updatePlayerNetState(*this, location, add);
}

void LayerTable::cleanTip() {
    game.lessToContinueLayer.reset();
    game.brokenTip.reset();
    game.payOther = {};
}
