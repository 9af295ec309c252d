#pragma once
// A confirmation whose outside tap means cancel, without dimming.
//
// Two buttons (flag DOUBLE_BUTTON): a blue OK button (label 2, default OK_BTN) on the left
// running the OK step and an orange cancel button (label 1, default CANCEL_BTN) on the right
// running the cancel step. One button: a centred blue OK button labelled with label 1 (default
// OK_BTN). Every button closes the dialog first, then runs its step.
//
// The central 400 x 375 points take touches without effect; a touch that begins outside
// them cancels when it is released (the cancel step when given, then close).

#include <memory>
#include <optional>
#include <string>

#include "dialog/DialogFrame.h"

class DialogControlBack : public dialog::DialogFrame {
public:
    static constexpr std::uint8_t kDim = 0;
    static constexpr engine::Size kBoxSize{400, 250};
    static constexpr engine::Size kCentralArea{400, 375};
    static constexpr engine::Size kTextBounds{360, 130};
    static constexpr float kTextSize = 22;

    // `flag`: DOUBLE_BUTTON for two buttons, 0 (false) for one.
    static std::shared_ptr<DialogControlBack> create(dialog::Step okStep, const std::string& text, int flag = 0,
                                                     dialog::Step cancelStep = nullptr,
                                                     std::optional<std::string> label1 = std::nullopt,
                                                     std::optional<std::string> label2 = std::nullopt);
    DialogControlBack(dialog::Step okStep, const std::string& text, int flag, dialog::Step cancelStep,
                      std::optional<std::string> label1, std::optional<std::string> label2);

    std::shared_ptr<engine::Button> okButton() const { return ok_; }
    std::shared_ptr<engine::Button> cancelButton() const { return cancel_; }  // nullptr with one button
    std::shared_ptr<display::TTFLabel> textLabel() const { return text_; }

protected:
    void onOutsideTap() override;

private:
    dialog::Step okStep_, cancelStep_;
    std::shared_ptr<engine::Button> ok_, cancel_;
    std::shared_ptr<display::TTFLabel> text_;
};
