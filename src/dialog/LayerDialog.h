#pragma once
// A one-button notice that adds itself to its parent (z 999, with the given tag).
//
// The orange button is labelled by kind: 1 "现在过去", 2 and 4 "现在充值", 3 "确定". A tap
// runs the step for kinds 1, 3 and 4; kind 2 opens the shop at its first tab on the parent
// (z 999) and makes it the running main layer's `layerview`. The dialog then closes. An
// outside tap runs the cancel step, then closes.

#include <memory>
#include <optional>
#include <string>

#include "dialog/DialogFrame.h"

class LayerDialog : public dialog::DialogFrame {
public:
    static constexpr std::uint8_t kDim = 120;
    static constexpr engine::Size kBoxSize{400, 250};
    static constexpr engine::Size kTextBounds{360, 165};
    static constexpr float kTextSize = 22;
    static constexpr int kDepth = 999;

    enum Kind { kGoThere = 1, kRecharge = 2, kConfirm = 3, kRechargeStep = 4 };

    // Nothing is made without a parent.
    static std::shared_ptr<LayerDialog> create(engine::NodePtr parent, const std::string& text, int kind,
                                               dialog::Step step = nullptr, dialog::Step cancelStep = nullptr,
                                               int tag = engine::Node::kInvalidTag);
    LayerDialog(engine::NodePtr parent, const std::string& text, int kind, dialog::Step step, dialog::Step cancelStep);

    static std::string buttonLabel(int kind);

    std::shared_ptr<engine::Button> button() const { return button_; }
    std::shared_ptr<display::TTFLabel> textLabel() const { return text_; }

protected:
    void onOutsideTap() override;

private:
    void onButton();

    std::weak_ptr<engine::Node> parent_;
    int kind_;
    dialog::Step step_, cancelStep_;
    std::shared_ptr<engine::Button> button_;
    std::shared_ptr<display::TTFLabel> text_;
};
