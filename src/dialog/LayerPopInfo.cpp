/*
 * Shows up to three lines of text over one button, all laid out in the constructor; the button's
 * tap closes the dialog and then runs the step, if one was given.
 */
#include "dialog/LayerPopInfo.h"

#include "const.h"

std::shared_ptr<LayerPopInfo> LayerPopInfo::create(std::optional<std::string> text1, std::optional<std::string> text2,
                                                   std::optional<std::string> text3, dialog::Step step) {
    return std::make_shared<LayerPopInfo>(std::move(text1), std::move(text2), std::move(text3), std::move(step));
}

LayerPopInfo::LayerPopInfo(std::optional<std::string> text1, std::optional<std::string> text2,
                           std::optional<std::string> text3, dialog::Step step)
    : DialogFrame(kDim, kBoxSize), step_(std::move(step)) {
    const engine::Vec2 c = centre();
    // Single unbounded lines: the middle one on the text field's centre, the others above and below.
    lines_[1] = addTextField(text2.value_or(""), kTextSize, {});
    // The outer lines are placed from the middle one's actual height, so they follow it: with the
    // middle at 150 they stand at 185 and 115.
    const float middleY = lines_[1]->positionY();
    lines_[0] = addText(text1.value_or(""), kTextSize, {}, {c.x, middleY + kLineSpacing});
    lines_[2] = addText(text3.value_or(""), kTextSize, {}, {c.x, middleY - kLineSpacing});
    button_ = addButton(dialog::kBlueButton, dialog::kDefaultButtonLabel, BTN_BLUE_LAB, {c.x, buttonRowY()}, [this] {
        close();
        if (step_) step_();
    });
}
