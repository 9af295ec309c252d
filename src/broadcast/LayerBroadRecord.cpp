#include "broadcast/LayerBroadRecord.h"

#include "game.h"

std::shared_ptr<LayerBroadRecord> LayerBroadRecord::create() { return std::make_shared<LayerBroadRecord>(); }

void LayerBroadRecord::updateRecord() {
    if (!game.broadRecord.is_array() || game.broadRecord.empty()) return;
    if (items_.size() >= MAX_ITEMS) items_.erase(items_.end() - 1);
    items_.insert(items_.begin(), game.broadRecord.back());
}
