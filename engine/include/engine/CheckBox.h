#pragma once
// A two-state check box: an image for "off" and one for "on" (each with optional pressed
// and disabled variants that fall back to it), an optional title label, and a callback
// on every change of the state, whether a tap or a call to setSelected made it.
//
// A tap toggles the box. A box that is a child of a CheckBoxGroup is only ever selected
// by a tap (tapping the selected box of a group changes nothing); the group then
// unselects the others.

#include <functional>
#include <string>

#include "engine/Label.h"
#include "engine/Sprite.h"
#include "engine/Widget.h"

namespace engine {

struct CheckBoxImages {
    std::string off, on;
    std::string offPressed, onPressed;    // empty: off / on
    std::string offDisabled, onDisabled;  // empty: off / on
};

class CheckBox : public Widget {
public:
    using SelectionCallback = std::function<void(CheckBox& box, bool selected)>;

    static std::shared_ptr<CheckBox> create(const std::string& off, const std::string& on);
    static std::shared_ptr<CheckBox> create(const CheckBoxImages& images);
    CheckBox();

    void loadTextures(const CheckBoxImages& images);
    const CheckBoxImages& images() const { return images_; }

    bool isSelected() const { return selected_; }
    // Calls the selection callback when the state changes.
    void setSelected(bool selected);
    void setSelectionCallback(SelectionCallback callback) { selectionCallback_ = std::move(callback); }

    void setTitleText(const std::string& text);
    std::string titleText() const;
    // Where the title's centre sits, relative to the box's centre.
    void setTitleOffset(Vec2 offset);
    // Made on first use.
    std::shared_ptr<Label> titleLabel();

    // The image name shown now.
    const std::string& shownImage() const;

protected:
    void onVisualStateChanged() override;
    void onPressEnded(const Touch& touch, bool inside) override;

private:
    void rebuild();
    void layoutChildren();

    CheckBoxImages images_;
    std::string names_[6];  // off, off pressed, off disabled, on, on pressed, on disabled
    std::shared_ptr<Sprite> nodes_[6];
    bool selected_ = false;
    SelectionCallback selectionCallback_;
    std::shared_ptr<Label> title_;
    Vec2 titleOffset_;
};

}  // namespace engine
