#include "dialog/LayerVipDialog.h"

#include "const.h"

std::shared_ptr<LayerVipDialog> LayerVipDialog::create(const std::string& text) {
    return std::make_shared<LayerVipDialog>(text);
}

LayerVipDialog::LayerVipDialog(const std::string& text) : DialogFrame(kDim, kBoxSize) {
    const engine::Vec2 c = centre();
    const float top = c.y + kBoxSize.height / 2;
    title_ = addText(kTitle, kTitleSize, {}, {c.x, top - kTitleBelowTop});
    title_->setColor(dialog::kBoxInk);

    // The title takes the top of the box, so the text field sits lower than the shared one:
    // from under the title down to just above the button row.
    const float fieldTop = top - 2 * kTitleBelowTop + dialog::kFieldMargin / 2;
    const float fieldBottom = buttonRowY() + dialog::kButtonSize.height / 2 + dialog::kFieldMargin / 2;
    const engine::Size fieldSize{kBoxSize.width - 3 * dialog::kFieldMargin, fieldTop - fieldBottom};
    const engine::Vec2 fieldCentre{c.x, (fieldTop + fieldBottom) / 2};
    auto field = engine::Scale9Sprite::create(dialog::kTextBackground, {}, fieldSize);
    field->setContentSize(fieldSize);
    field->setAnchorPoint({0.5f, 0.5f});
    field->setPosition(fieldCentre);
    addChild(field);
    text_ = addText(text, kTextSize, kTextBounds, fieldCentre);

    button_ = addButton(dialog::kBlueButton, kButtonLabel, BTN_BLUE_LAB, {c.x, buttonRowY()}, [this] { close(); });
}
