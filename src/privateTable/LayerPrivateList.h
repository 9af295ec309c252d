#pragma once
// The private-table list; its pages come with the private tables.

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "dialog/PlainScreen.h"

class LayerPrivateList : public dialog::PlainScreen {
public:
    static std::shared_ptr<LayerPrivateList> create();
    explicit LayerPrivateList();
};
