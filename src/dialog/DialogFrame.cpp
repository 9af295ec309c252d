/*
 * Runs the shared mechanics of the popups: it places the box, turns touches into outside taps and
 * passes button and outside taps through act(). A touch goes from the listener to touchEvent(),
 * which weighs it by the current rule and calls the subclass's onOutsideTap() at most once per
 * touch. closed_ and acting_ gate that path. A dialog must be owned by a shared_ptr, because act()
 * calls shared_from_this().
 */
#include "dialog/DialogFrame.h"

#include "engine/Director.h"

namespace dialog {

DialogFrame::DialogFrame(std::uint8_t dimOpacity, engine::Size boxSize)
    : engine::LayerColor(engine::Color4B{0, 0, 0, dimOpacity}), boxSize_(boxSize) {
    auto& director = engine::Director::instance();
    const engine::Vec2 origin = director.visibleOrigin();
    const engine::Size visible = director.visibleSize();
    centre_ = {origin.x + visible.width / 2, origin.y + visible.height / 2};

    box_ = engine::Scale9Sprite::create(kPopBackground, {}, boxSize);
    box_->setContentSize(boxSize);
    box_->setAnchorPoint({0.5f, 0.5f});
    box_->setPosition(centre_);
    addChild(box_);
    installTouchHandling();
}


void DialogFrame::close() {
    if (closed_) return;
    // Set before the removal, so a nested or second close() returns at once.
    closed_ = true;
    if (parent()) removeFromParent();
}

void DialogFrame::act(const std::function<void()>& action) {
    // A tap that arrives while another action runs is dropped, not queued.
    if (closed_ || acting_ || !action) return;
    // A step may close the dialog and drop the last owner; stay alive until it returns.
    auto self = shared_from_this();
    acting_ = true;
    action();
    acting_ = false;
}

void DialogFrame::setInsideArea(engine::Rect area, OutsideRule rule) {
    insideArea_ = area;
    rule_ = rule;
}

bool DialogFrame::inside(engine::Vec2 worldPoint) const {
    // The two tests use different spaces: the box takes the world point, the set area needs it
    // converted to the dialog's coordinates.
    if (!insideArea_) return box_->hitTest(worldPoint);
    return insideArea_->contains(convertToNodeSpace(worldPoint));
}

void DialogFrame::installTouchHandling() {
    listener_ = engine::TouchListener::create();
    listener_->swallow = true;
    listener_->hitTest = false;
    listener_->onBegan = [this](const engine::Touch& touch) {
        // A new press may reuse an earlier touch's id, so old marks must go first.
        counted_.erase(touch.id);
        begunOutside_.erase(touch.id);
        touchEvent(touch, true, false);
        return true;
    };
    listener_->onMoved = [this](const engine::Touch& touch) { touchEvent(touch, false, false); };
    listener_->onEnded = [this](const engine::Touch& touch) {
        // The release is judged before the marks are cleared, since ReleaseAfterPressOutside looks
        // it up in begunOutside_.
        touchEvent(touch, false, true);
        counted_.erase(touch.id);
        begunOutside_.erase(touch.id);
    };
    listener_->onCancelled = [this](const engine::Touch& touch) {
        counted_.erase(touch.id);
        begunOutside_.erase(touch.id);
    };
    addTouchListener(listener_);
}

void DialogFrame::touchEvent(const engine::Touch& touch, bool began, bool released) {
    if (counted_.count(touch.id)) return;
    const bool outside = !inside(touch.location);
    bool counts = false;
    switch (rule_) {
        case OutsideRule::AnyEventOutside:
            counts = outside;
            break;
        case OutsideRule::ReleaseAfterPressOutside:
            if (began && outside) begunOutside_.insert(touch.id);
            // The release point does not matter: pressed outside and released inside counts,
            // pressed inside and released outside does not.
            counts = released && begunOutside_.count(touch.id);
            break;
    }
    if (!counts) return;
    // Marked before acting, so later events of the same touch cannot count again, even if act()
    // drops this one.
    counted_.insert(touch.id);
    act([this] { onOutsideTap(); });
}

std::shared_ptr<engine::Button> DialogFrame::addButton(const std::string& image, const std::string& title,
                                                       engine::Color3B titleColor, engine::Vec2 position,
                                                       std::function<void()> onTap, float titleSize) {
    auto button = engine::Button::create(image);
    button->setScale9Enabled(true);
    button->setContentSize(kButtonSize);
    button->setTitleText(title);
    button->setTitleFontSize(titleSize);
    button->setTitleColor(titleColor);
    button->setPosition(position);
    button->setClickCallback([this, onTap = std::move(onTap)](engine::Widget&) { act(onTap); });
    addChild(button, 1);
    return button;
}

std::shared_ptr<display::TTFLabel> DialogFrame::addText(const std::string& text, float size, engine::Size bounds,
                                                        engine::Vec2 position, engine::TextStyle::HAlign align) {
    display::LabelOptions look;
    look.align = align;
    look.valign = engine::TextStyle::VAlign::Center;
    look.dimensions = bounds;
    auto label = display::newTTFLabel(text, size, look);
    label->setAnchorPoint({0.5f, 0.5f});
    label->setPosition(position);
    addChild(label, 1);
    return label;
}

std::shared_ptr<display::TTFLabel> DialogFrame::addTextField(const std::string& text, float size, engine::Size bounds) {
    const engine::Size fieldSize{boxSize_.width - 3 * kFieldMargin, kFieldHeight};
    // For a box 250 high the field centre lies 125 - 10 - 75 = 40 above the middle.
    const engine::Vec2 fieldCentre{centre_.x, centre_.y + boxSize_.height / 2 - kFieldMargin - kFieldHeight / 2};
    auto field = engine::Scale9Sprite::create(kTextBackground, {}, fieldSize);
    field->setContentSize(fieldSize);
    field->setAnchorPoint({0.5f, 0.5f});
    field->setPosition(fieldCentre);
    addChild(field);
    return addText(text, size, bounds, fieldCentre);
}

// For a box 250 high this is 125 - 45 = 80 below the middle; buttons 54 high then have their tops
// 18 points under the text field.
float DialogFrame::buttonRowY() const { return centre_.y - boxSize_.height / 2 + kButtonRise; }

}  // namespace dialog
