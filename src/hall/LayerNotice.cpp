#include "hall/LayerNotice.h"

std::shared_ptr<LayerNotice> LayerNotice::create() { return std::make_shared<LayerNotice>(); }

LayerNotice::LayerNotice() : PlainScreen("公告") {}
