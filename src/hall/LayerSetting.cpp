#include "hall/LayerSetting.h"

std::shared_ptr<LayerSetting> LayerSetting::create() { return std::make_shared<LayerSetting>(); }

LayerSetting::LayerSetting() : PlainScreen("设置") {}
