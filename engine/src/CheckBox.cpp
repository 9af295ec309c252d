/*
 * Draws a check box from up to six sprites, three for each selection state, plus an optional
 * title. A press released inside leads to setSelected(), which updates the picture, runs the
 * callback and then informs a parent CheckBoxGroup. Loading images fills in the fallback names
 * first, and rebuild() then creates the sprites and sizes the box.
 */
#include "engine/CheckBox.h"

#include <algorithm>

#include "engine/CheckBoxGroup.h"

namespace engine {

namespace {
// Index into the six images: selection, then pressed / disabled.
int slot(bool selected, bool pressed, bool disabled) { return (selected ? 3 : 0) + (disabled ? 2 : pressed ? 1 : 0); }
}  // namespace

std::shared_ptr<CheckBox> CheckBox::create(const std::string& off, const std::string& on) {
    CheckBoxImages images;
    images.off = off;
    images.on = on;
    return create(images);
}

std::shared_ptr<CheckBox> CheckBox::create(const CheckBoxImages& images) {
    auto box = std::make_shared<CheckBox>();
    box->loadTextures(images);
    return box;
}

CheckBox::CheckBox() = default;

void CheckBox::loadTextures(const CheckBoxImages& images) {
    images_ = images;
    auto orElse = [](const std::string& a, const std::string& b) { return a.empty() ? b : a; };
    // The order must match slot(): 0 to 2 are off, 3 to 5 on, each as plain, pressed, disabled.
    // Selected and disabled gives 3 + 2 = 5. Fallbacks stay within the same half, so a missing
    // image does not show the wrong selection.
    names_[0] = images.off;
    names_[1] = orElse(images.offPressed, images.off);
    names_[2] = orElse(images.offDisabled, images.off);
    names_[3] = images.on;
    names_[4] = orElse(images.onPressed, images.on);
    names_[5] = orElse(images.onDisabled, images.on);
    rebuild();
}

void CheckBox::rebuild() {
    for (auto& node : nodes_) {
        if (node) removeChild(node);
        node.reset();
    }
    for (int i = 0; i < 6; ++i) {
        for (int j = 0; j < i && !nodes_[i]; ++j)
            if (names_[j] == names_[i]) nodes_[i] = nodes_[j];
        // Equal names share one sprite, which is added once; an empty name leaves its slot null
        // and nothing is drawn for it.
        if (!nodes_[i] && !names_[i].empty()) {
            nodes_[i] = Sprite::create(names_[i]);
            addChild(nodes_[i], -1);
        }
    }
    Size size;
    // The size covers both plain images, so toggling does not resize the box: 20x30 off and 24x28
    // on give 24x30.
    for (int i : {0, 3})
        if (nodes_[i]) {
            size.width = std::max(size.width, nodes_[i]->contentSize().width);
            size.height = std::max(size.height, nodes_[i]->contentSize().height);
        }
    setContentSize(size);
    layoutChildren();
    onVisualStateChanged();
}

void CheckBox::layoutChildren() {
    const Vec2 centre{contentSize().width / 2, contentSize().height / 2};
    for (auto& node : nodes_)
        if (node) node->setPosition(centre);
    if (title_) title_->setPosition(centre + titleOffset_);
}

const std::string& CheckBox::shownImage() const {
    return names_[slot(selected_, isHighlighted(), !isEnabled())];
}

void CheckBox::onVisualStateChanged() {
    // Sprites are compared rather than slots, because one sprite may fill several slots.
    auto shown = nodes_[slot(selected_, isHighlighted(), !isEnabled())];
    for (auto& node : nodes_)
        if (node) node->setVisible(node == shown);
}

void CheckBox::setSelected(bool selected) {
    // Setting the same value again notifies nobody, which also ends the recursion if a callback
    // sets the value it was just given.
    if (selected_ == selected) return;
    selected_ = selected;
    // The new state is stored and drawn before anyone is told, so callbacks see the box as it now
    // is.
    onVisualStateChanged();
    // lock() yields null for a box not owned by a shared_ptr, where shared_from_this() would
    // throw.
    auto keepAlive = weak_from_this().lock();  // callbacks may remove the box
    if (selectionCallback_) {
        // Runs a copy, so the callback can replace selectionCallback_ without destroying the
        // function being executed.
        auto keep = selectionCallback_;
        keep(*this, selected);
    }
    // The parent is looked up after the callback, which may have moved the box.
    if (auto* group = dynamic_cast<CheckBoxGroup*>(parent())) group->boxChanged(*this, selected);
}

void CheckBox::onPressEnded(const Touch&, bool inside) {
    if (!inside) return;
    // Inside a group, pressing the selected box does not clear it; setSelected(false) from code
    // still does.
    if (selected_ && dynamic_cast<CheckBoxGroup*>(parent())) return;
    setSelected(!selected_);
}

std::shared_ptr<Label> CheckBox::titleLabel() {
    if (!title_) {
        title_ = Label::create("", "", 20);
        addChild(title_, 1);
        // A new label has to be placed here, as layoutChildren() skips the title until it exists.
        layoutChildren();
    }
    return title_;
}

void CheckBox::setTitleText(const std::string& text) { titleLabel()->setString(text); }
std::string CheckBox::titleText() const { return title_ ? title_->string() : std::string(); }

void CheckBox::setTitleOffset(Vec2 offset) {
    titleOffset_ = offset;
    layoutChildren();
}

}  // namespace engine
