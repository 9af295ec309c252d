#pragma once
// The shop's VIP help: a 500 x 330 panel titled "VIP介绍" with two fixed questions and their
// answers; the close button and a tap outside the panel remove it.

#include <memory>

#include "dialog/PanelPopup.h"

class LayerVIPHelp : public dialog::PanelPopup {
public:
    static constexpr engine::Size kPanel{500, 330};

    static std::shared_ptr<LayerVIPHelp> create();
    LayerVIPHelp();

protected:
    void onOutsideTap() override;
};
