#pragma once
// The message dialog with one or two buttons and a close rule.
//
//   blue button    label 1 (default "确 定"); tap: step 1, then step 3, then close
//   orange button  label 2, shown only when label 2 and step 2 are both given; tap: step 2,
//                  then close. Two buttons: blue left, orange right; one: blue centred.
//   outside tap    step 2 when the close rule is absent or negative; close; then step 3
//
// Close rule: absent, the buttons and outside taps close and an outside tap counts as the
// orange button; 0, they close and an outside tap runs only step 3; 1 or more, nothing
// closes the dialog and the steps still run.
//
// The caller adds it to an overlay node of `game` (usually `tipLayer`).

#include <memory>
#include <optional>
#include <string>

#include "dialog/DialogFrame.h"

class DialogBack : public dialog::DialogFrame {
public:
    static constexpr std::uint8_t kDim = 150;
    static constexpr engine::Size kBoxSize{400, 250};
    static constexpr engine::Size kTextBounds{360, 165};
    static constexpr float kTextSize = 20;

    static std::shared_ptr<DialogBack> create(dialog::Step step1, const std::string& text,
                                              std::optional<std::string> label2 = std::nullopt,
                                              dialog::Step step2 = nullptr, std::optional<int> closeRule = std::nullopt,
                                              std::optional<std::string> label1 = std::nullopt,
                                              dialog::Step step3 = nullptr);
    DialogBack(dialog::Step step1, const std::string& text, std::optional<std::string> label2, dialog::Step step2,
               std::optional<int> closeRule, std::optional<std::string> label1, dialog::Step step3);

    std::shared_ptr<engine::Button> blueButton() const { return blue_; }
    std::shared_ptr<engine::Button> orangeButton() const { return orange_; }  // nullptr with one button
    std::shared_ptr<display::TTFLabel> textLabel() const { return text_; }

protected:
    void onOutsideTap() override;

private:
    bool closes() const { return !closeRule_ || *closeRule_ < 1; }

    dialog::Step step1_, step2_, step3_;
    std::optional<int> closeRule_;
    std::shared_ptr<engine::Button> blue_, orange_;
    std::shared_ptr<display::TTFLabel> text_;
};
