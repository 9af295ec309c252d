/*
 * Builds a yes-or-no box on DialogFrame and keeps the caller's two steps until a tap picks one.
 * Buttons close the dialog before their step, while an outside tap runs the cancel step before
 * closing. DialogFrame::act keeps the dialog alive in both orders, and since it refuses actions
 * after closing, one dialog yields at most one answer.
 */
#include "dialog/DialogControlBack.h"

#include "LanguageConfig.h"
#include "config_extend.h"
#include "const.h"

std::shared_ptr<DialogControlBack> DialogControlBack::create(dialog::Step okStep, const std::string& text, int flag,
                                                             dialog::Step cancelStep,
                                                             std::optional<std::string> label1,
                                                             std::optional<std::string> label2) {
    return std::make_shared<DialogControlBack>(std::move(okStep), text, flag, std::move(cancelStep), std::move(label1),
                                               std::move(label2));
}

DialogControlBack::DialogControlBack(dialog::Step okStep, const std::string& text, int flag, dialog::Step cancelStep,
                                     std::optional<std::string> label1, std::optional<std::string> label2)
    : DialogFrame(kDim, kBoxSize), okStep_(std::move(okStep)), cancelStep_(std::move(cancelStep)) {
    const engine::Vec2 c = centre();
    // The area is taller than the box (375 against 250), so a tap up to 62.5 points above or below
    // the box does not cancel.
    setInsideArea({c.x - kCentralArea.width / 2, c.y - kCentralArea.height / 2, kCentralArea.width,
                   kCentralArea.height},
                  OutsideRule::ReleaseAfterPressOutside);

    text_ = addTextField(text, kTextSize, kTextBounds);

    const std::string okText(Language::get("OK_BTN"));
    const float y = buttonRowY();
    auto runOk = [this] {
        close();
        if (okStep_) okStep_();
    };
    // Label 1 changes its place: given labels "A" and "B", two buttons read B for OK and A for
    // cancel, while a single button reads A and B goes unused.
    if (flag == DOUBLE_BUTTON) {
        ok_ = addButton(dialog::kBlueButton, label2.value_or(okText), BTN_BLUE_LAB, {c.x - dialog::kButtonSpread, y},
                        runOk);
        cancel_ = addButton(dialog::kOrangeButton, label1.value_or(std::string(Language::get("CANCEL_BTN"))),
                            BTN_YELLOW_LAB, {c.x + dialog::kButtonSpread, y}, [this] {
                                close();
                                if (cancelStep_) cancelStep_();
                            });
    } else {
        ok_ = addButton(dialog::kBlueButton, label1.value_or(okText), BTN_BLUE_LAB, {c.x, y}, runOk);
    }
}

void DialogControlBack::onOutsideTap() {
    if (cancelStep_) cancelStep_();
    close();
}
