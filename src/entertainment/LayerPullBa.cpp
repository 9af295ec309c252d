#include "entertainment/LayerPullBa.h"

#include "game.h"
#include "utils/PlayerValues.h"

std::shared_ptr<LayerPullBa> LayerPullBa::create() {
    auto layer = std::make_shared<LayerPullBa>();
    layer->pullBaBroad = WidgetBroadCast::create();
    layer->addChild(layer->pullBaBroad);
    return layer;
}

void LayerPullBa::exitLayer() {
    game.pullBa = 0;
    auto keep = shared_from_this();
    removeFromParent();
    utils::updateMyInfo();
}
