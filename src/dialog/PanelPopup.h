#pragma once
// The small popups of the bank and the password resets: a full-screen dimmed layer that takes
// every touch, a titled panel centred on the screen (everything placed on it in its own
// coordinates, (0, 0) at its lower left), push buttons that dim to 180 while pressed, and
// single-line edit boxes.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "engine/Button.h"
#include "engine/EditBox.h"
#include "engine/Node.h"
#include "engine/Sprite.h"
#include "engine/TouchDispatcher.h"
#include "framework_extend/display.h"

namespace dialog {

class PanelPopup : public engine::LayerColor {
public:
    static constexpr std::uint8_t kDim = 150;
    static constexpr engine::Color3B kInk{70, 40, 20};
    // Text on a dark inner box ("texture/common/box_bg.png").
    static constexpr engine::Color3B kOnInnerBox{250, 235, 200};

    PanelPopup(engine::Size panelSize, const std::string& title, std::uint8_t dim = kDim);

    engine::NodePtr panel() const { return panel_; }
    engine::Size panelSize() const { return panelSize_; }

protected:
    // A tap that no button took, released outside the panel (world coordinates).
    virtual void onOutsideTap() {}

    std::shared_ptr<display::TTFLabel> addLabel(const std::string& text, float size, engine::Vec2 at,
                                                engine::Vec2 anchor = {0.5f, 0.5f}, engine::Size bounds = {},
                                                engine::NodePtr parent = nullptr);
    // `onTap` may remove the popup; the popup stays alive until it returns.
    std::shared_ptr<engine::Button> addButton(const std::string& title, engine::Vec2 at, engine::Size size,
                                              std::function<void()> onTap, const std::string& name = "",
                                              engine::NodePtr parent = nullptr);
    // The close button at the panel's upper right corner, named "close".
    std::shared_ptr<engine::Button> addCloseButton(std::function<void()> onTap);
    // A single-line edit box centred at `at`; masked when `password`.
    std::shared_ptr<engine::EditBox> addField(engine::Vec2 at, engine::Size size, std::size_t maxLength,
                                              const std::string& hint, bool password,
                                              engine::EditBox::InputMode mode, const std::string& name,
                                              engine::NodePtr parent = nullptr);

private:
    engine::Size panelSize_;
    std::shared_ptr<engine::Scale9Sprite> panel_;
    std::shared_ptr<engine::TouchListener> swallow_;
};

}  // namespace dialog
