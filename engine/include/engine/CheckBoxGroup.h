#pragma once
// An exclusive group of check boxes (radio buttons). The boxes are the group's children,
// laid out one after the other in the layout direction, each taking its size plus the
// margins. Until one is selected none is; from then on exactly one is: selecting a box
// (by a tap or by the program) unselects the one selected before, and tapping the
// selected box changes nothing.
//
// The group's anchor is its bottom left corner; its content size is the laid-out row
// (or column) of boxes.

#include <functional>
#include <memory>
#include <vector>

#include "engine/CheckBox.h"

namespace engine {

class CheckBoxGroup : public Node {
public:
    enum class Direction { LeftToRight, RightToLeft, TopToBottom, BottomToTop };
    // The newly selected index and the one selected before (-1: none).
    using SelectionCallback = std::function<void(CheckBoxGroup& group, int selected, int previous)>;

    static std::shared_ptr<CheckBoxGroup> create(Direction direction = Direction::LeftToRight);
    explicit CheckBoxGroup(Direction direction = Direction::LeftToRight);

    // Appends a box and lays the group out again. A box that arrives selected becomes
    // the selection.
    void addCheckBox(std::shared_ptr<CheckBox> box);
    void removeCheckBox(std::size_t index);
    void removeAllCheckBoxes();
    std::size_t count() const { return boxes_.size(); }
    std::shared_ptr<CheckBox> checkBoxAt(std::size_t index) const;

    Direction direction() const { return direction_; }
    void setDirection(Direction direction);
    const Margin& margin() const { return margin_; }
    void setMargin(Margin margin);
    void layout();

    // -1 while none is selected.
    int selectedIndex() const { return selected_; }
    // Selects that box (out of range: nothing).
    void setSelectedIndex(int index);
    void setSelectionCallback(SelectionCallback callback) { callback_ = std::move(callback); }

    // Enables or disables every box of the group.
    void setEnabled(bool enabled);

private:
    friend class CheckBox;
    void boxChanged(CheckBox& box, bool selected);
    int indexOf(const CheckBox& box) const;

    Direction direction_;
    Margin margin_;
    std::vector<std::shared_ptr<CheckBox>> boxes_;
    int selected_ = -1;
    SelectionCallback callback_;
};

}  // namespace engine
