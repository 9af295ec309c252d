#pragma once
// The framework's slider: a bar (a bar-type progress timer), a draggable knob and an
// optional background, centred on the slider's origin. Every touch event on the bar or the
// knob moves the value to the touch point and reports it as PERCENT_CHANGED_EVENT: a drag
// follows the finger at once, a tap glides there in 0.2 s.
//
// Options (JSON): bar and button (images, required), bg (image), direction (DIRECTION
// names, default left to right), percent (0), buttonMargin (points kept between the knob's
// centre and each end of the bar, 0), reverse (reverses the bar's fill only).

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/EventDispatcher.h"
#include "engine/Node.h"
#include "engine/ProgressTimer.h"
#include "engine/Sprite.h"

namespace tq {

class TQSlider : public engine::Node {
public:
    static constexpr const char* PERCENT_CHANGED_EVENT = "PERCENT_CHANGED_EVENT";
    static constexpr double kGlideSeconds = 0.2;
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

    struct PercentChange {
        float percent = 0;
        std::optional<std::string> source;  // touch phase, a caller's name, or none
    };

    // Throws std::logic_error without bar and button.
    static std::shared_ptr<TQSlider> create(const nlohmann::json& options);
    explicit TQSlider(const nlohmann::json& options);

    // Returns false (and does nothing) when the bar shows `percent` already and no event
    // name is given; otherwise shows it (at once for "moved", else over 0.2 s) and
    // dispatches PERCENT_CHANGED_EVENT.
    bool setPercentage(float percent, std::optional<std::string> eventName = std::nullopt);
    // The bar's value (intermediate while gliding).
    float getPercentage() const;
    // The knob's position in world coordinates.
    engine::Vec2 getBarPosition() const;
    engine::ListenerHandle onPercentChanged(std::function<void(const PercentChange&)> callback);
    void removePercentListener(engine::ListenerHandle handle) { events_.removeListener(handle); }

    // The percentage a world point stands for.
    int percentAt(engine::Vec2 worldPoint) const;
    // The knob's place for a percentage, relative to the slider's origin.
    engine::Vec2 knobPositionFor(float percent) const;

    Direction direction() const { return direction_; }
    std::shared_ptr<engine::ProgressTimer> progress() const { return progress_; }
    std::shared_ptr<engine::Sprite> knob() const { return spriteBar_; }
    std::shared_ptr<engine::Sprite> background() const { return background_; }

private:
    void listenTo(engine::Node& node);
    float usableLength() const;
    bool horizontal() const {
        return direction_ == Direction::LeftToRight || direction_ == Direction::RightToLeft;
    }

    Direction direction_ = Direction::LeftToRight;
    std::shared_ptr<engine::ProgressTimer> progress_;
    std::shared_ptr<engine::Sprite> spriteBar_;
    std::shared_ptr<engine::Sprite> background_;
    float buttonMargin_ = 0;
    engine::EventDispatcher events_;
    engine::ActionPtr knobMove_, barMove_;
};

}  // namespace tq
