/*
 * Assembles the widgets of the account popups (captioned text boxes, buttons and titles with a
 * strip) and adds them to the parent it is given. Text and taps travel back through the functions
 * the caller passes, and an empty function is accepted and simply not called. No state is kept
 * between calls: each builder returns the widget it made, so the popup can resize, fill or query
 * it afterwards. Rows, buttons and titles go in at depth 1 and the close button at depth 2.
 */
#include "login/AccountForm.h"

#include "config_extend.h"
#include "framework_extend/display.h"
#include "utils/InputCheck.h"

namespace account_form {

std::shared_ptr<engine::EditBox> addRow(engine::Node& parent, const Row& row, engine::Vec2 boxCentre,
                                        std::function<void(const std::string&)> onChange) {
    auto label = display::newTTFLabel(row.label, kLabelSize, {.color = kLabelColor});
    // With the anchor at the right edge, captions of different lengths end at the same x. A 240
    // wide box centred at x 300 starts at 180, so its label ends at 172.
    label->setAnchorPoint({1, 0.5f});
    label->setPosition({boxCentre.x - row.width / 2 - 8, boxCentre.y});
    parent.addChild(label, 1);

    auto box = utils::newEditBox({row.width, kBoxHeight}, "texture/common/input_white_bg.png");
    box->setFontName(std::string(INPUT_FONT));
    box->setFontSize(INPUT_FONTSIZE);
    utils::greyUntilChanged(*box);
    box->setPlaceholder(row.placeholder);
    box->setMaxLength(static_cast<std::size_t>(row.maxLength));
    box->setInputMode(row.mode);
    box->setPasswordEnabled(row.masked);
    box->setPosition(boxCentre);
    // Copied out because the callback outlives `row`, which callers pass as a temporary.
    const bool follows = row.placeholderFollows;
    box->setEventCallback([onChange = std::move(onChange), follows](engine::EditBox& edited,
                                                                    engine::EditBox::EventType event) {
        if (event != engine::EditBox::EventType::Changed) return;
        utils::showAsTyped(edited);
        // The placeholder takes the latest text, so a change to an empty text empties it too.
        if (follows) edited.setPlaceholder(edited.text());
        if (onChange) onChange(edited.text());
    });
    parent.addChild(box, 1);
    return box;
}

void dimWhilePressed(engine::Button& button) {
    button.setTouchCallback([](engine::Widget& sender, engine::Widget::TouchEventType type) {
        // Every event other than Began restores full opacity, so a cancelled touch leaves no
        // dimmed button.
        sender.setOpacity(type == engine::Widget::TouchEventType::Began ? 180 : 255);
    });
}

std::shared_ptr<engine::Button> addButton(engine::Node& parent, const std::string& image, const std::string& title,
                                          float titleSize, engine::Color3B titleColor, engine::Vec2 position,
                                          std::function<void()> onTap) {
    auto button = engine::Button::create(image);
    button->setScale9Enabled(true);
    // A default size; callers that need another one call setContentSize on the returned button.
    button->setContentSize({140, 50});
    button->setTitleText(title);
    button->setTitleFontSize(titleSize);
    button->setTitleColor(titleColor);
    button->setPosition(position);
    dimWhilePressed(*button);
    button->setClickCallback([onTap = std::move(onTap)](engine::Widget&) {
        if (onTap) onTap();
    });
    parent.addChild(button, 1);
    return button;
}

std::shared_ptr<engine::Button> addCloseButton(engine::Node& parent, const std::string& image, engine::Vec2 centre,
                                               engine::Size panelSize, std::function<void()> onTap) {
    auto button = engine::Button::create(image);
    // A 550 x 280 panel centred at (400, 300) puts the button's position at (663, 428), 12 inside
    // the corner on both axes.
    button->setPosition({centre.x + panelSize.width / 2 - 12, centre.y + panelSize.height / 2 - 12});
    dimWhilePressed(*button);
    button->setClickCallback([onTap = std::move(onTap)](engine::Widget&) {
        if (onTap) onTap();
    });
    parent.addChild(button, 2);
    return button;
}

std::shared_ptr<engine::Node> addTitle(engine::Node& parent, const std::string& text, engine::Vec2 position,
                                       float size, engine::Color3B color) {
    auto label = display::newTTFLabel(text, size, {.color = color});
    label->setAnchorPoint({0.5f, 0.5f});
    label->setPosition(position);
    // A dark strip behind the light title, so it reads on the light panel.
    const engine::Size shown = label->contentSize();
    auto strip = engine::LayerColor::create(kTitleStrip, {shown.width + 40, shown.height + 8});
    // The strip is placed by its lower left corner, hence the half sizes. A 100 x 24 label gets a
    // 140 x 32 strip, 20 wider at each side and 4 at top and bottom.
    strip->setPosition({position.x - (shown.width + 40) / 2, position.y - (shown.height + 8) / 2});
    // Both share depth 1, so the strip has to be added first to be drawn behind the label.
    parent.addChild(strip, 1);
    parent.addChild(label, 1);
    return label;
}

}  // namespace account_form
