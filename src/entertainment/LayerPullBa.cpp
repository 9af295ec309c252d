#include "entertainment/LayerPullBa.h"

std::shared_ptr<LayerPullBa> LayerPullBa::create() {
    auto layer = std::make_shared<LayerPullBa>();
    layer->pullBaBroad = WidgetBroadCast::create();
    layer->addChild(layer->pullBaBroad);
    return layer;
}
