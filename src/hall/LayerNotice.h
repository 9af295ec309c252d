#pragma once
// The notice board; its notices come with the notice feature.

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "dialog/PlainScreen.h"

class LayerNotice : public dialog::PlainScreen {
public:
    static std::shared_ptr<LayerNotice> create();
    explicit LayerNotice();
};
