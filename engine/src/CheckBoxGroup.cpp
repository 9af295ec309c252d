/*
 * Lines check boxes up in a row or column and keeps one selected index for them. The order of
 * boxes_ gives each box its index; adding or removing a box and changing direction or margin end
 * in layout(), which sizes the group and places the boxes. Selection goes through boxChanged(),
 * which records the new index, unselects the other boxes and then calls the callback.
 */
#include "engine/CheckBoxGroup.h"

#include <algorithm>

namespace engine {

std::shared_ptr<CheckBoxGroup> CheckBoxGroup::create(Direction direction) {
    return std::make_shared<CheckBoxGroup>(direction);
}

CheckBoxGroup::CheckBoxGroup(Direction direction) : direction_(direction) {}

void CheckBoxGroup::addCheckBox(std::shared_ptr<CheckBox> box) {
    if (!box) return;
    if (box->parent()) box->removeFromParent(false);
    // The box must be in boxes_ before boxChanged() runs, which ignores a box that indexOf()
    // cannot find.
    boxes_.push_back(box);
    addChild(box);
    // A box that arrives selected takes the selection over from an earlier one.
    if (box->isSelected()) boxChanged(*box, true);
    layout();
}

void CheckBoxGroup::removeCheckBox(std::size_t index) {
    if (index >= boxes_.size()) return;
    auto box = boxes_[index];
    boxes_.erase(boxes_.begin() + static_cast<std::ptrdiff_t>(index));
    // Indexes behind the removed box move down by one: with selected_ at 2, removing box 0 leaves
    // 1, and removing box 2 itself leaves -1. The callback is not called.
    if (selected_ == static_cast<int>(index)) selected_ = -1;
    else if (selected_ > static_cast<int>(index)) --selected_;
    removeChild(box);
    layout();
}

void CheckBoxGroup::removeAllCheckBoxes() {
    for (auto& box : boxes_) removeChild(box);
    boxes_.clear();
    selected_ = -1;
    layout();
}

std::shared_ptr<CheckBox> CheckBoxGroup::checkBoxAt(std::size_t index) const {
    return index < boxes_.size() ? boxes_[index] : nullptr;
}

void CheckBoxGroup::setDirection(Direction direction) {
    direction_ = direction;
    layout();
}

void CheckBoxGroup::setMargin(Margin margin) {
    margin_ = margin;
    layout();
}

void CheckBoxGroup::layout() {
    const bool horizontal = direction_ == Direction::LeftToRight || direction_ == Direction::RightToLeft;
    std::vector<Size> slots;
    float along = 0, across = 0;
    for (auto& box : boxes_) {
        const Size s{box->contentSize().width * box->scaleX(), box->contentSize().height * box->scaleY()};
        const Size slot{margin_.left + s.width + margin_.right, margin_.bottom + s.height + margin_.top};
        slots.push_back(slot);
        along += horizontal ? slot.width : slot.height;
        across = std::max(across, horizontal ? slot.height : slot.width);
    }
    setContentSize(horizontal ? Size{along, across} : Size{across, along});

    // Cursor: the slot's start along the direction, measured from the group's origin.
    const bool reversed = direction_ == Direction::RightToLeft || direction_ == Direction::TopToBottom;
    // A reversed direction starts at the far end and steps back before placing, as y grows
    // upwards. Two slots of 30 put the first box at 30 and the second at 0.
    float cursor = reversed ? along : 0;
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        const Size slot = slots[i];
        const float length = horizontal ? slot.width : slot.height;
        if (reversed) cursor -= length;
        const Vec2 slotOrigin = horizontal ? Vec2{cursor, 0} : Vec2{0, cursor};
        auto& box = boxes_[i];
        const Size s{slot.width - margin_.left - margin_.right, slot.height - margin_.top - margin_.bottom};
        const Vec2 a = box->anchorPoint();
        // The position is that of the anchor point. At cursor 30, with a left margin of 5, width
        // 20 and anchor 0.5, x is 30 + 5 + 10 = 45.
        box->setPosition(slotOrigin + Vec2{margin_.left + a.x * s.width, margin_.bottom + a.y * s.height});
        if (!reversed) cursor += length;
    }
}

void CheckBoxGroup::setSelectedIndex(int index) {
    if (index < 0 || index >= static_cast<int>(boxes_.size())) return;
    boxes_[static_cast<std::size_t>(index)]->setSelected(true);
}

void CheckBoxGroup::setEnabled(bool enabled) {
    for (auto& box : boxes_) box->setEnabled(enabled);
}

int CheckBoxGroup::indexOf(const CheckBox& box) const {
    for (std::size_t i = 0; i < boxes_.size(); ++i)
        if (boxes_[i].get() == &box) return static_cast<int>(i);
    return -1;
}

void CheckBoxGroup::boxChanged(CheckBox& box, bool selected) {
    const int index = indexOf(box);
    if (index < 0) return;
    if (!selected) {
        if (index == selected_) selected_ = -1;
        return;
    }
    const int previous = selected_;
    if (previous == index) return;
    // Set before the others are unselected, so that a nested boxChanged() for the previous box no
    // longer matches selected_ and leaves it alone.
    selected_ = index;
    auto keepAlive = weak_from_this().lock();
    // Unselect every other box (only the previous one should be, but a box set by hand
    // while outside the group may have come in selected).
    const auto boxes = boxes_;  // callbacks may change the group
    for (auto& other : boxes)
        if (other.get() != &box && other->isSelected()) other->setSelected(false);
    if (callback_) {
        // The copy lets the callback replace callback_ while it runs.
        auto keep = callback_;
        keep(*this, index, previous);
    }
}

}  // namespace engine
