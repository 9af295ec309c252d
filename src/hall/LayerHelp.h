#pragma once
// The help screen; its pages come with the help.

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "dialog/PlainScreen.h"

class LayerHelp : public dialog::PlainScreen {
public:
    static std::shared_ptr<LayerHelp> create();
    explicit LayerHelp();
};
