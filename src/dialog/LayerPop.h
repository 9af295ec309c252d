#pragma once
// An empty box with a close button at its top-right corner; the button and an outside tap
// close it. Nothing loads it today; the caller adds it to an overlay node of `game`.

#include <memory>

#include "dialog/DialogFrame.h"

class LayerPop : public dialog::DialogFrame {
public:
    static constexpr std::uint8_t kDim = 200;
    static constexpr engine::Size kBoxSize{400, 250};
    static constexpr const char* kCloseButton = "texture/common/pop_close.png";

    static std::shared_ptr<LayerPop> create();
    LayerPop();

    std::shared_ptr<engine::Button> closeButton() const { return close_; }

protected:
    void onOutsideTap() override { close(); }

private:
    std::shared_ptr<engine::Button> close_;
};
