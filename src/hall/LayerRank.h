#pragma once
// The rank lists; their pages come with the ranks.

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "dialog/PlainScreen.h"

class LayerRank : public dialog::PlainScreen {
public:
    static std::shared_ptr<LayerRank> create();
    explicit LayerRank();
};
