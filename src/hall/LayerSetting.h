#pragma once
// The settings screen; its switches come with the settings.

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "dialog/PlainScreen.h"

class LayerSetting : public dialog::PlainScreen {
public:
    static std::shared_ptr<LayerSetting> create();
    explicit LayerSetting();
};
