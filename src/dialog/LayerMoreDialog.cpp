/*
 * Shows a bubble menu of three buttons above a slot and hands the step the 1-based index of the
 * one tapped. The menu removes itself on a choice or on a touch outside the bubble.
 */
#include "dialog/LayerMoreDialog.h"

#include "tq_framework/uihelper.h"

std::shared_ptr<LayerMoreDialog> LayerMoreDialog::create(Step step, int slotIndex) {
    return std::make_shared<LayerMoreDialog>(std::move(step), slotIndex);
}

engine::Vec2 LayerMoreDialog::bubbleAnchorFor(int slotIndex) {
    // Slots count from 1: slot 1 lies at kFirstSlotX itself, slot 3 two spacings on.
    return {kFirstSlotX + kSlotSpacing * static_cast<float>(slotIndex - 1), kBubbleBottom};
}

LayerMoreDialog::LayerMoreDialog(Step step, int slotIndex) : step_(std::move(step)) {
    bubble_ = engine::Sprite::create(kBubbleImage, kBubbleSize);
    bubble_->setAnchorPoint({0.5f, 0});
    bubble_->setPosition(bubbleAnchorFor(slotIndex));
    addChild(bubble_);

    // Three equal rows above the pointer, the first at the top.
    const engine::Size size = bubble_->contentSize();
    // kTail at the bottom is left free for the pointer. The first button's centre lies 2.5 rows
    // above it, the last one's 0.5.
    const float row = (size.height - kTail) / 3;
    for (int i = 0; i < 3; ++i) {
        auto button = engine::Button::create(kButtonImages[i]);
        button->setPosition(size.width / 2, kTail + row * (2.5f - static_cast<float>(i)));
        const int index = i + 1;
        button->setClickCallback([this, index](engine::Widget&) { choose(index); });
        bubble_->addChild(button);
        buttons_[i] = button;
    }

    // The bubble keeps the touches that miss its buttons; everything else closes the menu.
    tq::uihelper::setTouchHandler(*bubble_, [](const tq::uihelper::TouchHandlerEvent&) {});
    tq::uihelper::setTouchHandler(*this, [this](const tq::uihelper::TouchHandlerEvent&) { removeFromParent(); });
}

std::shared_ptr<engine::Button> LayerMoreDialog::button(int index) const {
    return index >= 1 && index <= 3 ? buttons_[index - 1] : nullptr;
}

void LayerMoreDialog::choose(int index) {
    // Without a step a tap does nothing and the menu stays open.
    if (!step_) return;
    // Holds the menu while it removes itself from within its own button's callback; the step then
    // runs with the menu already gone.
    auto keep = shared_from_this();
    Step step = step_;
    removeFromParent();
    step(index);
}
