#pragma once
// What the pay windows and the purchase offers share: a full-screen layer that takes every
// touch (dimmed by `dim`), and a panel centred on the screen that opens with the shared
// pop-in. Everything a popup shows is placed on the panel in its own coordinates, (0, 0)
// at the panel's lower left.

#include <functional>
#include <memory>
#include <string>

#include <engine/Button.h>
#include <engine/Node.h>
#include <engine/Sprite.h>
#include <engine/TouchDispatcher.h>

#include "framework_extend/display.h"

namespace pay {

inline constexpr const char* kPanelImage = "texture/common/pop_bg.png";
inline constexpr const char* kCloseImage = "texture/pay/pay_close.png";
inline constexpr const char* kHelpImage = "texture/pay/pay_help.png";

class PayPopup : public engine::LayerColor {
public:
    PayPopup(std::uint8_t dim, engine::Size panelSize, const std::string& panelImage = kPanelImage);

    engine::NodePtr panel() const { return panel_; }
    engine::Size panelSize() const { return panelSize_; }

protected:
    // A touch that no button took, released at this point (world coordinates).
    virtual void onBackdropTouch(engine::Vec2 world) { (void)world; }

    std::shared_ptr<display::TTFLabel> addLabel(const std::string& text, float size, engine::Vec2 at,
                                                engine::Color3B colour = {255, 255, 255},
                                                engine::Vec2 anchor = {0.5f, 0.5f}, engine::Size bounds = {});
    // A push button on the panel: dims to 180 while pressed, runs `onTap` on a tap. `stretch`:
    // the image is a nine-slice face stretched to the size.
    std::shared_ptr<engine::Button> addButton(const std::string& image, const std::string& title, engine::Vec2 at,
                                              engine::Size size, std::function<void()> onTap,
                                              engine::NodePtr parent = nullptr, float titleSize = 20,
                                              bool stretch = false);
    std::shared_ptr<engine::Sprite> addImage(const std::string& image, engine::Vec2 at, engine::NodePtr parent = nullptr);
    // The close button at the panel's upper right corner.
    std::shared_ptr<engine::Button> addCloseButton(std::function<void()> onTap);

private:
    engine::Size panelSize_;
    std::shared_ptr<engine::Scale9Sprite> panel_;
    std::shared_ptr<engine::TouchListener> swallow_;
};

// A price in fen as yuan: whole yuan without decimals, else with as many as it needs (650 -> "6.5").
std::string yuanText(long long fen);

}  // namespace pay
