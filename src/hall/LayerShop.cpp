#include "hall/LayerShop.h"

#include "game.h"

std::shared_ptr<LayerShop> LayerShop::create(std::optional<int> tabIndex) {
    return std::make_shared<LayerShop>(tabIndex);
}

LayerShop::LayerShop(std::optional<int> tabIndex) : tabIndex_(tabIndex.value_or(1)) { game.tableLevel.reset(); }
