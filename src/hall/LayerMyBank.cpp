#include "hall/LayerMyBank.h"

std::shared_ptr<LayerMyBank> LayerMyBank::create() { return std::make_shared<LayerMyBank>(); }

LayerMyBank::LayerMyBank() : PlainScreen("银行") {}
