#pragma once
// The lucky wheel's rules: five lines, the first naming the free draws a day of every VIP level
// (`raffleticketnum` of the VIP rows of `game`). A touch outside the panel or its close button
// closes it.

#include <memory>
#include <string>
#include <vector>

#include "dialog/PanelPopup.h"

class LayerLuckdrawHelp : public dialog::PanelPopup {
public:
    static constexpr engine::Size kPanel{480, 310};
    static constexpr std::uint8_t kDim = 120;

    static std::shared_ptr<LayerLuckdrawHelp> create();
    LayerLuckdrawHelp();

    // The five rule lines, the first built from the VIP rows of levels 0 to 12.
    static std::vector<std::string> rules();

protected:
    void onOutsideTap() override { removeFromParent(); }
};
