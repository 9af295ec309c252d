#pragma once
// A slider: a bar image, a progress image drawn over it up to the value, and a thumb at
// the value's place. The value is a whole percentage 0..100. A touch on the bar or the
// thumb moves the value to the touch point and a drag keeps it under the finger; each
// change made by a touch calls the percent callback (setPercent does not). Its size is
// the bar's size. A slider keeps its drags to itself: a scroll view around it does not
// scroll when the thumb is dragged.

#include <functional>
#include <string>

#include "engine/LoadingBar.h"
#include "engine/Widget.h"

namespace engine {

class Slider : public Widget {
public:
    using Direction = LoadingBar::Direction;
    using PercentCallback = std::function<void(Slider& slider, int percent)>;

    static std::shared_ptr<Slider> create(const std::string& bar, const std::string& progress,
                                          const std::string& thumb, Direction direction = Direction::LeftToRight);
    Slider();

    void loadTextures(const std::string& bar, const std::string& progress, const std::string& thumb);
    Direction direction() const { return direction_; }
    void setDirection(Direction direction);

    int percent() const { return percent_; }
    // Kept within 0..100; does not call the callback.
    void setPercent(int percent);
    void setPercentCallback(PercentCallback callback) { callback_ = std::move(callback); }

    // The percentage a world point stands for (clamped, rounded).
    int percentAt(Vec2 worldPoint) const;

    std::shared_ptr<Sprite> barNode() const { return bar_; }
    std::shared_ptr<LoadingBar> progressNode() const { return progress_; }
    std::shared_ptr<Sprite> thumbNode() const { return thumb_; }

    // The bar and the thumb take touches.
    Rect hitArea() const override;

protected:
    bool onPressBegan(const Touch& touch) override;
    void onPressMoved(const Touch& touch) override;
    void onContentSizeChanged() override { layoutChildren(); }

private:
    void layoutChildren();
    void followTouch(Vec2 worldPoint);

    std::shared_ptr<Sprite> bar_;
    std::shared_ptr<LoadingBar> progress_;
    std::shared_ptr<Sprite> thumb_;
    Direction direction_ = Direction::LeftToRight;
    int percent_ = 0;
    PercentCallback callback_;
};

}  // namespace engine
