#pragma once
// What the account popups share to draw their forms: a labelled single-line box on the white
// input background, buttons that dim while pressed, and the close button at the panel's
// upper right corner.

#include <functional>
#include <memory>
#include <string>

#include <engine/Button.h>
#include <engine/EditBox.h>

namespace account_form {

inline constexpr float kBoxHeight = 34;
inline constexpr float kLabelSize = 20;
inline constexpr float kTitleSize = 26;
inline constexpr engine::Color3B kTitleColor{255, 254, 218};
inline constexpr engine::Color3B kLabelColor{90, 50, 25};  // row labels, dark on the light panel
inline constexpr engine::Color4B kTitleStrip{130, 75, 35, 255};

struct Row {
    std::string label;
    std::string placeholder;
    float width = 240;
    engine::EditBox::InputMode mode = engine::EditBox::InputMode::Any;
    int maxLength = 15;
    bool masked = false;
    // The typed text also becomes the box's placeholder.
    bool placeholderFollows = false;
};

// The label right-aligned just left of the box, the box centred at `boxCentre`. Every change
// of the text turns it black and hands the text to `onChange`.
std::shared_ptr<engine::EditBox> addRow(engine::Node& parent, const Row& row, engine::Vec2 boxCentre,
                                        std::function<void(const std::string&)> onChange);

// Opacity 180 while pressed, 255 on release.
void dimWhilePressed(engine::Button& button);

// A button of that image and title at `position`, dimming while pressed; `onTap` on a click.
std::shared_ptr<engine::Button> addButton(engine::Node& parent, const std::string& image, const std::string& title,
                                          float titleSize, engine::Color3B titleColor, engine::Vec2 position,
                                          std::function<void()> onTap);

// The close button at the upper right corner of a panel of `panelSize` centred at `centre`.
std::shared_ptr<engine::Button> addCloseButton(engine::Node& parent, const std::string& image, engine::Vec2 centre,
                                               engine::Size panelSize, std::function<void()> onTap);

std::shared_ptr<engine::Node> addTitle(engine::Node& parent, const std::string& text, engine::Vec2 position,
                                       float size = kTitleSize, engine::Color3B color = kTitleColor);

}  // namespace account_form
