#include "dialog/Dialog.h"

#include "const.h"

std::shared_ptr<Dialog> Dialog::create(const std::string& text) { return std::make_shared<Dialog>(text); }

Dialog::Dialog(const std::string& text) : DialogFrame(kDim, kBoxSize) {
    const engine::Vec2 c = centre();
    // A line on the text field, moved to start near the box's left edge; a message longer
    // than the field wraps inside it instead of running off the box.
    text_ = addTextField(text, kTextSize, {kBoxSize.width - kTextInset - 3 * dialog::kFieldMargin, 0});
    text_->setHorizontalAlignment(engine::TextStyle::HAlign::Left);
    text_->setAnchorPoint({0, 0.5f});
    text_->setPositionX(c.x - kBoxSize.width / 2 + kTextInset);
    button_ = addButton(dialog::kBlueButton, kButtonLabel, BTN_BLUE_LAB, {c.x, buttonRowY()}, [this] { close(); });
}
