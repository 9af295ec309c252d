#include "hall/LayerRank.h"

std::shared_ptr<LayerRank> LayerRank::create() { return std::make_shared<LayerRank>(); }

LayerRank::LayerRank() : PlainScreen("排行榜") {}
