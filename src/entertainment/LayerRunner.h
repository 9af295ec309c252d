#pragma once
// The ten-prize panel: the ten prize ids of a diamond draw; closing it runs the callback.
// For now a plain box.

#include <functional>
#include <memory>
#include <vector>

#include "dialog/PlainScreen.h"

class LayerRunner : public dialog::PlainScreen {
public:
    static std::shared_ptr<LayerRunner> create(std::vector<int> prizeIds, std::function<void()> onClose);
    LayerRunner(std::vector<int> prizeIds, std::function<void()> onClose);

    const std::vector<int>& prizeIds() const { return ids_; }

private:
    std::vector<int> ids_;
};
