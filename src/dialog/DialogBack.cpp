/*
 * Turns up to three caller steps into a message box. The constructor lays out one or two buttons,
 * and their taps and outside taps arrive through DialogFrame::act, so no two overlap. closes()
 * then decides whether the tap also ends the dialog.
 */
#include "dialog/DialogBack.h"

#include "const.h"

std::shared_ptr<DialogBack> DialogBack::create(dialog::Step step1, const std::string& text,
                                               std::optional<std::string> label2, dialog::Step step2,
                                               std::optional<int> closeRule, std::optional<std::string> label1,
                                               dialog::Step step3) {
    return std::make_shared<DialogBack>(std::move(step1), text, std::move(label2), std::move(step2), closeRule,
                                        std::move(label1), std::move(step3));
}

DialogBack::DialogBack(dialog::Step step1, const std::string& text, std::optional<std::string> label2,
                       dialog::Step step2, std::optional<int> closeRule, std::optional<std::string> label1,
                       dialog::Step step3)
    : DialogFrame(kDim, kBoxSize),
      step1_(std::move(step1)),
      step2_(std::move(step2)),
      step3_(std::move(step3)),
      closeRule_(closeRule) {
    const engine::Vec2 c = centre();
    text_ = addTextField(text, kTextSize, kTextBounds);

    // Step 2 without label 2 gives the single button, yet an outside tap can still run it.
    const bool twoButtons = label2.has_value() && step2_ != nullptr;
    const float y = buttonRowY();
    blue_ = addButton(dialog::kBlueButton, label1.value_or(dialog::kDefaultButtonLabel), BTN_BLUE_LAB,
                      {twoButtons ? c.x - dialog::kButtonSpread : c.x, y}, [this] {
                          if (step1_) step1_();
                          if (step3_) step3_();
                          if (closes()) close();
                      });
    if (twoButtons) {
        orange_ = addButton(dialog::kOrangeButton, *label2, BTN_YELLOW_LAB, {c.x + dialog::kButtonSpread, y}, [this] {
            step2_();
            if (closes()) close();
        });
    }
}

void DialogBack::onOutsideTap() {
    // With close rule 0 this skips step 2, closes and runs step 3; with -1 it does all three; with
    // 2 it runs step 3 alone.
    if (step2_ && (!closeRule_ || *closeRule_ < 0)) step2_();
    if (closes()) close();
    // Runs after close(); act() holds a reference to the dialog, so this member is still valid.
    if (step3_) step3_();
}
