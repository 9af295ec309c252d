#pragma once
// What the common dialogs share: a full-screen layer dimmed with black, a 9-slice box
// centred on the screen, text and buttons in it, and the rule for taps outside the box.
//
// A dialog is modal: it swallows every touch that reaches it. It acts at most once per
// touch: a button acts on a tap released on it (a finger that slides off does nothing), a
// touch outside the box counts as one outside tap, and nothing acts while another action
// of the dialog is running or after the dialog has closed.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "engine/Button.h"
#include "engine/Geometry.h"
#include "engine/Node.h"
#include "engine/Sprite.h"
#include "engine/TouchDispatcher.h"
#include "framework_extend/display.h"

namespace dialog {

using Step = std::function<void()>;

inline constexpr const char* kPopBackground = "texture/common/pop_bg.png";
inline constexpr const char* kTextBackground = "texture/common/box_bg.png";
inline constexpr const char* kBlueButton = "texture/common/blueBtn.png";
inline constexpr const char* kOrangeButton = "texture/common/orangeBtn.png";
inline constexpr const char* kDefaultButtonLabel = "确 定";
inline constexpr engine::Size kButtonSize{150, 54};
inline constexpr float kButtonLabelSize = 24;
inline constexpr float kButtonRise = 45;  // button centres above the box's lower edge
inline constexpr float kButtonSpread = 95;  // two buttons: centres this far left and right of the middle
inline constexpr float kFieldMargin = 10;   // between the box edges and the text field
inline constexpr float kFieldHeight = 150;
// Text written on the light box itself (not on its dark text field).
inline constexpr engine::Color3B kBoxInk{110, 50, 20};

class DialogFrame : public engine::LayerColor {
public:
    // Which touches count as outside taps.
    enum class OutsideRule {
        // A touch counts at its first event (press, move or release) outside the area.
        AnyEventOutside,
        // A touch that begins outside the area counts when it is released.
        ReleaseAfterPressOutside,
    };

    DialogFrame(std::uint8_t dimOpacity, engine::Size boxSize);

    std::shared_ptr<engine::Scale9Sprite> box() const { return box_; }
    // The screen centre in the dialog's coordinates (where the box sits).
    engine::Vec2 centre() const { return centre_; }
    bool isClosed() const { return closed_; }
    // Removes the dialog from its parent (once).
    void close();


protected:
    // Runs the action unless the dialog has closed or another of its actions is running.
    void act(const std::function<void()>& action);
    virtual void onOutsideTap() {}
    // The area that counts as inside, in the dialog's coordinates (default: the box).
    void setInsideArea(engine::Rect area, OutsideRule rule);

    std::shared_ptr<engine::Button> addButton(const std::string& image, const std::string& title,
                                              engine::Color3B titleColor, engine::Vec2 position,
                                              std::function<void()> onTap, float titleSize = kButtonLabelSize);
    std::shared_ptr<display::TTFLabel> addText(const std::string& text, float size, engine::Size bounds,
                                               engine::Vec2 position,
                                               engine::TextStyle::HAlign align = engine::TextStyle::HAlign::Center);
    // The inner text field in the upper part of the box, above the buttons, with the text
    // centred on it and wrapped to `bounds`.
    std::shared_ptr<display::TTFLabel> addTextField(const std::string& text, float size, engine::Size bounds);
    // Y of the button row.
    float buttonRowY() const;

private:
    void installTouchHandling();
    bool inside(engine::Vec2 worldPoint) const;
    void touchEvent(const engine::Touch& touch, bool began, bool released);

    engine::Size boxSize_;
    engine::Vec2 centre_;
    std::shared_ptr<engine::Scale9Sprite> box_;
    std::optional<engine::Rect> insideArea_;
    OutsideRule rule_ = OutsideRule::AnyEventOutside;
    std::shared_ptr<engine::TouchListener> listener_;
    std::set<int> counted_;     // touches that have counted as an outside tap
    std::set<int> begunOutside_;
    bool closed_ = false;
    bool acting_ = false;
};

}  // namespace dialog
