#pragma once
// A titled notice ("通知") with one button "确  认"; the button and an outside tap close it.
// The caller adds it to an overlay node of `game`.

#include <memory>
#include <string>

#include "dialog/DialogFrame.h"

class LayerVipDialog : public dialog::DialogFrame {
public:
    static constexpr std::uint8_t kDim = 150;
    static constexpr engine::Size kBoxSize{400, 250};
    static constexpr engine::Size kTextBounds{360, 130};
    static constexpr float kTextSize = 22;
    static constexpr float kTitleSize = 28;
    static constexpr const char* kTitle = "通知";
    static constexpr const char* kButtonLabel = "确  认";
    static constexpr float kTitleBelowTop = 28;  // title centre below the box's upper edge

    static std::shared_ptr<LayerVipDialog> create(const std::string& text);
    explicit LayerVipDialog(const std::string& text);

    std::shared_ptr<engine::Button> button() const { return button_; }
    std::shared_ptr<display::TTFLabel> titleLabel() const { return title_; }
    std::shared_ptr<display::TTFLabel> textLabel() const { return text_; }

protected:
    void onOutsideTap() override { close(); }

private:
    std::shared_ptr<engine::Button> button_;
    std::shared_ptr<display::TTFLabel> title_, text_;
};
