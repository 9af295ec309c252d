/*
 * Supplies the shared frame for small popups: a dimmed layer, a titled panel and helpers that
 * place controls on it. Subclasses pass size and title to the constructor, then call the helpers
 * from their own constructors with panel coordinates. Touches not taken by a control end at the
 * layer's own listener, which reports releases outside the panel through onOutsideTap. Tap
 * handlers may remove the popup, so each click path holds a reference to it while the handler
 * runs.
 */
#include "dialog/PanelPopup.h"

#include "const.h"
#include "dialog/DialogFrame.h"
#include "engine/Director.h"
#include "framework_extend/NodeEx.h"

namespace dialog {

namespace {
constexpr const char* kCloseImage = "texture/pay/pay_close.png";
constexpr const char* kFieldImage = "texture/common/box_bg.png";
}  // namespace

PanelPopup::PanelPopup(engine::Size panelSize, const std::string& title, std::uint8_t dim)
    : engine::LayerColor(engine::Color4B{0, 0, 0, dim}), panelSize_(panelSize) {
    auto& director = engine::Director::instance();
    const engine::Vec2 origin = director.visibleOrigin();
    const engine::Size visible = director.visibleSize();
    panel_ = engine::Scale9Sprite::create(kPopBackground, {}, panelSize);
    panel_->setContentSize(panelSize);
    panel_->setAnchorPoint({0.5f, 0.5f});
    // Adding the visible origin keeps the panel centred when the visible area does not start at
    // (0, 0).
    panel_->setPosition({origin.x + visible.width / 2, origin.y + visible.height / 2});
    addChild(panel_);
    NodeEx::popAction(panel_);
    addLabel(title, 26, {panelSize.width / 2, panelSize.height - 28})->setName("title");

    swallow_ = engine::TouchListener::create();
    swallow_->swallow = true;
    swallow_->hitTest = false;
    // Claiming the touch at its start is what brings the matching onEnded here; with swallow set,
    // nodes below the popup do not get it.
    swallow_->onBegan = [](const engine::Touch&) { return true; };
    swallow_->onEnded = [this](const engine::Touch& touch) {
        const engine::Vec2 local = panel_->convertToNodeSpace(touch.location);
        // Only the release point counts, and the edges belong to the panel: on a 380 x 260 panel
        // (380, 260) is inside and (-1, 100) is outside. A touch that starts on the panel and is
        // released beyond it is therefore an outside tap.
        if (local.x < 0 || local.y < 0 || local.x > panelSize_.width || local.y > panelSize_.height) {
            // The override may remove the popup, whose parent may hold the last reference.
            auto self = shared_from_this();
            onOutsideTap();
        }
    };
    addTouchListener(swallow_);
}

std::shared_ptr<display::TTFLabel> PanelPopup::addLabel(const std::string& text, float size, engine::Vec2 at,
                                                        engine::Vec2 anchor, engine::Size bounds,
                                                        engine::NodePtr parent) {
    auto label = display::newPlacedLabel(text, size, kInk, at, anchor, bounds);
    (parent ? parent : engine::NodePtr(panel_))->addChild(label, 2);
    return label;
}

std::shared_ptr<engine::Button> PanelPopup::addButton(const std::string& title, engine::Vec2 at, engine::Size size,
                                                      std::function<void()> onTap, const std::string& name,
                                                      engine::NodePtr parent) {
    auto button = engine::Button::create(kBlueButton);
    button->setScale9Enabled(true);
    button->setContentSize(size);
    if (!title.empty()) {
        button->setTitleText(title);
        // A 48 point high button gets size 22, one of 40 points gets 18.
        button->setTitleFontSize(size.height > 40 ? 22 : 18);
        // Blue buttons carry their labels in the blue buttons' label colour (white was unreadable on them).
        button->setTitleColor(BTN_BLUE_LAB);
    }
    button->setPosition(at);
    if (!name.empty()) button->setName(name);
    // The callback is stored in the button itself, so a strong reference would form a cycle and
    // the button would never be freed.
    std::weak_ptr<engine::Button> weak = button;
    button->setTouchCallback([weak](engine::Widget&, engine::Widget::TouchEventType type) {
        auto b = weak.lock();
        if (!b || !b->isEnabled()) return;
        const bool held =
            type == engine::Widget::TouchEventType::Began || type == engine::Widget::TouchEventType::Moved;
        b->setOpacity(held ? 180 : 255);
    });
    button->setClickCallback([this, onTap = std::move(onTap)](engine::Widget&) {
        // The running handler lives inside a button owned through the popup; this reference keeps
        // both in place if onTap removes the popup.
        auto self = shared_from_this();
        if (onTap) onTap();
    });
    (parent ? parent : engine::NodePtr(panel_))->addChild(button, 3);
    return button;
}

std::shared_ptr<engine::Button> PanelPopup::addCloseButton(std::function<void()> onTap) {
    auto button = engine::Button::create(kCloseImage);
    button->setContentSize({48, 48});
    // Both offsets are measured from the upper right corner: on a 400 x 260 panel the position is
    // (382, 242).
    button->setPosition({panelSize_.width - 18, panelSize_.height - 18});
    button->setName("close");
    button->setClickCallback([this, onTap = std::move(onTap)](engine::Widget&) {
        auto self = shared_from_this();
        if (onTap) onTap();
    });
    // Order 4 puts it above the labels (2) and the other buttons and fields (3).
    panel_->addChild(button, 4);
    return button;
}

std::shared_ptr<engine::EditBox> PanelPopup::addField(engine::Vec2 at, engine::Size size, std::size_t maxLength,
                                                      const std::string& hint, bool password,
                                                      engine::EditBox::InputMode mode, const std::string& name,
                                                      engine::NodePtr parent) {
    auto box = engine::EditBox::create(size, kFieldImage);
    box->setMaxLength(maxLength);
    box->setPlaceholder(hint);
    box->setPasswordEnabled(password);
    box->setInputMode(mode);
    box->setFontSize(20);
    box->setFontColor({255, 255, 255});  // on the dark field face
    box->setPosition(at);
    box->setName(name);
    (parent ? parent : engine::NodePtr(panel_))->addChild(box, 3);
    return box;
}

}  // namespace dialog
