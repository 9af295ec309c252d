#pragma once
// A loading bar: an image shown from one end up to a percentage of its length, in one of
// four directions. Its size is the image's size.

#include "engine/ProgressTimer.h"

namespace engine {

class LoadingBar : public Node {
public:
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

    static std::shared_ptr<LoadingBar> create(const std::string& image, float percent = 0,
                                              Direction direction = Direction::LeftToRight);
    LoadingBar();

    void loadTexture(const std::string& image);
    const std::string& image() const { return image_; }
    Direction direction() const { return direction_; }
    void setDirection(Direction direction);
    float percent() const { return bar_->percentage(); }
    // Kept within 0..100.
    void setPercent(float percent) { bar_->setPercentage(percent); }

    // The drawn part of the image as fractions of its size (y up).
    Rect shownPart() const { return bar_->barPart(); }

private:
    std::string image_;
    Direction direction_ = Direction::LeftToRight;
    std::shared_ptr<ProgressTimer> bar_;
};

}  // namespace engine
