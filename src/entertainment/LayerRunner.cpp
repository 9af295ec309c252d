#include "entertainment/LayerRunner.h"

std::shared_ptr<LayerRunner> LayerRunner::create(std::vector<int> prizeIds, std::function<void()> onClose) {
    return std::make_shared<LayerRunner>(std::move(prizeIds), std::move(onClose));
}

LayerRunner::LayerRunner(std::vector<int> prizeIds, std::function<void()> onClose)
    : PlainScreen("恭喜获得十连奖励", std::move(onClose)), ids_(std::move(prizeIds)) {}
