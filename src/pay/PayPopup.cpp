/*
 * Provides the frame on which the pay popups are built: a dimming layer, a centred panel, and
 * helpers that place labels, images and buttons on it. The constructor sets up the panel first,
 * because the helpers add to it and derived constructors call them at once. Taps on buttons run
 * the given step, while other touches are swallowed and reach onBackdropTouch() on release. The
 * helpers stack images at 1, labels at 2 and buttons at 3, whatever the order of the calls.
 */
#include "pay/PayPopup.h"

#include <cstdio>

#include <engine/Director.h>

#include "framework_extend/NodeEx.h"

namespace pay {

PayPopup::PayPopup(std::uint8_t dim, engine::Size panelSize, const std::string& panelImage)
    : engine::LayerColor(engine::Color4B{0, 0, 0, dim}), panelSize_(panelSize) {
    auto& director = engine::Director::instance();
    const engine::Vec2 origin = director.visibleOrigin();
    const engine::Size visible = director.visibleSize();
    panel_ = engine::Scale9Sprite::create(panelImage, {}, panelSize);
    panel_->setContentSize(panelSize);
    panel_->setAnchorPoint({0.5f, 0.5f});
    panel_->setPosition({origin.x + visible.width / 2, origin.y + visible.height / 2});
    addChild(panel_);
    NodeEx::popAction(panel_);

    // Every touch that no button of the popup takes ends here.
    swallow_ = engine::TouchListener::create();
    swallow_->swallow = true;
    swallow_->hitTest = false;
    // Accepting every touch here is what claims it for the popup, so its release comes to onEnded
    // and screens beneath do not react.
    swallow_->onBegan = [](const engine::Touch&) { return true; };
    swallow_->onEnded = [this](const engine::Touch& touch) { onBackdropTouch(touch.location); };
    addTouchListener(swallow_);
}

std::shared_ptr<display::TTFLabel> PayPopup::addLabel(const std::string& text, float size, engine::Vec2 at,
                                                      engine::Color3B colour, engine::Vec2 anchor,
                                                      engine::Size bounds) {
    auto label = display::newPlacedLabel(text, size, colour, at, anchor, bounds);
    panel_->addChild(label, 2);
    return label;
}

// Without a parent the button goes on the panel; with one, the position is in that parent's
// coordinates. An empty title leaves the face bare, and an empty step makes a button that only
// dims.
std::shared_ptr<engine::Button> PayPopup::addButton(const std::string& image, const std::string& title,
                                                    engine::Vec2 at, engine::Size size, std::function<void()> onTap,
                                                    engine::NodePtr parent, float titleSize, bool stretch) {
    // The art set draws each face at the size it is shown, so it is not stretched; a missing
    // image stands in at that size.
    auto button = engine::Button::create(image);
    if (stretch) button->setScale9Enabled(true);
    button->setContentSize(size);
    if (!title.empty()) {
        button->setTitleText(title);
        button->setTitleFontSize(titleSize);
    }
    button->setPosition(at);
    // The button owns this callback, so a strong reference to itself inside it would form a cycle
    // and the button would never be freed.
    std::weak_ptr<engine::Button> weak = button;
    button->setTouchCallback([weak](engine::Widget&, engine::Widget::TouchEventType type) {
        auto b = weak.lock();
        if (!b) return;
        b->setOpacity(type == engine::Widget::TouchEventType::Began || type == engine::Widget::TouchEventType::Moved ? 180 : 255);
    });
    // A step may remove the popup; stay alive until it returns.
    button->setClickCallback([this, onTap = std::move(onTap)](engine::Widget&) {
        auto self = shared_from_this();
        if (onTap) onTap();
    });
    (parent ? parent : engine::NodePtr(panel_))->addChild(button, 3);
    return button;
}

// As with buttons, a given parent sets the coordinates: a mark at {18, 25} on a button 50 high
// sits halfway up its left part.
std::shared_ptr<engine::Sprite> PayPopup::addImage(const std::string& image, engine::Vec2 at, engine::NodePtr parent) {
    auto sprite = engine::Sprite::create(image);
    sprite->setPosition(at);
    (parent ? parent : engine::NodePtr(panel_))->addChild(sprite, 1);
    return sprite;
}

std::shared_ptr<engine::Button> PayPopup::addCloseButton(std::function<void()> onTap) {
    // The centre lies 18 inside both edges, at (582, 382) on a 600 by 400 panel, so the 48-wide
    // button reaches 6 past the corner.
    auto button = addButton(kCloseImage, "", {panelSize_.width - 18, panelSize_.height - 18}, {48, 48}, std::move(onTap));
    button->setName("close");
    return button;
}

// The remainders choose the decimals: 700 gives "7", 650 gives "6.5" and 605 gives "6.05". The
// buffer of 32 holds even the largest long long, which comes to 17 digits before the point.
std::string yuanText(long long fen) {
    if (fen % 100 == 0) return std::to_string(fen / 100);
    char text[32];
    std::snprintf(text, sizeof text, fen % 10 == 0 ? "%.1f" : "%.2f", static_cast<double>(fen) / 100.0);
    return text;
}

}  // namespace pay
