#include "hall/LayerHelp.h"

std::shared_ptr<LayerHelp> LayerHelp::create() { return std::make_shared<LayerHelp>(); }

LayerHelp::LayerHelp() : PlainScreen("帮助") {}
